// A disk that fills up during an install: the install is rolled back (exit 1) and the game
// folder is exactly as before, though putting a deleted file back needs the room that the
// mod's half-written new file took. A later try with room enough installs.
#include <gtest/gtest.h>

#include "app/unattended.h"
#include "end_to_end_fixture.h"
#include "platform/testing/faulty_file_system.h"

namespace varnel::app {
namespace {

using end_to_end::build_from_manifest;
using end_to_end::write_files;
using platform::testing::describe_changes;
using platform::testing::FaultyFileSystem;
using platform::testing::FolderHash;
using platform::testing::hash_folder;
using platform::testing::TempFolder;

constexpr std::string_view kManifest = R"(
[[presentation]]
id = "V1"
mod_name = "Big"
type_mod = 1
id_mod = 4
id_game = 2

[[install]]
id = "N2"
entries = [ { path = "data\\old.dat" } ]

[[install]]
id = "N1"
files = [ { path = "data\\carcols.dat", source = "carcols.dat" }, { path = "data\\big.dat", source = "big.dat" } ]
)";

constexpr size_t kOldSize = 100 * 1024;
constexpr size_t kBigSize = 300 * 1024;
// Room for the journal (the deleted file's copy) and half of the new file, once the
// deleted file's room is back.
constexpr uint64_t kRoom = kOldSize + 50 * 1024;

class DiskFull : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(write_files(native_, folder_,
                            {{"mod\\carcols.dat", "new colours"}, {"mod\\big.dat", std::string(kBigSize, 'b')},
                             {"mod\\manifest.toml", kManifest}, {"stub", "stub bytes"}, {"game\\gta_sa.exe", "exe"},
                             {"game\\data\\carcols.dat", "original"}, {"game\\data\\old.dat", std::string(kOldSize, 'o')}}));
    ASSERT_TRUE(build_from_manifest(native_, folder_.join("mod\\manifest.toml"), folder_.join("stub"), program_));
  }
  int run(const std::string& program, platform::FileSystem& files) {
    return end_to_end::run_unattended_on(program, folder_.native() + "/game", files, log_);
  }
  FolderHash game() { return *hash_folder(native_, folder_.join("game")); }

  platform::FileSystem& native_ = platform::native_file_system();
  TempFolder folder_;
  const std::string program_ = folder_.join("Big.exe");
  std::string log_;
};

TEST_F(DiskFull, rolls_back_to_the_folder_as_it_was_and_a_later_try_installs) {
  const FolderHash before = game();
  FaultyFileSystem files(native_);
  files.model_flushes_only();
  files.limit_free_space(kRoom);
  EXPECT_EQ(run(program_, files), kExitRolledBack) << log_;
  EXPECT_NE(log_.find("Out of disk space!"), std::string::npos) << log_;
  EXPECT_EQ(describe_changes(before, game()), "");

  files.lift_space_limit();
  ASSERT_EQ(run(program_, files), kExitSuccess) << log_;
  EXPECT_EQ(*native_.file_size(folder_.join("game\\data\\big.dat")), kBigSize);
  ASSERT_EQ(run(folder_.join("game\\Torlane\\Uninstall Big.exe"), files), kExitSuccess) << log_;
  EXPECT_EQ(describe_changes(before, game()), "");
}

}  // namespace
}  // namespace varnel::app
