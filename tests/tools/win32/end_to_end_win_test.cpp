// The Windows programs end to end: an installer built by varnel-pack.exe installs into a
// throwaway game folder and its uninstaller restores it; a target another process holds
// without sharing fails the install with the locked-file message and a rollback. Records
// go to the registry when no mod manager registers its database.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "app/unattended.h"
#include "base/bytes.h"
#include "base/path_text.h"
#include "base/text.h"
#include "engine/registry_layout.h"
#include "installed/sqlite_api.h"
#include "platform/registry.h"
#include "platform/testing/folder_hash.h"
#include "platform/testing/test_files.h"
#include "platform/win32/wide.h"
#include "tools/end_to_end_fixture.h"

namespace varnel::app {
namespace {

using platform::testing::describe_changes;
using platform::testing::hash_folder;
using platform::testing::read_file;
using platform::testing::TempFolder;
using platform::testing::write_file;

constexpr DWORD kProgramPatience = 120000;  // milliseconds; a hung program fails the test
constexpr char kModId[] = "15067";

// Whether the system's list of files to remove at the next start names `path`.
bool pending_removal(const std::string& path) {
  const wchar_t* key = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
  const wchar_t* value = L"PendingFileRenameOperations";
  DWORD size = 0;
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, key, value, RRF_RT_REG_MULTI_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS) {
    return false;
  }
  std::wstring list(size / sizeof(wchar_t) + 1, L'\0');
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, key, value, RRF_RT_REG_MULTI_SZ, nullptr, list.data(), &size) != ERROR_SUCCESS) {
    return false;
  }
  const std::string names = base::upper_utf8(platform::win32::narrow(list));
  // The whole path: the list outlives the test's folders, and other runs left the same name.
  return names.find(base::upper_utf8(path)) != std::string::npos;
}
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr unsigned kOpenSharingAll = platform::share::kRead | platform::share::kWrite | platform::share::kDelete;
constexpr auto kMachine = platform::RegistryRoot::kLocalMachine;

std::string bin(std::string_view name) { return end_to_end::program_path(name); }

using end_to_end::kCarcolsManifest;

class WindowsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(end_to_end::write_files(files_, folder_,
                                        {{"game\\gta_sa.exe", "exe"}, {"game\\data\\carcols.dat", "original"},
                                         {"game\\data\\carcols.bak", "backup"}, {"mod\\carcols.dat", "new colours"},
                                         {"mod\\readme.txt", "read me"}}));
  }

  // Runs a program with its error output in a file; returns its exit code, or -1 when it
  // could not start or did not end in time (then it is ended).
  int run(const std::string& program, const std::string& arguments) {
    // A file of its own for each run, shared with everyone: the console host the system
    // starts beside a console program inherits the handle and may hold it a while longer.
    const std::string err_path = folder_.join("stderr-" + std::to_string(++runs_) + ".txt");
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE err = ::CreateFileW(platform::win32::wide(err_path).c_str(), GENERIC_WRITE, kShareAll, &inherit, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (err == INVALID_HANDLE_VALUE) {
      err_ = "cannot make " + err_path + ": error " + std::to_string(::GetLastError());
      return -1;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = err;
    startup.hStdError = err;
    std::wstring command = platform::win32::wide("\"" + program + "\" " + arguments);
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                          nullptr, &startup, &process);
    ::CloseHandle(err);
    if (!started) {
      err_ = "cannot start " + program + ": error " + std::to_string(::GetLastError());
      return -1;
    }
    DWORD code = static_cast<DWORD>(-1);
    if (::WaitForSingleObject(process.hProcess, kProgramPatience) != WAIT_OBJECT_0) {
      ::TerminateProcess(process.hProcess, code);
      ::WaitForSingleObject(process.hProcess, INFINITE);
    } else {
      ::GetExitCodeProcess(process.hProcess, &code);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    err_.clear();
    auto written = files_.open(err_path, platform::Access::kRead, kOpenSharingAll, platform::Disposition::kOpenExisting);
    if (written) {
      auto size = (*written)->size();
      err_.resize(size ? static_cast<size_t>(*size) : 0);
      if (!base::read_exact(**written, {reinterpret_cast<uint8_t*>(err_.data()), err_.size()})) err_.clear();
    }
    return static_cast<int>(code);
  }

  std::string build(std::string_view manifest) {
    EXPECT_TRUE(write_file(files_, folder_.join("mod\\manifest.toml"), manifest));
    const std::string out = folder_.join("New Carcols.exe");
    // No --stub: varnel-pack.exe finds varnel.exe beside itself.
    EXPECT_EQ(run(bin("varnel-pack.exe"), "build \"" + folder_.join("mod\\manifest.toml") + "\" -o \"" + out + "\""), 0)
        << err_;
    return out;
  }

  std::string install_arguments() const { return "--unattended --game-path \"" + folder_.join("game") + "\""; }
  std::string uninstaller() const { return folder_.join("game\\Torlane\\Uninstall New Carcols.exe"); }
  platform::testing::FolderHash game() { return *hash_folder(files_, folder_.join("game")); }

  // The name recorded for the mod below the account of this test's game folder (in the
  // mod's key, or the key of a model it replaced), or nothing. Other accounts are left
  // alone: the prefix's registry outlives the test.
  std::optional<std::string> recorded_mod_name() {
    namespace layout = engine::registry_layout;
    platform::Registry& registry = platform::native_registry();
    const std::string product(layout::kProductKey);
    const std::string folder = base::with_trailing_backslash(folder_.join("game"));
    auto games = registry.list_subkeys(kMachine, product);
    if (!games) return std::nullopt;
    for (const std::string& game : *games) {
      auto accounts = registry.list_subkeys(kMachine, product + game);
      if (!accounts) continue;
      for (const std::string& account : *accounts) {
        const std::string key = product + game + "\\" + account;
        auto recorded = registry.read_string(kMachine, key, layout::kAccountFolderValue);
        if (!recorded || !base::equal_ignoring_case(base::with_trailing_backslash(*recorded), folder)) continue;
        for (const std::string& mod : {key + "\\" + kModId, key + "\\" + std::string(layout::kModelsSubkey) + "\\" + kModId}) {
          if (auto name = registry.read_string(kMachine, mod, layout::kModNameValue)) return *name;
        }
      }
    }
    return std::nullopt;
  }

  platform::FileSystem& files_ = platform::native_file_system();
  TempFolder folder_;
  std::string err_;
  int runs_ = 0;
};

TEST_F(WindowsEndToEnd, install_records_the_mod_in_the_registry_and_the_uninstaller_restores_the_folder) {
  ASSERT_FALSE(platform::native_registry().key_exists(kMachine, engine::registry_layout::kManagerKey))
      << "this test expects no mod manager database, so that the records go to the registry";
  const auto before = game();
  ASSERT_EQ(run(build(kCarcolsManifest), install_arguments()), kExitSuccess) << err_;
  EXPECT_NE(err_.find("Installation successfully completed!"), std::string::npos) << err_;
  EXPECT_EQ(read_file(files_, folder_.join("game\\data\\carcols.dat")).value(), "new colours");
  EXPECT_EQ(read_file(files_, folder_.join("game\\data\\new\\readme.txt")).value(), "read me");
  EXPECT_FALSE(files_.file_exists(folder_.join("game\\data\\carcols.bak")));
  ASSERT_TRUE(files_.file_exists(uninstaller()));
  EXPECT_EQ(recorded_mod_name(), "New Carcols");

  ASSERT_EQ(run(uninstaller(), "--unattended"), kExitSuccess) << err_;
  EXPECT_NE(err_.find("Removal successfully completed!"), std::string::npos) << err_;
  auto after = game();
  // Windows does not let a running program delete its own file: the uninstaller stays
  // behind, marked for removal when the machine starts next.
  EXPECT_TRUE(pending_removal(uninstaller()));
  EXPECT_EQ(after.erase("Torlane\\Uninstall New Carcols.exe"), 1u);
  EXPECT_EQ(after.erase("Torlane"), 1u);
  EXPECT_EQ(describe_changes(before, after), "");
  EXPECT_EQ(recorded_mod_name(), std::nullopt);
}

TEST_F(WindowsEndToEnd, a_target_held_without_sharing_is_locked_and_the_install_rolls_back) {
  ASSERT_TRUE(write_file(files_, folder_.join("game\\data\\locked.dat"), "in use"));
  const auto before = game();
  const std::string installer = build(end_to_end::kLockedTargetManifest);
  {
    auto held = files_.open(folder_.join("game\\data\\locked.dat"), platform::Access::kRead, platform::share::kNone,
                            platform::Disposition::kOpenExisting);
    ASSERT_TRUE(held);
    EXPECT_EQ(run(installer, install_arguments()), kExitRolledBack) << err_;
  }
  EXPECT_NE(err_.find("locked by another process"), std::string::npos) << err_;
  EXPECT_NE(err_.find("Installation failed!"), std::string::npos) << err_;
  // The uninstall package that ran the rollback is gone with its folder.
  EXPECT_EQ(describe_changes(before, game()), "");
  EXPECT_EQ(read_file(files_, folder_.join("game\\data\\carcols.dat")).value(), "original");
}

TEST_F(WindowsEndToEnd, the_installer_carries_a_manifest_asking_for_administrator_rights_and_long_paths) {
  HMODULE program = ::LoadLibraryExW(platform::win32::wide(bin("varnel.exe")).c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(program, nullptr) << "error " << ::GetLastError();
  HRSRC found = ::FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr);
  const char* bytes = static_cast<const char*>(::LockResource(::LoadResource(program, found)));
  const std::string manifest(bytes, ::SizeofResource(program, found));
  ::FreeLibrary(program);
  EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos) << manifest;
  EXPECT_NE(manifest.find(">true</longPathAware>"), std::string::npos) << manifest;
}

// A double click opens the installer's window and no console beside it; the tests above read
// its output all the same, as a console that starts it would.
TEST_F(WindowsEndToEnd, the_installer_is_a_windowed_program) {
  const base::Result<std::string> image = read_file(files_, bin("varnel.exe"));
  ASSERT_TRUE(image);
  IMAGE_DOS_HEADER dos{};
  IMAGE_NT_HEADERS64 nt{};
  ASSERT_GE(image->size(), sizeof(dos));
  std::memcpy(&dos, image->data(), sizeof(dos));
  ASSERT_GE(image->size(), static_cast<size_t>(dos.e_lfanew) + sizeof(nt));
  std::memcpy(&nt, image->data() + dos.e_lfanew, sizeof(nt));
  ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
  EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

// The mod manager's SQLite library exists only where it is installed; a test machine names
// one with VARNEL_SQLITE_DLL.
TEST(WindowsSqlite, the_mod_managers_library_loads_by_absolute_path_with_every_entry_point) {
  const char* library = std::getenv("VARNEL_SQLITE_DLL");
  if (library == nullptr || *library == '\0') {
    GTEST_SKIP() << "no SQLite library for Windows at hand: set VARNEL_SQLITE_DLL to the absolute path of a "
                    "64-bit sqlite3.dll to run this test";
  }
  auto loaded = installed::load_sqlite_library(library);
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_NE((*loaded)->api().open_v2, nullptr);
  EXPECT_EQ(installed::load_sqlite_library("sqlite3.dll").code(), base::error::kInvalidParameter);
}

}  // namespace
}  // namespace varnel::app
