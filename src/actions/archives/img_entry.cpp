#include "actions/archives/img_entry.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/text.h"

namespace varnel::archives {

namespace {

constexpr uint64_t kMaxField = std::numeric_limits<uint32_t>::max();

bool is_valid_utf8(std::string_view text) { return base::utf16_to_utf8(base::utf8_to_utf16(text)) == text; }

bool equal_ascii_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return base::ascii_upper(x) == base::ascii_upper(y); });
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

constexpr uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr size_t kWord = sizeof(uint64_t);

// The text eight bytes at a time, in memory order, the last piece filled up with zeros.
uint64_t load_word(const uint8_t* bytes, size_t count) {
  uint64_t word = 0;
  if (count >= kWord) {
    std::memcpy(&word, bytes, kWord);
    return word;
  }
  std::array<uint8_t, kWord> piece{};
  std::copy_n(bytes, count, piece.begin());
  std::memcpy(&word, piece.data(), kWord);
  return word;
}

// The word with only its first `count` bytes in memory order kept.
uint64_t first_bytes(uint64_t word, size_t count) {
  if (count >= kWord) return word;
  const uint64_t kept = (uint64_t{1} << (count * 8)) - 1;
  if constexpr (std::endian::native == std::endian::little) return word & kept;
  return word & ~(~uint64_t{0} >> (count * 8));
}

#if !defined(__SSE2__)
// The place of the first zero byte among eight, in memory order; 8 without one.
size_t first_zero_byte(uint64_t word) {
  const uint64_t low_bits = 0x7F * kEveryByte;
  // High bit set exactly in the zero bytes: no carry crosses from one byte to the next.
  const uint64_t zeros = ~(((word & low_bits) + low_bits) | word | low_bits);
  // A word without a zero byte counts 64 bits: 8.
  if constexpr (std::endian::native == std::endian::little) return static_cast<size_t>(std::countr_zero(zeros)) / 8;
  return static_cast<size_t>(std::countl_zero(zeros)) / 8;
}
#endif

// The name field's text, in place. Its end is looked for in the whole field at once,
// without a branch: names of every length lie side by side, and a search that stops at
// the first zero mostly guesses wrong where that is.
std::string_view stored_name(std::span<const uint8_t, img_entry::kSize> bytes) {
  static_assert(img_entry::kNameAt + img_entry::kNameWidth == img_entry::kSize && img_entry::kSize == 32);
  const uint8_t* field = bytes.data() + img_entry::kNameAt;
#if defined(__SSE2__)
  // One bit for each of the entry's 32 bytes that is zero, the name's from bit 8 on; a
  // name that fills the field ends at bit 32.
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data()));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + 16));
  const uint64_t zeros = uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, zero)))} |
                         (uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, zero)))} << 16);
  const auto length = static_cast<size_t>(
      std::countr_zero((zeros >> img_entry::kNameAt) | (uint64_t{1} << img_entry::kNameWidth)));
#else
  const size_t first = first_zero_byte(load_word(field, kWord));
  const size_t second = first_zero_byte(load_word(field + kWord, kWord));
  const size_t third = first_zero_byte(load_word(field + 2 * kWord, kWord));
  const size_t length = first + (first == kWord ? second + (second == kWord ? third : 0) : 0);
#endif
  return {reinterpret_cast<const char*>(field), length};
}

}  // namespace

ImgEntry decode_img_entry(std::span<const uint8_t, img_entry::kSize> bytes) {
  return {base::load_u32le(bytes.data() + img_entry::kOffsetAt), base::load_u32le(bytes.data() + img_entry::kSectorsAt),
          std::string(stored_name(bytes))};
}

ImgEntryBytes encode_img_entry(const ImgEntry& entry) {
  ImgEntryBytes bytes{};
  store_img_entry(entry, bytes.data());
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
  std::vector<uint8_t> bytes(entries.size() * img_entry::kSize);
  for (size_t i = 0; i < entries.size(); ++i) store_img_entry(entries[i], bytes.data() + i * img_entry::kSize);
  return bytes;
}

