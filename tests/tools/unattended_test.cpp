// The installer run without a window: install, uninstall, rollback and manual unpacking
// through real installers built by varnel-pack, comparing the game folder by hashes.
#include <gtest/gtest.h>

#include "app/unattended.h"
#include "end_to_end_fixture.h"
#include "platform/paths.h"

namespace varnel::app {
namespace {

using end_to_end::program_path;
using end_to_end::write_files;
using platform::testing::describe_changes;
using platform::testing::read_file;
using platform::testing::write_file;

using end_to_end::kCarcolsManifest;

// Fixture whose tests each start from a game folder and a mod folder. The game folder holds the
// exe plus carcols.dat and carcols.bak, and the mod folder holds the sources. run, err_, pack,
// native, game, folder_ and files_ come from end_to_end::ProgramTest.
class Unattended : public end_to_end::ProgramTest {
 protected:
  void SetUp() override {
    // The install test expects carcols.bak to be gone after installing and back after
    // uninstalling, since the folder is compared with its state from before.
    ASSERT_TRUE(write_files(files_, folder_,
                            {{"game\\gta_sa.exe", "exe"}, {"game\\data\\carcols.dat", "original"},
                             {"game\\data\\carcols.bak", "backup"}, {"mod\\carcols.dat", "new colours"},
                             {"mod\\readme.txt", "read me"}}));
  }
  // Builds "New Carcols.exe" from `manifest`; returns its native path.
  std::string build(std::string_view manifest) { return pack(manifest, "New Carcols.exe"); }
  // Path of the uninstaller that an install leaves for the mod named "New Carcols".
  std::string uninstaller() const { return uninstaller_of("New Carcols"); }
};

TEST_F(Unattended, install_then_uninstall_leaves_the_folder_as_it_was) {
  // A hash snapshot of the game folder; describe_changes gives "" only when every file is back as
  // it was.
  const auto before = game();
  ASSERT_EQ(run(build(kCarcolsManifest), "--unattended --game-path '" + native("game") + "'"), kExitSuccess) << err_;
  // The progress must reach 100% directly followed by the success line in the error output.
  EXPECT_NE(err_.find("100%\nvarnel: Installation successfully completed! Enjoy the game!\n"), std::string::npos) << err_;
  EXPECT_EQ(*read_file(files_, folder_.join("game\\data\\carcols.dat")), "new colours");
  EXPECT_FALSE(files_.file_exists(folder_.join("game\\data\\carcols.bak")));
  // The uninstaller lands in the Torlane folder inside the game folder.
  ASSERT_TRUE(files_.file_exists(folder_.join("game\\Torlane\\Uninstall New Carcols.exe")));

  // The uninstaller needs no --game-path of its own.
  ASSERT_EQ(run(uninstaller(), "--unattended"), kExitSuccess) << err_;
  EXPECT_NE(err_.find("Removal successfully completed!"), std::string::npos) << err_;
  EXPECT_EQ(describe_changes(before, game()), "");
}

TEST_F(Unattended, a_failing_step_is_rolled_back_and_exits_1) {
  // locked.dat is written before the snapshot, so it belongs to the state the rollback must
  // restore.
  ASSERT_TRUE(write_file(files_, folder_.join("game\\data\\locked.dat"), "in use"));
  const auto before = game();
  const std::string installer = build(end_to_end::kLockedTargetManifest);
  {
    // Another program holds the second target open and lets nobody else in.
    auto held = files_.open(folder_.join("game\\data\\locked.dat"), platform::Access::kRead, platform::share::kNone,
                            platform::Disposition::kOpenExisting);
    ASSERT_TRUE(held);
    EXPECT_EQ(run(installer, "--unattended --game-path '" + native("game") + "'"), kExitRolledBack) << err_;
  }
  EXPECT_NE(err_.find("locked by another process"), std::string::npos) << err_;
  EXPECT_NE(err_.find("Installation failed!"), std::string::npos) << err_;
  // The uninstall package that ran the rollback is gone with its folder: a retry is a
  // first install again, which saves what it overwrites.
  EXPECT_EQ(describe_changes(before, game()), "");
  // Once the handle is released, the same installer succeeds, and its uninstaller then restores
  // the snapshot, so the rollback left nothing that changes a second install.
  EXPECT_EQ(run(installer, "--unattended --game-path '" + native("game") + "'"), kExitSuccess) << err_;
  ASSERT_EQ(run(uninstaller(), "--unattended"), kExitSuccess) << err_;
  EXPECT_EQ(describe_changes(before, game()), "");
}

// `name` becomes the test name's suffix, and `path` is placed in the manifest's second file entry.
struct BlockedTarget {
  const char* name;
  const char* path;
};

class UnattendedBlockedTarget : public Unattended, public ::testing::WithParamInterface<BlockedTarget> {};

// A target that cannot be a file (it runs through a game file, or a game folder stands
// there) fails the install; the rollback must not remove what was in the way.
TEST_P(UnattendedBlockedTarget, rolls_back_without_touching_what_was_in_the_way) {
  // A game file that neither the install nor the rollback may touch.
  ASSERT_TRUE(write_file(files_, folder_.join("game\\data\\other.txt"), "keep"));
  // The first file entry is an ordinary target; the second is the blocked path from the parameter.
  const std::string manifest = std::string(R"(
[[presentation]]
id = "V1"
mod_name = "Blocked"
type_mod = 1
id_mod = 2
id_game = 2

[[install]]
id = "N1"
files = [ { path = "data\\carcols.dat", source = "carcols.dat" }, { path = ")") + GetParam().path + R"(", source = "readme.txt" } ]
)";
  const auto before = game();
  EXPECT_EQ(run(build(manifest), "--unattended --game-path '" + native("game") + "'"), kExitRolledBack) << err_;
  EXPECT_EQ(describe_changes(before, game()), "");
}

// In C++ the first path reads gta_sa.exe\\inside.txt, which the TOML string turns into a path
// below the existing exe; "data" names an existing folder.
INSTANTIATE_TEST_SUITE_P(Cases, UnattendedBlockedTarget,
                         ::testing::Values(BlockedTarget{"through_a_game_file", "gta_sa.exe\\\\inside.txt"},
                                           BlockedTarget{"onto_a_game_folder", "data"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Unattended, manual_install_unpacks_beside_a_readme) {
  const auto before = game();
  ASSERT_TRUE(files_.create_folders(folder_.join("out")));
  // --manual with --game-path out unpacks under out\New Carcols and leaves the game folder
  // unchanged.
  ASSERT_EQ(run(build(kCarcolsManifest), "--unattended --manual --game-path '" + native("out") + "'"), kExitSuccess) << err_;
  EXPECT_EQ(describe_changes(before, game()), "");
  auto readme = read_file(files_, folder_.join("out\\New Carcols\\readme.txt"));
  ASSERT_TRUE(readme);
  // rfind from position 0 is a starts-with check: the readme opens with the given bytes, the mod
  // name and CRLF.
  EXPECT_EQ(readme->rfind("\xEF\xBB\xBFNew Carcols\r\n", 0), 0u) << *readme;
  EXPECT_TRUE(files_.file_exists(folder_.join("out\\New Carcols\\Torlane.url")));
}

struct NothingDone {
  const char* name;
  const char* arguments;
  const char* message_part;
};

class UnattendedRefusal : public Unattended, public ::testing::WithParamInterface<NothingDone> {};

TEST_P(UnattendedRefusal, changes_nothing_and_exits_2) {
  const auto before = game();
  std::string arguments = GetParam().arguments;
  // GAME becomes the native game folder and ROOT the temporary folder; only the first occurrence
  // of each is replaced.
  if (const size_t at = arguments.find("GAME"); at != std::string::npos) arguments.replace(at, 4, native("game"));
  if (const size_t at = arguments.find("ROOT"); at != std::string::npos) arguments.replace(at, 4, folder_.native());
  // Every refusal exits with kExitNothingDone, with a message containing message_part.
  EXPECT_EQ(run(build(kCarcolsManifest), arguments), kExitNothingDone);
  EXPECT_NE(err_.find(GetParam().message_part), std::string::npos) << err_;
  EXPECT_EQ(describe_changes(before, game()), "");
}

// The cases are a folder that does not exist, a folder without the game, no path at all, an
// unknown switch, and a language outside EN, RU and DE.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnattendedRefusal,
    ::testing::Values(NothingDone{"missing_folder", "--unattended --game-path GAME/absent", "does not exist"},
                      NothingDone{"not_the_game", "--unattended --game-path ROOT/mod", "does not contain GTA San Andreas"},
                      NothingDone{"no_game_path", "--unattended", "--game-path is needed"},
                      NothingDone{"unknown_argument", "--unattended --colour red", "unknown argument --colour"},
                      NothingDone{"bad_language", "--unattended --language FR --game-path GAME", "EN, RU or DE"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Unattended, a_stub_without_a_package_exits_2) {
  // The bare varnel program, with no package appended, is run as if it were an installer.
  EXPECT_EQ(run(program_path("varnel"), "--unattended --game-path '" + native("game") + "'"), kExitNothingDone);
  EXPECT_NE(err_.find("carries no mod package"), std::string::npos) << err_;
}

TEST(CommandLine, reads_the_switches) {
  auto command = parse_command_line({"--unattended", "--game-path", "/games/sa", "--manual", "--language", "RU"});
  ASSERT_TRUE(command);
  EXPECT_TRUE(command->unattended);
  EXPECT_TRUE(command->manual);
  EXPECT_EQ(command->game_path, "/games/sa");
  EXPECT_EQ(command->language, "RU");
  // With no arguments, the language defaults to EN.
  EXPECT_EQ(parse_command_line({})->language, "EN");
  // --game-path without a value is refused, and so is --manual without --unattended.
  EXPECT_FALSE(parse_command_line({"--unattended", "--game-path"}));
  EXPECT_FALSE(parse_command_line({"--manual"}));
}

}  // namespace
}  // namespace varnel::app
