#include "actions/archives/img_entry.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/text.h"

namespace varnel::archives {

namespace {

constexpr uint64_t kMaxField = std::numeric_limits<uint32_t>::max();

bool is_valid_utf8(std::string_view text) { return base::utf16_to_utf8(base::utf8_to_utf16(text)) == text; }

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_ascii_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

// The part of a name the field keeps, without a copy: directories of thousands of entries
// are decoded at every open and encoded again when an entry is taken out.
std::string_view field_part(std::string_view name) {
  return name.substr(0, std::min(name.find('\0'), img_entry::kNameWidth));
}

// Encodes into 32 bytes that are zero beforehand.
void store_img_entry(const ImgEntry& entry, uint8_t* bytes) {
  base::store_u32le(bytes + img_entry::kOffsetAt, entry.offset);
  base::store_u32le(bytes + img_entry::kSectorsAt, entry.size);
  const std::string_view name = field_part(entry.name);
  std::memcpy(bytes + img_entry::kNameAt, name.data(), name.size());
}

}  // namespace

ImgEntry decode_img_entry(std::span<const uint8_t, img_entry::kSize> bytes) {
  const char* name = reinterpret_cast<const char*>(bytes.data() + img_entry::kNameAt);
  // Names are short: a plain loop finds their end sooner than a call would.
  size_t length = 0;
  while (length < img_entry::kNameWidth && name[length] != '\0') ++length;
  return {base::load_u32le(bytes.data() + img_entry::kOffsetAt), base::load_u32le(bytes.data() + img_entry::kSectorsAt),
          std::string(name, length)};
}

ImgEntryBytes encode_img_entry(const ImgEntry& entry) {
  ImgEntryBytes bytes{};
  store_img_entry(entry, bytes.data());
  return bytes;
}

void decode_img_directory(std::span<const uint8_t> bytes, size_t count, std::vector<ImgEntry>& entries) {
  for (size_t i = 0; i < count; ++i) {
    entries.push_back(decode_img_entry(bytes.subspan(i * img_entry::kSize).first<img_entry::kSize>()));
  }
}

std::vector<ImgEntry> decode_img_directory(std::span<const uint8_t> bytes, size_t count) {
  std::vector<ImgEntry> entries;
  entries.reserve(count);
  decode_img_directory(bytes, count, entries);
  return entries;
}

std::vector<uint8_t> encode_img_directory(std::span<const ImgEntry> entries) {
  std::vector<uint8_t> bytes(entries.size() * img_entry::kSize);
  for (size_t i = 0; i < entries.size(); ++i) store_img_entry(entries[i], bytes.data() + i * img_entry::kSize);
  return bytes;
}

std::string img_field_name(std::string_view name) { return std::string(field_part(name)); }

bool img_names_equal(std::string_view stored, std::string_view wanted, NameMatch match) {
  if (match == NameMatch::kExact) return stored == wanted;
  // Plain ASCII names, nearly all of them, fold the same either way; checked first because
  // look-ups compare a name with every entry of a directory.
  if (is_ascii(stored) && is_ascii(wanted)) return equal_ascii_ignoring_case(stored, wanted);
  // Names from old archives need not be UTF-8; for those only ASCII letters fold, so two
  // different non-UTF-8 names never compare equal through a replacement character.
  if (is_valid_utf8(stored) && is_valid_utf8(wanted)) return base::equal_ignoring_case(stored, wanted);
  return equal_ascii_ignoring_case(stored, wanted);
}

uint64_t img_name_hash(std::string_view name) {
  // FNV-1a over the name in upper case, folded directly for the plain ASCII names nearly
  // every archive holds.
  constexpr uint64_t kBasis = 14695981039346656037ULL;
  constexpr uint64_t kPrime = 1099511628211ULL;
  const auto hash = [](std::string_view text, auto fold) {
    uint64_t value = kBasis;
    for (char c : text) value = (value ^ static_cast<unsigned char>(fold(c))) * kPrime;
    return value;
  };
  if (is_ascii(name)) return hash(name, ascii_upper);
  return hash(base::upper_utf8(name), [](char c) { return c; });
}

std::optional<size_t> find_first_img_entry(std::span<const ImgEntry> entries, std::string_view name,
                                           NameMatch match) {
  for (size_t i = 0; i < entries.size(); ++i) {
    if (img_names_equal(entries[i].name, name, match)) return i;
  }
  return std::nullopt;
}

std::optional<size_t> find_last_img_entry(std::span<const ImgEntry> entries, std::string_view name,
                                          NameMatch match) {
  for (size_t i = entries.size(); i > 0; --i) {
    if (img_names_equal(entries[i - 1].name, name, match)) return i - 1;
  }
  return std::nullopt;
}

std::optional<size_t> first_data_entry(std::span<const ImgEntry> entries) {
  std::optional<size_t> first;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!first || entries[i].offset < entries[*first].offset) first = i;
  }
  return first;
}

Status check_img_entries(std::span<const ImgEntry> entries, uint64_t data_floor, uint64_t length) {
  for (size_t i = 0; i < entries.size(); ++i) {
    const ImgEntry& entry = entries[i];
    // Made only for a message: archives are checked whole at every open.
    const auto which = [&] { return "entry " + std::to_string(i) + " \"" + entry.name + "\""; };
    if (entry.data_end() > length || entry.data_begin() > length) {
      return broken_archive(which() + " lies beyond the end of the data (" + std::to_string(length) + " bytes)");
    }
    if (entry.size > 0 && entry.data_begin() < data_floor) {
      return broken_archive(which() + " overlaps the directory");
    }
  }
  return {};
}

Result<uint32_t> img_sectors_for(uint64_t bytes) {
  uint64_t sectors = round_up_units(bytes, kSectorSize);
  if (sectors > kMaxField) {
    return base::make_error(base::error::kInvalidParameter, "data of " + std::to_string(bytes) +
                                                                " bytes is too large for an archive entry");
  }
  return static_cast<uint32_t>(sectors);
}

Result<uint32_t> img_sector_at(uint64_t bytes) {
  uint64_t sector = bytes / kSectorSize;
  if (sector > kMaxField) return archive_full();
  return static_cast<uint32_t>(sector);
}

}  // namespace varnel::archives
