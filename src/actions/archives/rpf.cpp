/*
 * Reads and changes RPF archives of versions 2 and 3: a header, a table of fixed-size entries and,
 * for version 2, a block of zero-terminated names after the entries. Version 3 stores instead a
 * hash of each name without its extension. Each entry's offset word also holds either a directory
 * bit or a resource type. open reads the table and deciphers it when flagged, then parse checks it
 * and fills the cached header, entries and names. A change writes its data first, in place or past
 * everything in use, then the entry or the whole table, then the count fields, and updates the
 * cache only after those writes succeed. When a change fails, resync rereads the file, or leaves
 * the writer stale so that later calls refuse.
 */
#include "actions/archives/rpf.h"

#include <algorithm>
#include <utility>

#include "actions/archives/img_entry.h"
#include "base/text.h"

namespace varnel::archives {

namespace {

// Extensions are matched after being lowered to ASCII lower case; any other extension gets type 0,
// meaning untyped.
constexpr std::pair<std::string_view, uint32_t> kResourceTypes[] = {
    {".xtd", 7}, {".wtd", 8}, {".wbd", 32}, {".xpfl", 36}, {".xdr", 109}, {".wdr", 110}, {".wft", 112},
};

// The one-at-a-time hash's constants: (h + c) × 1025, then h × 9 and h × 32769 at the end.
constexpr uint32_t kHashAddShift = 10;
constexpr uint32_t kHashXorShift = 6;
constexpr uint32_t kHashFinalAddShift = 3;
constexpr uint32_t kHashFinalXorShift = 11;
constexpr uint32_t kHashFinalLastShift = 15;
constexpr uint32_t kHashReserved = 2;  // 0 and 1 are not hashes

// How far beyond the grown table the first file's data still counts as in the way: the
// margins this writer has always kept, past the table's exact end.
constexpr uint64_t kNameGrowthMargin = 5;
constexpr uint64_t kHashGrowthMargin = 20;

uint32_t magic_of(int version) { return version == 2 ? rpf::kMagicVersion2 : rpf::kMagicVersion3; }

// A directory's offset word is its offset with the directory bit set; a file's is its offset
// joined with its resource type. decode_entry splits the word again with the directory bit and
// kTypeMask.
std::array<uint8_t, rpf::kEntrySize> encode_entry(const TRPFFile& entry) {
  std::array<uint8_t, rpf::kEntrySize> bytes{};
  base::store_u32le(bytes.data() + rpf::kNameAt, entry.name_field);
  base::store_u32le(bytes.data() + rpf::kSizeAt, entry.size);
  uint32_t offset = entry.directory ? (entry.offset | rpf::kDirectoryBit) : (entry.offset | entry.resource_type);
  base::store_u32le(bytes.data() + rpf::kOffsetAt, offset);
  base::store_u32le(bytes.data() + rpf::kLastAt, entry.last);
  return bytes;
}

TRPFFile decode_entry(const uint8_t* bytes) {
  TRPFFile entry;
  entry.name_field = base::load_u32le(bytes + rpf::kNameAt);
  entry.size = base::load_u32le(bytes + rpf::kSizeAt);
  uint32_t offset = base::load_u32le(bytes + rpf::kOffsetAt);
  entry.directory = (offset & rpf::kDirectoryBit) != 0;
  // A directory keeps every bit except the directory bit as its offset and has no type; for a
  // file, the bits under kTypeMask become the type.
  entry.offset = entry.directory ? (offset & ~rpf::kDirectoryBit) : (offset & ~rpf::kTypeMask);
  entry.resource_type = entry.directory ? 0 : (offset & rpf::kTypeMask);
  entry.last = base::load_u32le(bytes + rpf::kLastAt);
  return entry;
}

std::string without_extension(std::string_view name) {
  return std::string(name.substr(0, name.size() - extension_of(name).size()));
}

// The flags word stored in the `last` field of typed resources; data too short to hold it gives 0.
uint32_t data_flags(std::span<const uint8_t> data) {
  return data.size() >= rpf::kDataFlagsAt + sizeof(uint32_t) ? base::load_u32le(data.data() + rpf::kDataFlagsAt) : 0;
}

}  // namespace

std::optional<size_t> TRPFWriter::root_index(const std::vector<TRPFFile>& entries, int version) {
  for (size_t i = 0; i < entries.size(); ++i) {
    const TRPFFile& entry = entries[i];
    // The version 2 root is found by its stored name, the version 3 root by the hash of kRootName;
    // the first directory that matches wins.
    const bool is_root = version == 2 ? entry.name == rpf::kRootName : entry.name_field == name_hash(rpf::kRootName);
    if (entry.directory && is_root) return i;
  }
  return std::nullopt;
}

uint32_t TRPFWriter::name_hash(std::string_view text) {
  uint32_t h = 0;
  for (char c : lower_ascii(base::utf8_to_ansi(text))) {
    // Each byte is sign-extended, so bytes from 0x80 upward add as negative values, wrapping
    // modulo 2^32.
    h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    h += h << kHashAddShift;
    h ^= h >> kHashXorShift;
  }
  h += h << kHashFinalAddShift;
  h ^= h >> kHashFinalXorShift;
  h += h << kHashFinalLastShift;
  // An empty text hashes to 0, which is raised to 2; 1 becomes 3.
  return h < kHashReserved ? h + kHashReserved : h;
}

uint32_t TRPFWriter::resource_type(std::string_view name) {
  const std::string extension = lower_ascii(extension_of(name));
  for (const auto& [known, type] : kResourceTypes) {
    if (extension == known) return type;
  }
  return 0;
}

uint32_t TRPFWriter::padding(uint64_t size) {
  const uint64_t rest = size % rpf::kAlignment;
  // A size one byte past a multiple of kAlignment gives kAlignment - 1, and an exact multiple
  // gives 0.
  return rest == 0 ? 0 : static_cast<uint32_t>(rpf::kAlignment - rest);
}

Status TRPFWriter::create(platform::File& file, int version) {
  if (version != 2 && version != 3) {
    return base::make_error(base::error::kInvalidParameter, "RPF version " + std::to_string(version) + " is not written");
  }
  TRPFFile root;
  root.directory = true;
  root.name_field = version == 2 ? 0 : name_hash(rpf::kRootName);
  // The header plus one zero-filled table block. The table size field names the whole block,
  // though only the root entry and, in version 2, its name are in it.
  std::vector<uint8_t> bytes(rpf::kTableAt + rpf::kAlignment, 0);
  base::store_u32le(bytes.data() + rpf::kMagicAt, magic_of(version));
  base::store_u32le(bytes.data() + rpf::kTableSizeAt, static_cast<uint32_t>(rpf::kAlignment));
  base::store_u32le(bytes.data() + rpf::kCountAt, 1);
  std::array<uint8_t, rpf::kEntrySize> raw = encode_entry(root);
  std::copy(raw.begin(), raw.end(), bytes.begin() + rpf::kTableAt);
  // The version 2 root's name_field of 0 points at this name, the first in the names block, with
  // the zero fill after it.
  if (version == 2) std::copy(rpf::kRootName.begin(), rpf::kRootName.end(), bytes.begin() + rpf::kTableAt + rpf::kEntrySize);
  if (Status status = write_at(file, 0, bytes); !status) return status;
  // Cuts anything the file held past the new archive.
  return file.truncate_here();
}

Result<std::vector<uint8_t>> TRPFWriter::read_table(platform::File& file, const std::optional<ArchiveKey>& key,
                                                    bool& enciphered) {
  Result<uint64_t> length = file_length(file);
  if (!length) return length.error();
  if (*length < rpf::kTableAt) {
    return broken_archive("the header is cut short (" + std::to_string(*length) + " of " +
                          std::to_string(rpf::kTableAt) + " bytes)");
  }
  std::vector<uint8_t> table(rpf::kTableAt);
  if (Status status = read_at(file, 0, table); !status) return status.error();
  const uint32_t magic = base::load_u32le(table.data() + rpf::kMagicAt);
  if (magic != rpf::kMagicVersion2 && magic != rpf::kMagicVersion3) {
    return broken_archive("not an RPF archive of version 2 or 3");
  }
  const uint64_t table_size = base::load_u32le(table.data() + rpf::kTableSizeAt);
  const uint64_t count = base::load_u32le(table.data() + rpf::kCountAt);
  const uint64_t room = *length - rpf::kTableAt;
  // The count is compared by division so that a huge count cannot overflow count × kEntrySize.
  if (table_size > room || count > room / rpf::kEntrySize) {
    return broken_archive("a table of " + std::to_string(count) + " entries in " + std::to_string(table_size) +
                          " bytes runs past the end of the file (" + std::to_string(*length) + " bytes)");
  }
  // Reads whichever is larger, the stated table size or the entries themselves, so every entry is
  // covered even when the table size field is too small.
  table.resize(static_cast<size_t>(rpf::kTableAt + std::max(table_size, count * rpf::kEntrySize)));
  if (Status status = read_at(file, rpf::kTableAt, std::span(table).subspan(rpf::kTableAt)); !status) {
    return status.error();
  }
  enciphered = base::load_u32le(table.data() + rpf::kEncryptedAt) != 0;
  if (enciphered) {
    Result<ArchiveCipher> cipher = ArchiveCipher::create(key);
    if (!cipher) return cipher.error();
    // Only the stated table size is deciphered. The flag is cleared in the copy so that writing it
    // back yields a plain archive.
    cipher->decrypt(std::span(table).subspan(rpf::kTableAt, static_cast<size_t>(table_size)));
    base::store_u32le(table.data() + rpf::kEncryptedAt, 0);
  }
  return table;
}

Status TRPFWriter::decrypt(platform::File& file, const std::optional<ArchiveKey>& key) {
  bool enciphered = false;
  Result<std::vector<uint8_t>> table = read_table(file, key, enciphered);
  if (!table) return table.error();
  // A plain archive leaves the file untouched.
  if (!enciphered) return {};
  // With the cleared flag, in the same write.
  return write_deciphered(file, *table);
}

Result<TRPFWriter> TRPFWriter::open(platform::File& file, const std::optional<ArchiveKey>& key) {
  TRPFWriter writer(file);
  bool enciphered = false;
  Result<std::vector<uint8_t>> table = read_table(file, key, enciphered);
  if (!table) return table.error();
  Result<uint64_t> length = file_length(file);
  if (!length) return length.error();
  if (Status status = writer.parse(std::move(*table), *length); !status) return status.error();
  // A deciphered table exists only in memory, so changes are refused until decrypt has rewritten
  // the file.
  writer.read_only_ = enciphered;
  return writer;
}

Status TRPFWriter::parse(std::vector<uint8_t> table, uint64_t length) {
  const int version = base::load_u32le(table.data() + rpf::kMagicAt) == rpf::kMagicVersion2 ? 2 : 3;
  const size_t count = base::load_u32le(table.data() + rpf::kCountAt);
  const size_t names_at = static_cast<size_t>(entries_end(count));
  std::vector<TRPFFile> entries;
  entries.reserve(count);
  size_t names_used = 0;
  for (size_t i = 0; i < count; ++i) {
    TRPFFile entry = decode_entry(table.data() + rpf::kTableAt + i * rpf::kEntrySize);
    if (version == 2) {
      // A version 2 name_field is an offset into the names block, which starts right after the
      // entries.
      if (entry.name_field >= table.size() - names_at) {
        return broken_archive("the name of entry " + std::to_string(i) + " lies outside the table");
      }
      auto begin = table.begin() + static_cast<std::ptrdiff_t>(names_at + entry.name_field);
      auto terminator = std::find(begin, table.end(), uint8_t{0});
      if (terminator == table.end()) {
        return broken_archive("the name of entry " + std::to_string(i) + " runs past the table");
      }
      entry.name.assign(begin, terminator);
      // names_used is the furthest terminator's end from the block's start. For names "a" at 0 and
      // "bc" at 2 it comes to 5.
      names_used = std::max(names_used, static_cast<size_t>(terminator - table.begin()) + 1 - names_at);
    } else {
      // Version 3 names are not stored, so the hash in decimal stands in as the name.
      entry.name = std::to_string(entry.name_field);
    }
    entries.push_back(std::move(entry));
  }
  const std::optional<size_t> root = root_index(entries, version);
  ConsistencyReport report;
  std::vector<Claim> claims;
  uint64_t claimed_end = 0;
  for (size_t i = 0; i < count; ++i) {
    const TRPFFile& entry = entries[i];
    if (entry.directory) continue;
    const uint64_t end = uint64_t{entry.offset} + entry.size;
    // An end that reaches the directory bit could not be stored in the offset word.
    if (end >= rpf::kDirectoryBit) {
      report.add(fatal_finding(FindingKind::kOverflow, entry_label(i, entry.name) + " ends past the offsets' range"));
    }
    claims.push_back({i, entry.name, entry.offset, end});
    claimed_end = std::max(claimed_end, end);
  }
  // Data may not start inside the table's used bytes (entries plus names) or run past the file's
  // length; offsets are in bytes, hence unit 1.
  check_claims(claims, names_at + names_used, length, 1, report);
  if (Status status = report.refusal(); !status) return status;
  // The writer's state is replaced only after every check has passed, so a refused table leaves a
  // previous state intact.
  consistency_ = std::move(report);
  claimed_end_ = claimed_end;
  version_ = version;
  names_.assign(table.begin() + static_cast<std::ptrdiff_t>(names_at),
                table.begin() + static_cast<std::ptrdiff_t>(names_at + names_used));
  // head_ keeps only the header bytes; entries and names are kept decoded.
  table.resize(rpf::kTableAt);
  head_ = std::move(table);
  entries_ = std::move(entries);
  root_ = root;
  length_ = length;
  stale_ = false;
  return {};
}

// Rereads the file without a key, because only plain archives are written. A successful parse
// clears stale_; otherwise the writer stays stale and refuses further calls. The original failure
// is returned either way.
Status TRPFWriter::resync(Status failure) {
  stale_ = true;
  bool enciphered = false;
  Result<std::vector<uint8_t>> table = read_table(*file_, std::nullopt, enciphered);
  Result<uint64_t> length = file_length(*file_);
  if (table && length) (void)parse(std::move(*table), *length);
  return failure;
}

std::optional<TRPFFile> TRPFWriter::entry(size_t index) const {
  if (index >= entries_.size()) return std::nullopt;
  return entries_[index];
}

std::optional<size_t> TRPFWriter::find(std::string_view name) const {
  // Version 3 compares the hash of the name without its extension, so names differing only in
  // extension or case match the same entry.
  const uint32_t hash = version_ == 3 ? name_hash(without_extension(name)) : 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const TRPFFile& entry = entries_[i];
    if (entry.directory) continue;
    bool match = version_ == 2 ? img_names_equal(entry.name, name, NameMatch::kIgnoreCase) : entry.name_field == hash;
    if (match) return i;
  }
  return std::nullopt;
}

