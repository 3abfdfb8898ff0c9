// The string replacement through the run cycle: mods that edit one shared file and are
// uninstalled in any order each take back only their own lines; insertions that did not
// happen leave nothing to undo; every failing step of an install leaves the folder as it
// was; the manual install's readme.
#include <gtest/gtest.h>

#include "inifiles/mem_ini_file.h"
#include "replace_string_fixture.h"

namespace varnel::actions {
namespace {

using platform::testing::describe_changes;
using platform::testing::Fault;
using platform::testing::Operation;
using testing::replace_entry;
using testing::replace_record;
using testing::RunOptions;
using testing::settings_record;
using testing::TextEditRun;

using ReplaceRun = TextEditRun;

// A shared file with CRLF line ends; the mods below edit different lines of it.
constexpr std::string_view kCarcols =
    "# carcols.dat\r\n"
    "car\r\n"
    "admiral, 34,34, 35,35\r\n"
    "banshee, 36,1, 35,1\r\n"
    "landstal, 4,1, 123,1\r\n"
    "end\r\n";

const std::string kPath = "data\\carcols.dat";

// Mod A inserts a line (moving every line below it) and changes a key line; mod B changes
// other lines, one of them below A's insertion.
std::vector<testing::Record> mod_a() {
  return {replace_record({replace_entry(kPath, stEquals, rtInsertAfter, "car", "alpha, 1,1")}),
          settings_record({{kPath, 0, "admiral,", "2,2"}})};
}
std::vector<testing::Record> mod_b() {
  return {settings_record({{kPath, 0, "landstal,", "7,7"}}),
          replace_record({replace_entry(kPath, stBegins, rtReplace, "# carcols", "# carcols.dat (mod B)")})};
}

// The expected file after A alone, after B alone and after both; each one differs from kCarcols
// only in that mod's lines.
const std::string kWithA =
    "# carcols.dat\r\ncar\r\nalpha, 1,1\r\nadmiral, 2,2\r\nbanshee, 36,1, 35,1\r\nlandstal, 4,1, 123,1\r\nend\r\n";
const std::string kWithB =
    "# carcols.dat (mod B)\r\ncar\r\nadmiral, 34,34, 35,35\r\nbanshee, 36,1, 35,1\r\nlandstal, 7,7\r\nend\r\n";
const std::string kWithBoth =
    "# carcols.dat (mod B)\r\ncar\r\nalpha, 1,1\r\nadmiral, 2,2\r\nbanshee, 36,1, 35,1\r\nlandstal, 7,7\r\nend\r\n";

// In both orders, the first uninstall removes only that mod's lines. B's landstal line sits one
// line lower because of A's insertion, but B's uninstall still finds it, and after both uninstalls
// the folder matches its snapshot.
TEST_F(ReplaceRun, two_mods_on_one_file_each_take_back_only_their_own_lines) {
  struct Case {
    std::string name;
    std::vector<std::string> uninstall_order;
    std::string after_first;
  };
  const Case cases[] = {
      {"A then B, uninstalled A first", {"A", "B"}, kWithB},
      {"A then B, uninstalled B first", {"B", "A"}, kWithA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(kPath, kCarcols);
    const auto before = snapshot();
    install_mod(mod_a(), "A");
    EXPECT_EQ(get(kPath), kWithA);
    install_mod(mod_b(), "B");
    EXPECT_EQ(get(kPath), kWithBoth);
    uninstall_mod(c.uninstall_order[0]);
    EXPECT_EQ(get(kPath), c.after_first);
    uninstall_mod(c.uninstall_order[1]);
    EXPECT_EQ(get(kPath), kCarcols);
    EXPECT_EQ(describe_changes(before, snapshot()), "");
  }
}

// Each row installs one edit and expects a single N5 undo record, and the uninstall must give back
// the original bytes. In the insert-before row, "0.0" occurs twice in each number line ("1650.0"
// and "4200.0"), so two "; tuned" lines go before each of those lines. An insertion after the last
// line, which has no line end, adds "\n" before the new text.
TEST_F(ReplaceRun, install_then_uninstall_of_every_kind_of_edit_gives_back_the_bytes) {
  const std::string original = "; handling.cfg\nADMIRAL 1650.0 4200.0\nBANSHEE 1400.0 3000.0\nk=3 # note\nend";
  struct Case {
    std::string name;
    ReplaceEntry entry;
    std::string installed;
  };
  const Case cases[] = {
      {"begins replace", replace_entry("h.cfg", stBegins, rtReplace, "ADMIRAL", "ADMIRAL 1.0"),
       "; handling.cfg\nADMIRAL 1.0\nBANSHEE 1400.0 3000.0\nk=3 # note\nend"},
      {"contains insert before", replace_entry("h.cfg", stContains, rtInsertBefore, "0.0", "; tuned"),
       "; handling.cfg\n; tuned\n; tuned\nADMIRAL 1650.0 4200.0\n; tuned\n; tuned\nBANSHEE 1400.0 3000.0\nk=3 # "
       "note\nend"},
      {"insert after the unended last line", replace_entry("h.cfg", stEquals, rtInsertAfter, "end", "; more"),
       "; handling.cfg\nADMIRAL 1650.0 4200.0\nBANSHEE 1400.0 3000.0\nk=3 # note\nend\n; more"},
      {"delete", replace_entry("h.cfg", stBegins, rtDelete, "BANSHEE", ""),
       "; handling.cfg\nADMIRAL 1650.0 4200.0\nk=3 # note\nend"},
      {"in-line after the key", replace_entry("h.cfg", stBegins, rtInsertAfter, "k=", "5", false),
       "; handling.cfg\nADMIRAL 1650.0 4200.0\nBANSHEE 1400.0 3000.0\nk=5\nend"},
      {"in-line before a match past the start", replace_entry("h.cfg", stContains, rtInsertBefore, "3000", "+", false),
       "; handling.cfg\nADMIRAL 1650.0 4200.0\nBANSHEE 1400.0 +3000.0\nk=3 # note\nend"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put("h.cfg", original);
    auto run = install_mod({replace_record({c.entry})});
    EXPECT_FALSE(run->manager.rollback_started);
    EXPECT_EQ(get("h.cfg"), c.installed);
    EXPECT_EQ(undo_ids(), std::vector<std::string>{"N5"});
    uninstall_mod();
    EXPECT_EQ(get("h.cfg"), original);
  }
}

// The line to insert is already there, so nothing changes and no undo record is written; the
// uninstall then leaves the user's "x" in place.
TEST_F(ReplaceRun, an_insertion_already_there_is_not_undone_and_the_users_line_stays) {
  put("a.txt", "a\r\nx\r\nb\r\n");
  install_mod({replace_record({replace_entry("a.txt", stEquals, rtInsertAfter, "a", "x")})});
  EXPECT_EQ(get("a.txt"), "a\r\nx\r\nb\r\n");
  EXPECT_EQ(undo_ids(), std::vector<std::string>{});
  uninstall_mod();
  EXPECT_EQ(get("a.txt"), "a\r\nx\r\nb\r\n");
}

// B finds A's "x" already present, so B records nothing. Uninstalling B keeps the line, and only
// A's uninstall removes it.
TEST_F(ReplaceRun, the_same_insertion_by_two_mods_stays_until_the_mod_that_made_it_goes) {
  put("a.txt", "a\r\nb\r\n");
  const std::vector<testing::Record> insert = {replace_record({replace_entry("a.txt", stEquals, rtInsertAfter, "a", "x")})};
  install_mod(insert, "A");
  install_mod(insert, "B");
  EXPECT_EQ(get("a.txt"), "a\r\nx\r\nb\r\n");
  uninstall_mod("B");
  EXPECT_EQ(get("a.txt"), "a\r\nx\r\nb\r\n");
  uninstall_mod("A");
  EXPECT_EQ(get("a.txt"), "a\r\nb\r\n");
}

// The second entry matches the line the first one wrote, and the settings record then gives "k=
// 4". The uninstall still brings back "k=1", the text from before the first edit.
TEST_F(ReplaceRun, a_line_edited_twice_in_one_install_comes_back_as_it_was_first) {
  put("a.txt", "k=1\r\nz\r\n");
  install_mod({replace_record({replace_entry("a.txt", stEquals, rtReplace, "k=1", "k=2"),
                               replace_entry("a.txt", stEquals, rtReplace, "k=2", "k=3"),
                               replace_entry("a.txt", stEquals, rtInsertBefore, "k=3", "new")}),
               settings_record({{"a.txt", 0, "k=", "4"}})});
  EXPECT_EQ(get("a.txt"), "new\r\nk= 4\r\nz\r\n");
  uninstall_mod();
  EXPECT_EQ(get("a.txt"), "k=1\r\nz\r\n");
}

// The uninstaller is deleted before each row, so every row builds its own undo list from the
// start.
TEST_F(ReplaceRun, a_file_copied_and_edited_in_one_install_comes_back_whole) {
  struct Case {
    std::string name;
    std::vector<testing::Record> records;
    std::vector<std::string> undo;
  };
  // The copy overwrites the file that the edit changes.
  const testing::Record copy = testing::copy_record({{kPath, "banshee, 1,1\r\nadmiral, 2,2\r\n"}});
  const testing::Record edit = settings_record({{kPath, 0, "admiral,", "9,9"}});
  const Case cases[] = {
      // The copy saved the file first: the edit adds no records.
      {"copy then edit", {copy, edit}, {"N1"}},
      // The copy saves the edited file; the uninstall restores it, then the edited line.
      {"edit then copy", {edit, copy}, {"N5", "N1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)platform::native_file_system().delete_file(uninstaller_of("Mod"));
    put(kPath, kCarcols);
    const auto before = snapshot();
    install_mod(c.records);
    EXPECT_EQ(undo_ids(), c.undo);
    uninstall_mod();
    EXPECT_EQ(describe_changes(before, snapshot()), "");
  }
}

// The line holds a byte order mark and CJK text. The install is rolled back and leaves no undo
// record, and the folder matches its snapshot.
TEST_F(ReplaceRun, a_line_its_undo_record_cannot_hold_is_not_changed) {
  const std::string original = "\xEF\xBB\xBF" "car, 汽车\r\nother\r\n";
  put("a.txt", original);
  const auto before = snapshot();
  auto run = install_mod({settings_record({{"a.txt", 0, "car,", "1,1"}})});
  EXPECT_TRUE(run->manager.rollback_started);
  EXPECT_EQ(describe_changes(before, snapshot()), "");
  EXPECT_EQ(undo_ids(), std::vector<std::string>{});
}

// Trace of the save counts: entries in a row on one file make one save. Another file between them
// splits the group, so a, b, a gives 3. Two spellings of one path count as one file. An entry that
// finds nothing does not split a group, and a run that changes nothing makes 0 saves.
TEST_F(ReplaceRun, consecutive_entries_on_one_file_are_saved_once_with_one_undo_record) {
  struct Case {
    std::string name;
    std::vector<ReplaceEntry> entries;
    uint64_t saves;
    std::string a;  // a.txt after the install
    std::string b = "b\r\n";
  };
  const Case cases[] = {
      {"three edits of one file",
       {replace_entry("a.txt", stEquals, rtReplace, "k=1", "k=2"), replace_entry("a.txt", stEquals, rtDelete, "x", ""),
        replace_entry("a.txt", stEquals, rtInsertBefore, "k=2", "new")},
       1, "new\r\nk=2\r\nz\r\n"},
      {"another file between them",
       {replace_entry("a.txt", stEquals, rtReplace, "k=1", "k=2"), replace_entry("b.txt", stEquals, rtReplace, "b", "c"),
        replace_entry("a.txt", stEquals, rtDelete, "x", "")},
       3, "k=2\r\nz\r\n", "c\r\n"},
      {"one file in two spellings", {replace_entry("data\\a.txt", stEquals, rtReplace, "k=1", "k=2"),
                                     replace_entry("data/a.txt", stEquals, rtDelete, "x", "")},
       1, "k=1\r\nx\r\nz\r\n"},
      {"an entry that finds nothing between two that change",
       {replace_entry("a.txt", stEquals, rtReplace, "k=1", "k=2"), replace_entry("a.txt", stEquals, rtReplace, "none", "y"),
        replace_entry("a.txt", stEquals, rtReplace, "z", "zz")},
       1, "k=2\r\nx\r\nzz\r\n"},
      {"nothing changed", {replace_entry("a.txt", stEquals, rtReplace, "none", "y")}, 0, "k=1\r\nx\r\nz\r\n"},
      // As when the emptied file is loaded again: nothing to edit, the record ends there.
      {"a file emptied by earlier entries",
       {replace_entry("a.txt", stEquals, rtDelete, "k=1", ""), replace_entry("a.txt", stContains, rtDelete, "", ""),
        replace_entry("a.txt", stEquals, rtInsertAfter, "z", "y"), replace_entry("b.txt", stEquals, rtReplace, "b", "c")},
       1, ""},
      {"the next file after the open one", {replace_entry("a.txt", stEquals, rtDelete, "x", ""),
                                             replace_entry("b.txt", stEquals, rtReplace, "b", "c")},
       2, "k=1\r\nz\r\n", "c\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)platform::native_file_system().delete_file(uninstaller_of("Mod"));
    for (std::string_view path : {"a.txt", "data\\a.txt"}) put(path, "k=1\r\nx\r\nz\r\n");
    put("b.txt", "b\r\n");
    const auto before = snapshot();
    files_.reset_counts();
    auto run = install_mod({replace_record(c.entries)});
    EXPECT_FALSE(run->manager.rollback_started);
    // Each save renames its new file over the old one; the journal takes its name once.
    EXPECT_EQ(files_.calls(Operation::kRename), c.saves + 1);
    EXPECT_EQ(undo_ids(), std::vector<std::string>(c.saves, "N5"));
    EXPECT_EQ(get("a.txt"), c.a);
    EXPECT_EQ(get("b.txt"), c.b);
    uninstall_mod();
    EXPECT_EQ(describe_changes(before, snapshot()), "");
  }
}

// A clean run first counts every file system call. Then, for each of two error codes, the fault is
// placed on each call number in turn. Either the rollback restores the snapshot, or a fault the
// run never noticed leaves each file wholly old or wholly new, and the uninstaller, when one
// exists, gives back the rest.
TEST_F(ReplaceRun, a_fault_at_every_step_of_a_grouped_install_leaves_each_file_old_or_new) {
  const std::string handling = "ADMIRAL 1.0\nBANSHEE 2.0\n";
  put(kPath, kCarcols);
  put("data\\handling.cfg", handling);
  const auto before = snapshot();
  // Several entries on each file in each record: every save stands for several edits.
  const std::vector<testing::Record> records = {
      replace_record({replace_entry(kPath, stEquals, rtInsertAfter, "car", "alpha, 1,1"),
                      replace_entry(kPath, stBegins, rtDelete, "banshee", ""),
                      replace_entry("data\\handling.cfg", stBegins, rtReplace, "BANSHEE", "BANSHEE 3.0"),
                      replace_entry("data\\handling.cfg", stBegins, rtInsertBefore, "ADMIRAL", "; tuned")}),
      settings_record({{kPath, 0, "admiral,", "2,2"},
                       {kPath, 0, "landstal,", "5,5"},
                       {"data\\handling.cfg", 0, "ADMIRAL", "4.0"}})};
  const std::string carcols_installed = "# carcols.dat\r\ncar\r\nalpha, 1,1\r\nadmiral, 2,2\r\nlandstal, 5,5\r\nend\r\n";
  const std::string handling_installed = "; tuned\nADMIRAL 4.0\nBANSHEE 3.0\n";
  files_.reset_counts();
  install_mod(records);
  const uint64_t steps = files_.calls();
  ASSERT_EQ(get(kPath), carcols_installed);
  ASSERT_EQ(get("data\\handling.cfg"), handling_installed);
  uninstall_mod();
  ASSERT_EQ(describe_changes(before, snapshot()), "");

  for (uint32_t code : {base::error::kSharingViolation, base::error::kDiskFull}) {
    // The uninstaller and the faults are cleared around each run, so one step's result cannot leak
    // into the next one.
    for (uint64_t n = 1; n <= steps; ++n) {
      SCOPED_TRACE("code " + std::to_string(code) + ", step " + std::to_string(n));
      (void)platform::native_file_system().delete_file(uninstaller_of("Mod"));
      files_.clear_faults();
      files_.add_fault(Fault{Operation::kAny, n, "", code});
      auto run = install_mod(records);
      files_.clear_faults();
      const bool failed = run->manager.rollback_started;
      run.reset();
      if (!failed) {
        // A fault the run did not notice (one while loading the installer): nothing or all done.
        const std::string carcols = get(kPath);
        EXPECT_TRUE(carcols == kCarcols || carcols == carcols_installed) << carcols;
        const std::string handling_now = get("data\\handling.cfg");
        EXPECT_TRUE(handling_now == handling || handling_now == handling_installed) << handling_now;
        if (platform::native_file_system().file_exists(uninstaller_of("Mod"))) uninstall_mod();
      }
      EXPECT_EQ(describe_changes(before, snapshot()), "") << get(kPath);
      // Stops at the first failing step, so one fault does not repeat across every later step.
      if (HasFailure()) return;
    }
  }
}

// The a.txt edit is saved first. Then the first rename of the carcols file fails, after that
// file's undo record has been written. The rollback must restore a.txt and must not apply that
// record to the unchanged file, so the snapshot matches with exactly one error.
TEST_F(ReplaceRun, a_save_that_fails_after_its_undo_record_leaves_the_file_whole_and_nothing_to_put_back) {
  struct Case {
    std::string name;
    testing::Record edit;
  };
  const Case cases[] = {
      {"two keys saved by one rename", settings_record({{kPath, 0, "admiral,", "2,2"}, {kPath, 0, "banshee,", "3,3"}})},
      // Put back on the unchanged file, the deleted line would come twice and the inserted
      // line's twin further down would go.
      {"a deleted line and an inserted one the file already has elsewhere",
       replace_record({replace_entry(kPath, stBegins, rtDelete, "banshee", ""),
                       replace_entry(kPath, stEquals, rtInsertAfter, "car", "end")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put("a.txt", "a\r\n");
    put(kPath, kCarcols);
    const auto before = snapshot();
    files_.add_fault(Fault::nth_call(Operation::kRename, 1).on_paths_containing("carcols"));
    auto run = install_mod({replace_record({replace_entry("a.txt", stEquals, rtReplace, "a", "b")}), c.edit});
    files_.clear_faults();
    EXPECT_TRUE(run->manager.rollback_started);
    EXPECT_EQ(run->errors, 1);
    EXPECT_EQ(describe_changes(before, snapshot()), "") << get(kPath);
  }
}

TEST_F(ReplaceRun, undo_entries_in_an_installer_change_nothing) {
  put("a.txt", "x\r\n");
  // An entry with rtRemove and its final field set to true; an installer run must leave the file
  // as it is.
  ReplaceEntry undo_only{0, rtRemove, "a.txt", "x", "", true};
  auto run = install_mod({replace_record({undo_only})});
  EXPECT_FALSE(run->manager.rollback_started);
  EXPECT_EQ(get("a.txt"), "x\r\n");
}

// With automatic off, the game path points at a separate folder, so the snapshot of the game
// folder stays the same. The run config lists N5 under ALL, stores the number of strings, and
// stores values for each entry numbered from 1. The readme gives each edit as its file, its search
// kind and key, and its action.
TEST_F(ReplaceRun, manual_install_describes_each_edit_in_the_readme) {
  put("a.txt", "a\r\n");
  const auto before = snapshot();
  RunOptions options;
  options.automatic = false;
  options.game_path = temp_.join("unpack");
  auto run = install_mod({replace_record({replace_entry("data\\handling.cfg", stBegins, rtReplace, "BANSHEE", "BANSHEE 1"),
                                          replace_entry("a.txt", stContains, rtInsertAfter, "a", "b", false)})},
                         "Mod", options);
  EXPECT_EQ(describe_changes(before, snapshot()), "");
  inifiles::TSPMemIniFile& store = run->manager.RunConfig();
  EXPECT_EQ(store.ReadString("ALL", "N5", ""), "N5");
  EXPECT_EQ(store.ReadString("IMG_STRINGS", "STRINGS", ""), "2");
  EXPECT_EQ(store.ReadString("IMG_STRINGS", "INSERTING_STRING1", ""), "-1");
  EXPECT_EQ(store.ReadString("IMG_STRINGS", "INSERTING_STRING2", ""), "0");
  EXPECT_EQ(store.ReadString("IMG_STRINGS", "SERCH_TYPE2", ""), "2");
  auto readme = platform::testing::read_file(files_, temp_.join("unpack\\Mod\\readme.txt"));
  ASSERT_TRUE(readme);
  const std::string expected =
      "1) Editing text files:\r\n"
      "Make changes to text files \r\n"
      "\r\n"
      "in the file - data\\handling.cfg\r\n"
      "Find the line, which\r\n"
      "begins with: BANSHEE and \r\n"
      "replace it with: BANSHEE 1\r\n"
      "\r\n"
      "in the file - a.txt\r\n"
      "Find the line, which\r\n"
      "contains: a and \r\n"
      "insert after this line: b\r\n"
      "-------------------------------------------------------------\r\n";
  EXPECT_NE(readme->find(expected), std::string::npos) << *readme;
}

}  // namespace
}  // namespace varnel::actions
