// Finding, checking and loading a package.
#include <gtest/gtest.h>

#include "base/bytes.h"
#include "engine/action_manager.h"
#include "engine/package_format.h"
#include "test_package.h"

namespace varnel::engine {
namespace {

using testing::blob;
using testing::BlobAction;
using testing::build_package;
using testing::fake_program;
using testing::TempFolder;

// The fake program fills the first 1000 bytes, so the presentation count sits at offset 1000 and
// the first record header at 1004. Those are the offsets the error messages below quote.
constexpr size_t kProgramSize = 1000;

class PackageLoad : public ::testing::Test {
 protected:
  // Writes the bytes into the temporary folder and returns the full path, which is what wFileName
  // is given.
  std::string write(const std::vector<uint8_t>& bytes, std::string_view name = "mod.exe") {
    folder_.write(name, bytes);
    return folder_.path(name);
  }
  void load(const std::vector<uint8_t>& bytes) {
    manager_.wFileName(write(bytes));
    manager_.LoadData();
  }
  // Attaching an action to the manager is what lets it read records with the action's identifier
  // and take a place in the presentation list.
  void link(std::initializer_list<BlobAction*> actions) {
    for (BlobAction* action : actions) action->wActionManager(&manager_);
  }

  TempFolder folder_;
  std::vector<std::string> journal_;
  TRVActionManager manager_;
};

TEST_F(PackageLoad, reorders_the_presentation_list_into_package_order) {
  // Actions are linked out of order, and V6 has no record. The expected list V1, V2, V3, V6 and
  // the ReadData journal show that records are read in package order, that N1 is not read during
  // load, and that the count covers records, not actions.
  BlobAction v2("V2", &journal_), v1("V1", &journal_), v6("V6", &journal_), v3("V3", &journal_), n1("N1", &journal_);
  link({&v2, &v1, &v6, &v3, &n1});
  load(build_package(fake_program(kProgramSize), {{"V1", blob("name")}, {"V2", blob("shots")}, {"V3", blob("tags")}},
                     {{"N1", blob("files")}}));
  // LoadError converts to true on success; on failure the streamed message names the cause.
  ASSERT_TRUE(manager_.LoadError()) << manager_.LoadError().error().message;
  EXPECT_EQ(manager_.rPresentationList(), (std::vector<TRVAction*>{&v1, &v2, &v3, &v6}));
  EXPECT_EQ(journal_, (std::vector<std::string>{"V1:ReadData", "V2:ReadData", "V3:ReadData"}));
  EXPECT_EQ(v1.texts, std::vector<std::string>{"name"});
  EXPECT_EQ(v3.texts, std::vector<std::string>{"tags"});
  EXPECT_TRUE(v6.texts.empty());
  EXPECT_EQ(manager_.rPresentationCount(), 3u);
  EXPECT_EQ(manager_.rProgramSize(), kProgramSize);
}

TEST_F(PackageLoad, leaves_install_records_unread_and_indexes_them) {
  BlobAction v1("V1", &journal_), n1("N1", &journal_);
  link({&v1, &n1});
  // Layout: 1000 program bytes, the presentation count, a 5-byte V1 header with blob "ab" (a
  // 4-byte length plus 2 bytes), the install count, then two N1 records. The second N1 carries an
  // empty blob of 4 bytes.
  const auto bytes = build_package(fake_program(kProgramSize), {{"V1", blob("ab")}}, {{"N1", blob("xyz")}, {"N1", blob("")}});
  load(bytes);
  ASSERT_TRUE(manager_.LoadError());
  EXPECT_EQ(journal_, std::vector<std::string>{"V1:ReadData"});
  const PackageIndex& index = manager_.Index();
  EXPECT_EQ(index.file_size, bytes.size());
  EXPECT_EQ(index.presentation_count_offset, kProgramSize);
  // 1000 + 4 (count) + 5 (header) + 6 (payload) = 1015.
  EXPECT_EQ(index.install_count_offset, kProgramSize + 4 + 5 + 6);
  ASSERT_EQ(index.install.size(), 2u);
  EXPECT_EQ(index.install[0].identifier, "N1");
  // An install entry's offset points at its header, just past the 4-byte install count.
  EXPECT_EQ(index.install[0].offset, index.install_count_offset + 4);
  EXPECT_EQ(index.install[0].payload_size, 7u);
  EXPECT_EQ(index.install[1].payload_size, 4u);
  // No bytes lie between the last install record and the trailer.
  EXPECT_EQ(index.slack, 0u);
  EXPECT_EQ(manager_.rPackageEnd(), bytes.size());
}

TEST_F(PackageLoad, presentation_count_zero_reads_nothing_and_is_valid) {
  BlobAction v1("V1", &journal_);
  link({&v1});
  load(build_package(fake_program(kProgramSize), {}, {}));
  ASSERT_TRUE(manager_.LoadError());
  EXPECT_TRUE(journal_.empty());
  EXPECT_EQ(manager_.rPresentationCount(), 0u);
  // With no presentation records, the install count follows the 4-byte presentation count
  // directly.
  EXPECT_EQ(manager_.Index().install_count_offset, kProgramSize + 4);
}

TEST_F(PackageLoad, every_action_with_the_identifier_reads_the_record) {
  // Two actions share one identifier, and each of them receives the payload.
  BlobAction first("V1", &journal_), second("V1", &journal_);
  link({&first, &second});
  load(build_package(fake_program(kProgramSize), {{"V1", blob("same")}}, {}));
  ASSERT_TRUE(manager_.LoadError());
  EXPECT_EQ(first.texts, std::vector<std::string>{"same"});
  EXPECT_EQ(second.texts, std::vector<std::string>{"same"});
}

struct BadFile {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* message_part;
};

// Replaces the last kTrailerSize bytes with a trailer holding another value. build_package stores
// the program size there, so 0 or 1 << 30 point at no valid program end.
std::vector<uint8_t> with_trailer(std::vector<uint8_t> bytes, uint32_t trailer) {
  bytes.resize(bytes.size() - kTrailerSize);
  base::MemorySink sink;
  (void)write_trailer(sink, trailer);
  bytes.insert(bytes.end(), sink.bytes().begin(), sink.bytes().end());
  return bytes;
}

std::vector<uint8_t> good_package() { return build_package(fake_program(kProgramSize), {{"V1", blob("name")}}, {}); }

// The truncated file has a correct trailer (1000) but ends right after the presentation count, so
// the install count is missing.
std::vector<BadFile> bad_files() {
  std::vector<uint8_t> truncated = fake_program(kProgramSize);
  truncated.insert(truncated.end(), {0, 0, 0, 0});  // presentation count, then the trailer: no install count
  base::MemorySink trailer;
  (void)write_trailer(trailer, kProgramSize);
  truncated.insert(truncated.end(), trailer.bytes().begin(), trailer.bytes().end());
  return {
      {"trailer_zero", with_trailer(good_package(), 0), "trailer is 0"},
      {"trailer_beyond_the_file", with_trailer(good_package(), 1u << 30), "beyond the end"},
      {"truncated_after_program", truncated, "truncated"},
      {"shorter_than_a_trailer", {1, 2}, "shorter than a trailer"},
      {"empty_file", {}, "shorter than a trailer"},
  };
}

class BadTrailer : public PackageLoad, public ::testing::WithParamInterface<BadFile> {};

// Every bad trailer gives the common "carries no mod package" text plus a case-specific part, and
// no action reads anything.
TEST_P(BadTrailer, loads_nothing_and_says_there_is_no_package) {
  BlobAction v1("V1", &journal_);
  link({&v1});
  load(GetParam().bytes);
  ASSERT_FALSE(manager_.LoadError());
  EXPECT_NE(manager_.LoadError().error().message.find("carries no mod package"), std::string::npos);
  EXPECT_NE(manager_.LoadError().error().message.find(GetParam().message_part), std::string::npos)
      << manager_.LoadError().error().message;
  EXPECT_TRUE(journal_.empty());
  EXPECT_EQ(manager_.rPresentationCount(), 0u);
}

// The param name becomes the test name, so it must keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BadTrailer, ::testing::ValuesIn(bad_files()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackageLoad, a_missing_file_loads_nothing) {
  manager_.wFileName(folder_.path("absent.exe"));
  manager_.LoadData();
  EXPECT_FALSE(manager_.LoadError());
  // When the file is missing, no package offset is found either.
  EXPECT_FALSE(manager_.ReadOffset());
}

struct DamagedPackage {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* message_part;
};

std::vector<DamagedPackage> damaged_packages() {
  const auto program = fake_program(kProgramSize);
  auto huge_count = build_package(program, {}, {});
  // Overwrites the presentation count at offset 1000 with the largest 32-bit value.
  base::store_u32le(huge_count.data() + kProgramSize, 0xFFFFFFFFu);
  auto long_blob = build_package(program, {{"V1", blob("abc")}}, {});
  // Offset 1000 + 4 + 5 = 1009 is V1's blob length. A length of 1000 claims more bytes than remain
  // before the trailer.
  base::store_u32le(long_blob.data() + kProgramSize + 4 + 5, 1000);
  // V9 starts at 1000 + 4 + 5 + 5 = 1014, after V1 with blob "a" (5 bytes). The misplaced N1 in
  // the presentation group starts at 1004.
  return {
      {"unknown_presentation_record", build_package(program, {{"V1", blob("a")}, {"V9", blob("b")}}, {}), "record V9 at offset 1014: no action reads"},
      {"unknown_install_record", build_package(program, {{"V1", blob("a")}}, {{"N7", blob("b")}}), "record N7"},
      {"install_record_in_presentation_group", build_package(program, {{"N1", blob("a")}}, {}), "record N1 at offset 1004: not a presentation record"},
      {"count_beyond_the_bytes", huge_count, "presentation count 4294967295 does not fit"},
      {"payload_beyond_the_bytes", long_blob, "record V1 at offset 1004"},
  };
}

class DamagedLoad : public PackageLoad, public ::testing::WithParamInterface<DamagedPackage> {};

// An empty journal shows the whole package is checked before any ReadData call, so no action sees
// a record from a file that is then refused.
TEST_P(DamagedLoad, is_refused_before_any_record_is_read) {
  BlobAction v1("V1", &journal_), n1("N1", &journal_);
  link({&v1, &n1});
  load(GetParam().bytes);
  ASSERT_FALSE(manager_.LoadError());
  EXPECT_NE(manager_.LoadError().error().message.find(GetParam().message_part), std::string::npos)
      << manager_.LoadError().error().message;
  EXPECT_TRUE(journal_.empty());
  EXPECT_EQ(manager_.rPresentationCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedLoad, ::testing::ValuesIn(damaged_packages()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackageLoad, file_size_is_zero_for_a_file_that_cannot_be_opened) {
  // FileSize reports the byte count of an existing file and 0 when the file cannot be opened.
  EXPECT_EQ(manager_.FileSize(write({1, 2, 3}, "three.bin")), 3u);
  EXPECT_EQ(manager_.FileSize(folder_.path("absent.bin")), 0u);
}

TEST(RecordIdentifier, parses_only_a_letter_and_a_plain_number) {
  EXPECT_EQ(parse_record_identifier("N12")->number, 12u);
  EXPECT_EQ(parse_record_identifier("V1")->kind, 'V');
  // Rejected inputs: empty, a letter without a number, a digit first, a leading zero, trailing
  // text, a sign, a number above 4294967295, and a bare digit.
  for (const char* bad : {"", "N", "1N", "N01", "N1x", "N-1", "N4294967296", "0"}) {
    EXPECT_FALSE(parse_record_identifier(bad)) << bad;
  }
  // The reverse formatting handles the largest 32-bit number.
  EXPECT_EQ(record_identifier(RecordHeader{'N', 4294967295u}), "N4294967295");
}

}  // namespace
}  // namespace varnel::engine
