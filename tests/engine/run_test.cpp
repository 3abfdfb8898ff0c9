// Start: automatic install with undo records, rollback, uninstall, and the properties and
// events around a run.
#include <gtest/gtest.h>

#include "engine/action_manager.h"
#include "engine/package_format.h"
#include "platform/testing/faulty_file_system.h"
#include "test_package.h"

namespace varnel::engine {
namespace {

using testing::blob;
using testing::BlobAction;
using testing::build_package;
using testing::fake_program;
using testing::TempFolder;

// These 500 program bytes start every package and every expected uninstaller.
constexpr size_t kProgramSize = 500;

// An install step over a blob record: before its "change" it writes an "N2" undo record
// "undo:<text>"; a text beginning with "fail" fails the step the way actions report it.
class StepAction : public BlobAction {
 public:
  // GetLinks is called here so links holds {1, 2} from construction. links[1] numbers the undo
  // records, which are read back as N2.
  StepAction(std::string id, std::vector<std::string>* journal) : BlobAction(std::move(id), journal) { GetLinks(); }
  std::string fail_undo_of;  // the undo step with this text fails
  void GetLinks() override { links = {1, 2}; }
  void InstallMod() override {
    // Counting texts tells whether the base call read a payload. If the read failed, there is
    // nothing to undo and no failure to check.
    const size_t before = texts.size();
    BlobAction::InstallMod();
    if (texts.size() == before) return;
    TRVActionManager& manager = *rActionManager();
    const std::string text = texts.back();
    // The undo record goes out before the failure check, so even the failing step leaves its undo
    // record in the journal.
    if (manager.WritingUninstaller()) {
      auto written = manager.WriteUndoRecord(rIdSimbo(), links[1], [&](base::ByteSink& out) { return out.write_all(blob("undo:" + text)); });
      EXPECT_TRUE(written);
    }
    // When Installator is false (a rollback or an uninstall), a matching undo text is counted as a
    // failed undo step rather than stopping the run.
    if (!manager.Installator && text == fail_undo_of) ++manager.undo_failures;
    // Only the first failure starts a rollback. Replayed texts begin with "undo:", so they never
    // trigger one. rollback_pending is set only when undo records were being written.
    if (text.starts_with("fail") && !manager.rollback_started) {
      if (OnError) OnError(*this);
      manager.rollback_started = true;
      manager.rollback_pending = manager.WritingUninstaller();
    }
  }
};

class Run : public ::testing::Test {
 protected:
  // manager_ is built on files_, which is declared earlier so it exists first. Faults added to
  // files_ therefore hit the manager's reads and opens.
  Run() : manager_(files_) {
    for (TRVAction* action : std::initializer_list<TRVAction*>{&v1_, &n1_, &n2_}) action->wActionManager(&manager_);
    manager_.self_delete = false;
    manager_.wGamePath(folder_.path("game"));
    manager_.uninstall_file_name = folder_.path("Uninstall Mod.exe");
  }
  // Every package carries one presentation record, V1 "mod", so expected uninstallers are built
  // from the same record and program_.
  void load_package(const std::vector<testing::TestRecord>& install) {
    folder_.write("Mod.exe", build_package(program_, {{"V1", blob("mod")}}, install));
    manager_.wFileName(folder_.path("Mod.exe"));
    manager_.LoadData();
    ASSERT_TRUE(manager_.LoadError()) << manager_.LoadError().error().message;
  }

