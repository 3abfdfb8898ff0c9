/*
 * Tests FaultyFileSystem, a wrapper over the native file system that counts calls per operation
 * and injects failures. It can fail the n-th matching call or every later one, let a write through
 * only partly, crash at a chosen call, limit free space, and drop unflushed writes of tracked
 * files at a power cut. Each test writes through the wrapper into a temporary folder and reads
 * results through the native file system, so the checks see what reached the disk. Faults stay in
 * force until clear_faults, and counts stay until reset_counts.
 */
#include "platform/testing/faulty_file_system.h"

#include <gtest/gtest.h>

#include "file_system_kinds.h"
#include "platform/errors.h"
#include "platform/testing/test_files.h"

namespace varnel::platform::testing {
namespace {

class FaultyFileSystemTest : public ::testing::Test {
 protected:
  // Writes each chunk to `name` in its own write call.
  Status write_chunks(std::string_view name, std::initializer_list<std::string_view> chunks) {
    // Each chunk is its own write call, so a fault on the n-th write hits the n-th chunk.
    auto file = faulty_.open(temp_.join(name), Access::kWrite, share::kNone, Disposition::kCreateAlways);
    if (!file) return file.error();
    for (std::string_view chunk : chunks) {
      Status written = (*file)->write_all(as_bytes(chunk));
      if (!written) return written;
    }
    return {};
  }

  // Reads bypass the wrapper, so faults still in force do not disturb the check.
  std::string content(std::string_view name) { return read_file(native_file_system(), temp_.join(name)).value(); }

