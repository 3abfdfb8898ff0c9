/*
 * Builds game archives for tests and reads them back by entry. Each writer creates an empty file
 * (version 1 also an empty directory file beside it), opens it through the matching archive class
 * and adds every entry from an in-memory source. The IMG version 3 and RPF writers can then
 * encipher parts of the finished file in place with the fixed test key. read_archive_entries picks
 * a reader by extension and by whether a directory file exists, and describe_game_folder uses it
 * to swap each archive's byte hash for a sorted list of entry names and data hashes. Failures are
 * recorded through gtest and turned into marker entries such as "<missing>" or "<broken>", so
 * comparisons still show the cause.
 */
#include "game_archive_files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "actions/archives/img_v1.h"
#include "actions/archives/img_v2.h"
#include "actions/archives/img_v3.h"
#include "actions/archives/rpf.h"
#include "base/md5.h"
#include "base/path_text.h"
#include "base/text.h"
#include "platform/testing/test_files.h"

namespace varnel::actions::testing {

namespace {

// The view borrows the string's bytes without copying, so it is valid only while `text` lives.
std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The strict `>` keeps a bare ".img" from counting as having the extension. Case is ignored, so
// "GTA3.IMG" matches ".img".
bool has_extension(std::string_view path, std::string_view extension) {
  return path.size() > extension.size() &&
         base::equal_ignoring_case(path.substr(path.size() - extension.size()), extension);
}

// Writable opens share nothing and read opens share reading. On failure a nonfatal failure is
// recorded and nullptr is returned, so callers must test for null.
std::unique_ptr<platform::File> open_file(platform::FileSystem& files, const std::string& path, bool write) {
  auto file = files.open(path, write ? platform::Access::kReadWrite : platform::Access::kRead,
                         write ? platform::share::kNone : platform::share::kRead, platform::Disposition::kOpenExisting);
  EXPECT_TRUE(file) << "cannot open " << path;
  return file ? std::move(*file) : nullptr;
}

// The empty write comes first because open_file opens with kOpenExisting and needs the file to be
// there.
std::unique_ptr<platform::File> create_file(platform::FileSystem& files, const std::string& path) {
  EXPECT_TRUE(platform::testing::write_file(files, path, ""));
  return open_file(files, path, true);
}

// Each entry is read by index. An unreadable one is kept as "<unreadable>" so the list keeps its
// length and table order.
template <class Archive>
std::vector<StoredEntry> entries_with_data(Archive& archive) {
  std::vector<StoredEntry> entries;
  for (size_t i = 0; i < archive.entries().size(); ++i) {
    auto data = archive.read(i);
    EXPECT_TRUE(data) << data.error().message;
    entries.push_back({archive.entries()[i].name, data ? std::string(data->begin(), data->end()) : "<unreadable>"});
  }
  return entries;
}

// An ASSERT failure here returns from add_all only. The caller goes on with fewer entries, but the
// test is already marked failed.
template <class Archive, class Add>
void add_all(Archive& archive, const std::vector<StoredEntry>& entries, Add add) {
  for (const StoredEntry& entry : entries) {
    base::MemorySource source(bytes_of(entry.data));
    ASSERT_TRUE(add(archive, entry, source)) << entry.name;
  }
}

// Reads `size` bytes at `offset`, enciphers that buffer in memory and writes it back to the same
// place.
void encipher_at(platform::File& file, uint64_t offset, size_t size) {
  std::vector<uint8_t> bytes(size);
  ASSERT_TRUE(archives::read_at(file, offset, bytes));
  auto cipher = archives::ArchiveCipher::create(test_archive_key());
  ASSERT_TRUE(cipher);
  cipher->encrypt(bytes);
  ASSERT_TRUE(archives::write_at(file, offset, bytes));
}

}  // namespace

// Byte i is the low 8 bits of 0x5A XOR (i*29), so the key depends only on the index and is the
// same in every run.
archives::ArchiveKey test_archive_key() {
  archives::ArchiveKey key{};
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(0x5A ^ (i * 29));
  return key;
}

// The same key as upper-case hex, for callers that take the key as text.
std::string test_archive_key_hex() {
  const archives::ArchiveKey key = test_archive_key();
  return base::hex_upper(key);
}

// Version 1 keeps its table in a separate directory file. Both files are created empty, opened
// together, and each entry is added with its byte length.
void write_vc_archive(platform::FileSystem& files, const std::string& img_path, const std::vector<StoredEntry>& entries) {
  auto data = create_file(files, img_path);
  auto directory = create_file(files, archives::img_v1_directory_path(img_path));
  ASSERT_TRUE(data && directory);
  auto archive = archives::ImgV1Archive::open(*data, *directory);
  ASSERT_TRUE(archive);
  add_all(*archive, entries, [](archives::ImgV1Archive& a, const StoredEntry& e, base::ByteSource& s) {
    return a.add(e.name, s, e.data.size());
  });
}

// Version 2 first lays down an empty archive in the file, then reopens it for adding.
void write_sa_archive(platform::FileSystem& files, const std::string& path, const std::vector<StoredEntry>& entries) {
  auto file = create_file(files, path);
  ASSERT_TRUE(file);
  ASSERT_TRUE(archives::ImgV2Archive::create(*file));
  auto archive = archives::ImgV2Archive::open(*file);
  ASSERT_TRUE(archive);
  add_all(*archive, entries, [](archives::ImgV2Archive& a, const StoredEntry& e, base::ByteSource& s) {
    return a.add(e.name, s, e.data.size());
  });
}

// The archive is written in full, then reopened to add the marker. The result is checked twice:
// the call must succeed and must report true.
void write_marked_sa_archive(platform::FileSystem& files, const std::string& path,
                             const std::vector<StoredEntry>& entries) {
  write_sa_archive(files, path, entries);
  auto file = files.open(path, platform::Access::kReadWrite, platform::share::kNone, platform::Disposition::kOpenExisting);
  ASSERT_TRUE(file);
  auto archive = archives::ImgV2Archive::open(**file);
  ASSERT_TRUE(archive);
  auto marked = archive->add_marker();
  ASSERT_TRUE(marked && *marked);
}

void write_iv_img(platform::FileSystem& files, const std::string& path, const std::vector<StoredEntry>& entries,
                  bool enciphered) {
  auto file = create_file(files, path);
  ASSERT_TRUE(file);
  ASSERT_TRUE(archives::ImgV3Archive::create(*file));
  auto archive = archives::ImgV3Archive::open(*file);
  ASSERT_TRUE(archive);
  add_all(*archive, entries, [](archives::ImgV3Archive& a, const StoredEntry& e, base::ByteSource& s) {
    return a.add(e.name, s, e.data.size());
  });
  if (!enciphered) return;
  // The header is read before anything is enciphered, so the table size taken from it is still
  // plain.
  std::vector<uint8_t> header(archives::img_v3::kHeaderSize);
  ASSERT_TRUE(archives::read_at(*file, 0, header));
  // The table first: enciphering the header hides its size.
  encipher_at(*file, archives::img_v3::kHeaderSize, base::load_u32le(header.data() + archives::img_v3::kTableSizeAt));
  // Only the leading kEncipheredHeaderBytes of the header are enciphered; any bytes after them
  // stay plain.
  encipher_at(*file, 0, archives::img_v3::kEncipheredHeaderBytes);
}

void write_rpf(platform::FileSystem& files, const std::string& path, int version,
               const std::vector<StoredEntry>& entries, bool enciphered) {
  auto file = create_file(files, path);
  ASSERT_TRUE(file);
  ASSERT_TRUE(archives::TRPFWriter::create(*file, version));
  auto writer = archives::TRPFWriter::open(*file);
  ASSERT_TRUE(writer);
  add_all(*writer, entries, [](archives::TRPFWriter& w, const StoredEntry& e, base::ByteSource& s) {
    return w.add_or_replace(e.name, s, static_cast<uint32_t>(e.data.size()));
  });
  if (!enciphered) return;
  std::vector<uint8_t> header(archives::rpf::kHeaderSize);
  ASSERT_TRUE(archives::read_at(*file, 0, header));
  // Only the table is enciphered here, with its size read little-endian from the header.
  encipher_at(*file, archives::rpf::kTableAt, base::load_u32le(header.data() + archives::rpf::kTableSizeAt));
  // The header stays plain. Its copy, read before enciphering, gets only the encrypted field set
  // to 1 and is then written back over offset 0.
  base::store_u32le(header.data() + archives::rpf::kEncryptedAt, 1);
  ASSERT_TRUE(archives::write_at(*file, 0, header));
}

// Dispatch: a missing file gives one "<missing>" entry. ".rpf" goes to the RPF reader with the
// test key. Any other path is version 1 when its directory file exists, and otherwise is opened as
// version 3 with the test key.
std::vector<StoredEntry> read_archive_entries(platform::FileSystem& files, const std::string& path) {
  auto file = open_file(files, path, false);
  if (!file) return {{"<missing>", ""}};
  if (has_extension(path, ".rpf")) {
    auto writer = archives::TRPFWriter::open(*file, test_archive_key());
    EXPECT_TRUE(writer) << writer.error().message;
    if (!writer) return {{"<broken>", writer.error().message}};
    std::vector<StoredEntry> entries;
    for (size_t i = 0; i < writer->entries().size(); ++i) {
      const archives::TRPFFile& entry = writer->entries()[i];
      if (entry.directory) {
        // A directory entry has no data; its line reports the entry's `last` value as "children=".
        entries.push_back({"<dir> " + entry.name + " children=" + std::to_string(entry.last), ""});
        continue;
      }
      auto data = writer->read(i);
      EXPECT_TRUE(data);
      entries.push_back({entry.name, data ? std::string(data->begin(), data->end()) : "<unreadable>"});
    }
    return entries;
  }
  const std::string directory = archives::img_v1_directory_path(path);
  if (files.file_exists(directory)) {
    auto dir = open_file(files, directory, false);
    if (!dir) return {{"<missing directory>", ""}};
    auto archive = archives::ImgV1Archive::open(*file, *dir);
    EXPECT_TRUE(archive) << archive.error().message;
    if (!archive) return {{"<broken>", archive.error().message}};
    return entries_with_data(*archive);
  }
  auto archive = archives::ImgV3Archive::open(*file, test_archive_key());
  EXPECT_TRUE(archive) << archive.error().message;
  if (!archive) return {{"<broken>", archive.error().message}};
  return entries_with_data(*archive);
}

platform::testing::FolderHash describe_game_folder(platform::FileSystem& files, const std::string& folder) {
  auto hash = platform::testing::hash_folder(files, folder);
  EXPECT_TRUE(hash);
  // A hashing failure is recorded and yields an empty description.
  if (!hash) return {};
  platform::testing::FolderHash described;
  for (const auto& [path, value] : *hash) {
    const std::string full = base::join_path(folder, path);
    // The folder and link check comes first, so a folder named like "x.img" keeps its plain value.
    if (value == "folder" || value == "link" || !(has_extension(path, ".img") || has_extension(path, ".rpf"))) {
      // A ".dir" is described with its ".img".
      const bool directory_of_img =
          has_extension(path, ".dir") && files.file_exists(full.substr(0, full.size() - 4) + ".img");
      if (!directory_of_img) described[path] = value;
      continue;
    }
    // Sorted: an entry put back after a removal stands last in the table.
    std::vector<std::string> parts;
    // Sorting makes table order irrelevant: entries "b" then "a" give "archive: a=… b=…".
    for (const StoredEntry& entry : read_archive_entries(files, full)) parts.push_back(entry.name + "=" + base::MD5Hex(entry.data));
    std::sort(parts.begin(), parts.end());
    std::string text = "archive:";
    for (const std::string& part : parts) text += " " + part;
    described[path] = text;
  }
  return described;
}

}  // namespace varnel::actions::testing
