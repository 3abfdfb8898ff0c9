// Uninstall and rollback leave the game folder as it was: when a mod touches one target
// several times, when any single step of an install fails, and when a package is refused.
#include <gtest/gtest.h>

#include <functional>

#include "action_fixture.h"

namespace varnel::actions {
namespace {

using platform::testing::describe_changes;
using platform::testing::Fault;
using platform::testing::Operation;
using testing::ActionRun;
using testing::copy_record;
using testing::delete_record;
using testing::Record;

using Reversal = ActionRun;

// Each case installs records that reach the same target more than once, then uninstalls. The
// install must finish without a rollback and leave exactly the listed undo record ids. The
// uninstall must then restore the snapshot, even where a later record names the target in another
// letter case ("NEW.TXT", "Old.txt").
TEST_F(Reversal, targets_touched_several_times_come_back_as_they_were) {
  struct Case {
    std::string name;
    std::vector<Record> records;
    // The ids of the records in the uninstall package, in order, as undo_records() returns them.
    // They need not match the install records one for one: the last case has one delete record
    // with two paths and expects two undo records.
    std::vector<std::string> undo;
  };
  const Case cases[] = {
      {"copy new then delete", {copy_record({{"new.txt", "n"}}), delete_record({"NEW.TXT"})}, {"N2"}},
      {"copy over then delete", {copy_record({{"old.txt", "n"}}), delete_record({"old.txt"})}, {"N1"}},
      {"delete then copy", {delete_record({"old.txt"}), copy_record({{"Old.txt", "n"}})}, {"N1"}},
      {"copy twice", {copy_record({{"old.txt", "1"}}), copy_record({{"old.txt", "2"}})}, {"N1"}},
      {"delete twice", {delete_record({"old.txt"}), delete_record({"old.txt"})}, {"N1"}},
      {"folder then a file in it", {delete_record({"dir"}), copy_record({{"dir\\a.txt", "n"}})}, {"N1", "N1"}},
      {"file in folder then folder", {delete_record({"dir\\a.txt", "dir"})}, {"N1", "N1"}},
  };
  // put runs again for every case, so each case's snapshot covers the same three files whatever
  // the previous case left behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put("old.txt", "original");
    put("dir\\a.txt", "a");
    put("dir\\b.txt", "b");
    const auto before = snapshot();
    auto run = install(c.records);
    // A rollback here would mean the final comparison checks the rollback rather than the
    // uninstall this test is about.
    EXPECT_FALSE(run->manager.rollback_started);
    EXPECT_EQ(undo_records(), c.undo);
    uninstall();
    // describe_changes gives an empty string when the two snapshots agree, so any leftover
    // difference appears in the failure message.
    EXPECT_EQ(describe_changes(before, snapshot()), "");
  }
}

// A sample install that copies over, copies new files into a new folder, deletes a file
// and a folder.
std::vector<Record> sample_records() {
  // The records are a copy that overwrites data\carcols.dat and creates models\cars\car.dff in
  // folders not yet there, a delete of readme_old.txt and of the folder old with its subfolder,
  // and a copy over data\handling.cfg.
  return {copy_record({{"data\\carcols.dat", "new colours"}, {"models\\cars\\car.dff", "model"}}),
          delete_record({"readme_old.txt", "old"}), copy_record({{"data\\handling.cfg", "handling"}})};
}

// Takes put as a callback so the same game layout can be written through the fixture's own put
// from inside a test body.
void put_sample_game(const std::function<void(std::string_view, std::string_view)>& put) {
  put("data\\carcols.dat", "original colours");
  put("data\\handling.cfg", "original handling");
  put("readme_old.txt", "old readme");
  put("old\\x.txt", "x");
  put("old\\sub\\y.txt", "y");
}

// A clean install first counts the file-system calls. Then each of three error codes is put on
// call 1, 2, … up to that count in turn. Whatever the run then does (roll back, finish, or never
// start), the folder must end as it was.
TEST_F(Reversal, every_failing_step_of_an_install_leaves_the_folder_as_before) {
  put_sample_game([this](std::string_view path, std::string_view bytes) { put(path, bytes); });
  const auto before = snapshot();
  // A clean run counts the steps that can fail, closing the uninstall package included.
  files_.reset_counts();
  install(sample_records());
  const uint64_t steps = files_.calls();
  // A floor that shows the counter saw the install; with fewer calls the loop below would try too
  // few failing steps.
  ASSERT_GT(steps, 20u);
  uninstall();
  ASSERT_EQ(describe_changes(before, snapshot()), "");

  // Three codes on each step give 3 × steps runs, each with a fresh install.
  for (uint32_t code : {base::error::kSharingViolation, base::error::kDiskFull, base::error::kAccessDenied}) {
    for (uint64_t n = 1; n <= steps; ++n) {
      SCOPED_TRACE("code " + std::to_string(code) + ", step " + std::to_string(n));
      (void)platform::native_file_system().delete_file(uninstaller_);
      files_.clear_faults();
      // Fails the n-th file-system call, whatever its operation, with code.
      files_.add_fault(Fault{Operation::kAny, n, "", code});
      auto run = install(sample_records());
      // Cleared before the checks and any uninstall, so those run without injected errors.
      files_.clear_faults();
      const bool failed = run->manager.rollback_started;
      run.reset();
      // Three outcomes. A rollback must itself restore the folder. An install that got past the
      // fault and wrote an uninstaller must be undone by uninstalling. A run that never began must
      // have changed nothing.
      if (failed) {
        EXPECT_EQ(describe_changes(before, snapshot()), "");
        // A package left by a rollback has its records read too, so it also goes through the
        // fixture's reading.
        if (platform::native_file_system().file_exists(uninstaller_)) (void)undo_records();
      } else if (platform::native_file_system().file_exists(uninstaller_)) {
        uninstall();
        EXPECT_EQ(describe_changes(before, snapshot()), "");
      } else {
        // The run never started: nothing may have changed.
        EXPECT_EQ(describe_changes(before, snapshot()), "");
      }
      // The first failing step and code end the test, so the trace names them instead of piling up
      // every later step's failures.
      if (HasFailure()) return;
    }
  }
}

// The fault hits the first write to game\a.txt, the first record's own copy, so the rollback
// starts inside the first record. The folder must still be as before, and the uninstaller must
// hold that record's id.
TEST_F(Reversal, rollback_in_the_first_step_leaves_a_valid_uninstaller_with_that_steps_records) {
  put("a.txt", "original");
  const auto before = snapshot();
  files_.add_fault(Fault{Operation::kWrite, 1, "game\\a.txt", base::error::kDiskFull});
  auto run = install({copy_record({{"a.txt", "new"}}), copy_record({{"b.txt", "b"}})});
  EXPECT_TRUE(run->manager.rollback_started);
  EXPECT_EQ(describe_changes(before, snapshot()), "");
  EXPECT_EQ(undo_records(), std::vector<std::string>{"N1"});
}

// Each pass injects a disk-full write on the n-th write to the uninstall package, one write later
// than the pass before. Passes whose fault lands before the second record are skipped by the check
// below; the first that lands inside it ends the test.
TEST_F(Reversal, disk_full_while_saving_an_original_cuts_the_partial_record_and_rolls_back) {
  put("a.txt", "first original");
  put("b.txt", std::string(3000, 'b'));
  const auto before = snapshot();
  // Short writes to the uninstall package, one write later each time, until one lands
  // inside the record that saves b.txt.
  for (uint64_t n = 1;; ++n) {
    // Bounds the search so a package that never reaches a second record fails instead of looping
    // forever.
    ASSERT_LT(n, 100u) << "no write of the uninstall package fell inside the second record";
    SCOPED_TRACE("write " + std::to_string(n));
    files_.clear_faults();
    files_.add_fault(Fault{Operation::kWrite, n, "Uninstall Mod.exe", base::error::kDiskFull, 100});
    auto run = install({copy_record({{"a.txt", "new a"}, {"b.txt", "new b"}})});
    files_.clear_faults();
    // Checked on every pass, skipped ones included: wherever the write fails, the folder comes
    // back.
    EXPECT_EQ(describe_changes(before, snapshot()), "");
    // Earlier writes belong to the uninstall package's head or to the first record.
    if (!run->manager.rollback_started || run->manager.undo_counter == 0) continue;
    // Exactly one message box, the out-of-space one, is expected.
    EXPECT_EQ(run->boxes, std::vector<std::string>{
                              "Error!|Copying cannot be completed! Out of disk space! The previous actions will be rolled back"});
    // Only the first record is left in the package; what was written of the second is gone.
    EXPECT_EQ(undo_records(), std::vector<std::string>{"N1"});
    return;
  }
}

// An undo step that fails during the rollback says so in its own words: announcing a
// rollback again would read as if a second one followed.
TEST_F(Reversal, an_undo_step_that_fails_during_the_rollback_has_its_own_closing_sentence) {
  put("a.txt", "original");
  // The first write of game\b.txt fails, which starts the rollback after a.txt was already copied
  // over.
  files_.add_fault(Fault{Operation::kWrite, 1, "game\\b.txt", base::error::kDiskFull});
  // The install's write of a.txt, then the rollback's.
  files_.add_fault(Fault{Operation::kWrite, 2, "game\\a.txt", base::error::kAccessDenied});
  auto run = install({copy_record({{"a.txt", "new a"}}), copy_record({{"b.txt", "b"}})});
  EXPECT_TRUE(run->manager.rollback_started);
  // The one undo step that failed is the rollback's restore of a.txt.
  EXPECT_EQ(run->manager.undo_failures, 1u);
  // Two boxes, in order: the rollback announcement, then the failed undo step with the code it got
  // (kAccessDenied shows as 5) and its own closing sentence instead of a second announcement.
  EXPECT_EQ(run->boxes,
            (std::vector<std::string>{
                "Error!|Copying cannot be completed! Out of disk space! The previous actions will be rolled back",
                "Error!|Copying cannot be completed! Error code - 5 This undo step was passed over; the others go on, "
                "and what is left to undo is kept for the next start."}));
}

// Each case adds a target that cannot be created: a path that runs through the existing file
// gta_sa.exe, or a file path where the folder data already is. The copy fails and the rollback
// restores data\carcols.dat. The snapshot check then shows that neither gta_sa.exe nor data was
// removed.
TEST_F(Reversal, paths_through_a_file_or_onto_a_folder_fail_without_marking_game_files_for_removal) {
  struct Case {
    std::string name;
    std::string path;
    std::vector<std::string> undo;
  };
  const Case cases[] = {
      {"through a file", "gta_sa.exe\\inside.txt", {"N1"}},
      {"through a file deeper", "gta_sa.exe\\x\\inside.txt", {"N1"}},
      {"onto a folder", "data", {"N1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put("gta_sa.exe", "the game");
    put("data\\carcols.dat", "original");
    const auto before = snapshot();
    auto run = install({copy_record({{"data\\carcols.dat", "new"}, {c.path, "x"}})});
    EXPECT_TRUE(run->manager.rollback_started);
    EXPECT_EQ(describe_changes(before, snapshot()), "");
    EXPECT_EQ(undo_records(), c.undo);
  }
}

// The package holds a copy and a delete whose path leaves the game folder through "..". It is
// built in memory and loaded from a temporary file. Loading must report an error naming that path,
// and a later Start must change nothing and write no uninstaller.
TEST_F(Reversal, package_with_a_path_outside_the_game_folder_is_refused_before_anything_changes) {
  put("a.txt", "original");
  const auto before = snapshot();
  const std::string file = temp_.join("Bad.exe");
  std::string bytes;
  // build_package yields bytes; they are copied one by one into a std::string for write_file.
  for (uint8_t b : records::testing::build_package(
           {{"V1", records::testing::mod_description(records::testing::installer_header())}},
           {copy_record({{"a.txt", "changed"}}), delete_record({"..\\outside.txt"})})) {
    bytes.push_back(static_cast<char>(b));
  }
  ASSERT_TRUE(platform::testing::write_file(files_, file, bytes));
  testing::Installer installer(files_);
  installer.manager.wFileName(file);
  installer.manager.LoadData();
  // LoadError() tests false here because it holds an error, and that error's message must name the
  // refused path.
  ASSERT_FALSE(installer.manager.LoadError());
  EXPECT_NE(installer.manager.LoadError().error().message.find("..\\outside.txt"), std::string::npos)
      << installer.manager.LoadError().error().message;
  // Game path, uninstaller name and create_uninstaller are set after the refused load, so Start
  // has all it would need to run and must still do nothing.
  installer.manager.wGamePath(game_);
  installer.manager.uninstall_file_name = uninstaller_;
  installer.manager.create_uninstaller = true;
  installer.manager.Start();
  EXPECT_EQ(describe_changes(before, snapshot()), "");
  // No uninstaller means Start stopped before writing the uninstall package.
  EXPECT_FALSE(platform::native_file_system().file_exists(uninstaller_));
}

}  // namespace
}  // namespace varnel::actions
