// Copying between two open files, run against every file system kind (file_system_kinds.h):
// the native one copies in the kernel, the wrapper through a buffer.
#include <gtest/gtest.h>

#include <string>

#include "file_system_kinds.h"

namespace varnel::platform {
namespace {

using testing::read_file;
using testing::write_file;

// Fixture that adds an open helper; files() and at() come from FileSystemTest, so each
// instantiation opens files of one kind inside that test's own temporary folder.
template <class Kind>
class FileCopyTest : public FileSystemTest<Kind> {
 protected:
  // Uses kOpenAlways, so a missing name such as target.bin in the early-end test is created empty.
  // A failed open records a non-fatal failure and returns nullptr, which each caller then stops on
  // with ASSERT_TRUE(source && target).
  std::unique_ptr<File> open(std::string_view name, Access access) {
    auto file = this->files().open(this->at(name), access, share::kNone, Disposition::kOpenAlways);
    EXPECT_TRUE(file) << file.error().message;
    return file ? std::move(*file) : nullptr;
  }
};

TYPED_TEST_SUITE(FileCopyTest, FileSystemKinds);

// More than one chunk, from the middle of one file into the middle of another.
TYPED_TEST(FileCopyTest, copies_from_position_to_position_and_moves_both) {
  std::string source_bytes;
  // Fills kCopyChunkSize + 10 bytes with a repeating a..z pattern, so a copy of kCopyChunkSize + 3
  // bytes must cross a chunk boundary and a byte at a wrong offset shows up in the comparison.
  for (size_t i = 0; source_bytes.size() < kCopyChunkSize + 10; ++i) source_bytes += static_cast<char>('a' + i % 26);
  ASSERT_TRUE(write_file(this->files(), this->at("source.bin"), source_bytes));
  ASSERT_TRUE(write_file(this->files(), this->at("target.bin"), "0123456789"));
  auto source = this->open("source.bin", Access::kRead);
  auto target = this->open("target.bin", Access::kReadWrite);
  ASSERT_TRUE(source && target);
  // Starting at source offset 5, the copy ends at kCopyChunkSize + 8, still inside the source. The
  // target holds only 10 bytes from offset 4, so the copy grows it.
  const uint64_t count = kCopyChunkSize + 3;
  ASSERT_TRUE(source->seek(5, SeekFrom::kBegin));
  ASSERT_TRUE(target->seek(4, SeekFrom::kBegin));
  ASSERT_TRUE(source->copy_to(*target, count));
  // Both handles must move forward by exactly count from where they were placed, not by a chunk
  // size.
  EXPECT_EQ(source->position().value(), 5 + count);
  EXPECT_EQ(target->position().value(), 4 + count);
  // Both handles were opened with share::kNone, so they are closed before read_file opens the
  // target again.
  source.reset();
  target.reset();
  // The first four target bytes survive. The copied range then overwrites "456789" and runs past
  // the old end.
  EXPECT_EQ(read_file(this->files(), this->at("target.bin")).value(), "0123" + source_bytes.substr(5, count));
}

// Placing a file where it says it is must leave reads and writes exactly there, whatever
// moved it before: a copy, a read, a write or a seek from the end.
TYPED_TEST(FileCopyTest, positions_after_a_copy_are_where_the_next_read_and_write_happen) {
  ASSERT_TRUE(write_file(this->files(), this->at("source.bin"), "abcdefghijklmnop"));
  ASSERT_TRUE(write_file(this->files(), this->at("target.bin"), "0123456789"));
  auto source = this->open("source.bin", Access::kRead);
  auto target = this->open("target.bin", Access::kReadWrite);
  ASSERT_TRUE(source && target);
  ASSERT_TRUE(source->seek(2, SeekFrom::kBegin));
  // Copies "cde" into target offsets 0..2, which leaves the source at 5 and the target at 3.
  ASSERT_TRUE(source->copy_to(*target, 3));
  // The source already stands at 5. The explicit seek to that same offset must still make the next
  // read return bytes 5 and 6, "fg".
  ASSERT_EQ(source->seek(5, SeekFrom::kBegin).value(), 5u);
  uint8_t two[2] = {};
  ASSERT_TRUE(base::read_exact(*source, two));
  EXPECT_EQ(std::string(two, two + 2), "fg");
  // The target already stands at 3 as well. "XY" must land at offsets 3 and 4 and replace "34".
  ASSERT_EQ(target->seek(3, SeekFrom::kBegin).value(), 3u);
  ASSERT_TRUE(target->write_all({reinterpret_cast<const uint8_t*>("XY"), 2}));
  EXPECT_EQ(target->position().value(), 5u);
  // One byte before the end of the 16-byte source is offset 15, the final 'p'.
  ASSERT_EQ(source->seek(-1, SeekFrom::kEnd).value(), 15u);
  ASSERT_TRUE(base::read_exact(*source, {two, 1}));
  EXPECT_EQ(two[0], 'p');
  EXPECT_EQ(source->position().value(), 16u);
  // Moves the target away to 0 before placing it at 9, so the last write follows a real move. It
  // replaces the final '9'.
  ASSERT_TRUE(target->seek(0, SeekFrom::kBegin));
  ASSERT_EQ(target->seek(9, SeekFrom::kBegin).value(), 9u);
  ASSERT_TRUE(target->write_all({reinterpret_cast<const uint8_t*>("!"), 1}));
  target.reset();
  // The expected text is "cde" from the copy, "XY" from the write at 3, the untouched "5678", and
  // "!" at offset 9.
  EXPECT_EQ(read_file(this->files(), this->at("target.bin")).value(), "cdeXY5678!");
}

TYPED_TEST(FileCopyTest, a_source_that_ends_early_is_an_error) {
  ASSERT_TRUE(write_file(this->files(), this->at("source.bin"), "short"));
  auto source = this->open("source.bin", Access::kRead);
  auto target = this->open("target.bin", Access::kWrite);
  ASSERT_TRUE(source && target);
  // "short" holds 5 bytes, so asking for 6 must end in kHandleEof. The target is created empty by
  // the kOpenAlways open.
  EXPECT_EQ(source->copy_to(*target, 6).code(), base::error::kHandleEof);
}

TYPED_TEST(FileCopyTest, a_target_opened_for_reading_is_refused) {
  ASSERT_TRUE(write_file(this->files(), this->at("source.bin"), "bytes"));
  ASSERT_TRUE(write_file(this->files(), this->at("target.bin"), "kept"));
  auto source = this->open("source.bin", Access::kRead);
  auto target = this->open("target.bin", Access::kRead);
  ASSERT_TRUE(source && target);
  // The target handle may only read, so the copy is refused with kAccessDenied.
  EXPECT_EQ(source->copy_to(*target, 5).code(), base::error::kAccessDenied);
  target.reset();
  // Read back after closing: the refused copy must not have written any bytes into the target.
  EXPECT_EQ(read_file(this->files(), this->at("target.bin")).value(), "kept");
}

}  // namespace
}  // namespace varnel::platform
