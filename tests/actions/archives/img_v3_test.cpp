/*
 * Tests the IMG version 3 archive reader and writer on in-memory files. Archives come either from
 * ImgV3Archive::create or from build_v3, which lays out the header, entry table, names and block
 * data by hand so that entries sit at chosen blocks. encipher turns such an image into the
 * enciphered form that open and decrypt must handle. Most tests drop one ImgV3Archive and open a
 * fresh one on the same MemoryFile, so the checks see only what reached the bytes. A parameterized
 * suite feeds corrupted copies of one good image and expects each one to be refused.
 */
#include "actions/archives/img_v3.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/archives/memory_file.h"

namespace varnel::archives {
namespace {

using base::Result;
using testing::MemoryFile;

// Held as uint64_t so that products such as offset * kBlock are computed in 64 bits.
constexpr uint64_t kBlock = img_v3::kBlockSize;

// One entry to lay out: its name, first block, length in blocks and the byte its blocks are filled
// with, so a read can be checked against a constant run.
struct Placed {
  std::string name;
  uint32_t offset;
  uint16_t blocks;
  uint8_t fill;
};

// Header, table, names and each entry's blocks filled with its byte; `spare` zero bytes
// follow the names inside the table.
std::vector<uint8_t> build_v3(const std::vector<Placed>& entries, uint64_t length_blocks, size_t spare = 0) {
  // The whole file starts zeroed, so any block that no entry covers reads as zero.
  std::vector<uint8_t> bytes(length_blocks * kBlock, 0);
  std::vector<uint8_t> table;
  std::string names;
  for (const Placed& p : entries) {
    // Flags and type are zero, and unused carries only the bias, as for data that is a whole
    // number of blocks; the type field stays zero in the raw entry because it is never stored
    // here.
    ImgV3Entry entry{0, 0, p.offset, p.blocks, img_v3::kUnusedBias, p.name};
    std::vector<uint8_t> raw(img_v3::kEntrySize);
    base::store_u32le(raw.data() + img_v3::kOffsetAt, entry.offset);
    base::store_u16le(raw.data() + img_v3::kBlocksAt, entry.blocks);
    base::store_u16le(raw.data() + img_v3::kUnusedAt, entry.unused);
    table.insert(table.end(), raw.begin(), raw.end());
    names += p.name + '\0';
    // Data is filled only when the entry fits in the file; the 64-bit sum keeps an offset near
    // 0xFFFFFFFF from wrapping to a small value, so entries beyond the end can be built without
    // writing out of range.
    if (uint64_t{p.offset} + p.blocks <= length_blocks) {
      std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(p.offset * kBlock), p.blocks * kBlock, p.fill);
    }
  }
  // Names follow all the entries, each with a zero terminator; the table size stored below covers
  // entries, names and spare bytes.
  table.insert(table.end(), names.begin(), names.end());
  table.resize(table.size() + spare, 0);
  // Header and table are written after the data fill, so they win over any entry placed at block
  // 0.
  base::store_u32le(bytes.data() + img_v3::kMagicAt, img_v3::kMagic);
  base::store_u32le(bytes.data() + img_v3::kVersionAt, img_v3::kCreatedVersion);
  base::store_u32le(bytes.data() + img_v3::kCountAt, static_cast<uint32_t>(entries.size()));
  base::store_u32le(bytes.data() + img_v3::kTableSizeAt, static_cast<uint32_t>(table.size()));
  base::store_u16le(bytes.data() + img_v3::kEntrySizeAt, img_v3::kEntrySize);
  std::copy(table.begin(), table.end(), bytes.begin() + img_v3::kHeaderSize);
  return bytes;
}

// Key bytes are seed, seed+11, seed+22 and so on, modulo 256, so seeds 5 and 6 give different
// keys.
ArchiveKey test_key(uint8_t seed) {
  ArchiveKey key{};
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(seed + 11 * i);
  return key;
}

// Enciphers the way the game ships archives: the header's first 16 bytes and the table.
std::vector<uint8_t> encipher(std::vector<uint8_t> bytes, const ArchiveKey& key) {
  ArchiveCipher cipher = ArchiveCipher::create(key).value();
  // The table size is read before the header is enciphered, while the field is still plain.
  const uint32_t table_size = base::load_u32le(bytes.data() + img_v3::kTableSizeAt);
  // Only the first kEncipheredHeaderBytes and exactly table_size bytes at kHeaderSize are
  // enciphered; block data stays plain.
  cipher.encrypt(std::span(bytes).first(img_v3::kEncipheredHeaderBytes));
  cipher.encrypt(std::span(bytes).subspan(img_v3::kHeaderSize, table_size));
  return bytes;
}

// Byte i is seed + 13*i modulo 256, so neighbouring bytes differ and differently seeded patterns
// differ.
std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(seed + i * 13);
  return data;
}

