// Libraries loaded by absolute path, the running program and other processes on Windows.
#include <gtest/gtest.h>
#include <windows.h>

#include "base/text.h"
#include "platform/library.h"
#include "platform/process.h"
#include "platform/testing/test_files.h"
#include "platform/win32/wide.h"

namespace varnel::platform {
namespace {

// GetSystemDirectoryW returns the length without the terminating zero, so the view covers just the
// folder name before it is converted to the narrow form the library functions take.
std::string system_folder() {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  return win32::narrow(std::wstring_view(folder, length));
}

TEST(Win32Library, a_system_library_loads_by_absolute_path_and_gives_its_entry_points) {
  auto library = load_library(system_folder() + "\\kernel32.dll");
  ASSERT_TRUE(library) << library.error().message;
  EXPECT_NE((*library)->symbol("GetTickCount"), nullptr);
  // A name the library lacks yields nullptr, not an error.
  EXPECT_EQ((*library)->symbol("NoSuchEntryPointAnywhere"), nullptr);
}

TEST(Win32Library, only_absolute_paths_of_real_libraries_load) {
  testing::TempFolder temp;
  ASSERT_TRUE(testing::write_file(native_file_system(), temp.join("fake.dll"), "not a library at all"));
  struct Case {
    std::string path;
    uint32_t code;
  };
  // Relative forms are refused with kInvalidParameter before any load is tried. An absolute path
  // that fails passes on the system's own error, so a missing file and a file that is no library
  // give different codes.
  const Case cases[] = {
      {"kernel32.dll", base::error::kInvalidParameter},
      {".\\kernel32.dll", base::error::kInvalidParameter},
      {"system32\\kernel32.dll", base::error::kInvalidParameter},
      {temp.join("missing.dll"), ERROR_MOD_NOT_FOUND},
      {temp.join("fake.dll"), ERROR_BAD_EXE_FORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(load_library(c.path).code(), c.code);
  }
}

TEST(Win32Process, running_program_path_names_this_test_program) {
  const std::string path = running_program_path();
  // Only the part after the last backslash is compared, ignoring case.
  EXPECT_TRUE(base::equal_ignoring_case(path.substr(path.find_last_of('\\') + 1), "platform_tests.exe")) << path;
  EXPECT_TRUE(native_file_system().file_exists(path));
  EXPECT_TRUE(make_executable(path));
  // make_executable succeeds on an existing program and reports kFileNotFound for a missing one.
  EXPECT_EQ(make_executable(path + ".missing").code(), base::error::kFileNotFound);
}

// A copy of this program under another name, started suspended so that it stays in the
// process list until the test ends it.
class SuspendedCopy {
 public:
  // The copy fails if the target already exists; then started_ stays false and the test stops at
  // its assertion. The path is quoted on the command line because it may hold spaces. Suspended
  // and never resumed, the copy runs none of its tests but stays listed under its file name.
  explicit SuspendedCopy(const std::string& path) {
    if (!::CopyFileW(win32::wide(running_program_path()).c_str(), win32::wide(path).c_str(), TRUE)) return;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    std::wstring command = L"\"" + win32::wide(path) + L"\"";
    started_ = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                                &startup, &process_);
  }
  ~SuspendedCopy() { end(); }
  bool started() const { return started_; }
  // Terminates the copy, waits until it is gone so it no longer shows in the list, then closes
  // both handles; clearing started_ lets the destructor call this again without effect.
  void end() {
    if (!started_) return;
    ::TerminateProcess(process_.hProcess, 1);
    ::WaitForSingleObject(process_.hProcess, INFINITE);
    ::CloseHandle(process_.hThread);
    ::CloseHandle(process_.hProcess);
    started_ = false;
  }

 private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

TEST(Win32Process, process_running_finds_another_process_by_its_file_name_ignoring_case) {
  testing::TempFolder temp;
  SuspendedCopy game(temp.join("Varnel_Game_StandIn.exe"));
  ASSERT_TRUE(game.started());
  // The file name matches ignoring case; without ".exe" it does not, and an empty name finds
  // nothing.
  EXPECT_TRUE(process_running("varnel_game_standin.EXE"));
  EXPECT_FALSE(process_running("varnel_game_standin"));
  EXPECT_FALSE(process_running(""));
  game.end();
  EXPECT_FALSE(process_running("Varnel_Game_StandIn.exe"));
}

TEST(Win32Process, process_running_does_not_count_this_process) {
  const std::string path = running_program_path();
  // This program's own file name is not reported even though it is running.
  EXPECT_FALSE(process_running(path.substr(path.find_last_of('\\') + 1)));
}

}  // namespace
}  // namespace varnel::platform
