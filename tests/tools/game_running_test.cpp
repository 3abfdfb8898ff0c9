// The checks around an unattended run that depend on the rest of the machine: a running
// game stops an install or uninstall before anything changes, and the uninstaller left
// behind can be started.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/unattended.h"
#include "platform/paths.h"
#include "platform/testing/folder_hash.h"
#include "platform/testing/test_files.h"
#include "tools/pack/img_command.h"
#include "tools/pack/manifest.h"
#include "tools/pack/package_writer.h"
#include "tools/pack/record_kinds.h"

namespace varnel::app {
namespace {

using platform::testing::describe_changes;
using platform::testing::FolderHash;
using platform::testing::hash_folder;
using platform::testing::TempFolder;
using platform::testing::write_file;

// A single file copy for San Andreas (id_game 2). This is enough to tell an install that ran from
// one that stopped before changing anything.
constexpr std::string_view kManifest = R"(
[[presentation]]
id = "V1"
mod_name = "Colours"
type_mod = 1
id_mod = 7
id_game = 2

[[install]]
id = "N1"
files = [ { path = "data\\carcols.dat", source = "carcols.dat" } ]
)";

class RunningGame : public ::testing::Test {
 protected:
  void SetUp() override {
    // kManifest comes from a string literal, so data() is null-terminated and can sit in a const
    // char* pair next to the other texts.
    for (const auto& [name, text] :
         {std::pair{"mod\\carcols.dat", "new colours"}, std::pair{"mod\\manifest.toml", kManifest.data()},
          std::pair{"stub", "stub bytes"}, std::pair{"game\\gta_sa.exe", "exe"},
          std::pair{"game\\data\\carcols.dat", "original"}}) {
      ASSERT_TRUE(write_file(files_, folder_.join(name), text));
    }
    auto manifest = pack::load_manifest(folder_.join("mod\\manifest.toml"), files_);
    ASSERT_TRUE(manifest) << manifest.error().message;
    // The installer is built in-process, so each test needs no varnel-pack program.
    ASSERT_TRUE(pack::build_installer(*manifest, pack::record_kinds(), folder_.join("stub"), installer_, files_));
  }
  // Runs `program` with a process list in which the game runs or not; records what was asked.
  int run(const std::string& program, bool game_runs, bool manual = false) {
    CommandLine command;
    command.unattended = true;
    command.manual = manual;
    command.game_path = folder_.native() + "/game";
    // Clears the log so each run's log is checked alone. asked_ is not cleared here; a test that
    // runs more than once clears it itself.
    log_.str("");
    // This callback stands in for the process list. Each program name the run asks about is
    // recorded, and every answer is `game_runs`.
    return run_unattended(program, command, log_, files_, [this, game_runs](std::string_view name) {
      asked_.emplace_back(name);
      return game_runs;
    });
  }
  FolderHash game() { return *hash_folder(files_, folder_.join("game")); }
  std::string uninstaller() const { return folder_.join("game\\Torlane\\Uninstall Colours.exe"); }

