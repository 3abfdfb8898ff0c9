/*
 * Tests list_archive and format_listing on real files in a temporary folder, covering IMG versions
 * 1 to 3 and RPF archives. A test writes an archive through its writer class or as raw bytes,
 * usually closes it by leaving a scope, then lists it by path and compares the kind, unit, entries
 * or formatted text. Other tests cover consistency findings, which mark entries and add a summary
 * line, and the errors for enciphered, broken, foreign and missing files.
 */
#include "actions/archives/listing.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actions/archives/img_v1.h"
#include "actions/archives/img_v2.h"
#include "actions/archives/img_v3.h"
#include "actions/archives/rpf.h"
#include "platform/testing/test_files.h"

namespace varnel::archives {
namespace {

using base::Result;
using platform::testing::TempFolder;

// Each test gets a fresh TempFolder on the native file system.
class ListingTest : public ::testing::Test {
 protected:
  // Opens a file in the temporary folder for reading and writing with no sharing; a failed open is
  // reported through EXPECT.
  std::unique_ptr<platform::File> create(std::string_view name) {
    Result<std::unique_ptr<platform::File>> file =
        files_.open(folder_.join(name), platform::Access::kReadWrite, platform::share::kNone,
                    platform::Disposition::kCreateAlways);
    EXPECT_TRUE(file.ok()) << file.error().message;
    return std::move(file).value();
  }

  // Returns the whole file as a string and expects the read to succeed.
  std::string read(std::string_view name) { return platform::testing::read_file(files_, folder_.join(name)).value(); }