// Zero-pads to whole blocks, which is what read returns: 5000 bytes become 6144.
std::vector<uint8_t> padded(std::vector<uint8_t> data) {
  data.resize(round_up_units(data.size(), kBlock) * kBlock, 0);
  return data;
}

// Uses EXPECT because a helper that returns a value cannot use ASSERT; a failed open prints its
// error message.
ImgV3Archive open_ok(MemoryFile& file, const std::optional<ArchiveKey>& key = std::nullopt) {
  Result<ImgV3Archive> archive = ImgV3Archive::open(file, key);
  EXPECT_TRUE(archive.ok()) << archive.error().message;
  return std::move(archive).value();
}

Status add_bytes(ImgV3Archive& archive, std::string_view name, const std::vector<uint8_t>& data) {
  base::MemorySource source(data);
  return archive.add(name, source, data.size());
}

// The on-disk fields expected for an added size. blocks is the size rounded up to blocks, and
// unused is 0x2000 plus the padding: 5000 bytes pad by 1144 = 0x478, giving 0x2478, and 2047 bytes
// pad by 1, giving 0x2001.
struct AddCase {
  const char* name;
  size_t size;
  uint16_t blocks;
  uint16_t unused_field;
  uint32_t type;
};

TEST(ImgV3Test, AddedEntriesReadBackWithTheirBlocksTypesAndFlags) {
  const std::vector<AddCase> cases = {{"car.wdr", 5000, 3, 0x2478, 110},
                                      {"Car.WTD", 4096, 2, 0x2000, 8},
                                      {"note.txt", 1, 1, 0x27FF, 0},
                                      {"frag.wft", 2047, 1, 0x2001, 112}};
  MemoryFile file;
  ASSERT_TRUE(ImgV3Archive::create(file));
  {
    ImgV3Archive archive = open_ok(file);
    for (size_t i = 0; i < cases.size(); ++i) {
      ASSERT_TRUE(add_bytes(archive, cases[i].name, pattern(cases[i].size, static_cast<uint8_t>(i))));
    }
  }
  ImgV3Archive archive = open_ok(file);
  ASSERT_EQ(archive.entries().size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const ImgV3Entry& entry = archive.entries()[i];
    const std::vector<uint8_t> data = pattern(cases[i].size, static_cast<uint8_t>(i));
    EXPECT_EQ(entry.name, cases[i].name);
    EXPECT_EQ(entry.blocks, cases[i].blocks) << cases[i].name;
    EXPECT_EQ(entry.unused, cases[i].unused_field) << cases[i].name;
    EXPECT_EQ(entry.type, cases[i].type) << cases[i].name;
    // Flags are taken from the data itself: they equal the four bytes at kDataFlagsAt of the
    // padded data.
    EXPECT_EQ(entry.flags, base::load_u32le(padded(data).data() + img_v3::kDataFlagsAt)) << cases[i].name;
    EXPECT_EQ(archive.read(i).value(), padded(data)) << cases[i].name;
  }
  // Lookup ignores case but needs the whole name: "CAR.wdr" finds car.wdr, "car.wtd" finds
  // Car.WTD, and "car" finds nothing.
  EXPECT_EQ(archive.find("CAR.wdr"), 0u);
  EXPECT_EQ(archive.find("car.wtd"), 1u);
  EXPECT_FALSE(archive.find("car"));
  // Every write keeps the file a whole number of blocks.
  EXPECT_EQ(file.bytes().size() % kBlock, 0u);
}

