// Rollback at every step: an unattended install of a sample mod is run once cleanly to
// count its file-system calls, then once per call with exactly that call failing. Whatever
// fails, the game folder ends either fully installed (the failure did not matter) or as it
// was before, and any uninstall package left behind is a valid package.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <sstream>

#include "app/unattended.h"
#include "end_to_end_fixture.h"
#include "engine/package_format.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/testing/folder_hash.h"
#include "platform/testing/test_files.h"
#include "tools/pack/record_kinds.h"

namespace varnel::app {
namespace {

using end_to_end::build_from_manifest;
using end_to_end::write_files;
using platform::testing::describe_changes;
using platform::testing::Fault;
using platform::testing::FaultyFileSystem;
using platform::testing::FolderHash;
using platform::testing::hash_folder;
using platform::testing::Operation;
using platform::testing::TempFolder;

constexpr std::string_view kManifest = R"(
[[presentation]]
id = "V1"
mod_name = "Faults"
type_mod = 1
id_mod = 7
id_game = 2

[[install]]
id = "N1"
files = [ { path = "data\\carcols.dat", source = "carcols.dat" }, { path = "data\\new\\readme.txt", source = "readme.txt" } ]

[[install]]
id = "N2"
entries = [ { path = "data\\carcols.bak" } ]

[[install]]
id = "N1"
files = [ { path = "data\\carcols.dat", source = "readme.txt" } ]
)";

constexpr std::array<uint32_t, 3> kCodes = {base::error::kSharingViolation, base::error::kDiskFull,
                                            base::error::kAccessDenied};

class FaultAtEveryStep : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(write_files(native_, folder_,
                            {{"mod\\carcols.dat", "new colours"}, {"mod\\readme.txt", "read me"},
                             {"mod\\manifest.toml", kManifest}, {"stub", "stub bytes"}}));
    ASSERT_TRUE(build_from_manifest(native_, folder_.join("mod\\manifest.toml"), folder_.join("stub"), program_));
  }
  void reset_game() {
    std::filesystem::remove_all(folder_.native() + "/game");
    ASSERT_TRUE(write_files(native_, folder_,
                            {{"game\\gta_sa.exe", "exe"}, {"game\\data\\carcols.dat", "original"},
                             {"game\\data\\carcols.bak", "backup"}}));
  }
  int install(FaultyFileSystem& files) { return run(program_, files); }
  int uninstall(platform::FileSystem& files) { return run(folder_.join("game\\Torlane\\Uninstall Faults.exe"), files); }
  int run(const std::string& program, platform::FileSystem& files) {
    CommandLine command;
    command.unattended = true;
    command.game_path = folder_.native() + "/game";
    std::ostringstream log;
    return run_unattended(program, command, log, files);
  }
  FolderHash game() { return *hash_folder(native_, folder_.join("game")); }
  // The game folder without the uninstall package (and its folder) that a run leaves.
  FolderHash game_without_uninstaller() {
    FolderHash hash = game();
    hash.erase("Torlane\\Uninstall Faults.exe");
    hash.erase("Torlane");
    return hash;
  }
  bool uninstaller_is_valid() {
    auto file = native_.open(folder_.join("game\\Torlane\\Uninstall Faults.exe"), platform::Access::kRead,
                             platform::share::kRead, platform::Disposition::kOpenExisting);
    if (!file) return true;  // none was left
    auto index = engine::walk_package(**file, [](std::string_view id) { return pack::record_kinds().find(id); });
    return index.ok();
  }

  platform::FileSystem& native_ = platform::native_file_system();
  TempFolder folder_;
  const std::string program_ = folder_.join("Faults.exe");
};

TEST_F(FaultAtEveryStep, leaves_the_game_installed_or_as_it_was) {
  reset_game();
  const FolderHash before = game();
  FaultyFileSystem counting(native_);
  ASSERT_EQ(install(counting), kExitSuccess);
  const FolderHash installed = game();
  const uint64_t steps = counting.calls(Operation::kAny);
  ASSERT_GT(steps, 10u);

  // Each operation in turn fails at each of its calls, with a rotating error code.
  uint64_t tried = 0;
  for (size_t op = 1; op < platform::testing::kOperationCount; ++op) {
    const auto operation = static_cast<Operation>(op);
    for (uint64_t nth = 1; nth <= counting.calls(operation); ++nth, ++tried) {
      reset_game();
      FaultyFileSystem files(native_);
      Fault fault;
      fault.operation = operation;
      fault.nth = nth;
      fault.code = kCodes[tried % kCodes.size()];
      files.add_fault(fault);
      const int exit_code = install(files);
      SCOPED_TRACE(std::string(platform::testing::operation_name(operation)) + " call " + std::to_string(nth) +
                   " failing with " + std::to_string(fault.code) + ", exit " + std::to_string(exit_code));
      if (exit_code == kExitSuccess) {
        EXPECT_EQ(describe_changes(installed, game()), "");
      } else {
        EXPECT_EQ(describe_changes(before, game_without_uninstaller()), "");
      }
      EXPECT_TRUE(uninstaller_is_valid());
    }
  }
  EXPECT_EQ(tried, steps);
}

// An uninstall that fails at any call keeps the uninstaller (it holds the only copies of
// the originals), and running it again finishes the job.
TEST_F(FaultAtEveryStep, a_failed_uninstall_can_be_run_again) {
  reset_game();
  const FolderHash before = game();
  FaultyFileSystem counting(native_);
  ASSERT_EQ(install(counting), kExitSuccess);
  const std::string uninstaller = folder_.join("game\\Torlane\\Uninstall Faults.exe");
  counting.reset_counts();
  ASSERT_EQ(uninstall(counting), kExitSuccess);
  ASSERT_EQ(describe_changes(before, game()), "");

  uint64_t tried = 0;
  for (size_t op = 1; op < platform::testing::kOperationCount; ++op) {
    const auto operation = static_cast<Operation>(op);
    for (uint64_t nth = 1; nth <= counting.calls(operation); ++nth, ++tried) {
      reset_game();
      FaultyFileSystem clean(native_);
      ASSERT_EQ(install(clean), kExitSuccess);
      FaultyFileSystem files(native_);
      files.add_fault({operation, nth, "", kCodes[tried % kCodes.size()]});
      const int exit_code = uninstall(files);
      SCOPED_TRACE(std::string(platform::testing::operation_name(operation)) + " call " + std::to_string(nth) +
                   ", exit " + std::to_string(exit_code));
      if (exit_code != kExitSuccess) {
        EXPECT_TRUE(native_.file_exists(uninstaller));
        FaultyFileSystem again(native_);
        EXPECT_EQ(uninstall(again), kExitSuccess);
      }
      // Removing folders and the uninstaller's own file fails silently: such a failure may
      // leave an empty folder or the uninstaller behind, nothing else.
      FolderHash after = game();
      std::erase_if(after, [&](const auto& entry) {
        return before.count(entry.first) == 0 && (entry.second == "folder" || entry.first == "Torlane\\Uninstall Faults.exe");
      });
      EXPECT_EQ(describe_changes(before, after), "");
    }
  }
}

}  // namespace
}  // namespace varnel::app
