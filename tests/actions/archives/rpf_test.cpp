/*
 * Tests the RPF archive writer on in-memory files: name hashing and resource types, adding,
 * replacing and removing files in versions 2 and 3, growth of the entry table, per-version lookup,
 * enciphered tables, interrupted writes, and damaged archives that must be refused. Archives are
 * made with create and filled through add_or_replace. They are then reopened with open, so each
 * check sees only what reached the bytes. File contents come from a seeded byte pattern, so data
 * from another file or offset shows up as a mismatch.
 */
#include "actions/archives/rpf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/archives/memory_file.h"

namespace varnel::archives {
namespace {

using base::Result;
using testing::MemoryFile;

// Byte i is seed + 17 * i, kept to its low 8 bits; for example, seed 1 gives 1, 18, 35, and so on.
// Different seeds give different contents for files of equal size.
std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(seed + i * 17);
  return data;
}

// Reports the open error's message as a test failure instead of failing silently.
TRPFWriter open_ok(MemoryFile& file, const std::optional<ArchiveKey>& key = std::nullopt) {
  Result<TRPFWriter> writer = TRPFWriter::open(file, key);
  EXPECT_TRUE(writer.ok()) << writer.error().message;
  return std::move(writer).value();
}

// The data's size is passed as a 32-bit count.
Status put(TRPFWriter& writer, std::string_view name, const std::vector<uint8_t>& data) {
  base::MemorySource source(data);
  return writer.add_or_replace(name, source, static_cast<uint32_t>(data.size()));
}

// An empty archive of the given format version, checked to be created.
MemoryFile created(int version) {
  MemoryFile file;
  EXPECT_TRUE(TRPFWriter::create(file, version));
  return file;
}

// Pins the hash for fixed inputs: both letter cases, a byte above 127 and the empty name. A change
// in case folding or in how high bytes are widened would then show.
TEST(RpfTest, NameHashIsTheOneAtATimeHashOfTheLowerCaseName) {
  EXPECT_EQ(TRPFWriter::name_hash("a"), 0xca2e9442u);
  EXPECT_EQ(TRPFWriter::name_hash("A"), 0xca2e9442u);
  EXPECT_EQ(TRPFWriter::name_hash("Vehicle"), 0xdd245b9cu);
  EXPECT_EQ(TRPFWriter::name_hash("/"), 0x5a873501u);
  EXPECT_EQ(TRPFWriter::name_hash("\xD0\xB4"), 0x9c390033u);  // a Cyrillic letter: a negative byte
  EXPECT_EQ(TRPFWriter::name_hash(""), 2u);                   // 0 is not a hash
}

TEST(RpfTest, ResourceTypeAndPadding) {
  // The type comes from the extension after the dot and ignores case ("a.WTD"). An unknown
  // extension, or a name with no dot such as "wft", gives 0.
  const std::vector<std::pair<std::string, uint32_t>> cases = {
      {"a.xtd", 7}, {"a.WTD", 8}, {"a.wbd", 32}, {"a.xpfl", 36}, {"a.xdr", 109},
      {"a.wdr", 110}, {"a.wft", 112}, {"a.dat", 0}, {"wft", 0}};
  for (const auto& [name, type] : cases) EXPECT_EQ(TRPFWriter::resource_type(name), type) << name;
  // Padding is the distance to the next multiple of 2048; for example, 2049 needs 2047 to reach
  // 4096.
  EXPECT_EQ(TRPFWriter::padding(2048), 0u);
  EXPECT_EQ(TRPFWriter::padding(2049), 2047u);
}

class RpfVersionTest : public ::testing::TestWithParam<int> {};

TEST_P(RpfVersionTest, AddedFilesReadBackWithTypeFlagsAndRootChildren) {
  const int version = GetParam();
  MemoryFile file = created(version);
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> written = {
      {"new.wdr", pattern(3000, 1)}, {"readme.txt", pattern(10, 2)}, {"tex.wtd", pattern(4096, 3)}};
  {
    TRPFWriter writer = open_ok(file);
    for (const auto& [name, data] : written) ASSERT_TRUE(put(writer, name, data)) << name;
  }
  TRPFWriter writer = open_ok(file);
  EXPECT_EQ(writer.version(), version);
  // Entry 0 is the root directory, so three files make four entries.
  ASSERT_EQ(writer.entries().size(), written.size() + 1);
  EXPECT_EQ(writer.entries()[0].last, written.size());  // the root's children
  for (size_t i = 0; i < written.size(); ++i) {
    const auto& [name, data] = written[i];
    // Files are found at the index they were added in, one after the root.
    std::optional<size_t> at = writer.find(name);
    ASSERT_EQ(at, i + 1) << name;
    TRPFFile entry = writer.entry(*at).value();
    EXPECT_EQ(entry.resource_type, TRPFWriter::resource_type(name)) << name;
    EXPECT_EQ(entry.size, data.size()) << name;
    EXPECT_EQ(entry.offset % rpf::kAlignment, 0u) << name;
    // For resource files, last holds the 32-bit little-endian word at kDataFlagsAt in their own
    // data; plain files keep 0.
    EXPECT_EQ(entry.last, entry.resource_type != 0 ? base::load_u32le(data.data() + rpf::kDataFlagsAt) : 0u) << name;
    EXPECT_EQ(writer.read(*at).value(), data) << name;
    // Version 2 stores the full name. Version 3 stores the decimal hash of the part before the
    // first dot; for example, "new.wdr" stores the hash of "new".
    EXPECT_EQ(entry.name, version == 2 ? name : std::to_string(TRPFWriter::name_hash(name.substr(0, name.find('.')))));
  }
  // The archive always ends on an alignment boundary, even after the 10-byte readme.txt.
  EXPECT_EQ(file.bytes().size() % rpf::kAlignment, 0u);
  // An index past the last entry yields no entry.
  EXPECT_FALSE(writer.entry(written.size() + 1));
}

TEST_P(RpfVersionTest, ReplacementStaysInPlaceUnlessItGrows) {
  MemoryFile file = created(GetParam());
  TRPFWriter writer = open_ok(file);
  ASSERT_TRUE(put(writer, "a.wdr", pattern(3000, 1)));
  ASSERT_TRUE(put(writer, "b.dat", pattern(100, 2)));
  const uint32_t first_offset = writer.entry(1)->offset;
  // A name that differs only in case replaces entry 1. At 2000 bytes it fits where the 3000 were
  // and keeps the offset.
  ASSERT_TRUE(put(writer, "A.WDR", pattern(2000, 3)));
  EXPECT_EQ(writer.entry(1)->offset, first_offset);
  // At 3001 bytes it no longer fits, so its data moves past b.dat, the later file.
  ASSERT_TRUE(put(writer, "a.wdr", pattern(3001, 4)));
  EXPECT_GT(writer.entry(1)->offset, writer.entry(2)->offset);
  EXPECT_EQ(file.bytes().size() % rpf::kAlignment, 0u);

  TRPFWriter reread = open_ok(file);
  // Still three entries (root, a.wdr, b.dat): replacements added none.
  EXPECT_EQ(reread.entries().size(), 3u);
  EXPECT_EQ(reread.read(1).value(), pattern(3001, 4));
  EXPECT_EQ(reread.read(2).value(), pattern(100, 2));
}

TEST_P(RpfVersionTest, GrowingTheTableMovesTheFirstFileOutOfItsWay) {
  MemoryFile file = created(GetParam());
  TRPFWriter writer = open_ok(file);
  // Enough entries to run the table past its first 2048 bytes, into the first file's data.
  for (int i = 0; i < 150; ++i) ASSERT_TRUE(put(writer, "file" + std::to_string(i) + ".dat", pattern(5, static_cast<uint8_t>(i))));
  // A fresh open proves that every moved entry and its data reached the file.
  TRPFWriter reread = open_ok(file);
  for (int i = 0; i < 150; ++i) {
    std::optional<size_t> at = reread.find("file" + std::to_string(i) + ".dat");
    ASSERT_TRUE(at) << i;
    EXPECT_EQ(reread.read(*at).value(), pattern(5, static_cast<uint8_t>(i))) << i;
  }
}

TEST_P(RpfVersionTest, RemovingAnAddedFileGivesBackTheOthersAndTheRootCount) {
  MemoryFile file = created(GetParam());
  {
    TRPFWriter writer = open_ok(file);
    for (const char* name : {"a.wdr", "b.dat", "c.wtd"}) ASSERT_TRUE(put(writer, name, pattern(700, static_cast<uint8_t>(name[0]))));
  }
  // Entries of the archive before the temporary file is added, for comparison after its removal.
  const std::vector<TRPFFile> before = open_ok(file).entries();
  {
    TRPFWriter writer = open_ok(file);
    ASSERT_TRUE(put(writer, "added.wdr", pattern(3000, 9)));
    ASSERT_TRUE(writer.remove(*writer.find("ADDED.wdr")));
  }
  // Adding and then removing a file leaves the entry table exactly as before, including the root's
  // child count.
  EXPECT_EQ(open_ok(file).entries(), before);
  // A file in the middle: the others keep their names and data, the root one child less.
  ASSERT_TRUE(open_ok(file).remove(*open_ok(file).find("b.dat")));
  TRPFWriter writer = open_ok(file);
  ASSERT_EQ(writer.entries().size(), 3u);
  EXPECT_EQ(writer.entries()[0].last, 2u);
  EXPECT_FALSE(writer.find("b.dat"));
  for (const char* name : {"a.wdr", "c.wtd"}) {
    std::optional<size_t> at = writer.find(name);
    ASSERT_TRUE(at) << name;
    EXPECT_EQ(writer.read(*at).value(), pattern(700, static_cast<uint8_t>(name[0]))) << name;
  }
  EXPECT_FALSE(writer.remove(0)) << "the root directory is not a file";
}

// Runs every RpfVersionTest for format versions 2 and 3.
INSTANTIATE_TEST_SUITE_P(Versions, RpfVersionTest, ::testing::Values(2, 3));

TEST(RpfTest, VersionThreeFindsByHashWithoutExtensionAndSkipsDirectories) {
  MemoryFile file = created(3);
  TRPFWriter writer = open_ok(file);
  ASSERT_TRUE(put(writer, "Vehicle.WFT", pattern(50, 1)));
  // Version 3 keeps only hashes of the part before the dot, so any extension and any letter case
  // finds the entry.
  EXPECT_EQ(writer.find("vehicle"), 1u);
  EXPECT_EQ(writer.find("VEHICLE.dat"), 1u);
  EXPECT_FALSE(writer.find("/"));  // the root is a directory
}

TEST(RpfTest, VersionTwoKeepsNamesInOrderAndComparesThemWithoutCase) {
  MemoryFile file = created(2);
  TRPFWriter writer = open_ok(file);
  ASSERT_TRUE(put(writer, "first.dat", pattern(1, 1)));
  ASSERT_TRUE(put(writer, "New.wdr", pattern(20, 2)));
  EXPECT_EQ(writer.find("new.WDR"), 2u);
  // Version 2 compares whole names, so the name without its extension is not found.
  EXPECT_FALSE(writer.find("new"));
  // The names area starts right after the three table entries: root, first.dat and New.wdr.
  const uint64_t names_at = rpf::kTableAt + 3 * rpf::kEntrySize;
  const std::string names(file.bytes().begin() + names_at, file.bytes().begin() + names_at + 20);
  EXPECT_EQ(names, std::string("/\0first.dat\0New.wdr\0", 20));
  // The offset of "New.wdr" within the names area: "/" and its terminator take 2 bytes,
  // "first.dat" and its terminator 10, giving 12.
  EXPECT_EQ(writer.entry(2)->name_field, 12u);
}

ArchiveKey test_key(uint8_t seed) {
  ArchiveKey key{};
  // A deterministic key; different seeds give different keys.
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(seed * 7 + i);
  return key;
}

TEST(RpfTest, EncipheredTableIsDecipheredInPlaceWithTheKey) {
  MemoryFile file = created(2);
  {
    TRPFWriter writer = open_ok(file);
    ASSERT_TRUE(put(writer, "a.wdr", pattern(100, 1)));
  }
  const std::vector<uint8_t> plain = file.bytes();
  const ArchiveKey key = test_key(3);
  const uint32_t table_size = base::load_u32le(plain.data() + rpf::kTableSizeAt);
  // Enciphers only the table region, kTableAt for table_size bytes, then sets the encrypted flag
  // as an enciphered archive would have it.
  ArchiveCipher::create(key)->encrypt(std::span(file.bytes()).subspan(rpf::kTableAt, table_size));
  base::store_u32le(file.bytes().data() + rpf::kEncryptedAt, 1);
  const std::vector<uint8_t> enciphered = file.bytes();

  Result<TRPFWriter> refused = TRPFWriter::open(file);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "cannot decrypt");
  // Without a key, neither open nor decrypt can proceed.
  EXPECT_EQ(TRPFWriter::decrypt(file, std::nullopt).error().message, "cannot decrypt");

