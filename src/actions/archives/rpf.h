#pragma once
// RPF archives of versions 2 and 3: a 20-byte header, the table of 16-byte entries at 2048
// (version 2 followed by a block of zero-terminated names; version 3 keeps name hashes in
// the entries), and data at byte offsets whose low 8 bits hold the resource type. The game
// may ship the table enciphered (ArchiveCipher); such an archive is deciphered in place
// before it is changed.
//
// New data is written before the table that points at it, and the table before the header
// that counts it. Every count, size and offset is checked against the file's length when
// the archive is opened.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/archives/aes.h"
#include "actions/archives/archive_io.h"
#include "actions/archives/consistency.h"

namespace varnel::archives {

namespace rpf {
inline constexpr uint32_t kMagicVersion2 = 0x32465052;  // "RPF2"
inline constexpr uint32_t kMagicVersion3 = 0x33465052;  // "RPF3"
inline constexpr size_t kMagicAt = 0;
inline constexpr size_t kTableSizeAt = 4;  // bytes, a multiple of kAlignment when written here
inline constexpr size_t kCountAt = 8;
// The table size and the count, next to each other: the one write that commits a change of
// the table (a write of 8 bytes inside one sector is not cut short on a real disk).
inline constexpr size_t kCountFieldsAt = kTableSizeAt;
inline constexpr size_t kCountFieldsSize = kCountAt + sizeof(uint32_t) - kTableSizeAt;
inline constexpr size_t kEncryptedAt = 16;  // non-zero: the table is enciphered
inline constexpr size_t kHeaderSize = 20;
inline constexpr uint64_t kTableAt = 2048;
inline constexpr uint64_t kAlignment = 2048;  // the archive's length after every write

inline constexpr size_t kEntrySize = 16;
inline constexpr size_t kNameAt = 0;    // version 2: offset in the name block; version 3: hash
inline constexpr size_t kSizeAt = 4;    // bytes
inline constexpr size_t kOffsetAt = 8;  // bytes; low bits: resource type; top bit: a directory
inline constexpr size_t kLastAt = 12;   // a resource's flags word, a directory's child count
inline constexpr uint32_t kDirectoryBit = 0x80000000;
inline constexpr uint32_t kTypeMask = 0xFF;
inline constexpr size_t kDataFlagsAt = 8;  // where a resource's flags word sits in its data
inline constexpr std::string_view kRootName = "/";
}  // namespace rpf

// One table entry as the writer hands it out.
struct TRPFFile {
  std::string name;  // version 2: the name; version 3: the name hash in decimal
  uint32_t name_field = 0;
  uint32_t size = 0;
  uint32_t offset = 0;  // bytes, resource type bits cleared
  uint32_t resource_type = 0;
  uint32_t last = 0;
  bool directory = false;
  bool operator==(const TRPFFile&) const = default;
};

class TRPFWriter {
 public:
  // Deciphers an enciphered table in place and clears the flag; a plain archive is left
  // unchanged. Fails with "cannot decrypt" without a key.
  static Status decrypt(platform::File& file, const std::optional<ArchiveKey>& key);
  // Opens a plain archive; an enciphered one is deciphered in memory with `key` and can
  // then only be read. The file must outlive the writer.
  static Result<TRPFWriter> open(platform::File& file, const std::optional<ArchiveKey>& key = std::nullopt);
  // Writes an empty archive of version 2 or 3 holding only the root directory.
  static Status create(platform::File& file, int version);

  int version() const { return version_; }
  bool read_only() const { return read_only_; }
  const std::vector<TRPFFile>& entries() const { return entries_; }
  // What the check found when the archive was opened: nothing fatal.
  const ConsistencyReport& consistency() const { return consistency_; }
  std::optional<TRPFFile> entry(size_t index) const;
  // The first file entry of this name: version 2 compares names without regard to case,
  // version 3 the hashes of the names without their extensions. Directories are not found.
  std::optional<size_t> find(std::string_view name) const;

  Status read(size_t index, base::ByteSink& out);
  Result<std::vector<uint8_t>> read(size_t index);

