// Text files of the game: lines and their ends, encodings and marks, written back byte for
// byte, and written as a new file renamed over the old one.
#include <gtest/gtest.h>

#include "actions/text_file.h"
#include "base/text.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/testing/test_files.h"

namespace varnel::actions {
namespace {

using platform::testing::Fault;
using platform::testing::FaultyFileSystem;
using platform::testing::Operation;
using platform::testing::TempFolder;

// One parse case: raw bytes, the encoding parse must detect, and the lines as UTF-8 text.
struct TextCase {
  std::string name;
  std::string bytes;
  TextEncoding encoding;
  std::vector<std::string> lines;
};

const std::vector<TextCase>& text_cases() {
  // Line ends may be CRLF, LF or CR, mixed in one file. A missing final end, a lone mark, an odd
  // UTF-16 byte count and a lone surrogate must all read as the listed lines and still write back
  // their original bytes.
  static const std::vector<TextCase> cases = {
      {"crlf", "a, 1\r\nb, 2\r\n", TextEncoding::kAnsi, {"a, 1", "b, 2"}},
      {"lf", "a\nb\n", TextEncoding::kAnsi, {"a", "b"}},
      {"cr", "a\rb\r", TextEncoding::kAnsi, {"a", "b"}},
      {"mixed", "a\r\nb\nc\rd", TextEncoding::kAnsi, {"a", "b", "c", "d"}},
      {"no final end", "a\r\nb", TextEncoding::kAnsi, {"a", "b"}},
      {"empty lines", "\r\n\r\nx\r\n", TextEncoding::kAnsi, {"", "", "x"}},
      {"empty", "", TextEncoding::kAnsi, {}},
      {"cp1251", "\xCF\xF0\xE8\xE2\xE5\xF2, 1\r\n", TextEncoding::kAnsi, {"Привет, 1"}},
      {"utf8 mark", "\xEF\xBB\xBFПривет\r\nb", TextEncoding::kUtf8, {"Привет", "b"}},
      {"mark only", "\xEF\xBB\xBF", TextEncoding::kUtf8, {}},
      {"utf16le", std::string("\xFF\xFE" "a\0\r\0\n\0\x1F\x04\n\0", 12), TextEncoding::kUtf16Le, {"a", "П"}},
      {"utf16be", std::string("\xFE\xFF\0a\0\r\0b", 8), TextEncoding::kUtf16Be, {"a", "b"}},
      {"utf16 odd length", std::string("\xFF\xFE" "a\0\n\0b", 7), TextEncoding::kUtf16Le, {"a", ""}},
      {"utf16 lone surrogate", std::string("\xFF\xFE\x00\xD8\n\0", 6), TextEncoding::kUtf16Le, {"\xEF\xBF\xBD"}},
  };
  return cases;
}

// bytes() must equal the input exactly, so parsing cannot drop a mark, a line end or a stray byte.
TEST(TextFile, reads_lines_and_writes_back_the_same_bytes) {
  for (const TextCase& c : text_cases()) {
    SCOPED_TRACE(c.name);
    const TextFile file = TextFile::parse(c.bytes);
    EXPECT_EQ(file.encoding(), c.encoding);
    EXPECT_EQ(file.texts(), c.lines);
    EXPECT_EQ(file.bytes(), c.bytes);
  }
}

// set_line encodes only the changed line in the file's encoding; the mark, the line end and the
// other lines keep their bytes.
TEST(TextFile, edited_lines_are_written_in_the_files_encoding_and_line_end) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"cp1251", "a\r\nb\r\n", "\xC4\xE0\r\nb\r\n"},
      {"utf8", "\xEF\xBB\xBF" "a\nb\n", "\xEF\xBB\xBFДа\nb\n"},
      {"utf16le", std::string("\xFF\xFE" "a\0\n\0", 6), std::string("\xFF\xFE\x14\x04\x30\x04\n\0", 8)},
      {"utf16be", std::string("\xFE\xFF\0a\0\r", 6), std::string("\xFE\xFF\x04\x14\x04\x30\0\r", 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextFile file = TextFile::parse(c.bytes);
    file.set_line(0, "Да");
    EXPECT_EQ(file.bytes(), c.expected);
  }
}

// An inserted line takes its end from a neighbour. "a\nb" with x at 2 gives "a\nb\nx": b gets "\n"
// and x stays unended like the old last line. An empty file gets CRLF. erase_line must give the
// original bytes back.
TEST(TextFile, inserted_lines_take_the_line_end_beside_them_and_removing_them_gives_the_bytes_back) {
  struct Case {
    std::string name;
    std::string bytes;
    size_t at;
    std::string expected;
  };
  const Case cases[] = {
      {"first of lf", "a\nb\n", 0, "x\na\nb\n"},
      {"middle of crlf", "a\r\nb\r\n", 1, "a\r\nx\r\nb\r\n"},
      {"after an unended last line", "a\nb", 2, "a\nb\nx"},
      {"after an ended last line", "a\rb\r", 2, "a\rb\rx\r"},
      {"into an empty file", "", 0, "x\r\n"},
      {"into a mark only", "\xEF\xBB\xBF", 0, "\xEF\xBB\xBFx\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextFile file = TextFile::parse(c.bytes);
    file.insert_line(c.at, "x");
    EXPECT_EQ(file.bytes(), c.expected);
    file.erase_line(c.at);
    EXPECT_EQ(file.bytes(), c.bytes);
  }
}

TEST(TextFile, nearest_equal_line_prefers_the_closest_then_the_earlier) {
  const TextFile file = TextFile::parse("x\na\nx\nb\nc\nx\n");
  struct Case {
    std::string text;
    size_t near;
    std::optional<size_t> found;
  };
  const Case cases[] = {
      {"x", 0, 0}, {"x", 1, 0}, {"x", 3, 2}, {"x", 4, 5}, {"x", 40, 5}, {"x", 0xFFFFFFFF, 5}, {"c", 0, 4},
      {"none", 2, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file.nearest_equal(c.text, c.near), c.found) << c.text << " near " << c.near;
  }
}

// Each test gets its own temporary folder and a fault-injecting file system wrapping the native
// one.
class TextFileOnDisk : public ::testing::Test {
 protected:
  TempFolder temp_;
  FaultyFileSystem files_{platform::native_file_system()};
  std::string path_ = temp_.join("data\\handling.cfg");
};

// Saving writes path_ plus kNewFileSuffix and renames it over the target: one rename, and no
// suffixed file is left.
TEST_F(TextFileOnDisk, saves_through_a_new_file_and_leaves_nothing_beside_the_target) {
  ASSERT_TRUE(platform::testing::write_file(files_, path_, "old\r\n"));
  auto file = load_text_file(files_, path_);
  ASSERT_TRUE(file);
  file->set_line(0, "new");
  ASSERT_TRUE(save_text_file(files_, path_, *file));
  EXPECT_EQ(*platform::testing::read_file(files_, path_), "new\r\n");
  EXPECT_FALSE(files_.file_exists(path_ + std::string(kNewFileSuffix)));
  EXPECT_EQ(files_.calls(Operation::kRename), 1u);
}

// Each fault hits one stage of the save: opening the new file, a partial first write, the flush,
// and the rename. In every case the save reports failure, the target keeps its old bytes, and the
// suffixed file is gone.
TEST_F(TextFileOnDisk, a_failing_write_or_rename_leaves_the_old_file_whole) {
  const Fault faults[] = {
      Fault::nth_call(Operation::kOpen, 1),
      Fault::nth_call(Operation::kWrite, 1).writing_first(3),
      Fault::nth_call(Operation::kFlush, 1),
      Fault::nth_call(Operation::kRename, 1).with_code(base::error::kAccessDenied),
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(std::string(platform::testing::operation_name(fault.operation)));
    ASSERT_TRUE(platform::testing::write_file(files_, path_, "old line\r\n"));
    auto file = load_text_file(files_, path_);
    ASSERT_TRUE(file);
    file->set_line(0, "a new and longer line");
    files_.add_fault(fault);
    base::Status saved = save_text_file(files_, path_, *file);
    files_.clear_faults();
    EXPECT_FALSE(saved);
    EXPECT_EQ(*platform::testing::read_file(files_, path_), "old line\r\n");
    EXPECT_FALSE(files_.file_exists(path_ + std::string(kNewFileSuffix)));
  }
}

// load_text_file reports kFileNotFound for a missing file. LoadFile succeeds with an empty
// optional for a missing file, even one whose folder is missing. For files that exist, the
// optional holds a value only with at least one line: an empty file or a lone mark gives none, and
// a bare CRLF gives one empty line.
TEST_F(TextFileOnDisk, only_a_file_with_at_least_one_line_has_something_to_edit) {
  EXPECT_EQ(load_text_file(files_, temp_.join("missing.txt")).code(), base::error::kFileNotFound);
  for (const std::string& missing : {temp_.join("missing.txt"), temp_.join("no folder\\missing.txt")}) {
    auto file = LoadFile(files_, missing);
    ASSERT_TRUE(file) << missing << ": " << file.error().message;
    EXPECT_FALSE(*file) << missing;
  }
  struct Case {
    std::string bytes;
    bool lines;
  };
  const Case cases[] = {{"", false}, {"\xEF\xBB\xBF", false}, {"\r\n", true}, {"a", true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(platform::testing::write_file(files_, path_, c.bytes));
    auto file = LoadFile(files_, path_);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->has_value(), c.lines) << "\"" << c.bytes << "\"";
  }
}

// A failed open or read comes back as its own error code, unlike a missing file, which LoadFile
// treats as having nothing to edit.
TEST_F(TextFileOnDisk, a_file_that_is_there_but_cannot_be_read_is_a_failure_not_an_empty_file) {
  ASSERT_TRUE(platform::testing::write_file(files_, path_, "a\r\n"));
  for (Operation operation : {Operation::kOpen, Operation::kRead}) {
    SCOPED_TRACE(std::string(platform::testing::operation_name(operation)));
    files_.add_fault(Fault::nth_call(operation, 1).with_code(base::error::kSharingViolation));
    auto file = LoadFile(files_, path_);
    files_.clear_faults();
    EXPECT_EQ(file.code(), base::error::kSharingViolation);
  }
}

}  // namespace
}  // namespace varnel::actions
