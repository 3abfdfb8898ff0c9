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

}  // namespace

ImgEntry decode_img_entry(std::span<const uint8_t, img_entry::kSize> bytes) {
  ImgEntry entry;
  entry.offset = base::load_u32le(bytes.data() + img_entry::kOffsetAt);
  entry.size = base::load_u32le(bytes.data() + img_entry::kSectorsAt);
  entry.name = base::load_fixed_text(bytes.subspan(img_entry::kNameAt, img_entry::kNameWidth));
  return entry;
}

ImgEntryBytes encode_img_entry(const ImgEntry& entry) {
  ImgEntryBytes bytes{};
  base::store_u32le(bytes.data() + img_entry::kOffsetAt, entry.offset);
  base::store_u32le(bytes.data() + img_entry::kSectorsAt, entry.size);
  std::string name = img_field_name(entry.name);
  std::memcpy(bytes.data() + img_entry::kNameAt, name.data(), name.size());
  return bytes;
}

std::vector<ImgEntry> decode_img_directory(std::span<const uint8_t> bytes, size_t count) {
  std::vector<ImgEntry> entries;
  entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    entries.push_back(decode_img_entry(bytes.subspan(i * img_entry::kSize).first<img_entry::kSize>()));
  }
  return entries;
}

std::vector<uint8_t> encode_img_directory(std::span<const ImgEntry> entries) {
  std::vector<uint8_t> bytes;
  bytes.reserve(entries.size() * img_entry::kSize);
  for (const ImgEntry& entry : entries) {
    ImgEntryBytes one = encode_img_entry(entry);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return bytes;
}

std::string img_field_name(std::string_view name) {
  name = name.substr(0, std::min(name.find('\0'), img_entry::kNameWidth));
  return std::string(name);
}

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

std::string img_name_key(std::string_view name) {
  if (!is_ascii(name)) return base::upper_utf8(name);
  // Done directly for the plain ASCII names nearly every archive holds.
  std::string key(name);
  for (char& c : key) c = ascii_upper(c);
  return key;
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