  TempFolder folder_;
  platform::testing::FaultyFileSystem files_{platform::native_file_system()};
  const std::vector<uint8_t> program_ = fake_program(kProgramSize);
  std::vector<std::string> journal_;
  BlobAction v1_{"V1", &journal_};
  StepAction n1_{"N1", &journal_};
  StepAction n2_{"N2", &journal_};
  TRVActionManager manager_;
};

// With no install records, Start still runs BeforeInstall for N1 and N2 and then V1's Finish, in
// that order. The uninstaller is a package with an empty install group.
TEST_F(Run, install_count_zero_still_writes_a_valid_uninstaller_and_finishes) {
  load_package({});
  int finished = 0;
  manager_.OnFinish = [&](TRVActionManager&) { ++finished; };
  manager_.create_uninstaller = true;
  // Drops the ReadData entries from loading so that only the run's calls are compared.
  journal_.clear();
  manager_.Start();
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(manager_.busy);
  EXPECT_EQ(journal_, (std::vector<std::string>{"N1:BeforeInstall", "N2:BeforeInstall", "V1:Finish"}));
  EXPECT_EQ(folder_.read("Uninstall Mod.exe"), build_package(program_, {{"V1", blob("mod")}}, {}));
}

TEST_F(Run, undo_records_follow_the_steps_in_order) {
  load_package({{"N1", blob("a")}, {"N2", blob("b")}});
  manager_.create_uninstaller = true;
  manager_.Start();
  EXPECT_EQ(n1_.texts, std::vector<std::string>{"a"});
  EXPECT_EQ(n2_.texts, std::vector<std::string>{"b"});
  // One undo record per step: each step writes an N2 record "undo:<text>".
  EXPECT_EQ(manager_.undo_counter, 2u);
  EXPECT_EQ(folder_.read("Uninstall Mod.exe"),
            build_package(program_, {{"V1", blob("mod")}}, {{"N2", blob("undo:a")}, {"N2", blob("undo:b")}}));
}

TEST_F(Run, without_an_uninstaller_nothing_is_written) {
  load_package({{"N1", blob("a")}});
  manager_.Start();
  EXPECT_EQ(n1_.texts, std::vector<std::string>{"a"});
  EXPECT_EQ(manager_.undo_counter, 0u);
  // Without create_uninstaller, no undo record is counted and no uninstaller file appears.
  EXPECT_FALSE(files_.file_exists(manager_.uninstall_file_name));
}

TEST_F(Run, a_failed_step_rolls_back_through_the_journal_newest_first) {
  // The third step is never reached. The rollback replays both undo records newest first through
  // N2.
  load_package({{"N1", blob("a")}, {"N1", blob("fail b")}, {"N1", blob("never")}});
  manager_.create_uninstaller = true;
  manager_.self_delete = true;
  int errors = 0, finished = 0;
  manager_.OnError = [&](TRVAction&) { ++errors; };
  // StepAction reports through its own OnError, so it is given the manager's handler. The count of
  // 1 shows it fires once.
  n1_.OnError = manager_.OnError;
  manager_.OnFinish = [&](TRVActionManager&) { ++finished; };
  manager_.Start();
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(n1_.texts, (std::vector<std::string>{"a", "fail b"}));
  EXPECT_EQ(n2_.texts, (std::vector<std::string>{"undo:fail b", "undo:a"}));
  EXPECT_TRUE(manager_.rollback_started);
  // After a rollback the manager behaves as an uninstaller over the journal: Installator is false,
  // self_delete is cleared and the file name is switched to the journal.
  EXPECT_FALSE(manager_.Installator);
  EXPECT_FALSE(manager_.self_delete);
  EXPECT_EQ(manager_.rFileName(), manager_.JournalName());
  EXPECT_EQ(manager_.undo_failures, 0u);
  // The journal is whole up to the failing step's record; no uninstaller was made.
  EXPECT_EQ(folder_.read("Uninstall Mod.exe.journal"),
            build_package(program_, {{"V1", blob("mod")}}, {{"N2", blob("undo:a")}, {"N2", blob("undo:fail b")}}));
  EXPECT_FALSE(files_.file_exists(manager_.uninstall_file_name));
}

TEST_F(Run, a_rollback_with_a_failing_undo_step_goes_on_and_keeps_the_journal) {
  load_package({{"N1", blob("a")}, {"N1", blob("b")}, {"N1", blob("fail c")}});
  manager_.create_uninstaller = true;
  // The undo of "b" fails in the middle of the rollback, yet undo:a still runs after it.
  n2_.fail_undo_of = "undo:b";
  manager_.Start();
  EXPECT_EQ(n2_.texts, (std::vector<std::string>{"undo:fail c", "undo:b", "undo:a"}));
  EXPECT_EQ(manager_.undo_failures, 1u);
  EXPECT_EQ(folder_.read("Uninstall Mod.exe.journal"),
            build_package(program_, {{"V1", blob("mod")}},
                          {{"N2", blob("undo:a")}, {"N2", blob("undo:b")}, {"N2", blob("undo:fail c")}}));
  // No uninstaller is made; the journal file stays behind instead.
  EXPECT_FALSE(files_.file_exists(manager_.uninstall_file_name));
}

TEST_F(Run, an_uninstall_removes_what_the_install_added_before_putting_originals_back) {
  // An uninstall package: restores ("N1") and removals ("N2") as an install wrote them.
  folder_.write("Uninstall Mod.exe", build_package(program_, {{"V1", blob("mod")}},
                                                   {{"N1", blob("r1")}, {"N2", blob("d1")}, {"N1", blob("r2")},
                                                    {"N2", blob("d2")}}));
  manager_.wFileName(folder_.path("Uninstall Mod.exe"));
  manager_.LoadData();
  ASSERT_TRUE(manager_.LoadError());
  // Installator false makes Start uninstall. Records run newest first, with all N2 removals before
  // the N1 restores, as the journal shows.
  manager_.Installator = false;
  journal_.clear();
  manager_.Start();
  EXPECT_EQ(journal_, (std::vector<std::string>{"N2:InstallMod", "N2:InstallMod", "N1:InstallMod", "N1:InstallMod",
                                                "N1:BeforeInstall", "N2:BeforeInstall", "V1:Finish"}));
  EXPECT_EQ(n2_.texts, (std::vector<std::string>{"d2", "d1"}));
  EXPECT_EQ(n1_.texts, (std::vector<std::string>{"r2", "r1"}));
}

TEST_F(Run, a_failure_in_the_first_step_without_undo_records_ends_after_the_empty_rollback) {
  // The failing step still writes its own undo record first, so the rollback replays exactly that
  // one.
  load_package({{"N2", blob("fail")}});
  manager_.create_uninstaller = true;
  manager_.Start();
  EXPECT_EQ(n2_.texts, (std::vector<std::string>{"fail", "undo:fail"}));
  EXPECT_FALSE(manager_.Installator);
}

TEST_F(Run, a_payload_that_cannot_be_read_is_rolled_back) {
  load_package({{"N1", blob("a")}, {"N1", blob("b")}});
  manager_.create_uninstaller = true;
  manager_.wCurrentLanguage("EN");
  std::string text;
  manager_.ErrorBox = [&](const std::string&, const std::string& t) { text = t; };
  // Reads of the run: the program part, the install count, the first header, the first
  // payload (length, text), the second header, then the second payload fails.
  files_.add_fault({platform::testing::Operation::kRead, 7, "Mod.exe", base::error::kAccessDenied});
  manager_.Start();
  // kAccessDenied surfaces as error code 5 in the message.
  EXPECT_EQ(text, "Installation cannot be continued. Error code - 5");
  EXPECT_TRUE(manager_.rollback_started);
  EXPECT_FALSE(manager_.Installator);
  // The second payload is never read, so only "a" was installed and only its undo runs.
  EXPECT_EQ(n1_.texts, (std::vector<std::string>{"a"}));
  EXPECT_EQ(n2_.texts, (std::vector<std::string>{"undo:a"}));
}

TEST_F(Run, the_journal_is_a_valid_package_after_every_undo_record) {
  // After each undo record, Checker opens the journal while the manager still holds it, hence the
  // read and write sharing, and walks it as a package.
  class Checker : public BlobAction {
   public:
    explicit Checker(std::vector<uint32_t>* counts) : BlobAction("N3"), counts_(counts) {}
    void InstallMod() override {
      BlobAction::InstallMod();
      TRVActionManager& manager = *rActionManager();
      (void)manager.WriteUndoRecord('N', 2, [](base::ByteSink& out) { return out.write_all(blob("undo")); });
      auto file = manager.files().open(manager.JournalName(), platform::Access::kRead,
                                       platform::share::kRead | platform::share::kWrite, platform::Disposition::kOpenExisting);
      ASSERT_TRUE(file);
      // Every identifier maps to the blob kind, so N2 and N3 records both walk.
      auto index = walk_package(**file, [](std::string_view id) { return &testing::blob_kind(id); });
      ASSERT_TRUE(index) << index.error().message;
      counts_->push_back(static_cast<uint32_t>(index->install.size()));
    }

   private:
    std::vector<uint32_t>* counts_;
  };
  std::vector<uint32_t> counts;
  Checker checker(&counts);
  checker.wActionManager(&manager_);
  load_package({{"N3", blob("x")}, {"N3", blob("y")}, {"N3", blob("z")}});
  manager_.create_uninstaller = true;
  manager_.Start();
  // Counts 1, 2, 3 show that the journal's install count and trailer are valid after each record,
  // not only at the end.
  EXPECT_EQ(counts, (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(Run, a_failure_without_an_uninstaller_goes_on_with_the_next_step) {
  load_package({{"N1", blob("fail")}, {"N1", blob("next")}});
  manager_.Start();
  // Without undo records nothing is rolled back: the failure is reported and the next step still
  // runs, and the manager stays an installer on Mod.exe.
  EXPECT_EQ(n1_.texts, (std::vector<std::string>{"fail", "next"}));
  EXPECT_TRUE(manager_.Installator);
  EXPECT_EQ(manager_.rFileName(), folder_.path("Mod.exe"));
}

TEST_F(Run, a_failed_uninstall_keeps_the_uninstaller) {
  load_package({{"N1", blob("fail")}});
  manager_.Installator = false;
  manager_.self_delete = true;
  manager_.Start();
  // A failed uninstall also sets rollback_started.
  EXPECT_TRUE(manager_.rollback_started);
  {
    TRVActionManager other;  // what the destructor does, on a manager of its own
    other.Installator = false;
    other.rollback_started = true;
    other.wFileName(folder_.path("Mod.exe"));
  }
  // A manager that is an uninstaller with rollback_started set leaves its file in place when
  // destroyed, unlike the finished uninstaller in SelfDelete.
  EXPECT_TRUE(files_.file_exists(folder_.path("Mod.exe")));
}

TEST_F(Run, an_uninstaller_that_cannot_be_created_stops_the_run_with_an_error_box) {
  load_package({{"N1", blob("a")}});
  // The first open of a path containing "Uninstall Mod" fails, so the uninstaller cannot be
  // created.
  files_.add_fault({platform::testing::Operation::kOpen, 1, "Uninstall Mod", base::error::kAccessDenied});
  std::string caption, text;
  manager_.ErrorBox = [&](const std::string& c, const std::string& t) { caption = c, text = t; };
  manager_.wCurrentLanguage("EN");
  bool finished = false;
  manager_.OnFinish = [&](TRVActionManager&) { finished = true; };
  manager_.create_uninstaller = true;
  manager_.Start();
  EXPECT_EQ(caption, "Installation error!");
  EXPECT_EQ(text, "Installation cannot be continued. Error creating uninstalling file! Error code - 5");
  // No step runs, OnFinish is not called and busy is cleared, so the run stops before the install
  // group.
  EXPECT_TRUE(n1_.texts.empty());
  EXPECT_FALSE(finished);
  EXPECT_FALSE(manager_.busy);
}

TEST_F(Run, a_silent_manager_shows_no_error_box) {
  bool shown = false;
  manager_.ErrorBox = [&](const std::string&, const std::string&) { shown = true; };
  manager_.silent = true;
  manager_.ShowErrorBox("c", "t");
  EXPECT_FALSE(shown);
}

// Writes part of an undo record, then fails as a full disk would.
class HalfWriter : public TRVAction {
 public:
  HalfWriter() : TRVAction("N5", &testing::blob_kind("N5")) {}
  // Skips its own payload without reading it. It then writes part of an undo record and returns a
  // disk-full error from the writer.
  void InstallMod() override {
    (void)rActionManager()->RecordPayload().skip(rActionManager()->RecordPayload().left());
    status = rActionManager()->WriteUndoRecord('N', 5, [](base::ByteSink& out) {
      (void)out.write_all(blob("half"));
      return base::Status(base::make_error(base::error::kDiskFull, "disk full"));
    });
  }
  // Holds the status WriteUndoRecord returned, which the test checks.
  base::Status status;
};

TEST_F(Run, an_undo_record_that_fails_halfway_is_cut_off) {
  HalfWriter half;
  half.wActionManager(&manager_);
  load_package({{"N5", blob("x")}, {"N1", blob("a")}});
  manager_.create_uninstaller = true;
  manager_.Start();
  EXPECT_EQ(half.status.code(), base::error::kDiskFull);
  // Only N1's undo record counts: the half-written record is cut off and the run carries on to N1.
  EXPECT_EQ(manager_.undo_counter, 1u);
  EXPECT_EQ(folder_.read("Uninstall Mod.exe"), build_package(program_, {{"V1", blob("mod")}}, {{"N2", blob("undo:a")}}));
}

TEST_F(Run, progress_counts_every_install_byte_read) {
  load_package({{"N1", blob("abc")}, {"N2", blob("")}});
  uint32_t events = 0;
  manager_.OnProgress = [&](TRVActionManager&) { ++events; };
  manager_.Start();
  // Install bytes read: each record is a 5-byte header plus its blob, with "abc" taking 4 + 3 = 7
  // bytes and "" taking 4. That gives 12 + 9 = 21, and the maximum adds the trailer.
  EXPECT_EQ(manager_.rProgress(), (5u + 7u) + (5u + 4u));
  EXPECT_EQ(manager_.rProgressMaximum(), (5u + 7u) + (5u + 4u) + kTrailerSize);
  EXPECT_GT(events, 0u);
}

TEST_F(Run, game_path_gets_its_backslash_and_tells_the_presentation_records) {
  // OnSetAccount supplies the registry path and data that are passed on to each presentation
  // record.
  manager_.OnSetAccount = [](TRVActionManager&, std::string& path, std::string& data) {
    path = "SOFTWARE\\Torlane\\ABC";
    data = "data";
  };
  journal_.clear();
  manager_.wGamePath("C:\\Games\\GTA");
  // A missing trailing backslash is added. An empty path stays empty and is reported to no one.
  EXPECT_EQ(manager_.rGamePath(), "C:\\Games\\GTA\\");
  EXPECT_EQ(journal_, std::vector<std::string>{"V1:SetAccount SOFTWARE\\Torlane\\ABC data"});
  journal_.clear();
  manager_.wGamePath("");
  EXPECT_EQ(manager_.rGamePath(), "");
  EXPECT_TRUE(journal_.empty());
}

TEST_F(Run, a_language_change_reaches_the_presentation_records_once) {
  journal_.clear();
  manager_.wCurrentLanguage("RU");
  // Setting the same language again reaches no action.
  manager_.wCurrentLanguage("RU");
  EXPECT_EQ(journal_, std::vector<std::string>{"V1:SetLanguage"});
}

TEST_F(Run, uninstall_of_game_one_removes_empty_version_folders) {
  // Sets up res_mods version folders: one with a file deep under text, one with only empty folders
  // under text, and one with an empty text folder.
  for (const char* file : {"game\\res_mods\\0.9.1\\text\\keep\\file.txt", "game\\other.txt"}) folder_.write(file, {'x'});
  ASSERT_TRUE(files_.create_folders(folder_.path("game\\res_mods\\0.9.3\\text\\a\\b")));
  ASSERT_TRUE(files_.create_folders(folder_.path("game\\res_mods\\0.8.4\\text")));
  load_package({});
  manager_.Installator = false;
  // Game number 1 turns on removal of empty text folders under each res_mods version. The version
  // folders, and text folders that hold files, stay.
  manager_.game_number = 1;
  manager_.Start();
  EXPECT_FALSE(files_.folder_exists(folder_.path("game\\res_mods\\0.9.3\\text")));
  EXPECT_FALSE(files_.folder_exists(folder_.path("game\\res_mods\\0.8.4\\text")));
  EXPECT_TRUE(files_.folder_exists(folder_.path("game\\res_mods\\0.9.3")));
  EXPECT_TRUE(files_.file_exists(folder_.path("game\\res_mods\\0.9.1\\text\\keep\\file.txt")));
}

// One combination of manager settings, together with whether the file should survive destruction.
struct SelfDeleteCase {
  const char* name;
  bool installator;
  bool self_delete;
  bool silent;
  bool file_stays;
};

class SelfDelete : public ::testing::TestWithParam<SelfDeleteCase> {};

// The manager is destroyed at the end of the inner block. The file is removed only for an
// uninstaller with self_delete set that is not silent.
TEST_P(SelfDelete, only_a_finished_uninstaller_removes_its_file) {
  TempFolder folder;
  folder.write("Uninstall Mod.exe", {1, 2, 3});
  {
    TRVActionManager manager;
    manager.wFileName(folder.path("Uninstall Mod.exe"));
    manager.Installator = GetParam().installator;
    manager.self_delete = GetParam().self_delete;
    manager.silent = GetParam().silent;
  }
  EXPECT_EQ(platform::native_file_system().file_exists(folder.path("Uninstall Mod.exe")), GetParam().file_stays);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelfDelete,
                         ::testing::Values(SelfDeleteCase{"uninstaller", false, true, false, false},
                                           SelfDeleteCase{"installer", true, true, false, true},
                                           SelfDeleteCase{"self_delete_cleared", false, false, false, true},
                                           SelfDeleteCase{"controlled_by_another_program", false, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnel::engine