TEST(ImgV3Test, DataBeyondTheSixteenBitBlockFieldIsRefusedBeforeAnythingIsWritten) {
  MemoryFile file(build_v3({{"a.wdr", 1, 1, 0xA1}}, 2));
  const std::vector<uint8_t> before = file.bytes();
  ImgV3Archive archive = open_ok(file);
  // 0xFFFF blocks is the most a 16-bit count holds; one byte more would need 0x10000 blocks.
  constexpr uint64_t kLargest = uint64_t{0xFFFF} * kBlock;
  // With an empty source, refusal must come from the declared size before any data is read.
  base::MemorySource nothing({});
  Status added = archive.add("huge.wdr", nothing, kLargest + 1);
  EXPECT_EQ(added.code(), base::error::kInvalidParameter);
  Status replaced = archive.replace(0, nothing, kLargest + 1);
  EXPECT_EQ(replaced.code(), base::error::kInvalidParameter);
  EXPECT_EQ(file.bytes(), before);
}

TEST(ImgV3Test, RemovingTakesOutTheEntryAndItsNameAndKeepsTheOthers) {
  // The entries sit at block 2, blocks 3-4 and block 5 of a 6-block file, with 7 spare bytes after
  // the names.
  const std::vector<Placed> placed = {{"a.wdr", 2, 1, 0xA1}, {"bb.wtd", 3, 2, 0xB2}, {"ccc.wft", 5, 1, 0xC3}};
  // Each index is removed from a fresh file, covering the first, middle and last entries.
  for (size_t removed = 0; removed < placed.size(); ++removed) {
    SCOPED_TRACE(removed);
    MemoryFile file(build_v3(placed, 6, 7));
    // Everything from block 2 on, which is the data of all three entries.
    const std::vector<uint8_t> data_before(file.bytes().begin() + 2 * kBlock, file.bytes().end());
    const uint32_t table_before = base::load_u32le(file.bytes().data() + img_v3::kTableSizeAt);
    // remove runs on a temporary archive that is gone before the reopen.
    ASSERT_TRUE(open_ok(file).remove(removed));
    ImgV3Archive archive = open_ok(file);
    ASSERT_EQ(archive.entries().size(), placed.size() - 1);
    for (size_t i = 0, kept = 0; i < placed.size(); ++i) {
      if (i == removed) continue;
      const ImgV3Entry& entry = archive.entries()[kept];
      EXPECT_EQ(entry.name, placed[i].name);
      // kept indexes the shrunken list, so the entries after the removed one shift down by one.
      EXPECT_EQ(archive.read(kept++).value(), std::vector<uint8_t>(placed[i].blocks * kBlock, placed[i].fill));
    }
    EXPECT_FALSE(archive.find(placed[removed].name));
    // The table shrinks by the entry and its name with the terminator; data is not touched.
    EXPECT_EQ(base::load_u32le(file.bytes().data() + img_v3::kTableSizeAt),
              table_before - img_v3::kEntrySize - placed[removed].name.size() - 1);
    // The compared range includes the removed entry's own blocks, which are left as they were.
    EXPECT_EQ(std::vector<uint8_t>(file.bytes().begin() + 2 * kBlock, file.bytes().end()), data_before);
  }
}

TEST(ImgV3Test, RemovingAnAddedEntryGivesBackTheEntriesBeforeIt) {
  MemoryFile file(build_v3({{"a.wdr", 1, 1, 0xA1}, {"b.wtd", 2, 1, 0xB2}}, 3));
  // These are the entries of the untouched file, compared again after the add and the remove.
  const std::vector<ImgV3Entry> before = open_ok(file).entries();
  {
    ImgV3Archive archive = open_ok(file);
    ASSERT_TRUE(add_bytes(archive, "new.wdr", pattern(5000, 9)));
    // The added entry is located by an upper-case spelling of its name.
    ASSERT_TRUE(archive.remove(*archive.find("NEW.WDR")));
  }
  EXPECT_EQ(open_ok(file).entries(), before);
}