Status TRPFWriter::read(size_t index, base::ByteSink& out) {
  if (stale_) return stale_archive();
  if (index >= entries_.size() || entries_[index].directory) {
    return no_such_entry(index);
  }
  return copy_out(*file_, entries_[index].offset, entries_[index].size, length_, out);
}

Result<std::vector<uint8_t>> TRPFWriter::read(size_t index) { return read_into_memory(*this, index); }

uint64_t TRPFWriter::append_at(uint64_t needed_end) const {
  // The largest of the file's length, the furthest end claimed at open and `needed_end`, each
  // rounded up to kAlignment. A length of 3 units plus 5 bytes with nothing larger gives 4 units.
  // Taking claimed_end_ keeps new data off ranges that entries claimed at open, even after those
  // entries have moved.
  return std::max({round_up_units(length_, rpf::kAlignment), round_up_units(claimed_end_, rpf::kAlignment),
                   round_up_units(needed_end, rpf::kAlignment)}) *
         rpf::kAlignment;
}

Status TRPFWriter::write_entry(size_t index) {
  // Writes only that entry's slot; the count and the other entries stay as they are.
  return write_at(*file_, entries_end(index), encode_entry(entries_[index]));
}

Status TRPFWriter::pad_end() {
  const uint32_t missing = padding(length_);
  if (missing == 0) return {};
  const std::vector<uint8_t> zeros(missing, 0);
  // length_ grows only once the zeros are written.
  if (Status status = write_at(*file_, length_, zeros); !status) return status;
  length_ += missing;
  return {};
}

