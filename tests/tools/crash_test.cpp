// Power cuts at every step: an unattended install is run once to count its file-system
// calls, then once per call with the machine stopping at that call and losing what the
// journal had not brought to the disk. The next start of the installer rolls the cut run
// back and installs anew; its uninstaller then leaves the game folder exactly as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "actions/game_archive_files.h"
#include "app/unattended.h"
#include "end_to_end_fixture.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/testing/folder_hash.h"
#include "platform/testing/test_files.h"

namespace varnel::app {
namespace {

using end_to_end::build_from_manifest;
using end_to_end::write_files;
using platform::testing::describe_changes;
using platform::testing::FaultyFileSystem;
using platform::testing::FolderHash;
using platform::testing::hash_folder;
using platform::testing::Operation;
using platform::testing::TempFolder;

// New files in new folders, files written over, a file and a folder deleted, lines of two
// text files edited, an archive entry replaced by a larger one and another added.
constexpr std::string_view kManifest = R"(
[[presentation]]
id = "V1"
mod_name = "Cut"
type_mod = 1
id_mod = 9
id_game = 2

[[install]]
id = "N1"
files = [ { path = "data\\carcols.dat", source = "carcols.dat" }, { path = "data\\new\\deep\\readme.txt", source = "readme.txt" },
          { path = "models\\car.dff", source = "car.dff" } ]

[[install]]
id = "N2"
entries = [ { path = "data\\carcols.bak" }, { path = "old" } ]

[[install]]
id = "N5"
entries = [ { path = "data\\handling.cfg", search = "BANSHEE", replacement = "BANSHEE 1400", search_type = "begins", replace_type = "replace", inserting = 1 } ]

[[install]]
id = "N6"
entries = [ { path = "data\\carcols.txt", key = "admiral,", value = "34,34" } ]

[[install]]
id = "N3"
entries = [ { archive = "models\\gta3.img", name = "bus.dff", source = "car.dff" },
            { archive = "models\\gta3.img", name = "new.txd", source = "readme.txt" } ]

[[install]]
id = "N1"
files = [ { path = "data\\carcols.dat", source = "readme.txt" }, { path = "models\\bus.dff", source = "car.dff" } ]
)";

class PowerCut : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(write_files(native_, folder_,
                            {{"mod\\carcols.dat", "new colours"}, {"mod\\readme.txt", "read me"},
                             {"mod\\car.dff", std::string(70000, 'c')}, {"mod\\manifest.toml", kManifest},
                             {"stub", "stub bytes"}}));
    ASSERT_TRUE(build_from_manifest(native_, folder_.join("mod\\manifest.toml"), folder_.join("stub"), program_));
  }
  void reset_game() {
    std::filesystem::remove_all(folder_.native() + "/game");
    ASSERT_TRUE(write_files(native_, folder_,
                            {{"game\\gta_sa.exe", "exe"}, {"game\\data\\carcols.dat", "original"},
                             {"game\\data\\carcols.bak", "backup"}, {"game\\models\\bus.dff", std::string(5000, 'b')},
                             {"game\\old\\a.txt", "old a"}, {"game\\old\\sub\\b.txt", "old b"},
                             {"game\\data\\handling.cfg", "ADMIRAL 1\r\nBANSHEE 2\r\n"},
                             {"game\\data\\carcols.txt", "admiral, 1,1\r\nbus, 2,2\r\n"}}));
    actions::testing::write_marked_sa_archive(native_, folder_.join("game\\models\\gta3.img"),
                                              {{"bus.dff", std::string(3000, 'b')}, {"keep.col", "keep"}});
  }
  int install(platform::FileSystem& files) { return run(program_, files); }
  int uninstall(platform::FileSystem& files) { return run(folder_.join("game\\Torlane\\Uninstall Cut.exe"), files); }
  int run(const std::string& program, platform::FileSystem& files) {
    return end_to_end::run_unattended_on(program, folder_.native() + "/game", files, log_);
  }
  FolderHash game() { return *hash_folder(native_, folder_.join("game")); }
  // How many file-system calls a whole install makes; the game folder is left installed.
  uint64_t calls_of_an_install() {
    FaultyFileSystem counting(native_);
    counting.model_flushes_only();
    EXPECT_EQ(install(counting), kExitSuccess) << log_;
    return counting.calls(Operation::kAny);
  }

  platform::FileSystem& native_ = platform::native_file_system();
  TempFolder folder_;
  const std::string program_ = folder_.join("Cut.exe");
  std::string log_;
};

TEST_F(PowerCut, at_any_call_the_next_start_recovers_and_the_uninstall_leaves_the_folder_as_it_was) {
  reset_game();
  const FolderHash before = game();
  const uint64_t steps = calls_of_an_install();
  ASSERT_GT(steps, 30u);

  // The journal alone loses its unflushed writes (the game's files keep theirs: the worst
  // a disk can do to the journal), or every file does; a cut at every third or seventh call.
  struct Cuts {
    const char* tracked;
    uint64_t first;
    uint64_t every;
  };
  for (const Cuts& cuts : {Cuts{".journal", 1, 3}, Cuts{"", 2, 7}}) {
    const char* tracked = cuts.tracked;
    for (uint64_t nth = cuts.first; nth <= steps; nth += cuts.every) {
      SCOPED_TRACE(std::string("losing unflushed writes of \"") + tracked + "\", cut at call " + std::to_string(nth));
      reset_game();
      FaultyFileSystem cut(native_);
      cut.model_flushes_only();
      cut.track_unflushed_writes(tracked);
      cut.crash_at_call(nth);
      (void)install(cut);
      cut.power_cut();

      FaultyFileSystem files(native_);
      files.model_flushes_only();
      ASSERT_EQ(install(files), kExitSuccess) << log_;
      ASSERT_EQ(uninstall(files), kExitSuccess) << log_;
      EXPECT_EQ(describe_changes(before, game()), "");
    }
  }
}

TEST_F(PowerCut, a_start_after_a_cut_says_it_rolled_the_run_back) {
  reset_game();
  const FolderHash before = game();
  const uint64_t steps = calls_of_an_install();
  FaultyFileSystem files(native_);
  ASSERT_EQ(uninstall(files), kExitSuccess) << log_;

  FaultyFileSystem cut(native_);
  cut.model_flushes_only();
  cut.track_unflushed_writes(".journal");
  // Far enough into the run that files have changed, before its end.
  cut.crash_at_call(steps * 3 / 4);
  (void)install(cut);
  cut.power_cut();
  ASSERT_TRUE(native_.file_exists(folder_.join("game\\models\\car.dff"))) << "the run had begun to change the folder";
  ASSERT_TRUE(native_.file_exists(folder_.join("game\\Torlane\\Uninstall Cut.exe.journal")));
  ASSERT_FALSE(native_.file_exists(folder_.join("game\\Torlane\\Uninstall Cut.exe")));

  ASSERT_EQ(install(files), kExitSuccess) << log_;
  EXPECT_NE(log_.find("varnel: an interrupted run was found and rolled back: "), std::string::npos) << log_;
  EXPECT_FALSE(native_.file_exists(folder_.join("game\\Torlane\\Uninstall Cut.exe.journal")));
  ASSERT_EQ(uninstall(files), kExitSuccess) << log_;
  EXPECT_EQ(describe_changes(before, game()), "");
}

}  // namespace
}  // namespace varnel::app