TEST(ImgV3Test, ReplacedEntryKeepsItsTypeAndNameAndMovesToTheBestHole) {
  // a takes block 1, b blocks 2-4 and c block 5 of a 6-block file.
  MemoryFile file(build_v3({{"a.wdr", 1, 1, 0xA1}, {"b.wdr", 2, 3, 0xB2}, {"c.wdr", 5, 1, 0xC3}}, 6));
  // Writes type 110 into the second entry's type field, which build_v3 left zero, to check that
  // replace keeps it.
  base::store_u32le(file.bytes().data() + img_v3::kHeaderSize + img_v3::kEntrySize + img_v3::kTypeAt, 110);
  ImgV3Archive archive = open_ok(file);
  // 4*2048-10 bytes need four blocks; b's three blocks are too few and no other free run of four
  // exists, so the data goes to block 6, the old end.
  std::vector<uint8_t> bigger = pattern(4 * kBlock - 10, 7);
  base::MemorySource source(bigger);
  ASSERT_TRUE(archive.replace(1, source, bigger.size()));
  EXPECT_EQ(archive.entries()[1].offset, 6u);
  // Two blocks fit into the three that b freed at block 2, and d.wtd is placed there.
  std::vector<uint8_t> two = pattern(2 * kBlock, 8);
  ASSERT_TRUE(add_bytes(archive, "d.wtd", two));
  EXPECT_EQ(archive.entries()[3].offset, 2u);  // the three freed blocks

  ImgV3Archive reread = open_ok(file);
  EXPECT_EQ(reread.entries()[1].name, "b.wdr");
  EXPECT_EQ(reread.entries()[1].type, 110u);
  // The replacement pads by 10 bytes, so unused is the bias plus 10.
  EXPECT_EQ(reread.entries()[1].unused, img_v3::kUnusedBias + 10);
  EXPECT_EQ(reread.read(1).value(), padded(bigger));
  EXPECT_EQ(reread.read(3).value(), two);
  // c at block 5 is untouched by both moves.
  EXPECT_EQ(reread.read(2).value(), std::vector<uint8_t>(kBlock, 0xC3));
}

TEST(ImgV3Test, GrowingTheTableMovesTheDataRightBehindIt) {
  // The table fills the first block up to a few bytes: the new entry cannot fit.
  const size_t names = 2 * 6;
  // "a.wdr" and "b.wdr" take six bytes each with their terminators; spare pads the table to end 8
  // bytes short of the first block.
  const size_t spare = kBlock - img_v3::kHeaderSize - 2 * img_v3::kEntrySize - names - 8;
  MemoryFile file(build_v3({{"a.wdr", 1, 1, 0xA1}, {"b.wdr", 2, 1, 0xB2}}, 3, spare));
  ImgV3Archive archive = open_ok(file);
  ASSERT_TRUE(add_bytes(archive, "new.wdr", pattern(100, 1)));
  ImgV3Archive reread = open_ok(file);
  // a's data lay right after the table and has to move; block 3 is the old end of the file.
  EXPECT_GE(reread.entries()[0].offset, 3u);
  // The contents survive the move, and read gives back each whole block.
  EXPECT_EQ(reread.read(*reread.find("a.wdr")).value(), std::vector<uint8_t>(kBlock, 0xA1));
  EXPECT_EQ(reread.read(*reread.find("b.wdr")).value(), std::vector<uint8_t>(kBlock, 0xB2));
  EXPECT_EQ(reread.read(*reread.find("new.wdr")).value(), padded(pattern(100, 1)));
}

TEST(ImgV3Test, AddingMovesOnlyTheFirstDataWhenTheRestIsClearOfTheGrownTable) {
  // 200 entries: the table ends at 5020 and the data starts at block 3. The first data lies
  // within the writer's margin and moves; the second, also inside the margin but clear of
  // the grown table, stays.
  std::vector<Placed> entries;
  // Names e100.wdr to e299.wdr are eight characters plus a terminator, 1800 name bytes in all;
  // entry i sits alone at block 3+i and is filled with i.
  for (uint32_t i = 0; i < 200; ++i) {
    entries.push_back({"e" + std::to_string(100 + i) + ".wdr", 3 + i, 1, static_cast<uint8_t>(i)});
  }
  MemoryFile file(build_v3(entries, 203));
  ImgV3Archive archive = open_ok(file);
  // The new entry lengthens the table by one entry plus "new.wdr" and its terminator.
  ASSERT_TRUE(add_bytes(archive, "new.wdr", pattern(10, 1)));
  ImgV3Archive reread = open_ok(file);
  // 203 is the first block past the old end of the 203-block file.
  EXPECT_EQ(reread.entries()[0].offset, 203u);
  EXPECT_EQ(reread.entries()[1].offset, 4u);
  // Entry 0 was filled with 0, so a block of zeros is its moved content.
  EXPECT_EQ(reread.read(0).value(), std::vector<uint8_t>(kBlock, 0));
  EXPECT_EQ(reread.read(1).value(), std::vector<uint8_t>(kBlock, 1));
}

