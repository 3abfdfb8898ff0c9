/*
 * Converts IMG directory entries between their fixed-size byte form and ImgEntry. Whole
 * directories are handled either decoded into a vector or kept as raw bytes in ImgDirectory, whose
 * accessors read single fields in place. The first and last name searches are written once over an
 * interface that both ImgDirectory and the EntryList adapter provide, and they compare through
 * img_names_equal. The sector helpers turn byte counts and positions into 32-bit fields or errors.
 */
#include "actions/archives/img_entry.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/text.h"

namespace varnel::archives {

namespace {

constexpr uint64_t kMaxField = std::numeric_limits<uint32_t>::max();

// A string counts as valid UTF-8 when the trip through UTF-16 and back gives the same bytes.
bool is_valid_utf8(std::string_view text) { return base::utf16_to_utf8(base::utf8_to_utf16(text)) == text; }

bool equal_ascii_ignoring_case(std::string_view a, std::string_view b) {
  // The four-iterator std::equal gives false for different lengths. Characters are compared after
  // upper-casing ASCII letters only, so every other byte must match exactly.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return base::ascii_upper(x) == base::ascii_upper(y); });
}

// The part of a name the field keeps.
std::string_view field_part(std::string_view name) {
  // Cut at the first NUL and at the field's width: "ab\0cd" keeps "ab", and a longer name keeps
  // its first kNameWidth characters. When there is no NUL, find returns npos, which loses to the
  // width.
  return name.substr(0, std::min(name.find('\0'), img_entry::kNameWidth));
}

// The name field's text: up to its terminator, or the whole field.
std::string_view stored_name(std::span<const uint8_t, img_entry::kSize> bytes) {
  const auto field = bytes.subspan<img_entry::kNameAt, img_entry::kNameWidth>();
  const auto end = std::find(field.begin(), field.end(), uint8_t{0});
  // The view points into bytes and lives only as long as they do.
  return {reinterpret_cast<const char*>(field.data()), static_cast<size_t>(end - field.begin())};
}

// Entries decoded or in place, for the searches and the check that serve both.
struct EntryList {
  // Gives decoded entries the same size, offset, sectors and name calls that ImgDirectory has, so
  // the search templates serve both.
  std::span<const ImgEntry> entries;
  size_t size() const { return entries.size(); }
  uint32_t offset(size_t index) const { return entries[index].offset; }
  uint32_t sectors(size_t index) const { return entries[index].size; }
  std::string_view name(size_t index) const { return entries[index].name; }
};

template <class Directory>
std::optional<size_t> find_first(const Directory& directory, std::string_view name, NameMatch match) {
  for (size_t i = 0; i < directory.size(); ++i) {
    if (img_names_equal(directory.name(i), name, match)) return i;
  }
  return std::nullopt;
}

template <class Directory>
std::optional<size_t> find_last(const Directory& directory, std::string_view name, NameMatch match) {
  // Counting down from size and reading i - 1 keeps the unsigned index from wrapping below zero.
  for (size_t i = directory.size(); i > 0; --i) {
    if (img_names_equal(directory.name(i - 1), name, match)) return i - 1;
  }
  return std::nullopt;
}

}  // namespace

ImgEntry decode_img_entry(std::span<const uint8_t, img_entry::kSize> bytes) {
  return {base::load_u32le(bytes.data() + img_entry::kOffsetAt), base::load_u32le(bytes.data() + img_entry::kSectorsAt),
          std::string(stored_name(bytes))};
}

ImgEntryBytes encode_img_entry(const ImgEntry& entry) {
  // Zero-filled, so a name shorter than the field is terminated and followed only by zeros; a name
  // that fills the field has no terminator.
  ImgEntryBytes bytes{};
  base::store_u32le(bytes.data() + img_entry::kOffsetAt, entry.offset);
  base::store_u32le(bytes.data() + img_entry::kSectorsAt, entry.size);
  const std::string_view name = field_part(entry.name);
  std::memcpy(bytes.data() + img_entry::kNameAt, name.data(), name.size());
  return bytes;
}

std::vector<ImgEntry> decode_img_directory(std::span<const uint8_t> bytes, size_t count) {
  std::vector<ImgEntry> entries;
  entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // bytes must hold at least count entries.
    entries.push_back(decode_img_entry(bytes.subspan(i * img_entry::kSize).first<img_entry::kSize>()));
  }
  return entries;
}