Status TRPFWriter::move_to_end(size_t index, uint64_t needed_end) {
  TRPFFile& entry = entries_[index];
  const uint64_t target = append_at(needed_end);
  // The new end must stay below the directory bit, or the offset could not be stored.
  if (target + entry.size >= rpf::kDirectoryBit) return archive_full();
  // The old bytes stay in the file unreferenced.
  if (Status status = copy_within(*file_, entry.offset, target, entry.size); !status) return status;
  const uint32_t old_offset = entry.offset;
  entry.offset = static_cast<uint32_t>(target);
  // The entry is written only after its data has been copied, so a failure in between leaves the
  // table pointing at the old copy. The cached offset is then set back to match.
  if (Status status = write_entry(index); !status) {
    entry.offset = old_offset;
    return status;
  }
  length_ = std::max(length_, target + entry.size);
  return {};
}

std::vector<size_t> TRPFWriter::in_way(uint64_t trigger_end, uint64_t needed_end) const {
  // Directories have no data, so they can never be in the way.
  std::vector<std::optional<uint64_t>> begins;
  for (const TRPFFile& entry : entries_) {
    begins.push_back(entry.directory ? std::nullopt : std::optional<uint64_t>(entry.offset));
  }
  return entries_in_way(begins, trigger_end, needed_end);
}

