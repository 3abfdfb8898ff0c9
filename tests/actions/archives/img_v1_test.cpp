/*
 * Tests the two-file archive form, in which one file holds sector-aligned entry data and a second
 * holds nothing but fixed-size directory records. build_v1 lays out a data and directory pair in
 * memory files, and open_ok opens an archive over that same pair. Each test changes the archive
 * through it and then reopens the pair, so what is checked is the bytes actually written. Tests
 * cover the directory path, add, exact-name lookup, replacement in place or at the end, removal
 * that leaves data alone, cut-off writes, directory replacement through a new file and a rename,
 * and the marker entry. Further tests check that new data avoids sectors claimed past the file end
 * or shared by two entries.
 */
#include "actions/archives/img_v1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/archives/memory_file.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/testing/test_files.h"

namespace varnel::archives {
namespace {

using base::Result;
using testing::MemoryFile;

// The data and directory files of one archive, both held in memory; an archive opened over them
// writes straight into these bytes, so a later open sees every change.
struct Pair {
  MemoryFile data;
  MemoryFile directory;
};

// Entries placed one after another, each sector filled with its own byte.
Pair build_v1(const std::vector<std::pair<std::string, uint32_t>>& entries) {
  Pair pair;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Each entry's offset in sectors is the data size so far, so entries sit back to back: sizes
    // {1, 2, 1} get offsets 0, 1 and 3.
    uint32_t offset = static_cast<uint32_t>(pair.data.bytes().size() / kSectorSize);
    // Entry i's sectors are filled with i + 1, so a.dff reads as 1s and b.dff as 2s;
    // InterruptedRemoveKeepsEveryEntryReadable recovers this byte from the name's first letter.
    pair.data.bytes().resize(pair.data.bytes().size() + entries[i].second * kSectorSize, static_cast<uint8_t>(i + 1));
    ImgEntryBytes raw = encode_img_entry({offset, entries[i].second, entries[i].first});
    pair.directory.bytes().insert(pair.directory.bytes().end(), raw.begin(), raw.end());
  }
  return pair;
}

// Reports the error message as a test failure when the pair does not open.
ImgV1Archive open_ok(Pair& pair) {
  Result<ImgV1Archive> archive = ImgV1Archive::open(pair.data, pair.directory);
  EXPECT_TRUE(archive.ok()) << archive.error().message;
  return std::move(archive).value();
}

// Bytes run seed, seed + 5, seed + 10 and on, wrapping at 256, so shifted or truncated data shows
// up as a mismatch.
std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(seed + i * 5);
  return data;
}

// Reads return whole sectors, so the expected result is the data zero-filled up to the next
// multiple of kSectorSize; for example, 10 bytes become one sector whose last kSectorSize - 10
// bytes are zero.
std::vector<uint8_t> padded(std::vector<uint8_t> data) {
  data.resize(round_up_units(data.size(), kSectorSize) * kSectorSize, 0);
  return data;
}

// Only a final extension is replaced: the dot in the folder "my.mods" is left alone, a name
// without an extension gets ".dir" appended, and the rest of the path keeps its case.
TEST(ImgV1Test, DirectoryPathIsTheDataPathWithItsExtensionChanged) {
  EXPECT_EQ(img_v1_directory_path("C:\\Games\\VC\\models\\gta3.img"), "C:\\Games\\VC\\models\\gta3.dir");
  EXPECT_EQ(img_v1_directory_path("models\\GTA3.IMG"), "models\\GTA3.dir");
  EXPECT_EQ(img_v1_directory_path("my.mods\\archive"), "my.mods\\archive.dir");
}