std::string img_field_name(std::string_view name) { return std::string(field_part(name)); }

bool img_names_equal(std::string_view stored, std::string_view wanted, NameMatch match) {
  return ImgNameMatcher(wanted, match)(stored);
}

ImgNameMatcher::ImgNameMatcher(std::string_view wanted, NameMatch match)
    : wanted_(wanted), match_(match), wanted_ascii_(base::is_ascii(wanted)) {
  // A field holding `wanted` starts with its first eight bytes, or with all of it and the
  // terminator. Without regard to case, ASCII letters differ in one bit.
  const size_t head = std::min(wanted.size(), kWord);
  first_word_ = load_word(reinterpret_cast<const uint8_t*>(wanted.data()), head);
  word_mask_ = first_bytes(~uint64_t{0}, head + 1);
  compare_mask_ = word_mask_;
  if (match == NameMatch::kIgnoreCase) compare_mask_ &= ~first_bytes(0x20 * kEveryByte, head);
}

bool ImgNameMatcher::may_equal(uint64_t stored_first_word) const {
  const uint64_t kept = stored_first_word & word_mask_;
  if (match_ == NameMatch::kIgnoreCase) {
    // Beyond ASCII a letter may fold into a sequence of another length: the whole
    // comparison decides. An ASCII character folds only to ASCII characters.
    if (!wanted_ascii_ || (kept & (0x80 * kEveryByte)) != 0) return true;
  }
  return ((kept ^ first_word_) & compare_mask_) == 0;
}

bool ImgNameMatcher::operator()(std::string_view stored) const {
  const auto* bytes = reinterpret_cast<const uint8_t*>(stored.data());
  if (!may_equal(load_word(bytes, std::min(stored.size(), kWord)))) return false;
  if (match_ == NameMatch::kExact) return stored == wanted_;
  // Plain ASCII names, nearly all of them, fold the same either way.
  if (wanted_ascii_ && base::is_ascii(stored)) return equal_ascii_ignoring_case(stored, wanted_);
  // Names from old archives need not be UTF-8; for those only ASCII letters fold, so two
  // different non-UTF-8 names never compare equal through a replacement character.
  if (is_valid_utf8(stored) && is_valid_utf8(wanted_)) return base::equal_ignoring_case(stored, wanted_);
  return equal_ascii_ignoring_case(stored, wanted_);
}

namespace {

// Eight bytes at once in ASCII upper case; other bytes are left as they are.
uint64_t ascii_upper_word(uint64_t word) {
  const uint64_t high = 0x80 * kEveryByte;
  const uint64_t from_a = (word | high) - 'a' * kEveryByte;        // high bit: at least 'a'
  const uint64_t past_z = (word | high) - ('z' + 1) * kEveryByte;  // high bit: past 'z'
  const uint64_t lower = from_a & ~past_z & ~word & high;
  return word - (lower >> 2);  // 0x80 >> 2 is the distance between the cases
}

constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;

// The length goes in last, and a final mix spreads every input bit into the low bits the
// index takes its buckets from.
uint64_t finish_hash(uint64_t value, size_t length) {
  value = (value ^ length) * kMultiplier;
  return value ^ (value >> 32);
}

// Three words that together hold every byte of a name of up to 24 bytes: the first eight
// bytes, the next eight of a name longer than sixteen, and the last eight of one longer
// than eight (overlapping the others). Longer texts are hashed by these bytes alone.
struct NameWords {
  uint64_t first = 0;
  uint64_t middle = 0;
  uint64_t last = 0;
};

// Each word is folded and multiplied on its own, so that the three are worked out side
// by side.
uint64_t hash_upper_words(const NameWords& words, size_t length) {
  constexpr uint64_t kMiddleMultiplier = 0xC2B2AE3D27D4EB4FULL;
  constexpr uint64_t kLastMultiplier = 0x165667B19E3779F9ULL;
  const uint64_t value = (ascii_upper_word(words.first) * kMultiplier) ^
                         (ascii_upper_word(words.middle) * kMiddleMultiplier) ^
                         (ascii_upper_word(words.last) * kLastMultiplier);
  return finish_hash(value, length);
}

uint64_t hash_upper_words(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const size_t length = text.size();
  NameWords words;
  words.first = load_word(bytes, length);
  if (length > 2 * kWord) words.middle = load_word(bytes + kWord, kWord);
  if (length > kWord) words.last = load_word(bytes + length - kWord, kWord);
  return hash_upper_words(words, length);
}

}  // namespace