TEST(ImgV3Test, MarkerIsAddedOnceWithItsOwnFieldsAndText) {
  MemoryFile file(build_v3({{"a.wdr", 1, 1, 0xA1}}, 2));
  ImgV3Archive archive = open_ok(file);
  // The first call on an unmarked archive reports true.
  ASSERT_EQ(archive.add_marker().value(), true);
  const ImgV3Entry& marker = archive.entries().back();
  // The marker goes to block 2, the end of the 2-block file, as one block with unused 0.
  EXPECT_EQ(marker, (ImgV3Entry{img_v3::kMarkerFlags, img_v3::kMarkerType, 2, 1, 0, "label.qz"}));
  std::vector<uint8_t> block = archive.read(1).value();
  EXPECT_EQ(std::string(block.begin(), block.begin() + 5), "Label");
  EXPECT_EQ(std::string(block.end() - 5, block.end()), "Label");
  // 2048 - 10 = 2038, so apart from the two copies of the text the block is all zeros.
  EXPECT_EQ(std::count(block.begin(), block.end(), 0), 2038);

  const std::vector<uint8_t> marked = file.bytes();
  // A differently cased name counts as the marker too.
  MemoryFile upper(build_v3({{"LABEL.QZ", 1, 1, 0}}, 2));
  for (MemoryFile* f : {&file, &upper}) {
    const std::vector<uint8_t> before = f->bytes();
    ImgV3Archive again = open_ok(*f);
    // A second call on either file reports false and writes nothing.
    EXPECT_EQ(again.add_marker().value(), false);
    EXPECT_EQ(f->bytes(), before);
  }
}

TEST(ImgV3Test, EncipheredArchiveNeedsTheRightKey) {
  // Two entries with 40 spare table bytes, enciphered with the key from seed 5.
  const std::vector<uint8_t> plain = build_v3({{"a.wdr", 1, 1, 0xA1}, {"b.wtd", 2, 1, 0xB2}}, 3, 40);
  const ArchiveKey key = test_key(5);
  MemoryFile file(encipher(plain, key));
  const std::vector<uint8_t> enciphered = file.bytes();

  // Opening with no key and opening with the seed-6 key must both be refused.
  for (const std::optional<ArchiveKey>& wrong : {std::optional<ArchiveKey>{}, std::optional(test_key(6))}) {
    Result<ImgV3Archive> refused = ImgV3Archive::open(file, wrong);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "cannot decrypt");
    EXPECT_EQ(ImgV3Archive::decrypt(file, wrong).error().message, "cannot decrypt");
    // Failed opens and decrypts leave the enciphered bytes as they were.
    EXPECT_EQ(file.bytes(), enciphered);
  }

  ImgV3Archive readable = open_ok(file, key);
  // With the right key the archive opens read-only: reads work, add fails with kAccessDenied, and
  // nothing is written back.
  EXPECT_TRUE(readable.read_only());
  EXPECT_EQ(readable.read(*readable.find("b.wtd")).value(), std::vector<uint8_t>(kBlock, 0xB2));
  EXPECT_EQ(add_bytes(readable, "c.wdr", pattern(10, 1)).code(), base::error::kAccessDenied);
  EXPECT_EQ(file.bytes(), enciphered);

  // decrypt rewrites the file to exactly the plain image that build_v3 produced.
  ASSERT_TRUE(ImgV3Archive::decrypt(file, key));
  EXPECT_EQ(file.bytes(), plain);
  ASSERT_TRUE(ImgV3Archive::decrypt(file, key));  // plain now: left as it is
  EXPECT_EQ(file.bytes(), plain);
  // Once it is plain, the file opens without a key and is writable.
  EXPECT_FALSE(open_ok(file).read_only());
}