  // With the key the table is deciphered in memory only. The writer is read-only, refuses
  // additions with kAccessDenied, and leaves the file's bytes unchanged.
  TRPFWriter readable = open_ok(file, key);
  EXPECT_TRUE(readable.read_only());
  EXPECT_EQ(readable.read(*readable.find("a.wdr")).value(), pattern(100, 1));
  EXPECT_EQ(put(readable, "b.wdr", pattern(5, 1)).code(), base::error::kAccessDenied);
  EXPECT_EQ(file.bytes(), enciphered);

  // decrypt rewrites the table in place and clears the flag, giving back the plain archive byte
  // for byte.
  ASSERT_TRUE(TRPFWriter::decrypt(file, key));
  EXPECT_EQ(file.bytes(), plain);
  EXPECT_EQ(base::load_u32le(file.bytes().data() + rpf::kEncryptedAt), 0u);
}

// Replaces an existing file and adds a new one, cutting the disk off after budgets of 0, 61, 122
// and so on bytes until the change succeeds. After each cut the archive must open, keep.wdr must
// be intact, and the changed entry must hold either its old or its new data.
TEST(RpfTest, InterruptedChangesLeaveAReadableArchive) {
  MemoryFile original = created(3);
  {
    TRPFWriter writer = open_ok(original);
    ASSERT_TRUE(put(writer, "keep.wdr", pattern(3000, 1)));
    ASSERT_TRUE(put(writer, "swap.dat", pattern(100, 2)));
  }
  for (const char* name : {"swap.dat", "added.wft"}) {
    bool finished = false;
    for (uint64_t budget = 0; !finished; budget += 61) {
      MemoryFile file(original.bytes());
      TRPFWriter writer = open_ok(file);
      file.fail_writes_after(budget);
      finished = put(writer, name, pattern(5000, 9)).ok();
      // Reopens a copy, so the check sees only the bytes written before the cut.
      MemoryFile after(file.bytes());
      Result<TRPFWriter> reread = TRPFWriter::open(after);
      ASSERT_TRUE(reread.ok()) << name << " cut after " << budget << ": " << reread.error().message;
      EXPECT_EQ(reread->read(*reread->find("keep.wdr")).value(), pattern(3000, 1)) << budget;
      std::optional<size_t> changed = reread->find(name);
      // An added file may be missing entirely if the cut came before its entry was written.
      if (changed) {
        std::vector<uint8_t> now = reread->read(*changed).value();
        EXPECT_TRUE(now == pattern(5000, 9) || now == pattern(100, 2)) << name << " cut after " << budget;
      }
    }
  }
}