uint64_t img_name_hash(std::string_view name) {
  // Folded word by word for the plain ASCII names nearly every archive holds. Other names
  // go through the full upper case first, which leaves no ASCII lower case for the fold.
  if (base::is_ascii(name)) return hash_upper_words(name);
  return hash_upper_words(base::upper_utf8(name));
}

template <class Visit>
void ImgDirectory::decode(Visit visit) {
  // Room for as many entries as the bytes have room for.
  blocks_.reserve(bytes_.capacity() / img_entry::kSize);
  blocks_.resize(bytes_.size() / img_entry::kSize);
  for (size_t i = 0; i < blocks_.size(); ++i) {
    const uint8_t* entry = at(i).data();
    blocks_[i] = {base::load_u32le(entry + img_entry::kOffsetAt), base::load_u32le(entry + img_entry::kSectorsAt)};
    visit(blocks_[i].first, blocks_[i].second);
  }
}

ImgDirectory::ImgDirectory(DirectoryBytes bytes) : bytes_(std::move(bytes)) {
  decode([](uint32_t, uint32_t) {});
}

std::span<const uint8_t, img_entry::kSize> ImgDirectory::at(size_t index) const {
  return std::span<const uint8_t>(bytes_).subspan(index * img_entry::kSize).first<img_entry::kSize>();
}

std::string_view ImgDirectory::name(size_t index) const { return stored_name(at(index)); }

uint64_t ImgDirectory::name_hash(size_t index) const {
  // The words straight from the field, the bytes past the name masked off; a name beyond
  // ASCII goes the long way. The last word may start before the field: the entry's offset
  // and size lie there, and the word is only kept for a name that fills it.
  const std::string_view stored = name(index);
  const size_t length = stored.size();
  const uint8_t* field = at(index).data() + img_entry::kNameAt;
  static_assert(img_entry::kNameAt >= kWord && img_entry::kNameWidth == 3 * kWord);
  const uint64_t second = load_word(field + kWord, kWord);
  const uint64_t ending = load_word(field + length - kWord, kWord);
  NameWords words;
  words.first = first_bytes(load_word(field, kWord), length);
  words.middle = length > 2 * kWord ? second : 0;
  words.last = length > kWord ? ending : 0;
  if (((words.first | words.middle | words.last) & (0x80 * kEveryByte)) != 0) return img_name_hash(stored);
  return hash_upper_words(words, length);
}

uint64_t ImgDirectory::name_word(size_t index) const { return load_word(at(index).data() + img_entry::kNameAt, kWord); }

ImgEntry ImgDirectory::entry(size_t index) const { return {offset(index), sectors(index), std::string(name(index))}; }

std::span<const uint8_t> ImgDirectory::bytes_from(size_t index) const {
  return std::span<const uint8_t>(bytes_).subspan(index * img_entry::kSize);
}

void ImgDirectory::set(size_t index, const ImgEntry& entry) {
  const ImgEntryBytes bytes = encode_img_entry(entry);
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(index * img_entry::kSize));
  blocks_[index] = {entry.offset, entry.size};
}

void ImgDirectory::push_back(const ImgEntry& entry) {
  const ImgEntryBytes bytes = encode_img_entry(entry);
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  blocks_.emplace_back(entry.offset, entry.size);
}

void ImgDirectory::erase(size_t index) {
  const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(index * img_entry::kSize);
  bytes_.erase(first, first + static_cast<std::ptrdiff_t>(img_entry::kSize));
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(index));
}

