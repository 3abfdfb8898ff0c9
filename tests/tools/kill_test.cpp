// Real kills of the real program: an installer built by varnel-pack is stopped with SIGKILL
// at calls spread over a whole install (a preloaded library counts the calls that change
// files). Started again, it rolls the killed run back and installs; its uninstaller then
// leaves the game folder exactly as it was.
#include <gtest/gtest.h>

#include <string>

#include "actions/game_archive_files.h"
#include "app/unattended.h"
#include "end_to_end_fixture.h"

namespace varnel::app {
namespace {

using end_to_end::program_path;
using end_to_end::quoted;
using end_to_end::write_files;
using platform::testing::describe_changes;
using platform::testing::read_file;

constexpr std::string_view kManifest = R"(
[[presentation]]
id = "V1"
mod_name = "Killed"
type_mod = 1
id_mod = 3
id_game = 2

[[install]]
id = "N1"
files = [ { path = "data\\carcols.dat", source = "carcols.dat" }, { path = "data\\new\\readme.txt", source = "readme.txt" } ]

[[install]]
id = "N2"
entries = [ { path = "data\\carcols.bak" }, { path = "old" } ]

[[install]]
id = "N3"
entries = [ { archive = "models\\gta3.img", name = "bus.dff", source = "carcols.dat" },
            { archive = "models\\gta3.img", name = "new.txd", source = "readme.txt" } ]

[[install]]
id = "N6"
entries = [ { path = "data\\carcols.txt", key = "admiral,", value = "34,34" } ]
)";

// The exit code of a shell whose program died of SIGKILL.
constexpr int kKilled = 128 + 9;
constexpr int kKillPoints = 6;

class Kill : public end_to_end::ProgramTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(write_files(files_, folder_, {{"mod\\carcols.dat", "new colours"}, {"mod\\readme.txt", "read me"}}));
    installer_ = pack(kManifest, "Killed.exe");
  }
  void reset_game() {
    std::filesystem::remove_all(native("game"));
    ASSERT_TRUE(write_files(files_, folder_,
                            {{"game\\gta_sa.exe", "exe"}, {"game\\data\\carcols.dat", "original"},
                             {"game\\data\\carcols.bak", "backup"}, {"game\\old\\a.txt", "old a"},
                             {"game\\data\\carcols.txt", "admiral, 1,1\r\nbus, 2,2\r\n"}}));
    actions::testing::write_marked_sa_archive(files_, folder_.join("game\\models\\gta3.img"),
                                              {{"bus.dff", std::string(3000, 'b')}, {"keep.col", "keep"}});
  }
  int install(const std::string& environment = "") {
    return run(installer_, "--unattended --game-path " + quoted(native("game")), environment);
  }
  // A sanitized build's runtime is loaded by the library then, not first: it is told so.
  std::string preload() const {
    return "ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" + quoted(program_path("libvarnel-kill-at-call.so"));
  }

  std::string installer_;
};

TEST_F(Kill, at_spread_calls_the_next_start_recovers_and_the_uninstall_leaves_the_folder_as_it_was) {
  reset_game();
  const auto before = game();
  ASSERT_EQ(install(preload() + " VARNEL_CALL_COUNT_FILE=" + quoted(native("calls.txt"))), kExitSuccess) << err_;
  const long calls = std::stol(*read_file(files_, folder_.join("calls.txt")));
  ASSERT_GT(calls, 2 * kKillPoints);
  ASSERT_EQ(run(uninstaller_of("Killed"), "--unattended"), kExitSuccess) << err_;

  for (int point = 1; point <= kKillPoints; ++point) {
    const long at = calls * point / (kKillPoints + 1);
    SCOPED_TRACE("killed at call " + std::to_string(at) + " of " + std::to_string(calls));
    reset_game();
    ASSERT_EQ(install(preload() + " VARNEL_KILL_AT_CALL=" + std::to_string(at)), kKilled) << err_;
    ASSERT_EQ(install(), kExitSuccess) << err_;
    ASSERT_EQ(run(uninstaller_of("Killed"), "--unattended"), kExitSuccess) << err_;
    EXPECT_EQ(describe_changes(before, game()), "");
  }
}

}  // namespace
}  // namespace varnel::app