TEST(ImgV1Test, AddedEntriesReadBackAfterReopening) {
  // Starts from an empty data file and an empty directory file.
  Pair pair;
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> written = {
      {"a.dff", pattern(10, 1)}, {"b.txd", pattern(kSectorSize + 1, 2)}, {"c.col", pattern(kSectorSize, 3)}};
  {
    ImgV1Archive archive = open_ok(pair);
    for (const auto& [name, data] : written) {
      base::MemorySource source(data);
      ASSERT_TRUE(archive.add(name, source, data.size()));
    }
  }
  // The directory holds exactly one record per entry and has no header of its own.
  EXPECT_EQ(pair.directory.bytes().size(), written.size() * img_entry::kSize);
  ImgV1Archive archive = open_ok(pair);
  ASSERT_EQ(archive.entries().size(), written.size());
  for (size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(archive.entries()[i].name, written[i].first);
    EXPECT_EQ(archive.read(i).value(), padded(written[i].second));
  }
  // a.dff takes one sector at 0 and b.txd, one byte over a sector, takes two at 1, so c.col lands
  // at sector 3.
  EXPECT_EQ(archive.entries()[2].offset, 3u);
}

TEST(ImgV1Test, NamesCompareExactly) {
  Pair pair = build_v1({{"bmyri.dff", 1}});
  ImgV1Archive archive = open_ok(pair);
  // Lookup is exact by default in this form, so the upper-case spelling does not find the
  // lower-case entry.
  EXPECT_FALSE(archive.find("BMYRI.DFF"));
  std::vector<uint8_t> data = pattern(5, 9);
  base::MemorySource source(data);
  // Adding the upper-case name makes a second entry at index 1 instead of replacing the first; an
  // ignore-case lookup then returns the first match, index 0.
  ASSERT_TRUE(archive.add("BMYRI.DFF", source, data.size()));
  EXPECT_EQ(archive.find("BMYRI.DFF"), 1u);
  EXPECT_EQ(archive.find("bmyri.dff"), 0u);
  EXPECT_EQ(archive.find("BMYRI.dff", NameMatch::kIgnoreCase), 0u);
}

TEST(ImgV1Test, TrailingDirectoryBytesAreNotAnEntryAndNewEntriesStayAligned) {
  Pair pair = build_v1({{"a.dff", 1}});
  // Seven stray bytes after the one record do not form an entry when the directory is opened.
  pair.directory.bytes().resize(img_entry::kSize + 7, 0xEE);
  ImgV1Archive archive = open_ok(pair);
  ASSERT_EQ(archive.entries().size(), 1u);
  std::vector<uint8_t> data = pattern(5, 9);
  base::MemorySource source(data);
  ASSERT_TRUE(archive.add("b.dff", source, data.size()));
  ImgV1Archive reread = open_ok(pair);
  ASSERT_EQ(reread.entries().size(), 2u);
  // The reopened directory lists b.dff intact as its second entry, so its record was written at a
  // multiple of img_entry::kSize and not after the stray bytes.
  EXPECT_EQ(reread.entries()[1], (ImgEntry{1, 1, "b.dff"}));
}

// One replacement size for entry b.dff, together with the sector offset it is expected to end up
// at.
struct ReplaceCase {
  const char* what;
  size_t new_size;
  uint32_t expected_offset;
};

class ImgV1ReplaceTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ImgV1ReplaceTest, KeepsItsPlaceUnlessItNeedsMoreSectors) {
  const ReplaceCase& c = GetParam();
  // Layout: a.dff in sector 0, b.dff in sectors 1 and 2, and c.dff in sector 3, so the data ends
  // at sector 4.
  Pair pair = build_v1({{"a.dff", 1}, {"b.dff", 2}, {"c.dff", 1}});
  ImgV1Archive archive = open_ok(pair);
  std::vector<uint8_t> data = pattern(c.new_size, 4);
  base::MemorySource source(data);
  ASSERT_TRUE(archive.replace(1, "b.dff", source, data.size()));
  ImgV1Archive reread = open_ok(pair);
  EXPECT_EQ(reread.entries()[1].offset, c.expected_offset) << c.what;
  EXPECT_EQ(reread.read(1).value(), padded(data)) << c.what;
  // c.dff must read unchanged in every case, whether b.dff stayed in place or moved.
  EXPECT_EQ(reread.read(2).value(), std::vector<uint8_t>(kSectorSize, 3)) << c.what;
}

