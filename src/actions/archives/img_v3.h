#pragma once
// IMG version 3 archives: a 20-byte header, a table of 16-byte entries, a block of
// zero-terminated names in table order, and the entries' data in 2048-byte blocks. The
// game may ship them with the header's first 16 bytes and the table enciphered
// (ArchiveCipher); such an archive is decrypted in place before it is changed.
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

namespace img_v3 {
inline constexpr uint64_t kBlockSize = 2048;
inline constexpr uint32_t kMagic = 0xA94E2A52;  // "R*N" and 0xA9
inline constexpr size_t kMagicAt = 0;
inline constexpr size_t kVersionAt = 4;
inline constexpr size_t kCountAt = 8;
inline constexpr size_t kTableSizeAt = 12;  // entries plus names, in bytes
inline constexpr size_t kEntrySizeAt = 16;  // u16
// The count and the table size, next to each other: the one write that commits a change
// of the table (a write of 8 bytes inside one sector is not cut short on a real disk).
inline constexpr size_t kCountFieldsAt = kCountAt;
inline constexpr size_t kCountFieldsSize = kEntrySizeAt - kCountAt;
inline constexpr size_t kHeaderSize = 20;
inline constexpr size_t kEncipheredHeaderBytes = 16;
inline constexpr uint32_t kCreatedVersion = 3;

inline constexpr size_t kEntrySize = 16;
inline constexpr size_t kFlagsAt = 0;    // u32, bytes 8 to 11 of the entry's data
inline constexpr size_t kTypeAt = 4;     // u32, resource type
inline constexpr size_t kOffsetAt = 8;   // u32, blocks
inline constexpr size_t kBlocksAt = 12;  // u16
inline constexpr size_t kUnusedAt = 14;  // u16, unused bytes of the last block plus kUnusedBias
inline constexpr uint16_t kUnusedBias = 0x2000;
inline constexpr size_t kDataFlagsAt = 8;  // where an entry's flags word sits in its data

inline constexpr std::string_view kMarkerName = "label.qz";
inline constexpr uint32_t kMarkerType = 3;
inline constexpr uint32_t kMarkerFlags = 2048;
inline constexpr std::string_view kMarkerText = "Label";  // at both ends of its one block
}  // namespace img_v3

struct ImgV3Entry {
  uint32_t flags = 0;
  uint32_t type = 0;
  uint32_t offset = 0;  // blocks
  uint16_t blocks = 0;
  uint16_t unused = 0;  // as stored: unused bytes + kUnusedBias
  std::string name;

  uint64_t data_begin() const { return uint64_t{offset} * img_v3::kBlockSize; }
  uint64_t data_bytes() const { return uint64_t{blocks} * img_v3::kBlockSize; }
  uint64_t data_end() const { return data_begin() + data_bytes(); }
  bool operator==(const ImgV3Entry&) const = default;
};

class ImgV3Archive {
 public:
  // Writes an empty plain archive into `file`.
  static Status create(platform::File& file);
  // Deciphers an enciphered archive in place; a plain one is left byte for byte unchanged.
  // Fails with "cannot decrypt" without a key or when the key does not give the magic.
  static Status decrypt(platform::File& file, const std::optional<ArchiveKey>& key);
  // Opens a plain archive; an enciphered one is deciphered in memory with `key` and can
  // then only be read. The file must outlive the archive object.
  static Result<ImgV3Archive> open(platform::File& file, const std::optional<ArchiveKey>& key = std::nullopt);

  const std::vector<ImgV3Entry>& entries() const { return entries_; }
  // What the check found when the archive was opened: nothing fatal.
  const ConsistencyReport& consistency() const { return consistency_; }
  bool read_only() const { return read_only_; }
  // The first entry with this name, without regard to case.
  std::optional<size_t> find(std::string_view name) const;

  Status read(size_t index, base::ByteSink& out);
  Result<std::vector<uint8_t>> read(size_t index);