std::vector<uint8_t> encode_img_directory(std::span<const ImgEntry> entries) {
  std::vector<uint8_t> bytes;
  bytes.reserve(entries.size() * img_entry::kSize);
  for (const ImgEntry& entry : entries) {
    const ImgEntryBytes one = encode_img_entry(entry);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return bytes;
}

// The name exactly as decode_img_entry reads it back after encoding.
std::string img_field_name(std::string_view name) { return std::string(field_part(name)); }

bool img_names_equal(std::string_view stored, std::string_view wanted, NameMatch match) {
  if (match == NameMatch::kExact) return stored == wanted;
  // Plain ASCII names, nearly all of them, fold the same either way.
  if (base::is_ascii(stored) && base::is_ascii(wanted)) return equal_ascii_ignoring_case(stored, wanted);
  // Names from old archives need not be UTF-8; for those only ASCII letters fold, so two
  // different non-UTF-8 names never compare equal through a replacement character.
  if (is_valid_utf8(stored) && is_valid_utf8(wanted)) return base::equal_ignoring_case(stored, wanted);
  return equal_ascii_ignoring_case(stored, wanted);
}

std::string img_name_key(std::string_view name) { return base::upper_utf8(name); }

uint32_t ImgDirectory::offset(size_t index) const { return base::load_u32le(at(index).data() + img_entry::kOffsetAt); }

uint32_t ImgDirectory::sectors(size_t index) const { return base::load_u32le(at(index).data() + img_entry::kSectorsAt); }

std::string_view ImgDirectory::name(size_t index) const { return stored_name(at(index)); }

ImgEntry ImgDirectory::entry(size_t index) const { return decode_img_entry(at(index)); }

std::span<const uint8_t> ImgDirectory::bytes_from(size_t index) const {
  return std::span<const uint8_t>(bytes_).subspan(index * img_entry::kSize);
}

ImgEntryBytes ImgDirectory::encoded_at(size_t index, const ImgEntry& entry) const {
  ImgEntryBytes bytes = encode_img_entry(entry);
  // An index past the end, or a changed name, gets the plain encoding.
  if (index >= size() || name(index) != entry.name) return bytes;
  const auto old = at(index);
  // With the name unchanged, every byte from one past its terminator to the end of the entry comes
  // from the old entry, so bytes left after the terminator survive a rewrite. For "A.TXT" the copy
  // starts at kNameAt + 6.
  const size_t tail = img_entry::kNameAt + entry.name.size() + 1;
  if (tail < img_entry::kSize) std::copy(old.begin() + static_cast<std::ptrdiff_t>(tail), old.end(), bytes.begin() + static_cast<std::ptrdiff_t>(tail));
  return bytes;
}

void ImgDirectory::set(size_t index, const ImgEntry& entry) {
  const ImgEntryBytes bytes = encoded_at(index, entry);
  // index must name an existing entry; its bytes are overwritten in place.
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(index * img_entry::kSize));
}

void ImgDirectory::push_back(const ImgEntry& entry) {
  const ImgEntryBytes bytes = encode_img_entry(entry);
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void ImgDirectory::insert(size_t index, const ImgEntry& entry) {
  const ImgEntryBytes bytes = encode_img_entry(entry);
  // Entries from index on move back by one, so their indices grow by one.
  bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(index * img_entry::kSize), bytes.begin(), bytes.end());
}

void ImgDirectory::erase(size_t index) {
  const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(index * img_entry::kSize);
  // Later entries move forward, so their indices drop by one.
  bytes_.erase(first, first + static_cast<std::ptrdiff_t>(img_entry::kSize));
}

std::span<const uint8_t, img_entry::kSize> ImgDirectory::at(size_t index) const {
  return std::span<const uint8_t>(bytes_).subspan(index * img_entry::kSize).first<img_entry::kSize>();
}

std::optional<size_t> find_first_img_entry(std::span<const ImgEntry> entries, std::string_view name,
                                           NameMatch match) {
  return find_first(EntryList{entries}, name, match);
}

std::optional<size_t> find_first_img_entry(const ImgDirectory& directory, std::string_view name,
                                           NameMatch match) {
  return find_first(directory, name, match);
}

std::optional<size_t> find_last_img_entry(std::span<const ImgEntry> entries, std::string_view name,
                                          NameMatch match) {
  return find_last(EntryList{entries}, name, match);
}

std::optional<size_t> find_last_img_entry(const ImgDirectory& directory, std::string_view name,
                                          NameMatch match) {
  return find_last(directory, name, match);
}

Result<uint32_t> img_sectors_for(uint64_t bytes) {
  // Rounds up to whole sectors, so kSectorSize + 1 bytes take 2 sectors. More than the 32-bit
  // field holds is reported as a bad parameter, not as a full archive.
  uint64_t sectors = round_up_units(bytes, kSectorSize);
  if (sectors > kMaxField) {
    return base::make_error(base::error::kInvalidParameter, "data of " + std::to_string(bytes) +
                                                                " bytes is too large for an archive entry");
  }
  return static_cast<uint32_t>(sectors);
}

Result<uint32_t> img_sector_at(uint64_t bytes) {
  // The sector holding this byte position, rounded down. A sector the 32-bit field cannot hold
  // means the archive is full.
  uint64_t sector = bytes / kSectorSize;
  if (sector > kMaxField) return archive_full();
  return static_cast<uint32_t>(sector);
}

}  // namespace varnel::archives