Status TRPFWriter::make_table_room(uint64_t trigger_end, uint64_t needed_end) {
  // Moves are made in the order in_way gives. Each move is already recorded in the file, so a
  // failure stops here and keeps the earlier moves.
  for (size_t index : in_way(trigger_end, needed_end)) {
    if (Status status = move_to_end(index, needed_end); !status) return status;
  }
  return {};
}

uint64_t TRPFWriter::table_growth(std::string_view name) const {
  // Version 2 also grows the names block by the name and its terminator.
  return rpf::kEntrySize + (version_ == 2 ? name.size() + 1 : 0);
}

std::pair<uint64_t, uint64_t> TRPFWriter::grown_table(std::string_view name) const {
  const uint64_t table_end = table_used_end() + table_growth(name);
  return {table_end, table_end + (version_ == 2 ? kNameGrowthMargin : kHashGrowthMargin)};
}

std::vector<size_t> TRPFWriter::in_way_of_add(std::string_view name) const {
  // The same entries that add would move, so an undo knows which data changed place.
  const auto [table_end, trigger_end] = grown_table(name);
  return in_way(trigger_end, table_end);
}

uint32_t TRPFWriter::table_size() const { return base::load_u32le(head_.data() + rpf::kTableSizeAt); }

bool TRPFWriter::unused(uint64_t begin, uint64_t end, std::optional<size_t> except) const {
  // Nothing before the table's used end counts as unused.
  if (begin < table_used_end()) return false;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const TRPFFile& entry = entries_[i];
    // Directories and empty entries hold no bytes, and `except` is left out so an entry may reuse
    // its own range.
    if (i == except || entry.directory || entry.size == 0) continue;
    if (entry.offset < end && begin < uint64_t{entry.offset} + entry.size) return false;
  }
  return true;
}