  // Adds an entry placed by TCompressor; grows the table first, moving the data in its way.
  Status add(std::string_view name, base::ByteSource& data, uint64_t size);
  // New data for the entry at a place chosen by TCompressor; its type and name stay. An
  // undo passes the entry as it was: its offset is used when those blocks are free, and
  // its flags word and unused field are taken as they were.
  Status replace(size_t index, base::ByteSource& data, uint64_t size,
                 const std::optional<ImgV3Entry>& former = std::nullopt);
  // Takes the entry and its name out of the table: undoes an addition. Its data stays in
  // the file unreferenced.
  Status remove(size_t index);
  // Adds the marker entry unless one is named like it (without regard to case); true when
  // it was added.
  Result<bool> add_marker();

  // What an undo needs to give the file back as it was: its length, the entries an add
  // moves to the end to make room in the table, where the table ends and how far an add
  // of `name` grows it, writing bytes back where nothing is in use, and cutting the file
  // after its last byte in use.
  uint64_t length() const { return length_; }
  std::vector<size_t> in_way_of_add(std::string_view name) const;
  uint64_t table_end() const { return img_v3::kHeaderSize + table_size_; }
  static uint64_t table_growth(std::string_view name) { return img_v3::kEntrySize + name.size() + 1; }
  Result<std::vector<uint8_t>> read_bytes(uint64_t at, uint64_t size);
  Status put_back_unused(uint64_t at, std::span<const uint8_t> bytes);
  Status cut_unused_end(uint64_t not_below);

  // Resource type by the name's extension (lower case); 0 for other extensions.
  static uint32_t resource_type(std::string_view name);
  // Bytes missing to the next block boundary.
  static uint32_t padding(uint64_t size);

 private:
  explicit ImgV3Archive(platform::File& file) : file_(&file) {}
  static Result<std::vector<uint8_t>> read_table(platform::File& file, const std::optional<ArchiveKey>& key,
                                                 bool& enciphered);
  Status parse(const std::vector<uint8_t>& table, uint64_t length);
  Status check_writable(std::optional<size_t> index) const;
  uint64_t end_block(uint64_t table_end) const;
  // Moves the first entry's data to the end when it starts before `trigger_end`, then any
  // data that still starts before `needed_end`, the end of the grown table.
  Status make_table_room(uint64_t trigger_end, uint64_t needed_end);
  Status move_to_end(size_t index, uint64_t needed_end);
  std::vector<size_t> in_way(uint64_t trigger_end, uint64_t needed_end) const;
  // Whether [begin, end) lies past the table and no entry but `except` has data there.
  bool unused(uint64_t begin, uint64_t end, std::optional<size_t> except) const;
  // Whether an undo may put `data` back at `begin`: past the table, and over other
  // entries' data only where it shared the same bytes with them.
  Result<bool> fits_back(uint64_t begin, std::span<const uint8_t> data, size_t except) const;
  Result<std::vector<uint8_t>> read_data(base::ByteSource& data, uint64_t size) const;
  Status write_entry(size_t index, const ImgV3Entry& entry);
  // Appends an entry and its name: data, then the table with the names, then the header.
  Status append_entry(const ImgV3Entry& entry, std::span<const uint8_t> data);
  // Header and table (entries, then names) as they are stored from offset 0.
  std::vector<uint8_t> encode_table(const std::vector<ImgV3Entry>& entries, std::span<const uint8_t> names) const;
  void adopt_table(const std::vector<uint8_t>& table, std::vector<ImgV3Entry> entries, std::vector<uint8_t> names,
                   size_t names_used);
  Status resync(Status failure);

  platform::File* file_;
  std::array<uint8_t, img_v3::kHeaderSize> header_{};
  std::vector<ImgV3Entry> entries_;
  uint32_t table_size_ = 0;
  std::vector<uint8_t> names_;  // the whole name block as stored
  size_t names_used_ = 0;       // up to and including the last entry's terminator
  uint64_t length_ = 0;
  ConsistencyReport consistency_;
  // Bytes up to the furthest end any entry claimed when the archive was opened: data
  // appended goes past it.
  uint64_t claimed_end_ = 0;
  bool read_only_ = false;
  bool stale_ = false;
};

}  // namespace varnel::archives
