// The settings-file edit through the run cycle: install and uninstall give back the file
// byte for byte in every encoding and line-end style, the replacement model's key, the
// manual install's readme, and what a missing or unreachable target does.
#include <gtest/gtest.h>

#include "base/text.h"
#include "inifiles/mem_ini_file.h"
#include "replace_string_fixture.h"

namespace varnel::actions {
namespace {

using platform::testing::describe_changes;
using testing::RunOptions;
using testing::settings_record;
using testing::TextEditRun;

using SettingsRun = TextEditRun;

// A carcols-style file with CRLF ends, tab-padded comments and keys carrying several values. The
// admiral line has two spaces after its key, and its expected edit has one, so spacing is
// rewritten too.
constexpr std::string_view kCarcols =
    "# carcols.dat: vehicle colours\r\n"
    "col\r\n"
    "0,0,0\t\t# 0 black\r\n"
    "245,245,245\t# 1 white\r\n"
    "end\r\n"
    "car\r\n"
    "admiral,  34,34, 35,35, 37,37, 39,39, 41,41, 43,43, 45,45, 47,47\r\n"
    "banshee, 36,1, 35,1, 2,1, 1,2\r\n"
    "landstal,4,1, 123,1, 113,1, 101,1\r\n"
    "end\r\n";

// LF ends, keys without commas, columns split by tabs on some lines and by runs of spaces on
// BANSHEE, and no line end after the last line.
constexpr std::string_view kHandling =
    "; handling.cfg\n"
    "ADMIRAL\t1650.0\t4200.0\t2.2\t0.0\t0.0\t-0.05\t75\t0.65\t0.85\t0.52\t5\t165.0\t22.0\tR\tP\n"
    "BANSHEE    1400.0   3000.0   2.0   0.0   0.0   -0.20   75   0.75   0.85   0.52   5   200.0\n"
    "LANDSTAL\t2500.0\t7968.7\t2.5\t0.0\t0.0\t-0.35\t80\t0.75\t0.85\t0.52\t5\t160.0";

// The UTF-16LE mark followed by the text's UTF-16LE bytes. The "utf16 mark" case strips the first
// two bytes from its expected line, since the mark appears only at the start of the file.
std::string utf16le(std::string_view utf8) {
  std::string out = "\xFF\xFE";
  return out + base::utf16le_bytes(base::utf8_to_utf16(utf8));
}

// Each case writes a file, installs one settings record and finds the edited line in the file's
// own bytes. It then uninstalls and expects the original bytes back. In "several lines of one
// key", both "car," lines take the new value, and each must get its own former values back.
TEST_F(SettingsRun, install_then_uninstall_gives_back_the_file_byte_for_byte) {
  struct Case {
    std::string name;
    std::string path;
    std::string bytes;
    std::vector<SettingsEntry> entries;
    std::string changed_line;  // as the install leaves it, in the file's own bytes
  };
  const Case cases[] = {
      {"carcols crlf", "data\\carcols.dat", std::string(kCarcols),
       {{"data\\carcols.dat", 0, "admiral,", "1,1, 2,2"}, {"data\\carcols.dat", 0, "landstal,", "3,3"}},
       "admiral, 1,1, 2,2\r\nbanshee"},
      {"handling lf tabs no final end", "data\\handling.cfg", std::string(kHandling),
       {{"data\\handling.cfg", 0, "BANSHEE", "1500.0 3100.0 2.0"}, {"data\\handling.cfg", 0, "LANDSTAL", "1.0"}},
       "\nBANSHEE 1500.0 3100.0 2.0\nLANDSTAL 1.0"},
      {"utf8 mark", "data\\carcols.dat", "\xEF\xBB\xBF" + std::string(kCarcols),
       {{"data\\carcols.dat", 0, "banshee,", "Машина"}}, "banshee, Машина\r\n"},
      {"utf16 mark", "data\\carcols.dat", utf16le("col\r\nbanshee, 1,1\r\n"),
       {{"data\\carcols.dat", 0, "banshee,", "2,2"}}, utf16le("banshee, 2,2").substr(2)},
      {"cp1251", "data\\carcols.dat", base::utf8_to_ansi("машина,\t1,1\r\nдругая, 2,2\r\n"),
       {{"data\\carcols.dat", 0, "машина,", "5,5"}}, base::utf8_to_ansi("машина, 5,5\r\n")},
      {"several lines of one key", "data\\carcols.dat", "car, 1,1\r\nx\r\ncar,  2,2\r\n",
       {{"data\\carcols.dat", 0, "car,", "9,9"}}, "car, 9,9\r\nx\r\ncar, 9,9\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(c.path, c.bytes);
    const auto before = snapshot();
    auto run = install_mod({settings_record(c.entries)});
    EXPECT_FALSE(run->manager.rollback_started);
    // The whole file is printed on failure to show where the edit landed.
    EXPECT_NE(get(c.path).find(c.changed_line), std::string::npos) << get(c.path);
    // All the record's changes to its file are in one undo record.
    EXPECT_EQ(undo_ids(), std::vector<std::string>{"N5"});
    uninstall_mod();
    // Exact bytes: the undo must restore mark, encoding, spacing and line ends, not just equal
    // text.
    EXPECT_EQ(get(c.path), c.bytes);
    EXPECT_EQ(describe_changes(before, snapshot()), "");
  }
}

// Key number 0 is applied to the line keyed "banshee,", the ModData value under N6 named "0",
// instead of its own "admiral,". Number 1 has no such value and keeps "landstal,". So admiral
// stays 1,1, banshee gets 7,7 and landstal 8,8.
TEST_F(SettingsRun, replacement_model_key_stands_in_for_its_key_number) {
  put("data\\carcols.dat", "admiral, 1,1\r\nbanshee, 2,2\r\nlandstal, 3,3\r\n");
  // The last argument runs on the manager and writes the value that takes the place of key number
  // 0.
  install_mod({settings_record({{"data\\carcols.dat", 0, "admiral,", "7,7"}, {"data\\carcols.dat", 1, "landstal,", "8,8"}})},
              "Mod", {}, [](engine::TRVActionManager& m) { m.ModData().WriteString("N6", "0", "banshee,"); });
  EXPECT_EQ(get("data\\carcols.dat"), "admiral, 1,1\r\nbanshee, 7,7\r\nlandstal, 8,8\r\n");
}

// Two passes over the same records, first with data\gone.dat present, then deleted. In the missing
// pass the first record stops at gone.dat, so its carcols.dat entry is not applied. The second
// record still runs, finds no "b," line and leaves the file alone. Progress must match between the
// passes, so the skipped entries' bytes are still counted.
TEST_F(SettingsRun, missing_target_ends_the_record_quietly_and_counts_its_bytes) {
  // Progress of the same package with the first entry's file present and missing.
  uint32_t progress[2] = {};
  for (bool present : {true, false}) {
    SCOPED_TRACE(present ? "present" : "missing");
    if (present) {
      put("data\\gone.dat", "a, 1\r\n");
    } else {
      // The present pass uninstalled, which left gone.dat in place, so there is a file here to
      // delete.
      ASSERT_TRUE(files_.delete_file(game_file("data\\gone.dat")));
    }
    put("data\\carcols.dat", "a, 1\r\n");
    auto run = install_mod({settings_record({{"data\\gone.dat", 0, "a,", "2"}, {"data\\carcols.dat", 0, "a,", "2"}}),
                            settings_record({{"data\\carcols.dat", 0, "b,", "3"}})});
    EXPECT_FALSE(run->manager.rollback_started);
    // A missing target is not an error.
    EXPECT_EQ(run->errors, 0);
    // The record ended at the missing file; the next record was read from its own header.
    EXPECT_EQ(get("data\\carcols.dat"), present ? "a, 2\r\n" : "a, 1\r\n");
    progress[present ? 0 : 1] = run->manager.rProgress();
    uninstall_mod();
    EXPECT_EQ(get("data\\carcols.dat"), "a, 1\r\n");
  }
  // Equal totals show the record's bytes after the missing file were counted as read.
  EXPECT_EQ(progress[0], progress[1]);
}

// The first open of any path containing "carcols" fails with a sharing violation. On install this
// fails the second record: the run rolls back a.txt's edit with one error. On uninstall the same
// fault stops the reversal of the carcols edit, so that run is marked rolled back with one error
// and its uninstaller survives for the second, fault-free uninstall.
TEST_F(SettingsRun, a_target_that_is_there_but_cannot_be_read_fails_instead_of_being_passed_over) {
  using platform::testing::Fault;
  using platform::testing::Operation;
  put("a.txt", "a, 1\r\n");
  put("data\\carcols.dat", "b, 1\r\n");
  const auto before = snapshot();
  const std::vector<testing::Record> records = {settings_record({{"a.txt", 0, "a,", "2"}}),
                                                settings_record({{"data\\carcols.dat", 0, "b,", "3"}})};
  const Fault locked = Fault::nth_call(Operation::kOpen, 1).with_code(base::error::kSharingViolation).on_paths_containing("carcols");
  // Installing: the run rolls back the edit already made.
  files_.add_fault(locked);
  auto run = install_mod(records);
  files_.clear_faults();
  EXPECT_TRUE(run->manager.rollback_started);
  EXPECT_EQ(run->errors, 1);
  EXPECT_EQ(describe_changes(before, snapshot()), "");
  // Uninstalling: the run is marked failed and its uninstaller kept for another try.
  install_mod(records);
  files_.add_fault(locked);
  auto removal = uninstall_mod();
  files_.clear_faults();
  EXPECT_TRUE(removal->manager.rollback_started);
  EXPECT_EQ(removal->errors, 1);
  // The locked file still holds the installed value.
  EXPECT_EQ(get("data\\carcols.dat"), "b, 3\r\n");
  removal.reset();
  ASSERT_TRUE(files_.file_exists(uninstaller_of("Mod")));
  uninstall_mod();
  EXPECT_EQ(describe_changes(before, snapshot()), "");
}

// The game's data folder is a link to a folder outside it, so the second record reaches
// carcols.dat only through that link. The install must fail with one error, roll back a.txt, and
// leave the outside file untouched.
TEST_F(SettingsRun, a_target_reached_through_a_link_out_of_the_game_folder_is_refused) {
  const std::string outside = temp_.join("outside");
  ASSERT_TRUE(platform::testing::write_file(files_, outside + "\\carcols.dat", "admiral, 1,1\r\n"));
  ASSERT_TRUE(platform::testing::create_link(game_file("data"), temp_.native() + "/outside"));
  put("a.txt", "a, 1\r\n");
  const auto before = snapshot();
  auto run = install_mod({settings_record({{"a.txt", 0, "a,", "2"}}),
                          settings_record({{"data\\carcols.dat", 0, "admiral,", "9,9"}})});
  EXPECT_TRUE(run->manager.rollback_started);
  EXPECT_EQ(run->errors, 1);
  EXPECT_EQ(*platform::testing::read_file(files_, outside + "\\carcols.dat"), "admiral, 1,1\r\n");
  EXPECT_EQ(describe_changes(before, snapshot()), "");
}

// With reinstall set, the edit is applied, no undo record is counted and no uninstaller is
// written.
TEST_F(SettingsRun, reinstall_edits_without_saving_anything) {
  put("data\\carcols.dat", "admiral, 1,1\r\n");
  RunOptions options;
  options.reinstall = true;
  auto run = install_mod({settings_record({{"data\\carcols.dat", 0, "admiral,", "2,2"}})}, "Mod", options);
  EXPECT_EQ(get("data\\carcols.dat"), "admiral, 2,2\r\n");
  EXPECT_EQ(run->manager.undo_counter, 0u);
  EXPECT_FALSE(files_.file_exists(uninstaller_of("Mod")));
}

TEST_F(SettingsRun, manual_install_lists_the_new_lines_in_the_readme_and_leaves_the_game_alone) {
  put("data\\carcols.dat", "admiral, 1,1\r\n");
  const auto before = snapshot();
  RunOptions options;
  options.automatic = false;
  options.game_path = temp_.join("unpack");
  auto run = install_mod({settings_record({{"data\\carcols.dat", 0, "admiral,", "2,2"},
                                           {"data\\carcols.dat", 0, "banshee,", "3,3"},
                                           {"data\\handling.cfg", 0, "ADMIRAL", "1.0"}})},
                         "Mod", options);
  EXPECT_EQ(describe_changes(before, snapshot()), "");
  inifiles::TSPMemIniFile& store = run->manager.RunConfig();
  EXPECT_EQ(store.ReadString("ALL", "N6", ""), "N6");
  EXPECT_EQ(store.ReadString("IMG_SETTINGS", "data\\carcols.dat", ""), "2");
  EXPECT_EQ(store.ReadString("IMG_SETTINGS_data\\carcols.dat", "SEARCH_KEY2", ""), "banshee,");
  EXPECT_EQ(store.ReadString("IMG_SETTINGS_data\\carcols.dat", "REPLACE_VALUE2", ""), "banshee, 3,3");
  auto readme = platform::testing::read_file(files_, temp_.join("unpack\\Mod\\readme.txt"));
  ASSERT_TRUE(readme);
  // Entries are grouped by file in their order, each group headed by its path under [Game folder],
  // and a dashed line closes the list.
  const std::string expected =
      "1) Replacement options for transport(Make changes to text files)\r\n"
      "\r\n"
      "In the file - [Game folder]\\data\\carcols.dat\r\n"
      "Replace the lines with the settingswith:\r\n"
      "admiral, 2,2\r\n"
      "banshee, 3,3\r\n"
      "\r\n"
      "In the file - [Game folder]\\data\\handling.cfg\r\n"
      "Replace the lines with the settingswith:\r\n"
      "ADMIRAL 1.0\r\n"
      "-------------------------------------------------------------\r\n";
  EXPECT_NE(readme->find(expected), std::string::npos) << *readme;
}

}  // namespace
}  // namespace varnel::actions
