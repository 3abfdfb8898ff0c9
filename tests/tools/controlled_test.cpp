// Controlled mode and the mod manager's message, end to end: real installers built by
// varnel-pack, driven by the stand-in controller or watched by the stand-in mod manager,
// checking the order of the messages, what the records held when each arrived, and the
// game folder by hashes.
#include "app/controlled.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "actions/gta_install_sa.h"
#include "app/install_flow.h"
#include "app/peer_codes.h"
#include "app/records_host.h"
#include "app/unattended.h"
#include "base/md5.h"
#include "end_to_end_fixture.h"
#include "inifiles/mem_ini_file.h"
#include "platform/paths.h"
#include "platform/peer.h"
#include "platform/registry_file.h"
#include "platform/testing/memory_registry.h"

namespace varnel::app {
namespace {

using end_to_end::program_path;
using end_to_end::quoted;
using end_to_end::write_files;
using platform::RegistryRoot;
using platform::testing::describe_changes;
using platform::testing::read_file;
using platform::testing::write_file;
using namespace std::chrono_literals;

// One mod whose only install step replaces data\carcols.dat with the packed file. Its id_mod 15067
// is also the last part of the key mod_key builds, and the name of a record the first test reads.
constexpr std::string_view kManifest = R"(
[[presentation]]
id = "V1"
mod_name = "New Carcols"
description = "Fresh colours."
type_mod = 53
id_mod = 15067
id_game = 2

[[install]]
id = "N1"
files = [ { path = "data\\carcols.dat", source = "carcols.dat" } ]
)";

class Controlled : public end_to_end::ProgramTest {
 protected:
  void SetUp() override {
    // The game's carcols.dat starts as "original" and the mod's copy is "new colours", so a test
    // can tell by content alone whether the install reached the file.
    ASSERT_TRUE(write_files(files_, folder_,
                            {{"game\\gta_sa.exe", "exe"}, {"game\\data\\carcols.dat", "original"},
                             {"mod\\carcols.dat", "new colours"}}));
    // The programs this test starts keep their records and sockets in its own folder.
    for (const char* name : {"VARNEL_REGISTRY", "XDG_RUNTIME_DIR"}) saved_.emplace_back(name, std::getenv(name));
    // The mkdir must succeed, so a leftover run folder fails setup instead of being reused. The
    // 0700 mode keeps it private to the user, as runtime folders are expected to be.
    ASSERT_EQ(::mkdir(native("run").c_str(), 0700), 0);
    ::setenv("VARNEL_REGISTRY", native("registry").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", native("run").c_str(), 1);
  }
  // Puts back the values SetUp found, so tests run later in the same process point at their
  // earlier folders again.
  void TearDown() override {
    for (const auto& [name, value] : saved_) ::setenv(name, value.c_str(), 1);
  }

  // The packed name "New Carcols.exe" is where "New Carcols" in the uninstaller and record names
  // comes from.
  std::string build() { return pack(kManifest, "New Carcols.exe"); }
  // Runs a stand-in with its options, the command after "--"; returns its log.
  std::string stand_in(std::string_view name, const std::string& options, const std::string& command) {
    // One log per program name, deleted first so a log left by an earlier call is never read as
    // this call's result.
    const std::string log = native(std::string(name) + ".log");
    std::filesystem::remove(log);
    // Runs it through the shell as `program --log LOG options -- command`, appending its stderr to
    // stderr.txt. A non-zero status fails the test but still returns whatever the log holds.
    const int status = std::system((quoted(program_path(name)) + " --log " + quoted(log) + " " + options + " -- " + command +
                                    " 2>>" + quoted(native("stderr.txt")))
                                       .c_str());
    EXPECT_EQ(status, 0);
    return *read_file(files_, platform::windows_path_from_native(log));
  }
  // The controller opens a window titled Mgr, and the installer is told "w- Mgr", so it finds that
  // window. "h-" names the game folder as the target path, as parse_tmparams reads it.
  std::string control(const std::string& program, const std::string& options = "") {
    return stand_in("varnel-standin-controller", "--title Mgr --records-key " + quoted(mod_key()) + " " + options,
                    quoted(program) + " h- " + quoted(native("game")) + " w- Mgr");
  }

  // The trailing backslash is part of the string mod_key hashes, so the folder key depends on it
  // as well as on the path.
  std::string game_folder() const { return folder_.join("game") + "\\"; }
  std::string mod_key() const {
    return "SOFTWARE\\Torlane\\GTA San Andreas\\" + base::MD5Hex(game_folder()) + "\\15067";
  }
  std::string uninstaller() const { return uninstaller_of("New Carcols"); }
  // An absent record reads as "(missing)", so a failing comparison shows that clearly, not an
  // empty string.
  std::string record(std::string_view name) {
    auto value = registry_.read_string(RegistryRoot::kLocalMachine, mod_key(), name);
    return value ? *value : "(missing)";
  }

  // Reads the same folder that VARNEL_REGISTRY points the started programs at, so it sees the
  // records they wrote.
  platform::FileRegistry registry_{files_, folder_.join("registry")};
  std::vector<std::pair<const char*, std::string>> saved_;
};

TEST_F(Controlled, install_and_uninstall_report_in_order_after_the_records_are_written) {
  const auto before = game();
  // Each "records" word is what the controller found under mod_key when the message arrived. The
  // first message comes before any record exists, the controller's 20003 is what starts the run,
  // and 40513 comes only once the records are written.
  EXPECT_EQ(control(build()),
            "received 20002 records missing\n"
            "sent 20003: accepted\n"
            "received 40513 records present\n"
            "installer exited 0\n");
  EXPECT_EQ(*read_file(files_, folder_.join("game\\data\\carcols.dat")), "new colours");
  EXPECT_EQ(record("name"), "New Carcols");
  EXPECT_EQ(record("15067"), "New Carcols");
  EXPECT_EQ(record("uninst"), "Uninstall New Carcols.exe");
  const std::string account = "SOFTWARE\\Torlane\\GTA San Andreas\\" + base::MD5Hex(game_folder());
  EXPECT_EQ(*registry_.read_string(RegistryRoot::kLocalMachine, account, "install"), game_folder());

  EXPECT_EQ(control(uninstaller()),
            "received 20002 records present\n"
            "sent 20003: accepted\n"
            "received 40513 records missing\n"
            "installer exited 0\n");
  // The folder's account key outlives the uninstall even though the mod's records are gone.
  EXPECT_TRUE(registry_.key_exists(RegistryRoot::kLocalMachine, account));
  // A silent uninstaller leaves its own file to the controller.
  auto after = game();
  // Each erase must remove exactly one entry, which proves the uninstaller and its folder are the
  // only things left. Everything else must then hash as before.
  EXPECT_EQ(after.erase("Torlane\\Uninstall New Carcols.exe"), 1u);
  EXPECT_EQ(after.erase("Torlane"), 1u);
  EXPECT_EQ(describe_changes(before, after), "");
}

TEST_F(Controlled, a_start_message_from_another_process_is_not_acted_on) {
  // A 20003 sent by another process is logged as ignored; the run starts only on the controller's
  // own.
  EXPECT_EQ(control(build(), "--stranger-start"),
            "received 20002 records missing\n"
            "stranger sent 20003: ignored\n"
            "sent 20003: accepted\n"
            "received 40513 records present\n"
            "installer exited 0\n");
}

TEST_F(Controlled, a_failed_run_reports_40000_and_records_nothing) {
  // A folder now stands at data\carcols.dat, so writing the file fails. The run ends with 40000
  // instead of 40513, exit 1, and no records.
  std::filesystem::remove(native("game/data/carcols.dat"));
  ASSERT_TRUE(
      write_file(files_, folder_.join("game\\data\\carcols.dat\\inside"), "a folder stands where the file goes"));
  const auto before = game();
  EXPECT_EQ(control(build()),
            "received 20002 records missing\n"
            "sent 20003: accepted\n"
            "received 40000 records missing\n"
            "installer exited 1\n");
  // The uninstall package that ran the rollback is gone with its folder.
  EXPECT_EQ(describe_changes(before, game()), "");
}

TEST_F(Controlled, an_uninstall_package_that_cannot_be_written_ends_the_run_with_40000) {
  // A plain file named Torlane blocks the uninstallers' folder. This exits 2, unlike the failed
  // copy's 1, yet sends the same 40000.
  ASSERT_TRUE(write_file(files_, folder_.join("game\\Torlane"), "a file where the uninstallers' folder goes"));
  const auto before = game();
  EXPECT_EQ(control(build()),
            "received 20002 records missing\n"
            "sent 20003: accepted\n"
            "received 40000 records missing\n"
            "installer exited 2\n");
  EXPECT_EQ(describe_changes(before, game()), "");
}

TEST_F(Controlled, without_a_controller_window_nothing_is_done) {
  const auto before = game();
  // "Nobody" matches no open window, since no controller runs in this test.
  const std::string command = quoted(build()) + " h- " + quoted(native("game")) + " w- Nobody 2>/dev/null";
  // std::system gives a wait status; bits 8 to 15 hold the program's exit code.
  EXPECT_EQ((std::system(command.c_str()) >> 8) & 0xFF, kExitNothingDone);
  EXPECT_EQ(describe_changes(before, game()), "");
}

TEST_F(Controlled, a_controller_that_never_starts_the_run_gets_40000_in_bounded_time) {
  const std::string program = platform::windows_path_from_native(build());
  // This test plays the controller itself with a window titled Slow that never sends the start
  // message.
  auto window = platform::PeerWindow::open(std::string(peer::kControllerClass), "Slow");
  ASSERT_TRUE(window);
  std::vector<uint32_t> received;
  std::thread controller([&] {
    // Keeps taking messages while none have come or the last was kLoaded, so it stops after the
    // first message of any other kind.
    while (received.empty() || received.back() == peer::kLoaded) {
      auto handled = (*window)->dispatch(60s, [&](const platform::PeerMessage& message, const platform::PeerSender&) {
        received.push_back(message.wparam);
        return 0u;
      });
      // An empty or false result also ends the loop, so the join below cannot wait past one
      // 60-second dispatch.
      if (!handled || !*handled) break;
    }
  });
  const auto before = game();
  platform::testing::MemoryRegistry registry;
  std::ostringstream log;
  const int code = run_controlled(
      program, {native("game"), "Slow"}, log, {5s, 100ms}, files_, [](std::string_view) { return false; }, registry);
  controller.join();
  EXPECT_EQ(code, kExitRolledBack) << log.str();
  EXPECT_EQ(received, (std::vector<uint32_t>{peer::kLoaded, peer::kFailed}));
  EXPECT_EQ(describe_changes(before, game()), "");
}

TEST_F(Controlled, the_mod_manager_hears_of_unattended_runs_after_the_records_and_never_of_controlled_ones) {
  const std::string installer = build();
  const std::string game_path = " --game-path " + quoted(native("game"));
  const std::string key = " --records-key " + quoted(mod_key());
  // An unattended run sends 666 only after its records are written (present on install, missing on
  // uninstall).
  EXPECT_EQ(
      stand_in("varnel-standin-modmanager", key, quoted(installer) + " --unattended" + game_path + " 2>/dev/null"),
      "received 666 records present\nprogram exited 0\n");
  EXPECT_EQ(stand_in("varnel-standin-modmanager", key, quoted(uninstaller()) + " --unattended 2>/dev/null"),
            "received 666 records missing\nprogram exited 0\n");
  // A window of another class is not the mod manager.
  EXPECT_EQ(stand_in("varnel-standin-modmanager", "--class TfrmOther" + key,
                     quoted(installer) + " --unattended" + game_path + " 2>/dev/null"),
            "program exited 0\n");
  // The mod manager starts a controller, which runs the uninstaller in controlled mode. The mod
  // manager hears nothing, while the nested log shows the run did finish with 40513.
  EXPECT_EQ(stand_in("varnel-standin-modmanager", key,
                     quoted(program_path("varnel-standin-controller")) + " --title Mgr --log " + quoted(native("nested.log")) +
                         " -- " + quoted(uninstaller()) + " h- " + quoted(native("game")) + " w- Mgr"),
            "program exited 0\n");
  EXPECT_NE(read_file(files_, folder_.join("nested.log"))->find("received 40513"), std::string::npos);
}

// The first time a folder's archive is seen unmarked, its account is stale: the records of
// the folder and its uninstallers go, the archive gets its marker, and the next look at
// the same folder keeps what was recorded since.
TEST_F(Controlled, an_unmarked_game_archive_resets_the_folders_account_once) {
  // gta3.img is built here by varnel-pack's img command, without the marker the crash tests'
  // archives are written with.
  ASSERT_TRUE(write_file(files_, folder_.join("entry.dff"), "model"));
  std::filesystem::create_directory(native("game/models"));
  ASSERT_EQ(std::system((quoted(program_path("varnel-pack")) + " img create " + quoted(native("game/models/gta3.img")) +
                         " entry.dff=" + quoted(native("entry.dff")) + " >/dev/null")
                            .c_str()),
            0);
  // An old uninstaller and a mod key stand for an account recorded before the archive was seen.
  ASSERT_TRUE(write_file(files_, folder_.join("game\\Torlane\\Uninstall Old.exe"), "old uninstaller"));
  ASSERT_TRUE(registry_.create_key(RegistryRoot::kLocalMachine, mod_key()));
  const std::string account = "SOFTWARE\\Torlane\\GTA San Andreas\\" + base::MD5Hex(game_folder());

  // Setting the game path with the archive action and RunRecords attached to the manager is what
  // triggers the check. Right after it, the account key and the Torlane folder are gone.
  engine::TRVActionManager manager(files_);
  actions::TRVActionGTAInstallSA archive_install(files_);
  archive_install.wActionManager(&manager);
  RunRecords records(manager, registry_);
  manager.wGamePath(game_folder());
  EXPECT_FALSE(registry_.key_exists(RegistryRoot::kLocalMachine, account));
  EXPECT_FALSE(files_.folder_exists(folder_.join("game\\Torlane")));

  // The key is made again, and a second look at the same, now marked folder leaves it in place.
  ASSERT_TRUE(registry_.create_key(RegistryRoot::kLocalMachine, mod_key()));
  manager.wGamePath(game_folder());
  EXPECT_TRUE(registry_.key_exists(RegistryRoot::kLocalMachine, mod_key()));
}

// name is the case's test-name suffix, model_name goes into RPM/REPLASE_MODEL_NAME, and
// uninstaller is the expected file name inside the Torlane folder.
struct ModelNameCase {
  const char* name;
  const char* model_name;
  const char* uninstaller;
};

class UninstallFileName : public ::testing::TestWithParam<ModelNameCase> {};

// The replaced model's name comes from the package: it may only ever add to the file name.
TEST_P(UninstallFileName, keeps_the_model_name_inside_one_file_name) {
  engine::TRVActionManager manager;
  manager.wFileName("C:\\Downloads\\New Carcols.exe");
  manager.wGamePath("C:\\Games\\SA");
  manager.ModData().WriteString("RPM", "REPLASE_MODEL_NAME", GetParam().model_name);
  // The result is the game path, Torlane, then "Uninstall", the model name in parentheses if there
  // is one, then the installer's file name.
  EXPECT_EQ(uninstall_file_name(manager), std::string("C:\\Games\\SA\\Torlane\\") + GetParam().uninstaller);
}

// The cases show how a model name is changed. An empty one adds nothing. Path separators, the
// drive colon, reserved characters and a tab each become "_", so "..\..\Windows" yields
// "(.._.._Windows)". A trailing dot is dropped, so "Cheetah." gives "(Cheetah)".
INSTANTIATE_TEST_SUITE_P(
    Controlled, UninstallFileName,
    ::testing::Values(ModelNameCase{"no_model", "", "Uninstall New Carcols.exe"},
                      ModelNameCase{"model", "Infernus", "Uninstall(Infernus)New Carcols.exe"},
                      ModelNameCase{"parent_folders", "..\\..\\Windows", "Uninstall(.._.._Windows)New Carcols.exe"},
                      ModelNameCase{"slashes_and_a_drive", "C:/x", "Uninstall(C__x)New Carcols.exe"},
                      ModelNameCase{"reserved_characters", "a*b?c\"d<e>f|g", "Uninstall(a_b_c_d_e_f_g)New Carcols.exe"},
                      ModelNameCase{"trailing_dot", "Cheetah.", "Uninstall(Cheetah)New Carcols.exe"},
                      ModelNameCase{"control_character", "a\tb", "Uninstall(a_b)New Carcols.exe"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty params means the arguments are not a controlled start.
struct ParamsCase {
  const char* name;
  std::vector<std::string> arguments;
  std::optional<std::pair<std::string, std::string>> params;  // target path, controller title
};

class ControlledParams : public ::testing::TestWithParam<ParamsCase> {};

TEST_P(ControlledParams, are_read_like_the_controlling_program_writes_them) {
  const auto params = parse_tmparams(GetParam().arguments);
  ASSERT_EQ(params.has_value(), GetParam().params.has_value());
  if (!params) return;
  EXPECT_EQ(params->target_path, GetParam().params->first);
  EXPECT_EQ(params->controller_title, GetParam().params->second);
}

// A target path switch, "h-" or "hm-", is needed; "w-" alone is a normal start. Switches are
// case-sensitive. A value that looks like a switch is read as both, so "w- h- C:\SA\" gives title
// "h-" and path C:\SA\. A final switch with no value reads as empty.
INSTANTIATE_TEST_SUITE_P(
    Controlled, ControlledParams,
    ::testing::Values(
        ParamsCase{"folder_and_title", {"h-", "C:\\Games\\SA\\", "w-", "Mgr"}, std::pair{"C:\\Games\\SA\\", "Mgr"}},
        ParamsCase{"other_folder_switch", {"w-", "Mgr", "hm-", "/games/sa"}, std::pair{"/games/sa", "Mgr"}},
        ParamsCase{"title_alone_is_a_normal_start", {"w-", "Mgr"}, std::nullopt},
        ParamsCase{"switches_are_case_sensitive", {"H-", "C:\\SA\\", "w-", "Mgr"}, std::nullopt},
        ParamsCase{"a_value_is_read_as_a_switch_too", {"w-", "h-", "C:\\SA\\"}, std::pair{"C:\\SA\\", "h-"}},
        ParamsCase{"a_missing_value_reads_empty", {"w-", "Mgr", "h-"}, std::pair{"", "Mgr"}},
        ParamsCase{"unattended_switches_are_no_control", {"--unattended", "--game-path", "x"}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnel::app