// 100 bytes need one sector and 2 * kSectorSize need two, both within b.dff's two sectors, so it
// stays at 1; one byte more needs three sectors and moves to the data end, sector 4.
INSTANTIATE_TEST_SUITE_P(Cases, ImgV1ReplaceTest,
                         ::testing::Values(ReplaceCase{"fewer sectors", 100, 1},
                                           ReplaceCase{"the same sectors", 2 * kSectorSize, 1},
                                           ReplaceCase{"more sectors", 2 * kSectorSize + 1, 4}));

TEST(ImgV1Test, RemovingShortensTheDirectoryAndLeavesTheData) {
  Pair pair = build_v1({{"a.dff", 1}, {"b.dff", 1}, {"c.dff", 1}});
  const std::vector<uint8_t> data_before = pair.data.bytes();
  ImgV1Archive archive = open_ok(pair);
  ASSERT_TRUE(archive.remove(0));
  EXPECT_EQ(pair.directory.bytes().size(), 2 * img_entry::kSize);
  // Removal rewrites only the directory; the data file stays byte for byte as it was.
  EXPECT_EQ(pair.data.bytes(), data_before);
  ImgV1Archive reread = open_ok(pair);
  EXPECT_EQ(reread.entries()[0].name, "b.dff");
  EXPECT_EQ(reread.entries()[1].name, "c.dff");
}

TEST(ImgV1Test, InterruptedRemoveKeepsEveryEntryReadable) {
  Pair original = build_v1({{"a.dff", 1}, {"b.dff", 1}, {"c.dff", 1}, {"d.dff", 1}});
  // Each round cuts the directory writes after budget bytes, stepping by 5 over the three records
  // the shortened directory holds.
  for (uint64_t budget = 0; budget < 3 * img_entry::kSize; budget += 5) {
    Pair pair = original;
    ImgV1Archive archive = open_ok(pair);
    // The fault is armed after open, so only writes made by remove are cut; remove's result is
    // ignored because it may fail.
    pair.directory.fail_writes_after(budget);
    (void)archive.remove(1);
    ImgV1Archive reread = open_ok(pair);
    for (std::string name : {"a.dff", "c.dff", "d.dff"}) {
      std::optional<size_t> at = reread.find(name);
      ASSERT_TRUE(at) << name << " lost when cut after " << budget;
      // name[0] - 'a' + 1 recovers the fill byte build_v1 gave each entry: a gives 1, c gives 3
      // and d gives 4.
      EXPECT_EQ(reread.read(*at).value(), std::vector<uint8_t>(kSectorSize, static_cast<uint8_t>(name[0] - 'a' + 1)));
    }
  }
}

TEST(ImgV1Test, DirectoryIsReplacedThroughANewFileAndARename) {
  platform::testing::TempFolder temp;
  // A real temporary folder, accessed through a file system that can be made to fail chosen
  // operations.
  platform::testing::FaultyFileSystem files(platform::native_file_system());
  const std::string directory = temp.join("gta3.dir");
  const std::vector<ImgEntry> old_entries = {{0, 1, "a.dff"}, {1, 2, "b.txd"}, {3, 1, "c.dff"}};
  const std::vector<uint8_t> old_bytes = encode_img_directory(old_entries);
  ASSERT_TRUE(platform::testing::write_file(files, directory, std::string(old_bytes.begin(), old_bytes.end())));
  const std::vector<ImgEntry> kept_entries = {old_entries[0], old_entries[2]};
  // The directory without b.txd, which each attempt tries to write in place of old_bytes.
  const ImgDirectory kept(encode_img_directory(kept_entries));
  // Whatever step fails, the old directory stays whole and no new file is left behind.
  for (auto operation : {platform::testing::Operation::kOpen, platform::testing::Operation::kWrite,
                         platform::testing::Operation::kRename}) {
    SCOPED_TRACE(platform::testing::operation_name(operation));
    // Each round makes the first call of one operation fail, then checks the aftermath once the
    // faults are cleared.
    files.add_fault(platform::testing::Fault::nth_call(operation, 1).writing_first(40));
    EXPECT_FALSE(replace_img_v1_directory(files, directory, kept));
    files.clear_faults();
    EXPECT_EQ(platform::testing::read_file(files, directory).value(), std::string(old_bytes.begin(), old_bytes.end()));
    EXPECT_FALSE(files.file_exists(directory + std::string(img_v1::kNewDirectorySuffix)));
  }
  // With no faults left, the replacement succeeds, the directory holds the new records and the new
  // file is gone again.
  ASSERT_TRUE(replace_img_v1_directory(files, directory, kept));
  const std::vector<uint8_t> new_bytes = encode_img_directory(kept_entries);
  EXPECT_EQ(platform::testing::read_file(files, directory).value(), std::string(new_bytes.begin(), new_bytes.end()));
  EXPECT_FALSE(files.file_exists(directory + std::string(img_v1::kNewDirectorySuffix)));
}