namespace {

// Decoded entries seen the way ImgDirectory shows its bytes, so that one walk serves both.
struct EntryList {
  std::span<const ImgEntry> entries;
  size_t size() const { return entries.size(); }
  uint32_t offset(size_t index) const { return entries[index].offset; }
  uint32_t sectors(size_t index) const { return entries[index].size; }
  std::string_view name(size_t index) const { return entries[index].name; }
  uint64_t name_word(size_t index) const {
    const std::string& name = entries[index].name;
    return load_word(reinterpret_cast<const uint8_t*>(name.data()), std::min(name.size(), kWord));
  }
};

template <class Directory>
std::optional<size_t> find_first(const Directory& directory, std::string_view name, NameMatch match) {
  const ImgNameMatcher matches(name, match);
  for (size_t i = 0; i < directory.size(); ++i) {
    if (matches.may_equal(directory.name_word(i)) && matches(directory.name(i))) return i;
  }
  return std::nullopt;
}

template <class Directory>
std::optional<size_t> find_last(const Directory& directory, std::string_view name, NameMatch match) {
  const ImgNameMatcher matches(name, match);
  for (size_t i = directory.size(); i > 0; --i) {
    if (matches.may_equal(directory.name_word(i - 1)) && matches(directory.name(i - 1))) return i - 1;
  }
  return std::nullopt;
}

template <class Directory>
std::optional<size_t> first_data(const Directory& directory) {
  std::optional<size_t> first;
  uint32_t lowest = 0;
  for (size_t i = 0; i < directory.size(); ++i) {
    const uint32_t offset = directory.offset(i);
    if (!first || offset < lowest) {
      first = i;
      lowest = offset;
    }
  }
  return first;
}

// How far the data of entries reaches, in sectors: where the furthest ends, and where the
// lowest that holds data starts. Worked out without branches, then compared once.
struct DataReach {
  uint64_t end = 0;
  uint64_t lowest_data = std::numeric_limits<uint64_t>::max();

  void add(uint64_t offset, uint64_t sectors) {
    end = std::max(end, offset + sectors);
    lowest_data = std::min(lowest_data, sectors > 0 ? offset : std::numeric_limits<uint64_t>::max());
  }
  // An entry ends no earlier than it starts: ending inside the file, it starts inside too.
  bool inside(uint64_t data_floor, uint64_t length) const {
    return end * kSectorSize <= length &&
           (lowest_data == std::numeric_limits<uint64_t>::max() || lowest_data * kSectorSize >= data_floor);
  }
};

// The entry at fault among entries that are not all inside, for the message.
template <class Directory>
Status entry_outside(const Directory& directory, uint64_t data_floor, uint64_t length) {
  for (size_t i = 0; i < directory.size(); ++i) {
    const uint32_t sectors = directory.sectors(i);
    const uint64_t begin = uint64_t{directory.offset(i)} * kSectorSize;
    const uint64_t end = begin + uint64_t{sectors} * kSectorSize;
    const auto which = [&] { return "entry " + std::to_string(i) + " \"" + std::string(directory.name(i)) + "\""; };
    if (end > length) {
      return broken_archive(which() + " lies beyond the end of the data (" + std::to_string(length) + " bytes)");
    }
    if (sectors > 0 && begin < data_floor) {
      return broken_archive(which() + " overlaps the directory");
    }
  }
  return {};
}

}  // namespace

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

std::optional<size_t> first_data_entry(const ImgDirectory& directory) { return first_data(directory); }

Status check_img_entries(std::span<const ImgEntry> entries, uint64_t data_floor, uint64_t length) {
  DataReach reach;
  for (const ImgEntry& entry : entries) reach.add(entry.offset, entry.size);
  if (reach.inside(data_floor, length)) return {};
  return entry_outside(EntryList{entries}, data_floor, length);
}

Result<ImgDirectory> ImgDirectory::read(DirectoryBytes bytes, uint64_t data_floor, uint64_t length) {
  ImgDirectory directory;
  directory.bytes_ = std::move(bytes);
  DataReach reach;
  directory.decode([&reach](uint32_t offset, uint32_t sectors) { reach.add(offset, sectors); });
  if (!reach.inside(data_floor, length)) return entry_outside(directory, data_floor, length).error();
  return directory;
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