  // Replaces the data of the file entry of this name, or adds a file entry.
  Status add_or_replace(std::string_view name, base::ByteSource& data, uint32_t size);
  // Takes a file entry out of the table and one child off the root directory: undoes an
  // addition. Its data stays in the file unreferenced. An undo passes the table size the
  // header gave before the addition.
  Status remove(size_t index, std::optional<uint32_t> table_size = std::nullopt);
  // An undo's replacement: the data goes back to `offset` when those bytes are free (else
  // as add_or_replace places it), and the entry's last field becomes `last` again.
  Status restore(size_t index, base::ByteSource& data, uint32_t size, uint32_t offset, uint32_t last);

  // What an undo needs to give the file back as it was: its length and table size, the
  // entries an add of `name` moves to the end to make room in the table, where the used
  // table ends and how far such an add grows it, writing bytes back where nothing is in
  // use, and cutting the file after its last byte in use.
  uint64_t length() const { return length_; }
  uint32_t table_size() const;
  std::vector<size_t> in_way_of_add(std::string_view name) const;
  uint64_t table_used_end() const { return entries_end(entries_.size()) + names_.size(); }
  uint64_t table_growth(std::string_view name) const;
  Result<std::vector<uint8_t>> read_bytes(uint64_t at, uint64_t size);
  Status put_back_unused(uint64_t at, std::span<const uint8_t> bytes);
  Status cut_unused_end(uint64_t not_below);

  static uint32_t resource_type(std::string_view name);
  static uint32_t padding(uint64_t size);
  // The one-at-a-time hash of the name in lower case, in the ANSI code page; never 0 or 1.
  static uint32_t name_hash(std::string_view text);

 private:
  explicit TRPFWriter(platform::File& file) : file_(&file) {}
  static Result<std::vector<uint8_t>> read_table(platform::File& file, const std::optional<ArchiveKey>& key,
                                                 bool& enciphered);
  Status parse(std::vector<uint8_t> table, uint64_t length);
  uint64_t entries_end(size_t count) const { return rpf::kTableAt + uint64_t{count} * rpf::kEntrySize; }
  uint64_t append_at(uint64_t needed_end) const;
  // Moves the first file's data to the end when it starts before `trigger_end`, then any
  // file data that still starts before `needed_end`, the end of the grown table.
  Status make_table_room(uint64_t trigger_end, uint64_t needed_end);
  std::vector<size_t> in_way(uint64_t trigger_end, uint64_t needed_end) const;
  // The end of the table grown by an entry named `name`, and the end the first file's data
  // keeps a margin from.
  std::pair<uint64_t, uint64_t> grown_table(std::string_view name) const;
  // Whether [begin, end) lies past the used table and no file but `except` has data there.
  bool unused(uint64_t begin, uint64_t end, std::optional<size_t> except) const;
  // Whether an undo may put `data` back at `begin`: past the table, and over other
  // entries' data only where it shared the same bytes with them.
  Result<bool> fits_back(uint64_t begin, std::span<const uint8_t> data, size_t except) const;
  Status write_data(size_t index, std::span<const uint8_t> data, uint64_t at, uint32_t last);
  Status move_to_end(size_t index, uint64_t needed_end);
  Status write_entry(size_t index);
  Status pad_end();
  Status add(std::string_view name, std::span<const uint8_t> data);
  // Writes the table (entries, then the version 2 names), then the header that counts it.
  Status write_table(std::vector<TRPFFile> entries, std::vector<uint8_t> names,
                     std::optional<uint32_t> table_size = std::nullopt);
  // Entries, then the version 2 names, as the table holds them from kTableAt.
  static std::vector<uint8_t> encode_table(const std::vector<TRPFFile>& entries, const std::vector<uint8_t>& names);
  static std::optional<size_t> root_index(const std::vector<TRPFFile>& entries, int version);
  Status replace(size_t index, std::span<const uint8_t> data);
  Status resync(Status failure);

  platform::File* file_;
  int version_ = 0;
  std::vector<uint8_t> head_;  // header and the bytes up to the table, kept as read
  std::vector<TRPFFile> entries_;
  std::vector<uint8_t> names_;  // version 2: the used part of the name block
  std::optional<size_t> root_;
  uint64_t length_ = 0;
  ConsistencyReport consistency_;
  // The furthest end of any file entry's data when the archive was opened: data appended
  // goes past it.
  uint64_t claimed_end_ = 0;
  bool read_only_ = false;
  bool stale_ = false;
};

}  // namespace varnel::archives
