// Every step of an install that changes archives may fail: the archive must still read
// correctly afterwards, and the rollback (or the uninstall of a run that went through) must
// give back every original entry.
#include <gtest/gtest.h>

#include "gta_archive_fixture.h"

namespace varnel::actions {
namespace {

using platform::testing::describe_changes;
using platform::testing::Fault;
using platform::testing::Operation;
using testing::ArchiveFile;
using testing::delete_sa_record;
using testing::GtaArchiveRun;
using testing::install_sa_record;
using testing::Record;

class GtaRollback : public GtaArchiveRun {
 protected:
  // An archive whose directory is full up to its first data, so that adding moves data.
  void put_sample_game() {
    std::vector<ArchiveFile> entries;
    for (size_t i = 0; i < 63; ++i) entries.push_back({"e" + std::to_string(i) + ".dff", "entry " + std::to_string(i)});
    put_archive("models\\gta3.img", entries);
    put_archive("cleo\\skin.img", {{"s.dff", "skin"}});
  }

  std::vector<Record> sample_records() {
    return {install_sa_record({{"models\\gta3.img", "e0.dff", std::string(5000, 'r')},
                               {"models\\gta3.img", "added.dff", "added"},
                               {"cleo\\skin.img", "S.DFF", "new skin"}}),
            delete_sa_record({{"models\\gta3.img", "e7.dff", ""}}),
            install_sa_record({{"models\\gta3.img", "e7.dff", "back again"}})};
  }

  // Both archives still open and read; a "<broken>" entry marks one that does not.
  void expect_readable_archives() {
    for (const char* archive : {"models\\gta3.img", "cleo\\skin.img"}) {
      for (const ArchiveFile& entry : archive_entries(archive)) ASSERT_NE(entry.name, "<broken>") << entry.data;
    }
  }

  // Runs the install with `fault` and checks what it leaves; false when the fault found no
  // call to fail (the install ran through and was taken back).
  bool install_with_fault(const Fault& fault, const platform::testing::FolderHash& before) {
    (void)platform::native_file_system().delete_file(uninstaller_);
    files_.clear_faults();
    files_.add_fault(fault);
    const uint64_t injected = files_.injected();
    auto run = run_install(sample_records());
    files_.clear_faults();
    const bool hit = files_.injected() > injected;
    const bool failed = run->manager().rollback_started;
    run.reset();
    expect_readable_archives();
    if (!failed && platform::native_file_system().file_exists(uninstaller_)) run_uninstall();
    EXPECT_EQ(describe_changes(before, contents()), "");
    return hit;
  }
};

TEST_F(GtaRollback, every_failing_step_of_an_install_leaves_readable_archives_and_the_entries_as_before) {
  put_sample_game();
  const auto before = contents();
  run_install(sample_records());
  run_uninstall();
  ASSERT_EQ(describe_changes(before, contents()), "");
  uint64_t n = 1;
  while (install_with_fault(Fault{Operation::kAny, n, "", base::error::kDiskFull}, before) && !HasFailure()) {
    SCOPED_TRACE("step " + std::to_string(n));
    ++n;
  }
  EXPECT_GT(n, 100u) << "the install took fewer steps than it should";
}

TEST_F(GtaRollback, a_write_cut_short_anywhere_in_an_archive_leaves_it_readable) {
  put_sample_game();
  const auto before = contents();
  uint64_t n = 1;
  while (install_with_fault(Fault::nth_call(Operation::kWrite, n).on_paths_containing(".img").writing_first(5), before) &&
         !HasFailure()) {
    ++n;
  }
  EXPECT_GT(n, 10u) << "the install wrote to the archives fewer times than it should";
}

}  // namespace
}  // namespace varnel::actions
