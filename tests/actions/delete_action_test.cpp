// The delete action through the run cycle: files, folders, undo records, error texts.
#include <gtest/gtest.h>

#include "action_fixture.h"
#include "inifiles/mem_ini_file.h"

namespace varnel::actions {
namespace {

using testing::ActionRun;
using testing::copy_record;
using testing::delete_record;
using testing::RunOptions;

using DeleteAction = ActionRun;

// Four files are deleted: one with data, one empty, one after the empty one, and one read-only.
// One path that does not exist is also listed. Each existing file leaves exactly one "N1" undo
// record, so the missing path adds none and starts no rollback: five paths give four records.
// Uninstall must bring the folder back to what describe_changes finds equal to the first snapshot.
TEST_F(DeleteAction, deleted_files_are_saved_and_come_back_on_uninstall) {
  put("data\\old.dat", "old");
  put("data\\empty.dat", "");
  put("data\\after.dat", "after the empty one");
  put("ro.txt", "read-only");
  // The read-only attribute is set before the snapshot, so the uninstall comparison also covers a
  // file the delete had to get past that attribute for.
  ASSERT_TRUE(files_.set_attributes(game_file("ro.txt"), platform::attribute::kReadOnly));
  const auto before = snapshot();
  auto run = install({delete_record({"data\\old.dat", "data\\empty.dat", "data\\after.dat", "ro.txt", "nothing\\here.txt"})});
  EXPECT_FALSE(run->manager.rollback_started);
  for (const char* gone : {"data\\old.dat", "data\\empty.dat", "data\\after.dat", "ro.txt"}) {
    EXPECT_EQ(get(gone), "<missing>") << gone;
  }
  EXPECT_EQ(undo_records(), (std::vector<std::string>{"N1", "N1", "N1", "N1"}));
  uninstall();
  EXPECT_EQ(platform::testing::describe_changes(before, snapshot()), "");
}

// A single folder entry gives one "N1" record for each file found under it, nested and space-named
// files included: three files give three records. A file beside the folder is left alone.
TEST_F(DeleteAction, folder_goes_whole_at_the_end_and_every_file_in_it_comes_back) {
  put("old\\a.txt", "a");
  put("old\\deep\\b.txt", "b");
  put("old\\not named.txt", "c");
  put("keep.txt", "k");
  const auto before = snapshot();
  auto run = install({delete_record({"old"})});
  EXPECT_FALSE(files_.folder_exists(game_file("old")));
  EXPECT_EQ(get("keep.txt"), "k");
  EXPECT_EQ(undo_records(), (std::vector<std::string>{"N1", "N1", "N1"}));
  uninstall();
  EXPECT_EQ(platform::testing::describe_changes(before, snapshot()), "");
}

// One file plus the two empty leaf folders "old\empty\deeper" and "old\bare" give three records,
// so each empty leaf folder is recorded on its own. "old\empty" gets no record, since restoring
// "deeper" recreates it.
TEST_F(DeleteAction, empty_folders_of_a_deleted_folder_come_back) {
  put("old\\a.txt", "a");
  ASSERT_TRUE(files_.create_folders(game_file("old\\empty\\deeper")));
  ASSERT_TRUE(files_.create_folders(game_file("old\\bare")));
  const auto before = snapshot();
  install({testing::delete_record({"old"})});
  EXPECT_FALSE(files_.folder_exists(game_file("old")));
  EXPECT_EQ(undo_records(), (std::vector<std::string>{"N1", "N1", "N1"}));
  uninstall();
  EXPECT_EQ(platform::testing::describe_changes(before, snapshot()), "");
}

// With two folder entries in one record, "second" is removed and "first" keeps its file.
TEST_F(DeleteAction, only_the_later_of_two_folders_is_deleted) {
  put("first\\a.txt", "a");
  put("second\\b.txt", "b");
  install({delete_record({"first", "second"})});
  EXPECT_EQ(get("first\\a.txt"), "a");
  EXPECT_FALSE(files_.folder_exists(game_file("second")));
}

// With automatic install off and the game path pointed at a separate empty "out" folder, the file
// in the fixture's game folder stays. The run config gets no "N2" value under "ALL".
TEST_F(DeleteAction, manual_install_deletes_nothing) {
  put("a.txt", "a");
  const std::string out = temp_.join("out") + "\\";
  ASSERT_TRUE(files_.create_folders(out));
  RunOptions options;
  options.automatic = false;
  options.game_path = out;
  auto run = install({delete_record({"a.txt"})}, options);
  EXPECT_EQ(get("a.txt"), "a");
  EXPECT_FALSE(run->manager.RunConfig().ValueExists("ALL", "N2"));
}

// The delete record comes first and the copy record second. A fault on opening "new.txt" fails the
// copy and triggers rollback. The folder must come back unchanged, and the delete section's path
// key reads back its "null" default, so no folder deletion stays scheduled in the run config.
TEST_F(DeleteAction, rollback_drops_the_folder_deletion_the_install_scheduled) {
  put("old\\a.txt", "a");
  const auto before = snapshot();
  files_.add_fault({platform::testing::Operation::kOpen, 1, "new.txt", base::error::kAccessDenied});
  auto run = install({delete_record({"old"}), copy_record({{"new.txt", "n"}})});
  EXPECT_TRUE(run->manager.rollback_started);
  EXPECT_EQ(platform::testing::describe_changes(before, snapshot()), "");
  EXPECT_EQ(run->manager.RunConfig().ReadString(kDeleteSection, kDeletePathKey, "null"), "null");
}

TEST_F(DeleteAction, locked_file_stops_the_install_with_the_locked_text) {
  put("a.txt", "a");
  put("b.txt", "b");
  const auto before = snapshot();
  // b.txt is held through the native file system with only read sharing, so deleting it fails
  // while this handle lives.
  auto holder = platform::native_file_system().open(game_file("b.txt"), platform::Access::kRead, platform::share::kRead,
                                                    platform::Disposition::kOpenExisting);
  ASSERT_TRUE(holder);
  auto run = install({delete_record({"a.txt", "b.txt"})});
  // The handle is released only after install returns, so both the deletion and the rollback's
  // write-back meet the lock. The final snapshot then reads an unlocked file.
  holder->reset();
  EXPECT_TRUE(run->manager.rollback_started);
  // The rollback cannot write the saved file back over the locked one either: it says so
  // and counts the step as not undone.
  EXPECT_EQ(run->boxes, (std::vector<std::string>{"Error!|Unable to complete the deletion! One of the files is locked "
                                                  "by another process! The previous actions will be rolled back.",
                                                  "Error!|Copying cannot be completed! One of the files is locked by "
                                                  "another process! This undo step was passed over; the others go "
                                                  "on, and what is left to undo is kept for the next start."}));
  // Exactly one step could not be undone: the write-back over the locked file.
  EXPECT_EQ(run->manager.undo_failures, 1u);
  EXPECT_EQ(platform::testing::describe_changes(before, snapshot()), "");
}

// The message depends on the code and on the manager's current language. Code 32 and code 112 each
// have their own sentence. Code 5 has none, so its number is put into the text as "Error code -
// 5".
TEST_F(DeleteAction, error_text_names_the_cause) {
  struct Case {
    uint32_t code;
    std::string language;
    std::string text;
  };
  const Case cases[] = {
      {32, "EN", "Unable to complete the deletion! One of the files is locked by another process! The previous actions will be rolled back."},
      {112, "EN", "Unable to complete the deletion! Out of disk space! The previous actions will be rolled back."},
      {5, "EN", "Unable to complete the deletion! Error code - 5 The previous actions will be rolled back."},
      {32, "RU", "Невозможно завершить удаление! Один из файлов занят другим процессом! Предыдущие действия будут отменены."},
  };
  // A bare manager with no package or run is enough: ErrorText only reads the language through the
  // manager set on the action.
  engine::TRVActionManager manager;
  TRVActionDelete action;
  action.wActionManager(&manager);
  for (const Case& c : cases) {
    manager.wCurrentLanguage(c.language);
    EXPECT_EQ(action.ErrorText(c.code), c.text) << c.code;
  }
}

// The folder holds a link to a file outside it. The deletion must fail and roll back with nothing
// changed, not remove the folder.
TEST_F(DeleteAction, folder_holding_a_link_is_not_deleted_since_it_could_not_come_back) {
  put("old\\a.txt", "a");
  put("elsewhere.txt", "e");
  ASSERT_TRUE(platform::testing::create_link(game_file("old\\link.txt"), "../elsewhere.txt"));
  const auto before = snapshot();
  auto run = install({delete_record({"old"})});
  EXPECT_TRUE(run->manager.rollback_started);
  EXPECT_EQ(platform::testing::describe_changes(before, snapshot()), "");
}

// "self" is a link to "." and so resolves to the game folder. Deleting it must end in rollback
// with the folder unchanged.
TEST_F(DeleteAction, folder_entry_that_is_the_game_folder_itself_is_refused) {
  put("a.txt", "a");
  ASSERT_TRUE(platform::testing::create_link(game_file("self"), "."));
  const auto before = snapshot();
  auto run = install({delete_record({"self"})});
  EXPECT_TRUE(run->manager.rollback_started);
  EXPECT_EQ(platform::testing::describe_changes(before, snapshot()), "");
}

}  // namespace
}  // namespace varnel::actions
