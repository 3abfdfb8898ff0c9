/*
 * Builds small IMG version 1, 2 and 3 and RPF archives byte by byte in memory, opens each with its
 * reader and checks the consistency report. Each FindingCase builds one flaw. A fatal kind must
 * make open fail with a kInvalidData error whose message holds the case's text. Any other kind
 * must open and report exactly one finding of that kind, naming the expected entries, with nothing
 * more severe found. Two more tests check how overlaps between several entries are attributed and
 * that a clean archive has no findings.
 */
#include "actions/archives/consistency.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "actions/archives/img_v1.h"
#include "actions/archives/img_v2.h"
#include "actions/archives/img_v3.h"
#include "actions/archives/memory_file.h"
#include "actions/archives/rpf.h"

namespace varnel::archives {
namespace {

using base::Result;
using testing::MemoryFile;

// An IMG version 1 or 2 directory entry; `name` is the whole 24-byte field when it is that long.
struct Slot {
  uint32_t offset;
  uint32_t size;
  std::string name;
};

// Each entry is kSize zero bytes with offset, sector count and name stored at their fields, so a
// name shorter than the field is followed by zeros.
std::vector<uint8_t> img_directory(const std::vector<Slot>& slots) {
  std::vector<uint8_t> bytes;
  for (const Slot& slot : slots) {
    std::vector<uint8_t> entry(img_entry::kSize, 0);
    base::store_u32le(entry.data() + img_entry::kOffsetAt, slot.offset);
    base::store_u32le(entry.data() + img_entry::kSectorsAt, slot.size);
    std::copy(slot.name.begin(), slot.name.end(), entry.begin() + img_entry::kNameAt);
    bytes.insert(bytes.end(), entry.begin(), entry.end());
  }
  return bytes;
}

// Writes the tag, pads the header, stores the entry count and appends the directory. The file is
// then resized to length. Filler bytes are added when it is longer, and a shorter length cuts the
// file, which is how the cut-header and table-past-the-end cases are made. For example, one slot
// and length 2 * kSector - 100 give a 3996-byte file whose last sector is short. count can claim
// more entries than are written.
std::vector<uint8_t> img_v2_bytes(const std::vector<Slot>& slots, uint64_t length, const char* tag = "VER2",
                                  std::optional<uint32_t> count = std::nullopt) {
  // Exactly kTagWidth characters are read from tag, so tag must have at least that many.
  std::vector<uint8_t> bytes(tag, tag + img_v2::kTagWidth);
  bytes.resize(img_v2::kHeaderSize);
  base::store_u32le(bytes.data() + img_v2::kCountAt, count.value_or(static_cast<uint32_t>(slots.size())));
  const std::vector<uint8_t> directory = img_directory(slots);
  bytes.insert(bytes.end(), directory.begin(), directory.end());
  bytes.resize(length, 0xEE);
  return bytes;
}

struct V3Slot {
  std::string name;
  uint32_t offset;  // blocks
  uint16_t blocks;
};

// Writes the header fields, then all fixed-size entries, then the NUL-terminated names in the same
// order. The entries store no name offsets, so the order of the names has to follow the order of
// the entries.
std::vector<uint8_t> img_v3_bytes(const std::vector<V3Slot>& slots, uint64_t length, uint32_t version = 3) {
  std::vector<uint8_t> names;
  for (const V3Slot& slot : slots) {
    names.insert(names.end(), slot.name.begin(), slot.name.end());
    names.push_back(0);
  }
  std::vector<uint8_t> bytes(img_v3::kHeaderSize, 0);
  base::store_u32le(bytes.data() + img_v3::kMagicAt, img_v3::kMagic);
  base::store_u32le(bytes.data() + img_v3::kVersionAt, version);
  base::store_u32le(bytes.data() + img_v3::kCountAt, static_cast<uint32_t>(slots.size()));
  // The table size covers the entries and the names. For example, slots "a.wdr" and "b.wdr" give 2
  // * kEntrySize + 12, since each name takes 6 bytes with its terminator.
  base::store_u32le(bytes.data() + img_v3::kTableSizeAt,
                    static_cast<uint32_t>(slots.size() * img_v3::kEntrySize + names.size()));
  base::store_u16le(bytes.data() + img_v3::kEntrySizeAt, img_v3::kEntrySize);
  for (const V3Slot& slot : slots) {
    std::vector<uint8_t> entry(img_v3::kEntrySize, 0);
    base::store_u32le(entry.data() + img_v3::kOffsetAt, slot.offset);
    base::store_u16le(entry.data() + img_v3::kBlocksAt, slot.blocks);
    bytes.insert(bytes.end(), entry.begin(), entry.end());
  }
  bytes.insert(bytes.end(), names.begin(), names.end());
  bytes.resize(length, 0xEE);
  return bytes;
}

struct RpfSlot {
  std::string name;
  uint32_t offset;  // bytes, a multiple of 256
  uint32_t size;
};

// A version 2 archive of file entries only; its table takes the second 2048 bytes.
std::vector<uint8_t> rpf_bytes(const std::vector<RpfSlot>& slots, uint64_t length, uint32_t magic = rpf::kMagicVersion2) {
  std::vector<uint8_t> bytes(rpf::kTableAt, 0);
  base::store_u32le(bytes.data() + rpf::kMagicAt, magic);
  base::store_u32le(bytes.data() + rpf::kTableSizeAt, static_cast<uint32_t>(rpf::kAlignment));
  base::store_u32le(bytes.data() + rpf::kCountAt, static_cast<uint32_t>(slots.size()));
  std::vector<uint8_t> names;
  for (const RpfSlot& slot : slots) {
    std::vector<uint8_t> entry(rpf::kEntrySize, 0);
    // Each entry stores its name's offset within the name block, which is the length of the names
    // written so far: "a" at 0, then "b" at 2.
    base::store_u32le(entry.data() + rpf::kNameAt, static_cast<uint32_t>(names.size()));
    base::store_u32le(entry.data() + rpf::kSizeAt, slot.size);
    base::store_u32le(entry.data() + rpf::kOffsetAt, slot.offset);
    bytes.insert(bytes.end(), entry.begin(), entry.end());
    names.insert(names.end(), slot.name.begin(), slot.name.end());
    names.push_back(0);
  }
  bytes.insert(bytes.end(), names.begin(), names.end());
  bytes.resize(length, 0xEE);
  return bytes;
}

// What the check of one archive gave: its report, or the refusal's message.
struct Checked {
  std::optional<ConsistencyReport> report;
  std::string refusal;
};

template <class Archive>
Checked checked(const Result<Archive>& archive) {
  // A refusal with any code other than kInvalidData fails the test even when a refusal was
  // expected.
  if (archive.ok()) return {archive->consistency(), ""};
  EXPECT_EQ(archive.code(), base::error::kInvalidData) << archive.error().message;
  return {std::nullopt, archive.error().message};
}

// IMG version 1 keeps data and directory in two files, and data starts at sector 0. For example,
// slots at sectors 0 and 2 in a 3-sector file leave bytes 2048 to 4096 unused.
Checked check_v1(const std::vector<Slot>& slots, uint64_t data_length) {
  MemoryFile data(std::vector<uint8_t>(data_length, 0xEE));
  MemoryFile directory(img_directory(slots));
  return checked(ImgV1Archive::open(data, directory));
}

Checked check_v2(std::vector<uint8_t> bytes) {
  MemoryFile file(std::move(bytes));
  return checked(ImgV2Archive::open(file));
}

Checked check_v3(std::vector<uint8_t> bytes) {
  MemoryFile file(std::move(bytes));
  // No archive key is given.
  return checked(ImgV3Archive::open(file, std::nullopt));
}

Checked check_rpf(std::vector<uint8_t> bytes) {
  MemoryFile file(std::move(bytes));
  return checked(TRPFWriter::open(file, std::nullopt));
}

// check is a lambda, so each case's archive is built only when that case runs.
struct FindingCase {
  const char* what;
  std::function<Checked()> check;
  FindingKind kind;
  std::optional<size_t> entry;  // the entry the finding names
  std::optional<size_t> other;  // for overlaps
  const char* text;             // part of the finding's text
};

// googletest finds this PrintTo through argument lookup and prints the case's description instead
// of its raw members.
void PrintTo(const FindingCase& c, std::ostream* out) { *out << c.what; }

constexpr uint64_t kSector = kSectorSize;
const std::string kFullName(img_entry::kNameWidth, 'N');
// 12 characters, a NUL and 11 bytes of 0xFF fill the 24-byte field exactly, leaving bytes after
// the terminator.
const std::string kNameThenFF = std::string("LANDSTAL.DFF") + '\0' + std::string(11, '\xFF');

class FindingTest : public ::testing::TestWithParam<FindingCase> {};

TEST_P(FindingTest, IsFoundAndSorted) {
  const FindingCase& c = GetParam();
  const Checked result = c.check();
  const Severity severity = severity_of(c.kind);
  // A fatal kind gives no report at all, so only the refusal's text can be checked.
  if (severity == Severity::kFatal) {
    ASSERT_FALSE(result.report) << "opened although " << c.what;
    EXPECT_NE(result.refusal.find(c.text), std::string::npos) << result.refusal;
    return;
  }
  ASSERT_TRUE(result.report) << result.refusal;
  const ConsistencyReport& report = *result.report;
  // The report's worst severity must be exactly the case's kind, not merely at least it.
  EXPECT_EQ(report.worst(), severity);
  std::vector<Finding> of_kind;
  for (const Finding& finding : report.findings()) {
    if (finding.kind == c.kind) of_kind.push_back(finding);
    // Nothing worse than what the case builds is found on the way.
    EXPECT_LE(severity_of(finding.kind), severity) << finding.text;
  }
  // Exactly one finding of the built kind, so a flaw reported twice or against the wrong entries
  // fails here.
  ASSERT_EQ(of_kind.size(), 1u);
  EXPECT_EQ(of_kind[0].entry, c.entry);
  EXPECT_EQ(of_kind[0].other, c.other);
  EXPECT_NE(of_kind[0].text.find(c.text), std::string::npos) << of_kind[0].text;
}

// IMG version 2: the directory takes the first sector, data from sector 1 on.
INSTANTIATE_TEST_SUITE_P(
    ImgV2, FindingTest,
    ::testing::Values(
        FindingCase{"bytes after a name", [] { return check_v2(img_v2_bytes({{1, 1, kNameThenFF}}, 2 * kSector)); },
                    FindingKind::kBytesAfterName, 0, std::nullopt, "LANDSTAL.DFF"},
        FindingCase{"name of 24 characters", [] { return check_v2(img_v2_bytes({{1, 1, "a"}, {2, 1, kFullName}}, 3 * kSector)); },
                    FindingKind::kFullWidthName, 1, std::nullopt, "24 characters"},
        FindingCase{"short last sector", [] { return check_v2(img_v2_bytes({{1, 1, "a"}}, 2 * kSector - 100)); },
                    FindingKind::kPartialSector, std::nullopt, std::nullopt, "3996 bytes"},
        FindingCase{"hole", [] { return check_v2(img_v2_bytes({{1, 1, "a"}, {3, 1, "b"}}, 4 * kSector)); },
                    FindingKind::kHole, std::nullopt, std::nullopt, "bytes 4096 to 6144"},
        FindingCase{"empty entry", [] { return check_v2(img_v2_bytes({{1, 1, "a"}, {9, 0, "b"}}, 2 * kSector)); },
                    FindingKind::kEmptyEntry, 1, std::nullopt, "\"b\" is empty"},
        FindingCase{"past the end", [] { return check_v2(img_v2_bytes({{1, 1, "a"}, {2, 3, "b"}}, 3 * kSector)); },
                    FindingKind::kPastEnd, 1, std::nullopt, "past the end"},
        FindingCase{"overlap", [] { return check_v2(img_v2_bytes({{1, 2, "a"}, {2, 1, "b"}}, 3 * kSector)); },
                    FindingKind::kOverlap, 1, 0, "overlaps with entry 0"},
        FindingCase{"wrong tag", [] { return check_v2(img_v2_bytes({{1, 1, "a"}}, 2 * kSector, "VER3")); },
                    FindingKind::kWrongTag, std::nullopt, std::nullopt, "tag"},
        FindingCase{"directory past the end", [] { return check_v2(img_v2_bytes({{1, 1, "a"}}, 2 * kSector, "VER2", 200)); },
                    FindingKind::kDirectoryPastEnd, std::nullopt, std::nullopt, "runs past the end"},
        FindingCase{"header cut short", [] { return check_v2({'V', 'E', 'R', '2', 1}); },
                    FindingKind::kDirectoryPastEnd, std::nullopt, std::nullopt, "cut short"},
        FindingCase{"count overflowing", [] { return check_v2(img_v2_bytes({}, kSector, "VER2", 0xFFFFFFFF)); },
                    FindingKind::kOverflow, std::nullopt, std::nullopt, "overflows"},
        FindingCase{"offset overflowing", [] { return check_v2(img_v2_bytes({{0xFFFFFFFF, 1, "a"}}, kSector)); },
                    FindingKind::kOverflow, 0, std::nullopt, "past the last sector"},
        FindingCase{"data in the directory", [] { return check_v2(img_v2_bytes({{0, 1, "a"}}, kSector)); },
                    FindingKind::kDataInDirectory, 0, std::nullopt, "inside the directory"}));

// IMG version 1: the data file starts with data at sector 0.
INSTANTIATE_TEST_SUITE_P(
    ImgV1, FindingTest,
    ::testing::Values(
        FindingCase{"bytes after a name", [] { return check_v1({{0, 1, kNameThenFF}}, kSector); },
                    FindingKind::kBytesAfterName, 0, std::nullopt, "LANDSTAL.DFF"},
        FindingCase{"name of 24 characters", [] { return check_v1({{0, 1, kFullName}}, kSector); },
                    FindingKind::kFullWidthName, 0, std::nullopt, "24 characters"},
        FindingCase{"short last sector", [] { return check_v1({{0, 2, "a"}}, kSector + 1); },
                    FindingKind::kPartialSector, std::nullopt, std::nullopt, "2049 bytes"},
        FindingCase{"hole", [] { return check_v1({{0, 1, "a"}, {2, 1, "b"}}, 3 * kSector); },
                    FindingKind::kHole, std::nullopt, std::nullopt, "bytes 2048 to 4096"},
        FindingCase{"empty entry", [] { return check_v1({{0, 1, "a"}, {5, 0, "b"}}, kSector); },
                    FindingKind::kEmptyEntry, 1, std::nullopt, "\"b\" is empty"},
        FindingCase{"past the end", [] { return check_v1({{0, 1, "a"}, {1, 4, "LANDSTAL.DFF"}}, 2 * kSector); },
                    FindingKind::kPastEnd, 1, std::nullopt, "\"LANDSTAL.DFF\" reaches past the end"},
        FindingCase{"overlap", [] { return check_v1({{0, 3, "a"}, {4, 1, "b"}, {1, 1, "c"}}, 5 * kSector); },
                    FindingKind::kOverlap, 2, 0, "overlaps with entry 0"},
        FindingCase{"offset overflowing", [] { return check_v1({{0xFFFFFFF0, 0x20, "a"}}, kSector); },
                    FindingKind::kOverflow, 0, std::nullopt, "past the last sector"}));

// IMG version 3: a table of two entries fits the first block.
INSTANTIATE_TEST_SUITE_P(
    ImgV3, FindingTest,
    ::testing::Values(
        FindingCase{"short last block", [] { return check_v3(img_v3_bytes({{"a.wdr", 1, 1}}, 2 * kSector - 8)); },
                    FindingKind::kPartialSector, std::nullopt, std::nullopt, "4088 bytes"},
        FindingCase{"hole", [] { return check_v3(img_v3_bytes({{"a.wdr", 1, 1}, {"b.wdr", 4, 1}}, 5 * kSector)); },
                    FindingKind::kHole, std::nullopt, std::nullopt, "bytes 4096 to 8192"},
        FindingCase{"empty entry", [] { return check_v3(img_v3_bytes({{"a.wdr", 1, 1}, {"b.wdr", 0, 0}}, 2 * kSector)); },
                    FindingKind::kEmptyEntry, 1, std::nullopt, "\"b.wdr\" is empty"},
        FindingCase{"past the end", [] { return check_v3(img_v3_bytes({{"a.wdr", 1, 3}}, 2 * kSector)); },
                    FindingKind::kPastEnd, 0, std::nullopt, "past the end"},
        FindingCase{"overlap", [] { return check_v3(img_v3_bytes({{"a.wdr", 1, 2}, {"b.wdr", 2, 2}}, 4 * kSector)); },
                    FindingKind::kOverlap, 1, 0, "overlaps with entry 0"},
        FindingCase{"wrong version", [] { return check_v3(img_v3_bytes({{"a.wdr", 1, 1}}, 2 * kSector, 7)); },
                    FindingKind::kWrongTag, std::nullopt, std::nullopt, "version 7"},
        FindingCase{"table past the end", [] { return check_v3(img_v3_bytes({{"a.wdr", 1, 1}}, 20)); },
                    FindingKind::kDirectoryPastEnd, std::nullopt, std::nullopt, "runs past the end"},
        FindingCase{"offset overflowing", [] { return check_v3(img_v3_bytes({{"a.wdr", 0xFFFFFFFF, 2}}, kSector)); },
                    FindingKind::kOverflow, 0, std::nullopt, "past the last block"},
        FindingCase{"data in the table", [] { return check_v3(img_v3_bytes({{"a.wdr", 0, 1}}, kSector)); },
                    FindingKind::kDataInDirectory, 0, std::nullopt, "inside the directory"}));

// RPF version 2: data from byte 4096 on.
INSTANTIATE_TEST_SUITE_P(
    Rpf, FindingTest,
    ::testing::Values(
        FindingCase{"hole", [] { return check_rpf(rpf_bytes({{"a", 4096, 100}, {"b", 8192, 10}}, 5 * kSector)); },
                    FindingKind::kHole, std::nullopt, std::nullopt, "bytes 4196 to 8192"},
        FindingCase{"empty entry", [] { return check_rpf(rpf_bytes({{"a", 4096, 2048}, {"b", 4096, 0}}, 3 * kSector)); },
                    FindingKind::kEmptyEntry, 1, std::nullopt, "\"b\" is empty"},
        FindingCase{"past the end", [] { return check_rpf(rpf_bytes({{"a", 4096, 3000}}, 3 * kSector)); },
                    FindingKind::kPastEnd, 0, std::nullopt, "7096 of 6144"},
        FindingCase{"overlap", [] { return check_rpf(rpf_bytes({{"a", 4096, 1000}, {"b", 4864, 100}}, 3 * kSector)); },
                    FindingKind::kOverlap, 1, 0, "overlaps with entry 0"},
        FindingCase{"wrong magic", [] { return check_rpf(rpf_bytes({{"a", 4096, 10}}, 3 * kSector, 0x34465052)); },
                    FindingKind::kWrongTag, std::nullopt, std::nullopt, "not an RPF archive"},
        FindingCase{"table past the end", [] { return check_rpf(rpf_bytes({{"a", 4096, 10}}, rpf::kTableAt + 8)); },
                    FindingKind::kDirectoryPastEnd, std::nullopt, std::nullopt, "runs past the end"},
        FindingCase{"offset overflowing", [] { return check_rpf(rpf_bytes({{"a", 0x7FFFFF00, 0x200}}, 3 * kSector)); },
                    FindingKind::kOverflow, 0, std::nullopt, "offsets' range"},
        FindingCase{"data in the table", [] { return check_rpf(rpf_bytes({{"a", 2048, 10}}, 3 * kSector)); },
                    FindingKind::kDataInDirectory, 0, std::nullopt, "inside the directory"}));

// In offset order the entries are a at sector 1, c at 2, b at 4 and d at 6. c and b start inside
// a, which covers sectors 1 to 4. b reaches sector 6, past a's end, so d is named against b rather
// than a. The findings follow that offset order: (2, 0), (1, 0), (3, 1).
TEST(ConsistencyTest, AnOverlapIsNamedOncePerEntryWithTheEntryReachingFurthest) {
  // c lies inside a, d starts inside b, which reaches past a.
  MemoryFile file(img_v2_bytes({{1, 4, "a"}, {4, 3, "b"}, {2, 1, "c"}, {6, 1, "d"}}, 7 * kSector));
  ImgV2Archive archive = ImgV2Archive::open(file).value();
  std::vector<std::pair<size_t, size_t>> overlaps;
  for (const Finding& finding : archive.consistency().findings()) {
    ASSERT_EQ(finding.kind, FindingKind::kOverlap) << finding.text;
    overlaps.emplace_back(*finding.entry, *finding.other);
  }
  EXPECT_EQ(overlaps, (std::vector<std::pair<size_t, size_t>>{{2, 0}, {1, 0}, {3, 1}}));
  // b is the entry of one finding and the other of another, yet about(1) yields exactly one
  // finding. There is no entry 4, so about(4) is empty.
  EXPECT_EQ(archive.consistency().about(1).size(), 1u);
  EXPECT_TRUE(archive.consistency().about(4).empty());
}

// a fills sector 1 and b sectors 2 and 3 of a 4-sector file, leaving no hole, overlap or short
// sector. With no findings, worst is kHarmless.
TEST(ConsistencyTest, AWellFormedArchiveHasNoFindings) {
  MemoryFile file(img_v2_bytes({{1, 1, "a"}, {2, 2, "b"}}, 4 * kSector));
  ImgV2Archive archive = ImgV2Archive::open(file).value();
  EXPECT_TRUE(archive.consistency().findings().empty());
  EXPECT_EQ(archive.consistency().worst(), Severity::kHarmless);
}

}  // namespace
}  // namespace varnel::archives