  platform::FileSystem& files_ = platform::native_file_system();
  TempFolder folder_;
  std::string installer_ = folder_.join("Colours.exe");
  std::ostringstream log_;
  std::vector<std::string> asked_;
};

TEST_F(RunningGame, install_while_the_game_runs_changes_nothing_and_exits_2) {
  const FolderHash before = game();
  EXPECT_EQ(run(installer_, true), kExitNothingDone);
  EXPECT_EQ(log_.str(), "varnel: Attention! To install the modification You should finish the game!\n");
  // Exactly one check, for San Andreas's program, and the refusal comes before any change to the
  // folder.
  EXPECT_EQ(asked_, std::vector<std::string>{"gta_sa.exe"});
  EXPECT_EQ(describe_changes(before, game()), "");
}

// The account of the folder would mark the game's archive: a refused run comes before it.
TEST_F(RunningGame, a_refused_install_leaves_the_game_archive_unmarked) {
  ASSERT_TRUE(files_.create_folders(folder_.join("game\\models")));
  ASSERT_TRUE(pack::create_img(files_, folder_.join("game\\models\\gta3.img"), {}));
  const FolderHash before = game();
  EXPECT_EQ(run(installer_, true), kExitNothingDone);
  EXPECT_EQ(describe_changes(before, game()), "");
  // The same folder with the game closed is taken into the account as before.
  EXPECT_EQ(run(installer_, false), kExitSuccess) << log_.str();
  // A successful install changes the empty archive's hash. A refused run never gets that far.
  EXPECT_NE(game().at("models\\gta3.img"), before.at("models\\gta3.img"));
}

// Each game of the archive table has its own program; other games keep San Andreas's.
TEST_F(RunningGame, each_game_asks_for_its_own_program_and_its_folder_must_hold_it) {
  // Game 9 is not one of the games with their own program, so it asks for gta_sa.exe.
  const struct {
    int game;
    std::string_view program;
    std::string_view title;
  } cases[] = {{2, "gta_sa.exe", "GTA San Andreas"},
               {3, "gta-vc.exe", "GTA Vice City"},
               {5, "GTAIV.exe", "GTA IV"},
               {9, "gta_sa.exe", "GTA San Andreas"}};
  for (const auto& c : cases) {
    std::string manifest(kManifest);
    // 11 is the length of "id_game = 2". The same manifest is rebuilt for each game into the same
    // installer path.
    manifest.replace(manifest.find("id_game = 2"), 11, "id_game = " + std::to_string(c.game));
    ASSERT_TRUE(write_file(files_, folder_.join("mod\\manifest.toml"), manifest));
    auto loaded = pack::load_manifest(folder_.join("mod\\manifest.toml"), files_);
    ASSERT_TRUE(loaded) << loaded.error().message;
    ASSERT_TRUE(pack::build_installer(*loaded, pack::record_kinds(), folder_.join("stub"), installer_, files_));
    asked_.clear();
    EXPECT_EQ(run(installer_, true), kExitNothingDone) << c.game;
    EXPECT_EQ(asked_, std::vector<std::string>{std::string(c.program)}) << c.game;

    // Only San Andreas's program is in the folder.
    const FolderHash before = game();
    // With the game closed, only cases asking for gta_sa.exe find their program in the folder.
    // Those install and then uninstall, leaving the folder as the next case expects. The other
    // cases are refused with the game's title, and nothing changes.
    const int status = run(installer_, false);
    if (c.program == "gta_sa.exe") {
      EXPECT_EQ(status, kExitSuccess) << c.game << log_.str();
      ASSERT_EQ(run(uninstaller(), false), kExitSuccess) << c.game << log_.str();
    } else {
      EXPECT_EQ(status, kExitNothingDone) << c.game;
      EXPECT_EQ(log_.str(), "varnel: The selected folder does not contain " + std::string(c.title) + "!\n");
    }
    EXPECT_EQ(describe_changes(before, game()), "") << c.game;
  }
}

TEST_F(RunningGame, uninstall_while_the_game_runs_changes_nothing_and_exits_2) {
  ASSERT_EQ(run(installer_, false), kExitSuccess) << log_.str();
  const FolderHash installed = game();
  EXPECT_EQ(run(uninstaller(), true), kExitNothingDone);
  EXPECT_EQ(log_.str(), "varnel: Attention! To delete the modification You should finish the game!\n");
  EXPECT_EQ(describe_changes(installed, game()), "");
}

TEST_F(RunningGame, manual_unpacking_does_not_ask_for_the_game) {
  EXPECT_EQ(run(installer_, true, true), kExitSuccess) << log_.str();
  EXPECT_TRUE(asked_.empty());
}

TEST_F(RunningGame, uninstaller_left_by_an_install_can_be_started) {
  ASSERT_EQ(run(installer_, false), kExitSuccess) << log_.str();
  // uninstaller() is built with backslashes, so it is converted before std::filesystem reads its
  // permissions.
  const auto permissions = std::filesystem::status(platform::native_path_from_windows(uninstaller())).permissions();
  EXPECT_NE(permissions & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
}

}  // namespace
}  // namespace varnel::app