Result<bool> TRPFWriter::fits_back(uint64_t begin, std::span<const uint8_t> data, size_t except) const {
  if (begin < table_used_end()) return false;
  std::vector<std::pair<uint64_t, uint64_t>> claimed;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const TRPFFile& entry = entries_[i];
    if (i != except && !entry.directory && entry.size > 0) claimed.emplace_back(entry.offset, uint64_t{entry.offset} + entry.size);
  }
  // Other entries' ranges may be overwritten only where the bytes already equal `data`.
  return same_where_claimed(*file_, length_, begin, data, claimed);
}

Result<std::vector<uint8_t>> TRPFWriter::read_bytes(uint64_t at, uint64_t size) {
  return read_before_end(*file_, at, size, length_);
}

Status TRPFWriter::put_back_unused(uint64_t at, std::span<const uint8_t> bytes) {
  if (stale_) return stale_archive();
  const auto free = [&](uint64_t begin, uint64_t end) { return unused(begin, end, std::nullopt); };
  // Writes only where unused reports no entry and nothing of the table; a failed write resyncs.
  if (Status status = write_unused(*file_, at, bytes, length_, free); !status) return resync(status);
  return {};
}

Status TRPFWriter::cut_unused_end(uint64_t not_below) {
  if (stale_) return stale_archive();
  // The file is never cut below `not_below` or into the table.
  uint64_t end = std::max(not_below, rpf::kTableAt + table_size());
  for (const TRPFFile& entry : entries_) {
    if (!entry.directory) end = std::max(end, end_held(entry.offset, uint64_t{entry.offset} + entry.size, not_below));
  }
  // An end above `not_below` is rounded up to kAlignment, keeping the padding that follows the
  // last data.
  if (end > not_below) end = round_up_units(end, rpf::kAlignment) * rpf::kAlignment;
  // Only shortens the file, never lengthens it.
  if (end >= length_) return {};
  if (Status status = cut_at(*file_, end); !status) return resync(status);
  length_ = end;
  return {};
}