  platform::FileSystem& files_ = platform::native_file_system();
  TempFolder folder_;
};

// Byte i is seed + i modulo 256.
std::vector<uint8_t> bytes_of(size_t size, uint8_t seed) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(seed + i);
  return data;
}

// Works with any archive class whose add takes a name, a source and a size; ASSERT is allowed
// because the function returns void.
template <class Archive>
void add(Archive& archive, std::string_view name, size_t size) {
  std::vector<uint8_t> data = bytes_of(size, 1);
  base::MemorySource source(data);
  ASSERT_TRUE(archive.add(name, source, size));
}

TEST_F(ListingTest, ListsImgVersionTwoInSectors) {
  {
    std::unique_ptr<platform::File> file = create("gta3.img");
    ASSERT_TRUE(ImgV2Archive::create(*file));
    ImgV2Archive archive = ImgV2Archive::open(*file).value();
    // Sector 0 holds the header and directory, so 5000 bytes take sectors 1-3 and the 10 bytes
    // below take sector 4.
    add(archive, "a.dff", 5000);
    add(archive, "b.txd", 10);
  }
  Result<ArchiveListing> listing = list_archive(files_, folder_.join("gta3.img"), std::nullopt);
  ASSERT_TRUE(listing.ok()) << listing.error().message;
  EXPECT_EQ(listing->kind, ArchiveKind::kImgV2);
  EXPECT_EQ(listing->unit, kSectorSize);
  EXPECT_EQ(listing->entries, (std::vector<ListedEntry>{{"a.dff", 1, 3}, {"b.txd", 4, 1}}));
  // Offsets and sizes are printed right-aligned in 2048-byte units, one entry per line.
  EXPECT_EQ(format_listing(*listing),
            "IMG version 2, 2 entries, offsets and sizes in 2048-byte units\n"
            "      offset         size name\n"
            "           1            3 a.dff\n"
            "           4            1 b.txd\n");
}

TEST_F(ListingTest, DataWrittenPastTheEndOfARealFileReadsBack) {
  // An archive of nothing but its 8-byte header: the first data lands beyond the file's end.
  ASSERT_TRUE(platform::testing::write_file(files_, folder_.join("bare.img"), std::string("VER2\0\0\0\0", 8)));
  {
    Result<std::unique_ptr<platform::File>> file = files_.open(folder_.join("bare.img"), platform::Access::kReadWrite,
                                                               platform::share::kNone, platform::Disposition::kOpenExisting);
    ASSERT_TRUE(file.ok()) << file.error().message;
    ImgV2Archive archive = ImgV2Archive::open(**file).value();
    add(archive, "a.dff", 10);
  }
  const std::string bytes = read("bare.img");
  // The 10 bytes placed at sector 1 make the file two sectors long.
  ASSERT_EQ(bytes.size(), 2 * kSectorSize);
  // The rest of sector 0, after the header and the single entry, reads as zeros.
  EXPECT_EQ(bytes.substr(8 + img_entry::kSize, kSectorSize - 8 - img_entry::kSize),
            std::string(kSectorSize - 8 - img_entry::kSize, '\0'));
  // bytes_of(10, 1) gives bytes 1 through 10.
  EXPECT_EQ(bytes.substr(kSectorSize, 10), std::string("\1\2\3\4\5\6\7\10\11\12", 10));
  Result<ArchiveListing> listing = list_archive(files_, folder_.join("bare.img"), std::nullopt);
  ASSERT_TRUE(listing.ok()) << listing.error().message;
  EXPECT_EQ(listing->entries, (std::vector<ListedEntry>{{"a.dff", 1, 1}}));
}

TEST_F(ListingTest, ListsImgVersionOneByEitherOfItsFiles) {
  {
    std::unique_ptr<platform::File> data = create("gta3.img");
    std::unique_ptr<platform::File> directory = create("gta3.dir");
    // Version 1 keeps its directory in a separate file, so data starts at sector 0: 100 bytes fill
    // sector 0 and 3000 bytes take sectors 1-2.
    ImgV1Archive archive = ImgV1Archive::open(*data, *directory).value();
    add(archive, "a.dff", 100);
    add(archive, "b.dff", 3000);
  }
  // Either the data path or the directory path leads to the same listing.
  for (std::string name : {"gta3.img", "gta3.dir"}) {
    Result<ArchiveListing> listing = list_archive(files_, folder_.join(name), std::nullopt);
    ASSERT_TRUE(listing.ok()) << name << ": " << listing.error().message;
    EXPECT_EQ(listing->kind, ArchiveKind::kImgV1);
    EXPECT_EQ(listing->entries, (std::vector<ListedEntry>{{"a.dff", 0, 1}, {"b.dff", 1, 2}})) << name;
  }
}

TEST_F(ListingTest, ListsAnEncipheredImgVersionThreeOnlyWithTheKeyAndNeverChangesIt) {
  ArchiveKey key{};
  // Every key byte is 0x5A.
  key.fill(0x5A);
  {
    std::unique_ptr<platform::File> file = create("vehicles.img");
    ASSERT_TRUE(ImgV3Archive::create(*file));
    ImgV3Archive archive = ImgV3Archive::open(*file).value();
    // 5000 bytes land at block 1 and take 3 blocks, as the listing below expects.
    add(archive, "car.wdr", 5000);
  }
  std::string plain = read("vehicles.img");
  // Read while the header is still plain; then the first kEncipheredHeaderBytes and the table are
  // enciphered in place, and the data stays plain.
  const uint32_t table_size = base::load_u32le(reinterpret_cast<const uint8_t*>(plain.data()) + img_v3::kTableSizeAt);
  std::vector<uint8_t> enciphered(plain.begin(), plain.end());
  ArchiveCipher cipher = ArchiveCipher::create(key).value();
  cipher.encrypt(std::span(enciphered).first(img_v3::kEncipheredHeaderBytes));
  cipher.encrypt(std::span(enciphered).subspan(img_v3::kHeaderSize, table_size));
  ASSERT_TRUE(platform::testing::write_file(files_, folder_.join("vehicles.img"),
                                            std::string(enciphered.begin(), enciphered.end())));

  // Without the key the listing is refused with "cannot decrypt".
  Result<ArchiveListing> refused = list_archive(files_, folder_.join("vehicles.img"), std::nullopt);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "cannot decrypt");
  Result<ArchiveListing> listing = list_archive(files_, folder_.join("vehicles.img"), key);
  ASSERT_TRUE(listing.ok()) << listing.error().message;
  EXPECT_EQ(listing->kind, ArchiveKind::kImgV3);
  EXPECT_EQ(listing->entries, (std::vector<ListedEntry>{{"car.wdr", 1, 3}}));
  // Listing with the key leaves the file's bytes enciphered as they were.
  EXPECT_EQ(read("vehicles.img"), std::string(enciphered.begin(), enciphered.end()));
}

TEST_F(ListingTest, ListsRpfEntriesInBytesWithDirectoriesMarked) {
  {
    std::unique_ptr<platform::File> file = create("common.rpf");
    ASSERT_TRUE(TRPFWriter::create(*file, 2));
    TRPFWriter writer = TRPFWriter::open(*file).value();
    std::vector<uint8_t> data = bytes_of(300, 2);
    base::MemorySource source(data);
    ASSERT_TRUE(writer.add_or_replace("handling.dat", source, 300));
  }
  Result<ArchiveListing> listing = list_archive(files_, folder_.join("common.rpf"), std::nullopt);
  ASSERT_TRUE(listing.ok()) << listing.error().message;
  EXPECT_EQ(listing->kind, ArchiveKind::kRpf2);
  // RPF offsets and sizes are in bytes: the root directory "/" comes first with zero offset and
  // size, then handling.dat with 300 bytes at byte 4096.
  EXPECT_EQ(listing->entries, (std::vector<ListedEntry>{{"/", 0, 0, true}, {"handling.dat", 4096, 300}}));
  EXPECT_NE(format_listing(*listing).find("/ (directory)"), std::string::npos);
}