  TempFolder temp_;
  FaultyFileSystem faulty_{native_file_system()};
};

TEST_F(FaultyFileSystemTest, fails_the_nth_write_only) {
  // The third write fails with the given code, and later writes succeed again.
  faulty_.add_fault(Fault::nth_call(Operation::kWrite, 3).with_code(base::error::kAccessDenied));
  Status first = write_chunks("a.bin", {"11", "22", "33", "44"});
  EXPECT_EQ(first.code(), base::error::kAccessDenied);
  EXPECT_NE(first.error().message.find("a.bin"), std::string::npos);
  // Only the two chunks before the failing write reached the file.
  EXPECT_EQ(content("a.bin"), "1122");
  EXPECT_TRUE(write_chunks("b.bin", {"55", "66"}));
  EXPECT_EQ(content("b.bin"), "5566");
  // Three writes on a.bin (the failed one included, the fourth never attempted) plus two on b.bin
  // give 5.
  EXPECT_EQ(faulty_.calls(Operation::kWrite), 5u);
  EXPECT_EQ(faulty_.calls(Operation::kOpen), 2u);
  EXPECT_EQ(faulty_.injected(), 1u);
}

TEST_F(FaultyFileSystemTest, short_write_lets_part_of_the_bytes_through) {
  // The second write lets 3 of its 6 bytes through and then reports a full disk, so the file ends
  // with "abc".
  faulty_.add_fault(Fault::nth_call(Operation::kWrite, 2).writing_first(3));
  EXPECT_EQ(write_chunks("a.bin", {"head", "abcdef", "tail"}).code(), base::error::kDiskFull);
  EXPECT_EQ(content("a.bin"), "headabc");
}

TEST_F(FaultyFileSystemTest, full_disk_stays_full) {
  // From the second write on, every write fails, across files, until the faults are cleared. The 2
  // injected are a.bin's second write and b.bin's first.
  faulty_.add_fault(Fault::nth_call(Operation::kWrite, 2).and_every_later_call());
  EXPECT_EQ(write_chunks("a.bin", {"1", "2"}).code(), base::error::kDiskFull);
  EXPECT_EQ(write_chunks("b.bin", {"3"}).code(), base::error::kDiskFull);
  faulty_.clear_faults();
  EXPECT_TRUE(write_chunks("c.bin", {"4"}));
  EXPECT_EQ(faulty_.injected(), 2u);
}

TEST_F(FaultyFileSystemTest, a_power_cut_drops_what_tracked_files_did_not_flush) {
  ASSERT_TRUE(write_file(native_file_system(), temp_.join("kept.txt"), "old"));
  // Only files whose path contains .journal lose unflushed data at a power cut.
  faulty_.track_unflushed_writes(".journal");
  auto journal = faulty_.open(temp_.join("a.journal"), Access::kReadWrite, share::kRead, Disposition::kCreateAlways);
  ASSERT_TRUE(journal);
  ASSERT_TRUE((*journal)->write_all(as_bytes("flushed")));
  ASSERT_TRUE((*journal)->flush());
  // This overwrite at offset 2 is never flushed, so the power cut must undo it.
  ASSERT_TRUE((*journal)->write_at(2, as_bytes("XX")));
  ASSERT_TRUE(write_chunks("kept.txt", {"new"}));
  // The next call succeeds and the second one fails. After that the wrapper reports a crash and
  // refuses further calls, such as the delete below, until the power cut.
  faulty_.crash_at_call(2);
  EXPECT_TRUE((*journal)->write_all(as_bytes("+")));
  EXPECT_EQ((*journal)->write_all(as_bytes("lost")).code(), error::kGenFailure);
  EXPECT_TRUE(faulty_.crashed());
  EXPECT_FALSE(faulty_.delete_file(temp_.join("kept.txt")));
  // Releasing the handle closes the journal before the power cut.
  journal->reset();
  faulty_.power_cut();
  // The journal keeps only its flushed bytes; the overwrite, the "+" and the failed write are all
  // dropped.
  EXPECT_EQ(content("a.journal"), "flushed");
  EXPECT_EQ(content("kept.txt"), "new") << "an untracked file keeps its writes";
  EXPECT_TRUE(faulty_.delete_file(temp_.join("kept.txt")));
}

TEST_F(FaultyFileSystemTest, a_file_never_flushed_is_gone_after_a_power_cut) {
  // An empty pattern tracks every file, so a file written and closed without a flush vanishes
  // entirely.
  faulty_.track_unflushed_writes("");
  ASSERT_TRUE(write_chunks("new.bin", {"data"}));
  faulty_.power_cut();
  EXPECT_FALSE(native_file_system().file_exists(temp_.join("new.bin")));
}

TEST_F(FaultyFileSystemTest, a_full_disk_writes_what_fits_and_deleting_gives_room_back) {
  ASSERT_TRUE(write_chunks("old.bin", {"12345678"}));
  // Four more bytes may be written; the file already on disk is not counted against the limit.
  faulty_.limit_free_space(4);
  Status full = write_chunks("a.bin", {"abc", "def"});
  EXPECT_EQ(full.code(), base::error::kDiskFull);
  // The first 3-byte write fits whole, and the second gets 1 byte before the disk is full.
  EXPECT_EQ(content("a.bin"), "abcd");
  // Deleting the 8-byte file through the wrapper returns 8 bytes of room, so an 8-byte file fits
  // exactly and one more byte does not.
  ASSERT_TRUE(faulty_.delete_file(temp_.join("old.bin")));
  EXPECT_TRUE(write_chunks("b.bin", {"12345678"}));
  EXPECT_EQ(write_chunks("c.bin", {"x"}).code(), base::error::kDiskFull);
}

TEST_F(FaultyFileSystemTest, path_part_picks_the_calls_that_count) {
  // Only writes to paths containing GTA3.img count. models_gta3.IMG matches, so the comparison
  // ignores letter case.
  faulty_.add_fault(Fault::nth_call(Operation::kWrite, 2).on_paths_containing("GTA3.img").with_code(base::error::kSharingViolation));
  // Writes to other files do not advance this fault's count.
  EXPECT_TRUE(write_chunks("readme.txt", {"1", "2", "3"}));
  EXPECT_EQ(write_chunks("models_gta3.IMG", {"1", "2", "3"}).code(), base::error::kSharingViolation);
  // The second matching write fails, leaving only the first chunk.
  EXPECT_EQ(content("models_gta3.IMG"), "1");

  faulty_.add_fault(Fault::nth_call(Operation::kRename, 1).on_paths_containing("final"));
  ASSERT_TRUE(write_chunks("new.tmp", {"x"}));
  // A fault without with_code reports a full disk; the rename matches on its target path and
  // leaves the source in place.
  EXPECT_EQ(faulty_.rename(temp_.join("new.tmp"), temp_.join("final.txt")).code(), base::error::kDiskFull);
  EXPECT_TRUE(faulty_.file_exists(temp_.join("new.tmp")));
}

TEST_F(FaultyFileSystemTest, every_step_of_a_scenario_can_be_failed_in_turn) {
  // Makes a folder, writes a file there, renames it into place.
  auto scenario = [](FileSystem& files, const TempFolder& temp) -> Status {
    Status made = files.create_folders(temp.join("out"));
    if (!made) return made;
    Status written = write_file(files, temp.join("out\\new.tmp"), "data");
    if (!written) return written;
    return files.rename(temp.join("out\\new.tmp"), temp.join("out\\final.txt"));
  };
  uint64_t steps = 0;
  {
    TempFolder temp;
    FaultyFileSystem counting(native_file_system());
    ASSERT_TRUE(scenario(counting, temp));
    // A fault-free run gives the total number of calls the scenario makes, which sets how many
    // steps the loop fails in turn.
    steps = counting.calls();
    EXPECT_EQ(counting.injected(), 0u);
  }
  // The folder creation, the file write and the rename take at least four calls together.
  ASSERT_GE(steps, 4u);
  for (uint64_t step = 1; step <= steps; ++step) {
    SCOPED_TRACE(step);
    TempFolder temp;
    FaultyFileSystem files(native_file_system());
    // kAny counts every operation, so step n fails whichever call comes n-th, each time in a fresh
    // folder and wrapper.
    files.add_fault(Fault::nth_call(Operation::kAny, step).with_code(base::error::kLockViolation));
    EXPECT_EQ(scenario(files, temp).code(), base::error::kLockViolation);
    EXPECT_EQ(files.injected(), 1u);
    // Whichever step fails, final.txt never appears.
    EXPECT_FALSE(native_file_system().file_exists(temp.join("out\\final.txt")));
  }
}

TEST_F(FaultyFileSystemTest, every_failable_call_can_fail) {
  ASSERT_TRUE(write_file(native_file_system(), temp_.join("f.txt"), "abc"));
  std::string f = temp_.join("f.txt");
  // Every call from the first on fails, for every kind of operation.
  faulty_.add_fault(Fault::nth_call(Operation::kAny, 1).and_every_later_call());
  EXPECT_FALSE(faulty_.open(f, Access::kRead, share::kRead, Disposition::kOpenExisting));
  EXPECT_FALSE(faulty_.file_size(f));
  EXPECT_FALSE(faulty_.delete_file(f));
  EXPECT_FALSE(faulty_.attributes(f));
  EXPECT_FALSE(faulty_.set_attributes(f, attribute::kNormal));
  EXPECT_FALSE(faulty_.create_folders(temp_.join("d")));
  EXPECT_FALSE(faulty_.remove_folder(temp_.path()));
  EXPECT_FALSE(faulty_.list(temp_.path()));
  EXPECT_FALSE(faulty_.resolve(f));
  // file_exists still answers despite the fault, and it is not among the nine injected failures.
  EXPECT_TRUE(faulty_.file_exists(f));
  EXPECT_EQ(faulty_.injected(), 9u);

  faulty_.clear_faults();
  // With the faults cleared this open succeeds, so the handle calls below can be faulted on their
  // own.
  auto file = faulty_.open(f, Access::kReadWrite, share::kNone, Disposition::kOpenExisting);
  ASSERT_TRUE(file);
  faulty_.add_fault(Fault::nth_call(Operation::kAny, 1).and_every_later_call());
  std::array<uint8_t, 2> out{};
  EXPECT_FALSE((*file)->read_some(out));
  EXPECT_FALSE((*file)->seek(0, SeekFrom::kBegin));
  EXPECT_FALSE((*file)->position());
  EXPECT_FALSE((*file)->size());
  EXPECT_FALSE((*file)->truncate_here());
  EXPECT_FALSE((*file)->flush());
  for (Operation op : {Operation::kRead, Operation::kSeek, Operation::kPosition, Operation::kSize,
                       Operation::kTruncate, Operation::kFlush}) {
    // Each handle operation is counted once, under its own kind.
    EXPECT_EQ(faulty_.calls(op), 1u) << operation_name(op);
  }
  file->reset();
  // None of the faulted calls changed the file's content.
  EXPECT_EQ(content("f.txt"), "abc");
  faulty_.reset_counts();
  // After reset_counts the total call count is zero.
  EXPECT_EQ(faulty_.calls(), 0u);
}

}  // namespace
}  // namespace varnel::platform::testing