Status TRPFWriter::add_or_replace(std::string_view name, base::ByteSource& data, uint32_t size) {
  if (stale_) return stale_archive();
  if (read_only_) return must_decrypt_first();
  // All `size` bytes are read before anything in the file changes.
  std::vector<uint8_t> bytes(size);
  if (Status status = base::read_exact(data, bytes); !status) return status;
  std::optional<size_t> found = find(name);
  Status status = found ? replace(*found, bytes) : add(name, bytes);
  // Any failure resyncs, since a change may have stopped halfway.
  return status ? status : resync(status);
}

Status TRPFWriter::add(std::string_view name, std::span<const uint8_t> data) {
  // A version 2 name is stored zero-terminated, so a zero inside it would cut the name short.
  if (version_ == 2 && name.find('\0') != std::string_view::npos) {
    return base::make_error(base::error::kInvalidName, "an entry name cannot hold a zero byte");
  }
  std::vector<uint8_t> names = names_;
  TRPFFile entry;
  entry.resource_type = resource_type(name);
  if (version_ == 2) {
    entry.name = std::string(name);
    // The new name goes at the end of the names block, and name_field is its offset there.
    entry.name_field = static_cast<uint32_t>(names.size());
    names.insert(names.end(), name.begin(), name.end());
    names.push_back(0);
  } else {
    entry.name_field = name_hash(without_extension(name));
    entry.name = std::to_string(entry.name_field);
  }
  const auto [table_end, trigger_end] = grown_table(name);
  // Data standing where the grown table will be is moved out first, so writing the table later
  // overwrites no entry's data.
  if (Status status = make_table_room(trigger_end, table_end); !status) return status;

  // Placed at or past the grown table's end, so the new data never lands inside the table.
  const uint64_t at = append_at(table_end);
  if (at + data.size() >= rpf::kDirectoryBit) {
    return archive_full();
  }
  if (Status status = write_at(*file_, at, data); !status) return status;
  length_ = std::max(length_, at + data.size());
  // Padding the file to kAlignment keeps the next appended data aligned.
  if (Status status = pad_end(); !status) return status;

  entry.size = static_cast<uint32_t>(data.size());
  entry.offset = static_cast<uint32_t>(at);
  entry.last = entry.resource_type != 0 ? data_flags(data) : 0;
  std::vector<TRPFFile> entries = entries_;
  entries.push_back(entry);
  // The root's `last` field counts its children, so it goes up by one with each file added.
  if (root_) ++entries[*root_].last;
  // Nothing before this call references the new data; a failure before it leaves the old table
  // intact and the written data unreferenced.
  return write_table(std::move(entries), std::move(names));
}

std::vector<uint8_t> TRPFWriter::encode_table(const std::vector<TRPFFile>& entries, const std::vector<uint8_t>& names) {
  std::vector<uint8_t> table;
  for (const TRPFFile& one : entries) {
    std::array<uint8_t, rpf::kEntrySize> raw = encode_entry(one);
    table.insert(table.end(), raw.begin(), raw.end());
  }
  table.insert(table.end(), names.begin(), names.end());
  return table;
}

Status TRPFWriter::write_table(std::vector<TRPFFile> entries, std::vector<uint8_t> names,
                               std::optional<uint32_t> table_size) {
  const std::vector<uint8_t> table = encode_table(entries, names);
  std::vector<uint8_t> header(head_.begin(), head_.begin() + rpf::kHeaderSize);
  base::store_u32le(header.data() + rpf::kCountAt, static_cast<uint32_t>(entries.size()));
  const uint64_t rounded = round_up_units(table.size(), rpf::kAlignment) * rpf::kAlignment;
  base::store_u32le(header.data() + rpf::kTableSizeAt,
                    table_size && *table_size >= table.size() ? *table_size : static_cast<uint32_t>(rounded));
  // The table before the header that counts it: cut short in between after an addition,
  // the old count still covers only old entries. (The names of version 2 follow the
  // entries and so move.)
  if (Status status = write_at(*file_, rpf::kTableAt, table); !status) {
    // Put the old table back: cut short, entries (the root's child count among them) and
    // names would be half new under the old count.
    (void)write_at(*file_, rpf::kTableAt, encode_table(entries_, names_));
    return status;
  }
  // The count and the table size go in one write, which commits the change.
  if (Status status = write_at(*file_, rpf::kCountFieldsAt, std::span(header).subspan(rpf::kCountFieldsAt, rpf::kCountFieldsSize));
      !status) {
    return status;
  }

  // The cache changes only after both writes have succeeded. root_ is searched again because
  // removing an entry shifts the indices.
  std::copy(header.begin(), header.end(), head_.begin());
  entries_ = std::move(entries);
  names_ = std::move(names);
  root_ = root_index(entries_, version_);
  length_ = std::max(length_, rpf::kTableAt + table.size());
  return {};
}