// A directory entry as another tool writes it: 0xFF bytes after the name's terminator.
std::string tool_entry(uint32_t offset, uint32_t size, std::string_view name) {
  ImgEntryBytes bytes = encode_img_entry({offset, size, std::string(name)});
  // Only the bytes after the terminator change, so the offset, size and name stay the same.
  std::fill(bytes.begin() + img_entry::kNameAt + static_cast<std::ptrdiff_t>(name.size()) + 1, bytes.end(), 0xFF);
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(ListingTest, MarksEntriesPastTheEndAndOverlappingAndSumsUp) {
  // The data file is 2 sectors. LANDSTAL.DFF spans sectors 1-3, past the end, and c.txd at sector
  // 1 lies inside it, so its mark names index 1. Each name is followed by 0xFF bytes, giving 3
  // harmless findings. The listing still succeeds because none of these findings is fatal.
  ASSERT_TRUE(platform::testing::write_file(files_, folder_.join("gta3.img"), std::string(2 * kSectorSize, 'x')));
  ASSERT_TRUE(platform::testing::write_file(
      files_, folder_.join("gta3.dir"),
      tool_entry(0, 1, "a.dff") + tool_entry(1, 3, "LANDSTAL.DFF") + tool_entry(1, 1, "c.txd")));
  Result<ArchiveListing> listing = list_archive(files_, folder_.join("gta3.img"), std::nullopt);
  ASSERT_TRUE(listing.ok()) << listing.error().message;
  EXPECT_EQ(format_listing(*listing),
            "IMG version 1, 3 entries, offsets and sizes in 2048-byte units\n"
            "      offset         size name\n"
            "           0            1 a.dff\n"
            "           1            3 LANDSTAL.DFF  [past end]\n"
            "           1            1 c.txd  [overlaps with 1]\n"
            "tolerable: 1 past end, 1 overlapping; harmless: 3 names with bytes after them\n");
}

TEST_F(ListingTest, SumsUpHarmlessFindingsAlone) {
  // A listing built by hand, with one entry and no findings yet.
  ArchiveListing listing{ArchiveKind::kImgV2, kSectorSize, {{"a.dff", 1, 1}}, {}};
  listing.consistency.add({FindingKind::kHole, std::nullopt, std::nullopt, "a hole"});
  listing.consistency.add({FindingKind::kHole, std::nullopt, std::nullopt, "another hole"});
  listing.consistency.add({FindingKind::kFullWidthName, 0, std::nullopt, "a long name"});
  // With no tolerable findings the summary holds only the harmless group, and plurals follow the
  // counts.
  EXPECT_EQ(summarize(listing.consistency), "harmless: 2 holes, 1 name of 24 characters");
  // A harmless finding puts no mark on its entry.
  EXPECT_NE(format_listing(listing).find("a.dff\nharmless"), std::string::npos);
}

TEST_F(ListingTest, AFatalArchiveIsRefusedWithWhatWasFound) {
  std::string bytes("VER2", 4);
  bytes += std::string("\xC8\0\0\0", 4);  // 200 entries in a file of one sector
  bytes.resize(kSectorSize);
  ASSERT_TRUE(platform::testing::write_file(files_, folder_.join("gta3.img"), bytes));
  // The directory of 200 entries does not fit in one sector, so the listing fails with
  // kInvalidData and states the reason rather than listing part of it.
  Result<ArchiveListing> listing = list_archive(files_, folder_.join("gta3.img"), std::nullopt);
  ASSERT_FALSE(listing.ok());
  EXPECT_EQ(listing.code(), base::error::kInvalidData);
  EXPECT_NE(listing.error().message.find("a directory of 200 entries runs past the end"), std::string::npos)
      << listing.error().message;
}

TEST_F(ListingTest, OtherFilesAreRefused) {
  // Text that matches no archive kind gives kInvalidData, while a path that does not exist gives
  // kFileNotFound.
  ASSERT_TRUE(platform::testing::write_file(files_, folder_.join("notes.txt"), "hello, world"));
  Result<ArchiveListing> listing = list_archive(files_, folder_.join("notes.txt"), std::nullopt);
  ASSERT_FALSE(listing.ok());
  EXPECT_EQ(listing.code(), base::error::kInvalidData);
  EXPECT_EQ(list_archive(files_, folder_.join("missing.img"), std::nullopt).code(), base::error::kFileNotFound);
}

}  // namespace
}  // namespace varnel::archives