struct BrokenCase {
  const char* what;
  std::vector<uint8_t> bytes;
};

// A valid version 2 archive holding one file, a.wdr, as entry 1 after the root.
std::vector<uint8_t> good_archive() {
  MemoryFile file = created(2);
  TRPFWriter writer = open_ok(file);
  EXPECT_TRUE(put(writer, "a.wdr", pattern(100, 1)));
  return file.bytes();
}

// Overwrites one 32-bit little-endian field of the valid archive.
std::vector<uint8_t> patched(size_t at, uint32_t value) {
  std::vector<uint8_t> bytes = good_archive();
  base::store_u32le(bytes.data() + at, value);
  return bytes;
}

std::vector<uint8_t> cut(size_t size) {
  std::vector<uint8_t> bytes = good_archive();
  bytes.resize(size);
  return bytes;
}

class BrokenRpfTest : public ::testing::TestWithParam<BrokenCase> {};

// Every damaged archive must fail with kInvalidData and a message naming a broken archive, not
// with another error or a crash.
TEST_P(BrokenRpfTest, IsRefusedAsInvalidData) {
  MemoryFile file(GetParam().bytes);
  Result<TRPFWriter> writer = TRPFWriter::open(file);
  ASSERT_FALSE(writer.ok());
  EXPECT_EQ(writer.code(), base::error::kInvalidData);
  EXPECT_NE(writer.error().message.find("broken archive"), std::string::npos) << writer.error().message;
}

// Offset of a.wdr's entry, the one after the root.
const size_t kSecondEntry = rpf::kTableAt + rpf::kEntrySize;

// Each case changes one field of a valid archive or cuts it short, so that change alone causes the
// refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenRpfTest,
    ::testing::Values(BrokenCase{"header cut short", cut(rpf::kHeaderSize)},
                      BrokenCase{"other magic", patched(rpf::kMagicAt, 0x34465052)},
                      BrokenCase{"table beyond the file", patched(rpf::kTableSizeAt, 0x10000)},
                      BrokenCase{"count beyond the file", patched(rpf::kCountAt, 0x10000000)},
                      BrokenCase{"name outside the table", patched(kSecondEntry + rpf::kNameAt, 0x7FFFFFFF)},
                      BrokenCase{"data over the table", patched(kSecondEntry + rpf::kOffsetAt, 0x800)},
                      BrokenCase{"table cut short", cut(rpf::kTableAt + 8)}));

}  // namespace
}  // namespace varnel::archives
