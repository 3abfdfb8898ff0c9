#pragma once
// The 32-byte directory entry shared by IMG versions 1 and 2, the 2048-byte sector their
// offsets and sizes count in, and the name rules of their 24-byte name field.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "actions/archives/archive_io.h"

namespace varnel::archives {

inline constexpr uint64_t kSectorSize = 2048;

namespace img_entry {
inline constexpr size_t kSize = 32;
inline constexpr size_t kOffsetAt = 0;   // u32, sectors from the start of the data
inline constexpr size_t kSectorsAt = 4;  // u32, sectors
inline constexpr size_t kNameAt = 8;
inline constexpr size_t kNameWidth = 24;  // zero-padded; a 24-byte name has no terminator
}  // namespace img_entry

struct ImgEntry {
  uint32_t offset = 0;  // sectors
  uint32_t size = 0;    // sectors
  std::string name;     // at most img_entry::kNameWidth bytes

  uint64_t data_begin() const { return uint64_t{offset} * kSectorSize; }
  uint64_t data_end() const { return (uint64_t{offset} + size) * kSectorSize; }
  uint64_t data_bytes() const { return uint64_t{size} * kSectorSize; }
  bool operator==(const ImgEntry&) const = default;
};

using ImgEntryBytes = std::array<uint8_t, img_entry::kSize>;

ImgEntry decode_img_entry(std::span<const uint8_t, img_entry::kSize> bytes);
ImgEntryBytes encode_img_entry(const ImgEntry& entry);
// Decodes `count` consecutive entries; the caller has read count × 32 bytes.
std::vector<ImgEntry> decode_img_directory(std::span<const uint8_t> bytes, size_t count);
std::vector<uint8_t> encode_img_directory(std::span<const ImgEntry> entries);

// The name as the field keeps it: longer names are cut to their first 24 bytes, so such a
// name never matches its stored form and is added anew each time.
std::string img_field_name(std::string_view name);

enum class NameMatch { kIgnoreCase, kExact };
bool img_names_equal(std::string_view stored, std::string_view wanted, NameMatch match);
// What names equal without regard to case have in common: their upper case (base::upper_utf8),
// for looking names up in a hash map. Different names may share one too.
std::string img_name_key(std::string_view name);

// A directory as the file holds it (count × 32 bytes), read in place: a large archive
// opened for a few entries is not decoded whole, and shifted entries are written as they are.
class ImgDirectory {
 public:
  ImgDirectory() = default;
  // The directory of bytes.size() / 32 entries.
  explicit ImgDirectory(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  size_t size() const { return bytes_.size() / img_entry::kSize; }
  // The entries there is room for before the bytes move.
  size_t capacity() const { return bytes_.capacity() / img_entry::kSize; }
  uint32_t offset(size_t index) const;
  uint32_t sectors(size_t index) const;
  std::string_view name(size_t index) const;
  ImgEntry entry(size_t index) const;
  // The bytes of the entries from `index` on.
  std::span<const uint8_t> bytes_from(size_t index) const;

  // The bytes `entry` takes at `index`: while the name stays, the bytes after its
  // terminator stay too (other tools leave 0xFF there), so that a rewrite of the entry and
  // its undo give back the bytes it had.
  ImgEntryBytes encoded_at(size_t index, const ImgEntry& entry) const;
  void set(size_t index, const ImgEntry& entry);
  void push_back(const ImgEntry& entry);
  void insert(size_t index, const ImgEntry& entry);
  void erase(size_t index);

 private:
  std::span<const uint8_t, img_entry::kSize> at(size_t index) const;

  std::vector<uint8_t> bytes_;
};

std::optional<size_t> find_first_img_entry(std::span<const ImgEntry> entries, std::string_view name,
                                           NameMatch match);
std::optional<size_t> find_first_img_entry(const ImgDirectory& directory, std::string_view name,
                                           NameMatch match);
std::optional<size_t> find_last_img_entry(std::span<const ImgEntry> entries, std::string_view name,
                                          NameMatch match);
std::optional<size_t> find_last_img_entry(const ImgDirectory& directory, std::string_view name,
                                          NameMatch match);

// Sectors that hold `bytes` bytes; refused when the result does not fit the u32 field.
Result<uint32_t> img_sectors_for(uint64_t bytes);
// `bytes` as a sector number for an entry's offset field; refused past the u32 range.
Result<uint32_t> img_sector_at(uint64_t bytes);

}  // namespace varnel::archives
