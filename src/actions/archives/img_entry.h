#pragma once
// The 32-byte directory entry shared by IMG versions 1 and 2, the 2048-byte sector their
// offsets and sizes count in, and the name rules of their 24-byte name field.
#include <array>
#include <cstdint>
#include <memory>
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
// img_names_equal with `wanted` and `match` fixed, for comparing one name with a whole
// directory: what depends on `wanted` alone is worked out once.
class ImgNameMatcher {
 public:
  ImgNameMatcher(std::string_view wanted, NameMatch match);
  bool operator()(std::string_view stored) const;
  // False when a name field starting with these eight bytes cannot hold an equal name:
  // most names of a directory are passed over without finding their end.
  bool may_equal(uint64_t stored_first_word) const;

 private:
  std::string_view wanted_;
  NameMatch match_;
  bool wanted_ascii_;
  // The first word of a field holding `wanted_`, the bytes of it to look at, and the bits
  // of those that must be equal.
  uint64_t first_word_ = 0;
  uint64_t word_mask_ = 0;
  uint64_t compare_mask_ = 0;
};
// A hash that names equal without regard to case share (that of their upper case, as
// base::upper_utf8 makes it), for indexing a directory by name; different names may share
// one too.
uint64_t img_name_hash(std::string_view name);

// Leaves the bytes a vector grows by as they are, for bytes that are read into at once.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <class U>
  explicit UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};
using DirectoryBytes = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;

// A directory as the file holds it (count × 32 bytes), with every entry's offset and size
// decoded beside it: a large archive opened for a few entries is neither decoded whole nor
// read field by field again at every scan, and shifted entries are written as they are.
class ImgDirectory {
 public:
  using Block = std::pair<uint32_t, uint32_t>;  // offset and size, in sectors

  ImgDirectory() = default;
  // The directory of bytes.size() / 32 entries.
  explicit ImgDirectory(DirectoryBytes bytes);
  // The same, refused as check_img_entries refuses entries, in the one pass that decodes them.
  static Result<ImgDirectory> read(DirectoryBytes bytes, uint64_t data_floor, uint64_t length);

  size_t size() const { return blocks_.size(); }
  uint32_t offset(size_t index) const { return blocks_[index].first; }
  uint32_t sectors(size_t index) const { return blocks_[index].second; }
  std::string_view name(size_t index) const;
  // img_name_hash(name(index)), worked out from the field in place.
  uint64_t name_hash(size_t index) const;
  // The name field's first eight bytes as they lie, in memory order.
  uint64_t name_word(size_t index) const;
  ImgEntry entry(size_t index) const;
  std::span<const Block> blocks() const { return blocks_; }
  // The bytes of the entries from `index` on.
  std::span<const uint8_t> bytes_from(size_t index) const;

  void set(size_t index, const ImgEntry& entry);
  void push_back(const ImgEntry& entry);
  void erase(size_t index);

 private:
  std::span<const uint8_t, img_entry::kSize> at(size_t index) const;
  // Decodes every entry's offset and size, handing each pair to `visit` as well.
  template <class Visit>
  void decode(Visit visit);

  DirectoryBytes bytes_;
  std::vector<Block> blocks_;
};

std::optional<size_t> find_first_img_entry(std::span<const ImgEntry> entries, std::string_view name,
                                           NameMatch match);
std::optional<size_t> find_first_img_entry(const ImgDirectory& directory, std::string_view name,
                                           NameMatch match);
std::optional<size_t> find_last_img_entry(std::span<const ImgEntry> entries, std::string_view name,
                                          NameMatch match);
std::optional<size_t> find_last_img_entry(const ImgDirectory& directory, std::string_view name,
                                          NameMatch match);
// The entry whose data comes first (lowest offset; the earliest of equal ones).
std::optional<size_t> first_data_entry(const ImgDirectory& directory);

// Refuses entries whose data does not lie inside [data_floor, length) of their data file.
// Empty entries only need to start inside the file.
Status check_img_entries(std::span<const ImgEntry> entries, uint64_t data_floor, uint64_t length);

// Sectors that hold `bytes` bytes; refused when the result does not fit the u32 field.
Result<uint32_t> img_sectors_for(uint64_t bytes);
// `bytes` as a sector number for an entry's offset field; refused past the u32 range.
Result<uint32_t> img_sector_at(uint64_t bytes);

}  // namespace varnel::archives