Status TRPFWriter::remove(size_t index, std::optional<uint32_t> table_size) {
  if (stale_) return stale_archive();
  if (read_only_) return must_decrypt_first();
  if (index >= entries_.size() || entries_[index].directory) return no_such_entry(index);
  std::vector<TRPFFile> entries = entries_;
  // The root's child count is lowered, but never below 0.
  if (root_ && entries[*root_].last > 0) --entries[*root_].last;
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
  // Version 2 names stay where they are, unreferenced: the other entries' name offsets
  // keep pointing at their own names; only the last name, when no other entry uses it,
  // goes with its entry. The data stays in the file unreferenced.
  std::vector<uint8_t> names = names_;
  const uint32_t name_at = entries_[index].name_field;
  // With names "a\0bc\0", removing "bc" at offset 2 gives 2 + 2 + 1 = 5, the block's size, so the
  // block is cut back to 2 bytes, provided no remaining entry's name lies at or past offset 2.
  const bool last_name = version_ == 2 && name_at + entries_[index].name.size() + 1 == names.size() &&
                         std::none_of(entries.begin(), entries.end(), [&](const TRPFFile& e) { return e.name_field >= name_at; });
  if (last_name) names.resize(name_at);
  // `table_size` lets an undo write back the table size field the archive had before.
  Status status = write_table(std::move(entries), std::move(names), table_size);
  return status ? status : resync(status);
}

Status TRPFWriter::replace(size_t index, std::span<const uint8_t> data) {
  const TRPFFile& entry = entries_[index];
  // In place only where no other entry claims the bytes too.
  const bool in_place = data.size() <= entry.size && unused(entry.offset, uint64_t{entry.offset} + data.size(), index);
  // Data that does not fit in place goes past everything in use. A typed resource takes its flags
  // from the new data; an untyped one keeps its `last`.
  return write_data(index, data, in_place ? entry.offset : append_at(0),
                    entry.resource_type != 0 ? data_flags(data) : entry.last);
}

Status TRPFWriter::restore(size_t index, base::ByteSource& data, uint32_t size, uint32_t offset, uint32_t last) {
  if (stale_) return stale_archive();
  if (read_only_) return must_decrypt_first();
  if (index >= entries_.size() || entries_[index].directory) return no_such_entry(index);
  std::vector<uint8_t> bytes(size);
  if (Status status = base::read_exact(data, bytes); !status) return status;
  // An undo first tries the entry's former offset, and only if those bytes cannot take the data
  // does it follow replace's rule. `last` is set as given.
  uint64_t at = offset;
  Result<bool> fits = fits_back(offset, bytes, index);
  if (!fits) return fits.error();
  if (!*fits) {
    const TRPFFile& entry = entries_[index];
    const bool in_place = size <= entry.size && unused(entry.offset, uint64_t{entry.offset} + size, index);
    at = in_place ? entry.offset : append_at(0);
  }
  Status status = write_data(index, bytes, at, last);
  return status ? status : resync(status);
}

Status TRPFWriter::write_data(size_t index, std::span<const uint8_t> data, uint64_t at, uint32_t last) {
  if (at + data.size() >= rpf::kDirectoryBit) return archive_full();
  TRPFFile entry = entries_[index];
  // The data is written before the entry that points at it. When it moves, the old bytes stay
  // unreferenced.
  if (Status status = write_at(*file_, at, data); !status) return status;
  length_ = std::max(length_, at + data.size());
  if (Status status = pad_end(); !status) return status;
  entry.offset = static_cast<uint32_t>(at);
  entry.size = static_cast<uint32_t>(data.size());
  entry.last = last;
  // The new entry is swapped in so that write_entry encodes it; if that write fails, it is swapped
  // back, leaving the cache as the file is.
  std::swap(entries_[index], entry);
  if (Status status = write_entry(index); !status) {
    std::swap(entries_[index], entry);
    return status;
  }
  return {};
}

}  // namespace varnel::archives