TEST(ImgV1Test, MarkerIsAddedOnce) {
  // a.dff takes two sectors, so the marker is expected at offset 2 with size 1, growing the data
  // to three sectors.
  Pair pair = build_v1({{"a.dff", 2}});
  ImgV1Archive archive = open_ok(pair);
  EXPECT_EQ(archive.add_marker().value(), true);
  EXPECT_EQ(archive.entries().back(), (ImgEntry{2, 1, std::string(img_v1::kMarkerName)}));
  EXPECT_EQ(pair.data.bytes().size(), 3 * kSectorSize);
  const std::vector<uint8_t> directory = pair.directory.bytes();
  ImgV1Archive reread = open_ok(pair);
  // The reopened archive already has the marker, so add_marker returns false and leaves the
  // directory byte for byte as it was.
  EXPECT_EQ(reread.add_marker().value(), false);
  EXPECT_EQ(pair.directory.bytes(), directory);
}

TEST(ImgV1Test, NewDataKeepsClearOfAnEntryBeyondTheDataFile) {
  Pair pair = build_v1({{"a.dff", 1}, {"b.dff", 2}});
  // The data is cut to two sectors, while b.dff still claims sectors 1 and 2.
  pair.data.bytes().resize(2 * kSectorSize);
  Result<ImgV1Archive> archive = ImgV1Archive::open(pair.data, pair.directory);
  ASSERT_TRUE(archive.ok()) << archive.error().message;
  // Opening still succeeds but reports one kPastEnd finding for b.dff.
  EXPECT_EQ(archive->consistency().count(FindingKind::kPastEnd), 1u);
  std::vector<uint8_t> data = pattern(10, 3);
  base::MemorySource source(data);
  ASSERT_TRUE(archive->add("c.dff", source, data.size()));
  // b.dff claims sectors 1 and 2, though the file ends after sector 1.
  EXPECT_EQ(archive->entries()[2].offset, 3u);
  EXPECT_EQ(archive->entries()[1], (ImgEntry{1, 2, "b.dff"}));
}

// A one-sector replacement normally keeps its place (see ImgV1ReplaceTest); here b.dff's sector
// also belongs to a.dff, so the new data must go elsewhere.
TEST(ImgV1Test, ReplacementInPlaceKeepsClearOfASharedSector) {
  Pair pair = build_v1({{"a.dff", 2}, {"b.dff", 1}});
  // b.dff shares a.dff's second sector.
  ImgEntry shared{1, 1, "b.dff"};
  const ImgEntryBytes bytes = encode_img_entry(shared);
  // Overwrites b.dff's directory record so that it points at offset 1, inside a.dff's two sectors.
  std::copy(bytes.begin(), bytes.end(), pair.directory.bytes().begin() + img_entry::kSize);
  ImgV1Archive archive = ImgV1Archive::open(pair.data, pair.directory).value();
  const std::vector<uint8_t> a_before = archive.read(0).value();
  std::vector<uint8_t> data = pattern(100, 9);
  base::MemorySource source(data);
  ASSERT_TRUE(archive.replace(1, "b.dff", source, data.size()));
  EXPECT_EQ(archive.read(0).value(), a_before);
  // The data file is three sectors long, so the moved entry starts at sector 3 and a.dff reads
  // exactly as before.
  EXPECT_EQ(archive.entries()[1].offset, 3u);
  EXPECT_EQ(archive.read(1).value(), padded(data));
}

}  // namespace
}  // namespace varnel::archives
