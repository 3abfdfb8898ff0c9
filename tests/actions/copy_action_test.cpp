// The copy action through the run cycle: install, uninstall, undo records, edge cases,
// manual install and its readme.
#include <gtest/gtest.h>

#include "action_fixture.h"
#include "inifiles/mem_ini_file.h"

namespace varnel::actions {
namespace {

using testing::ActionRun;
using testing::copy_record;
using testing::PackedFile;
using testing::RunOptions;

using CopyAction = ActionRun;

TEST_F(CopyAction, install_writes_files_and_uninstall_puts_the_folder_back) {
  put("data\\carcols.dat", "original colours");
  put("data\\other.dat", "untouched");
  // The snapshot lets the final check demand that uninstall leaves no difference at all.
  const auto before = snapshot();
  auto installer = install({copy_record({{"data\\carcols.dat", "new colours"}, {"models\\new\\car.dff", "model"}})});
  EXPECT_FALSE(installer->manager.rollback_started);
  EXPECT_EQ(get("data\\carcols.dat"), "new colours");
  EXPECT_EQ(get("models\\new\\car.dff"), "model");
  // The overwritten file is saved, the new file and the folder it needed are removed.
  EXPECT_EQ(undo_records(), (std::vector<std::string>{"N1", "N2", "N2"}));
  // A successful install shows no message box.
  EXPECT_TRUE(installer->boxes.empty());
  uninstall();
  EXPECT_EQ(platform::testing::describe_changes(before, snapshot()), "");
}

// The journal reaches the disk before the first change of a record and once more when it
// takes its name: not once per file. Every file's undo record comes before any change.
TEST_F(CopyAction, the_journal_reaches_the_disk_once_for_a_record_of_many_files) {
  for (std::string_view name : {"a.txt", "b.txt", "c.txt", "e.txt"}) put(name, "original");
  const auto before = snapshot();
  // Resets the counts so only this install's flushes are counted.
  files_.reset_counts();
  auto run = install({copy_record({{"a.txt", "A"}, {"b.txt", "B"}, {"c.txt", "C"}, {"new\\d.txt", "D"}}),
                      testing::delete_record({"a.txt", "e.txt"})});
  EXPECT_FALSE(run->manager.rollback_started);
  EXPECT_EQ(files_.calls(platform::testing::Operation::kFlush), 3u) << "one flush per record, one at the end";
  // a.txt was saved by the first record: the second saves only e.txt.
  EXPECT_EQ(undo_records(), (std::vector<std::string>{"N1", "N1", "N1", "N2", "N2", "N1"}));
  uninstall();
  EXPECT_EQ(platform::testing::describe_changes(before, snapshot()), "");
}

// An empty copy record makes no undo record; the single N2 is for a.txt, added by the second
// record.
TEST_F(CopyAction, record_with_no_files_reads_only_its_count) {
  const auto before = snapshot();
  auto installer = install({copy_record({}), copy_record({{"a.txt", "a"}})});
  EXPECT_EQ(get("a.txt"), "a");
  EXPECT_EQ(undo_records(), std::vector<std::string>{"N2"});
  uninstall();
  EXPECT_EQ(platform::testing::describe_changes(before, snapshot()), "");
}

TEST_F(CopyAction, sizes_at_the_edges_of_the_copy_buffer_arrive_whole) {
  // empty.bin replaces a non-empty file with zero bytes. exact.bin fills the copy buffer exactly
  // twice, and over.bin runs four bytes past that.
  put("empty.bin", "was not empty");
  const auto before = snapshot();
  std::string exact(2 * engine::kCopyBufferSize, '\0');
  for (size_t i = 0; i < exact.size(); ++i) exact[i] = static_cast<char>(i % 251);
  const std::string over = exact + "tail";
  install({copy_record({{"empty.bin", ""}, {"exact.bin", exact}, {"over.bin", over}})});
  EXPECT_EQ(get("empty.bin"), "");
  EXPECT_EQ(get("exact.bin"), exact);
  EXPECT_EQ(get("over.bin"), over);
  uninstall();
  EXPECT_EQ(platform::testing::describe_changes(before, snapshot()), "");
}

// The number of writes is the size divided by the buffer size, rounded up; for example, 2 MiB + 1
// needs 3 writes and an empty file needs none.
TEST_F(CopyAction, file_data_goes_through_the_buffer_in_whole_chunks) {
  struct Case {
    size_t size;
    uint64_t writes;
  };
  const size_t mib = engine::kCopyBufferSize;
  RunOptions options;
  options.reinstall = true;  // no uninstall package: every write is a chunk of the target
  for (const Case& c : {Case{2 * mib, 2}, Case{2 * mib + 1, 3}, Case{mib - 1, 1}, Case{0, 0}}) {
    files_.reset_counts();
    install({copy_record({{"chunked.bin", std::string(c.size, 'c')}})}, options);
    EXPECT_EQ(files_.calls(platform::testing::Operation::kWrite), c.writes) << c.size;
    EXPECT_EQ(get("chunked.bin").size(), c.size);
  }
}

// With no uninstall package, from a reinstall or a manual install, a file that cannot be opened is
// skipped. The other files are still written, with no rollback and no box.
TEST_F(CopyAction, failures_without_an_uninstall_package_skip_the_file_and_go_on) {
  struct Case {
    std::string name;
    RunOptions options;
    std::string folder;
  };
  RunOptions reinstall;
  reinstall.reinstall = true;
  RunOptions manual;
  manual.automatic = false;
  manual.game_path = temp_.join("out") + "\\";
  ASSERT_TRUE(files_.create_folders(manual.game_path));
  // A manual install writes into the named copy folder under Mod instead of the game folder.
  const Case cases[] = {{"reinstall", reinstall, game_}, {"manual", manual, manual.game_path + "Mod\\Copy into the folder\\"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files_.clear_faults();
    // The first open of first.txt fails with access denied.
    files_.add_fault({platform::testing::Operation::kOpen, 1, "first.txt", base::error::kAccessDenied});
    auto run = install({copy_record({{"first.txt", "1"}, {"second.txt", "2"}})}, c.options);
    // Faults are cleared before the checks so reading the results is not affected.
    files_.clear_faults();
    EXPECT_FALSE(run->manager.rollback_started);
    EXPECT_TRUE(run->manager.Installator) << "no rollback was run";
    EXPECT_TRUE(run->boxes.empty());
    auto second = platform::testing::read_file(files_, c.folder + "second.txt");
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, "2");
    EXPECT_FALSE(files_.file_exists(c.folder + "first.txt"));
  }
}

TEST_F(CopyAction, read_only_target_is_overwritten_and_restored) {
  put("data\\locked.dat", "original");
  // A read-only target must not stop the overwrite, and uninstall must bring back the original
  // content.
  ASSERT_TRUE(files_.set_attributes(game_file("data\\locked.dat"), platform::attribute::kReadOnly));
  const auto before = snapshot();
  auto installer = install({copy_record({{"data\\locked.dat", "replaced"}})});
  EXPECT_FALSE(installer->manager.rollback_started);
  EXPECT_EQ(get("data\\locked.dat"), "replaced");
  uninstall();
  EXPECT_EQ(get("data\\locked.dat"), "original");
  EXPECT_EQ(platform::testing::describe_changes(before, snapshot()), "");
}

TEST_F(CopyAction, same_target_in_any_spelling_is_saved_once) {
  put("Data\\Carcols.dat", "original");
  const auto before = snapshot();
  // Both spellings of Carcols.dat save the original once (N1). new\file.txt makes two N2 records,
  // for its folder and itself; writing NEW\File.TXT later adds none.
  install({copy_record({{"Data\\Carcols.dat", "first"}, {"data\\CARCOLS.DAT", "second"}}),
           copy_record({{"new\\file.txt", "one"}}), copy_record({{"NEW\\File.TXT", "two"}})});
  EXPECT_EQ(get("Data\\Carcols.dat"), "second");
  EXPECT_EQ(get("new\\file.txt"), "two");
  EXPECT_EQ(undo_records(), (std::vector<std::string>{"N1", "N2", "N2"}));
  uninstall();
  EXPECT_EQ(platform::testing::describe_changes(before, snapshot()), "");
}

// A reinstall makes no undo records and writes no uninstaller file.
TEST_F(CopyAction, reinstall_over_an_existing_uninstaller_saves_nothing) {
  put("a.txt", "original");
  RunOptions options;
  options.reinstall = true;
  auto installer = install({copy_record({{"a.txt", "new"}})}, options);
  EXPECT_EQ(get("a.txt"), "new");
  EXPECT_EQ(installer->manager.undo_counter, 0u);
  EXPECT_FALSE(platform::native_file_system().file_exists(uninstaller_));
}

TEST_F(CopyAction, locked_original_stops_the_install_with_the_locked_text_and_rolls_back) {
  put("a.txt", "original a");
  put("b.txt", "original b");
  const auto before = snapshot();
  // Opened with no sharing, so the copy action cannot get b.txt.
  auto holder = platform::native_file_system().open(game_file("b.txt"), platform::Access::kRead, platform::share::kNone,
                                                    platform::Disposition::kOpenExisting);
  ASSERT_TRUE(holder);
  // a.txt is already replaced when b.txt fails; c.txt is never reached.
  auto installer = install({copy_record({{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}})});
  holder->reset();
  EXPECT_TRUE(installer->manager.rollback_started);
  EXPECT_FALSE(installer->manager.Installator);
  EXPECT_EQ(installer->errors, 1);
  EXPECT_EQ(installer->boxes, std::vector<std::string>{
                                  "Error!|Copying cannot be completed! One of the files is locked by another process! "
                                  "The previous actions will be rolled back"});
  // The rollback restores a.txt, so nothing differs from before the install.
  EXPECT_EQ(platform::testing::describe_changes(before, snapshot()), "");
  // Only a.txt's record remains; b.txt was never saved.
  EXPECT_EQ(undo_records(), std::vector<std::string>{"N1"});
}

TEST_F(CopyAction, error_text_names_the_cause) {
  struct Case {
    uint32_t code;
    std::string language;
    std::string text;
  };
  // Codes 32 and 33 give the locked text and 112 the disk-space text. Any other code, such as 5,
  // is printed as a number. The language chooses the wording.
  const Case cases[] = {
      {32, "EN", "Copying cannot be completed! One of the files is locked by another process! The previous actions will be rolled back"},
      {33, "EN", "Copying cannot be completed! One of the files is locked by another process! The previous actions will be rolled back"},
      {112, "EN", "Copying cannot be completed! Out of disk space! The previous actions will be rolled back"},
      {5, "EN", "Copying cannot be completed! Error code - 5 The previous actions will be rolled back"},
      {112, "RU", "Невозможно завершить копирование! Недостаточно места на диске! Предыдущие действия будут отменены"},
  };
  // The action is used on its own, with only a manager for the language.
  engine::TRVActionManager manager;
  TRVCopyAction action;
  action.wActionManager(&manager);
  for (const Case& c : cases) {
    manager.wCurrentLanguage(c.language);
    EXPECT_EQ(action.ErrorText(c.code), c.text) << c.code;
  }
}

TEST_F(CopyAction, disk_full_while_writing_a_target_rolls_back_with_the_disk_text) {
  put("big.dat", "original");
  const auto before = snapshot();
  // A disk-full fault is injected into writes to big.dat.
  files_.add_fault({platform::testing::Operation::kWrite, 1, "game\\big.dat", base::error::kDiskFull, 3});
  // new.txt is written first, so the rollback must remove it as well.
  auto run = install({copy_record({{"new.txt", "data"}, {"big.dat", "replacement data"}})});
  EXPECT_TRUE(run->manager.rollback_started);
  EXPECT_EQ(run->boxes, std::vector<std::string>{
                            "Error!|Copying cannot be completed! Out of disk space! The previous actions will be rolled back"});
  EXPECT_EQ(platform::testing::describe_changes(before, snapshot()), "");
}

TEST_F(CopyAction, silent_installer_shows_no_box_but_still_rolls_back) {
  const auto before = snapshot();
  files_.add_fault({platform::testing::Operation::kOpen, 1, "new.txt", base::error::kAccessDenied});
  RunOptions options;
  options.silent = true;
  // A silent installer counts the error but shows no box.
  auto run = install({copy_record({{"new.txt", "data"}})}, options);
  EXPECT_TRUE(run->manager.rollback_started);
  EXPECT_EQ(run->errors, 1);
  EXPECT_TRUE(run->boxes.empty());
  EXPECT_EQ(platform::testing::describe_changes(before, snapshot()), "");
}

TEST_F(CopyAction, manual_install_unpacks_into_the_named_folder_and_writes_the_readme) {
  struct Case {
    std::string language;
    std::string folder;
    std::string heading;
    std::string instruction;
  };
  const Case cases[] = {
      {"EN", "Copy into the folder", "1) Copying files to the game folder:",
       "All contents of the folder \"Copy into the folder\" copy into the game folder confirming the replacement. If "
       "You wish to be able to remove a modification, make sure You save original copies of the replaced files "
       "safely."},
      {"RU", "Скопировать в папку", "1) Копирование файлов в папку игры:",
       "Всё содержимое папки \"Скопировать в папку\" скопируйте в папку игры с подтверждением замены. Если Вы "
       "хотите иметь возможность удалить модификацию, сохраните оригиналы заменяемых файлов в надёжном месте."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // Each language gets its own output folder.
    const std::string out = temp_.join("out-" + c.language) + "\\";
    ASSERT_TRUE(files_.create_folders(out));
    RunOptions options;
    options.automatic = false;
    options.language = c.language;
    options.game_path = out;
    const auto before = snapshot();
    auto installer = install({copy_record({{"data\\carcols.dat", "colours"}}), testing::delete_record({"a.txt"})},
                             options);
    // A manual install never touches the game folder and writes no uninstaller.
    EXPECT_EQ(platform::testing::describe_changes(before, snapshot()), "") << "the game folder is not touched";
    auto unpacked = platform::testing::read_file(files_, out + "Mod\\" + c.folder + "\\data\\carcols.dat");
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(*unpacked, "colours");
    EXPECT_EQ(installer->manager.RunConfig().ReadString("ALL", "N1", ""), "N1");
    EXPECT_FALSE(platform::native_file_system().file_exists(uninstaller_));
    // The copy action's block: numbered heading, its instruction, a separator.
    auto readme = platform::testing::read_file(files_, out + "Mod\\readme.txt");
    ASSERT_TRUE(readme);
    const std::string block = c.heading + "\r\n" + c.instruction + "\r\n" + std::string(engine::kSeparatorLine) + "\r\n";
    EXPECT_NE(readme->find(block), std::string::npos) << *readme;
    // Only the copy action adds a numbered block to the readme.
    EXPECT_EQ(readme->find("2)"), std::string::npos) << "the delete action adds no instruction";
  }
}

TEST_F(CopyAction, counter_strike_mod_moves_into_its_own_folder_and_leaves_with_it) {
  put("cstrike\\materials\\keep.vmt", "game's own");
  const std::string steam = temp_.join("Steam\\steamapps\\common\\Counter-Strike Source") + "\\";
  ASSERT_TRUE(files_.create_folders(steam + "cstrike\\custom"));
  game_ = steam;
  const auto before = snapshot();
  RunOptions options;
  // With this game setting, files under cstrike are moved into cstrike\custom, into a folder named
  // after the installer without its .exe.
  options.game = 9;
  options.installer_name = "MyMod.exe";
  install({copy_record({{"cstrike\\materials\\x.vmt", "x"}, {"cstrike\\models\\y.mdl", "y"}})}, options);
  EXPECT_EQ(get("cstrike\\custom\\MyMod\\materials\\x.vmt"), "x");
  EXPECT_EQ(get("cstrike\\custom\\MyMod\\models\\y.mdl"), "y");
  // Nothing is written to the path the record named.
  EXPECT_EQ(get("cstrike\\materials\\x.vmt"), "<missing>");
  // The mod's folder first, then each new file.
  EXPECT_EQ(undo_records(), (std::vector<std::string>{"N2", "N2", "N2"}));
  uninstall();
  EXPECT_EQ(platform::testing::describe_changes(before, snapshot()), "");
}

// Uninstall removes the file it created but keeps the folder, because a file the user added later
// is still in it.
TEST_F(CopyAction, uninstall_keeps_files_that_came_into_a_created_folder_later) {
  install({copy_record({{"mods\\pack\\a.txt", "a"}})});
  put("mods\\pack\\user notes.txt", "mine");
  uninstall();
  EXPECT_EQ(get("mods\\pack\\a.txt"), "<missing>");
  EXPECT_EQ(get("mods\\pack\\user notes.txt"), "mine");
}

// While a.txt is held, its restore fails. The failure is shown and counted, and b.txt is still
// restored.
TEST_F(CopyAction, failing_restore_in_an_uninstall_is_shown_keeps_the_uninstaller_and_goes_on) {
  put("a.txt", "original a");
  put("b.txt", "original b");
  install({copy_record({{"a.txt", "new a"}, {"b.txt", "new b"}})});
  auto holder = platform::native_file_system().open(game_file("a.txt"), platform::Access::kRead, platform::share::kNone,
                                                    platform::Disposition::kOpenExisting);
  ASSERT_TRUE(holder);
  auto run = uninstall();
  holder->reset();
  EXPECT_TRUE(run->manager.rollback_started) << "the run is marked failed";
  EXPECT_FALSE(run->manager.rollback_pending);
  // The uninstaller is kept so a later run can still restore a.txt.
  EXPECT_FALSE(run->manager.self_delete) << "the uninstaller holds the only copies of the originals";
  EXPECT_EQ(run->boxes.size(), 1u) << "the failing step is shown";
  EXPECT_EQ(run->manager.undo_failures, 1u);
  EXPECT_EQ(run->errors, 1);
  EXPECT_EQ(get("b.txt"), "original b") << "later entries still run";
  EXPECT_EQ(get("a.txt"), "new a");
  run.reset();
  EXPECT_TRUE(platform::native_file_system().file_exists(uninstaller_));
}

}  // namespace
}  // namespace varnel::actions