struct TypeCase {
  const char* name;
  uint32_t type;
};

TEST(ImgV3Test, ResourceTypeGoesByTheExtensionInLowerCase) {
  // Extensions are compared in lower case, so .WTD gives 8 like .wtd; names without a dot, or
  // whose last extension is unknown, such as a.wdr.bak, give 0.
  for (const TypeCase& c : {TypeCase{"x.wad", 1}, TypeCase{"x.WTD", 8}, TypeCase{"x.wbd", 32}, TypeCase{"x.wdr", 110},
                            TypeCase{"x.wft", 112}, TypeCase{"x.whm", 1}, TypeCase{"x.wdd", 110},
                            TypeCase{"x.wbn", 110}, TypeCase{"x.dff", 0}, TypeCase{"wdr", 0}, TypeCase{"a.wdr.bak", 0}}) {
    EXPECT_EQ(ImgV3Archive::resource_type(c.name), c.type) << c.name;
  }
  // padding is the number of bytes to the next block boundary: 5000 is 2 blocks plus 904 bytes, so
  // 2048 - 904 = 1144; zero and whole blocks need none.
  EXPECT_EQ(ImgV3Archive::padding(0), 0u);
  EXPECT_EQ(ImgV3Archive::padding(5000), 1144u);
  EXPECT_EQ(ImgV3Archive::padding(4096), 0u);
  EXPECT_EQ(ImgV3Archive::padding(1), 2047u);
}

struct BrokenCase {
  const char* what;
  std::vector<uint8_t> bytes;
};

// Returns a copy with four little-endian bytes at at replaced by value.
std::vector<uint8_t> patched(std::vector<uint8_t> bytes, size_t at, uint32_t value) {
  base::store_u32le(bytes.data() + at, value);
  return bytes;
}

// Returns a copy truncated to size bytes.
std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

class BrokenImgV3Test : public ::testing::TestWithParam<BrokenCase> {};

// Each broken image must fail with kInvalidData and a message that mentions "broken archive".
TEST_P(BrokenImgV3Test, IsRefusedAsInvalidData) {
  MemoryFile file(GetParam().bytes);
  Result<ImgV3Archive> archive = ImgV3Archive::open(file);
  ASSERT_FALSE(archive.ok());
  EXPECT_EQ(archive.code(), base::error::kInvalidData);
  EXPECT_NE(archive.error().message.find("broken archive"), std::string::npos) << archive.error().message;
}

// a.wdr at block 1 and b.wdr at block 2 of a 3-block file; each broken case is a copy of it with
// one change.
const std::vector<uint8_t> kGood = build_v3({{"a.wdr", 1, 1, 1}, {"b.wdr", 2, 1, 2}}, 3);

// A table of 3*kBlock starting at kHeaderSize ends past the 3-block file. 0xFFFFFFFF checks that
// the size sum does not wrap. 2*kEntrySize + 7 leaves seven name bytes, so "b.wdr" has no
// terminator. Offset 0 puts a.wdr's data over the header and table, and offset 0xFFFFFFFF lies far
// past the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenImgV3Test,
    ::testing::Values(
        BrokenCase{"header cut short", cut(kGood, img_v3::kHeaderSize - 1)},
        BrokenCase{"table beyond the file", patched(kGood, img_v3::kTableSizeAt, 3 * kBlock)},
        BrokenCase{"largest table", patched(kGood, img_v3::kTableSizeAt, 0xFFFFFFFF)},
        BrokenCase{"more entries than the table holds", patched(kGood, img_v3::kCountAt, 4)},
        BrokenCase{"names missing", patched(kGood, img_v3::kTableSizeAt, 2 * img_v3::kEntrySize + 7)},
        BrokenCase{"entry over the table", patched(kGood, img_v3::kHeaderSize + img_v3::kOffsetAt, 0)},
        BrokenCase{"largest offset", patched(kGood, img_v3::kHeaderSize + img_v3::kOffsetAt, 0xFFFFFFFF)},
        BrokenCase{"other entry size", patched(kGood, img_v3::kEntrySizeAt, 0x20)}));

}  // namespace
}  // namespace varnel::archives
