/*
 * Reads, checks and edits IMG version 3 archives: a header, a table of fixed-size entries followed
 * by a block of zero-terminated names, then entry data in whole blocks. read_table loads the
 * header and table, deciphering them with the key when the magic does not match, and parse
 * validates them before it replaces any of the object's state. Every edit writes the file first
 * and only then updates the in-memory entries, names and length. A failed write goes through
 * resync, which rereads the file and leaves the object stale until a reread parses. Enciphered
 * archives open read-only, and decrypt writes the table back in the clear.
 */
#include "actions/archives/img_v3.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "actions/archives/compressor.h"
#include "actions/archives/img_entry.h"

namespace varnel::archives {

namespace {

// resource_type matches these against the lowercased extension of an entry name; a name with none
// of them gets type 0.
constexpr std::pair<std::string_view, uint32_t> kResourceTypes[] = {
    {".wad", 1}, {".wtd", 8}, {".wbd", 32}, {".wdr", 110}, {".wft", 112}, {".whm", 1}, {".wdd", 110}, {".wbn", 110},
};

// Only the fixed fields are encoded; the name lives in the table's name block, not in the entry
// bytes.
std::array<uint8_t, img_v3::kEntrySize> encode_entry(const ImgV3Entry& entry) {
  std::array<uint8_t, img_v3::kEntrySize> bytes{};
  base::store_u32le(bytes.data() + img_v3::kFlagsAt, entry.flags);
  base::store_u32le(bytes.data() + img_v3::kTypeAt, entry.type);
  base::store_u32le(bytes.data() + img_v3::kOffsetAt, entry.offset);
  base::store_u16le(bytes.data() + img_v3::kBlocksAt, entry.blocks);
  base::store_u16le(bytes.data() + img_v3::kUnusedAt, entry.unused);
  return bytes;
}

// The inverse of encode_entry; the name is left empty and parse fills it in from the name block.
ImgV3Entry decode_entry(const uint8_t* bytes) {
  ImgV3Entry entry;
  entry.flags = base::load_u32le(bytes + img_v3::kFlagsAt);
  entry.type = base::load_u32le(bytes + img_v3::kTypeAt);
  entry.offset = base::load_u32le(bytes + img_v3::kOffsetAt);
  entry.blocks = base::load_u16le(bytes + img_v3::kBlocksAt);
  entry.unused = base::load_u16le(bytes + img_v3::kUnusedAt);
  return entry;
}

// Data that ends before the field gives flags 0 instead of a read past its end.
uint32_t data_flags(std::span<const uint8_t> data) {
  return data.size() >= img_v3::kDataFlagsAt + sizeof(uint32_t) ? base::load_u32le(data.data() + img_v3::kDataFlagsAt)
                                                                 : 0;
}

// Entry offsets are stored as u32 block numbers, so a block beyond that range means the archive
// cannot grow further.
Result<uint32_t> block_at(uint64_t block) {
  if (block > std::numeric_limits<uint32_t>::max()) {
    return archive_full();
  }
  return static_cast<uint32_t>(block);
}

}  // namespace

// The block starts all zero, so the count and table size are zero and the new archive lists no
// entries; only the magic, the created version and the entry size are set.
Status ImgV3Archive::create(platform::File& file) {
  std::vector<uint8_t> block(img_v3::kBlockSize, 0);
  base::store_u32le(block.data() + img_v3::kMagicAt, img_v3::kMagic);
  base::store_u32le(block.data() + img_v3::kVersionAt, img_v3::kCreatedVersion);
  base::store_u16le(block.data() + img_v3::kEntrySizeAt, img_v3::kEntrySize);
  if (Status status = write_at(file, 0, block); !status) return status;
  return file.truncate_here();
}

// Returns the header followed by the table, both deciphered; `enciphered` tells the caller whether
// the file itself is enciphered, which open turns into read-only.
Result<std::vector<uint8_t>> ImgV3Archive::read_table(platform::File& file, const std::optional<ArchiveKey>& key,
                                                      bool& enciphered) {
  Result<uint64_t> length = file_length(file);
  if (!length) return length.error();
  // Checked before the header is read, which also keeps the subtraction below from wrapping.
  if (*length < img_v3::kHeaderSize) {
    return broken_archive("the header is cut short (" + std::to_string(*length) + " of " +
                          std::to_string(img_v3::kHeaderSize) + " bytes)");
  }
  std::array<uint8_t, img_v3::kHeaderSize> header{};
  if (Status status = read_at(file, 0, header); !status) return status.error();
  // A magic that does not match is taken to mean the header is enciphered, not broken; the archive
  // is refused only if deciphering does not restore the magic.
  enciphered = base::load_u32le(header.data() + img_v3::kMagicAt) != img_v3::kMagic;
  std::optional<ArchiveCipher> cipher;
  if (enciphered) {
    Result<ArchiveCipher> made = ArchiveCipher::create(key);
    if (!made) return made.error();
    cipher = *made;
    // Only the first kEncipheredHeaderBytes of the header are deciphered here; the table after the
    // header is deciphered separately below.
    cipher->decrypt(std::span(header).first(img_v3::kEncipheredHeaderBytes));
    if (base::load_u32le(header.data() + img_v3::kMagicAt) != img_v3::kMagic) return cannot_decrypt();
  }
  const uint32_t table_size = base::load_u32le(header.data() + img_v3::kTableSizeAt);
  // Compared against the bytes left after the header, so a size read from the file can never make
  // the read run past its end.
  if (table_size > *length - img_v3::kHeaderSize) {
    return broken_archive("a table of " + std::to_string(table_size) + " bytes runs past the end of the file (" +
                          std::to_string(*length) + " bytes)");
  }
  std::vector<uint8_t> table(img_v3::kHeaderSize + table_size);
  std::copy(header.begin(), header.end(), table.begin());
  if (Status status = read_at(file, img_v3::kHeaderSize, std::span(table).subspan(img_v3::kHeaderSize)); !status) {
    return status.error();
  }
  // The header bytes copied in above are already plain, so only the part after them is deciphered.
  if (cipher) cipher->decrypt(std::span(table).subspan(img_v3::kHeaderSize));
  return table;
}

Status ImgV3Archive::decrypt(platform::File& file, const std::optional<ArchiveKey>& key) {
  bool enciphered = false;
  Result<std::vector<uint8_t>> table = read_table(file, key, enciphered);
  if (!table) return table.error();
  // A plain archive is left untouched; only an enciphered one has its deciphered table written
  // back.
  if (!enciphered) return {};
  return write_deciphered(file, *table);
}

Result<ImgV3Archive> ImgV3Archive::open(platform::File& file, const std::optional<ArchiveKey>& key) {
  ImgV3Archive archive(file);
  bool enciphered = false;
  Result<std::vector<uint8_t>> table = read_table(file, key, enciphered);
  if (!table) return table.error();
  Result<uint64_t> length = file_length(file);
  if (!length) return length.error();
  if (Status status = archive.parse(*table, *length); !status) return status.error();
  // An enciphered archive can still be read, but check_writable refuses every change until it has
  // been decrypted.
  archive.read_only_ = enciphered;
  return archive;
}

// Every check runs on local copies and the members are assigned only at the end, so a refused
// table leaves the object as it was; resync relies on this.
Status ImgV3Archive::parse(const std::vector<uint8_t>& table, uint64_t length) {
  const uint16_t entry_size = base::load_u16le(table.data() + img_v3::kEntrySizeAt);
  if (entry_size != img_v3::kEntrySize) {
    return broken_archive("table entries of " + std::to_string(entry_size) + " bytes are not supported");
  }
  const uint32_t count = base::load_u32le(table.data() + img_v3::kCountAt);
  const uint32_t table_size = base::load_u32le(table.data() + img_v3::kTableSizeAt);
  // This bound also keeps names_at inside the table, because the entries then end at or before the
  // header plus the table size.
  if (count > table_size / img_v3::kEntrySize) {
    return broken_archive(std::to_string(count) + " entries do not fit a table of " + std::to_string(table_size) +
                          " bytes");
  }
  const size_t names_at = img_v3::kHeaderSize + size_t{count} * img_v3::kEntrySize;
  // The name block is everything after the entries, including any bytes past the last name; add
  // and remove keep those trailing bytes and write them back.
  std::vector<uint8_t> names(table.begin() + static_cast<std::ptrdiff_t>(names_at), table.end());
  std::vector<ImgV3Entry> entries;
  entries.reserve(count);
  size_t used = 0;
  for (size_t i = 0; i < count; ++i) {
    ImgV3Entry entry = decode_entry(table.data() + img_v3::kHeaderSize + i * img_v3::kEntrySize);
    // Names are taken in order, one per entry: with names "a\0bc\0", entry 0 gets "a" and used
    // becomes 2, then entry 1 gets "bc" and used becomes 5.
    auto terminator = std::find(names.begin() + static_cast<std::ptrdiff_t>(used), names.end(), uint8_t{0});
    if (terminator == names.end()) {
      return broken_archive("the name block holds fewer names than the " + std::to_string(count) + " entries");
    }
    entry.name.assign(names.begin() + static_cast<std::ptrdiff_t>(used), terminator);
    used = static_cast<size_t>(terminator - names.begin()) + 1;
    entries.push_back(std::move(entry));
  }
  ConsistencyReport report;
  const uint32_t version = base::load_u32le(table.data() + img_v3::kVersionAt);
  if (version != img_v3::kCreatedVersion) {
    // A different version is a fatal finding, so report.refusal below turns it into a refusal.
    report.add(fatal_finding(FindingKind::kWrongTag, "version " + std::to_string(version) + " is not read"));
  }
  std::vector<Claim> claims;
  uint64_t claimed_end = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const ImgV3Entry& entry = entries[i];
    // The sum is taken in 64 bits so that the check itself cannot wrap.
    if (uint64_t{entry.offset} + entry.blocks > std::numeric_limits<uint32_t>::max()) {
      report.add(fatal_finding(FindingKind::kOverflow, entry_label(i, entry.name) + " ends past the last block"));
    }
    claims.push_back({i, entry.name, entry.data_begin(), entry.data_end()});
    claimed_end = std::max(claimed_end, entry.data_end());
  }
  // The claims are checked against the table's size, the file length and the block size; any fatal
  // finding makes the open fail.
  check_claims(claims, table.size(), length, img_v3::kBlockSize, report);
  if (Status status = report.refusal(); !status) return status;
  consistency_ = std::move(report);
  // Kept as it was when opened: later adds raise length_ instead, and end_block takes the larger
  // of the two.
  claimed_end_ = claimed_end;
  std::copy_n(table.begin(), img_v3::kHeaderSize, header_.begin());
  entries_ = std::move(entries);
  table_size_ = table_size;
  names_ = std::move(names);
  names_used_ = used;
  length_ = length;
  stale_ = false;
  return {};
}

// stale_ is cleared only when parse succeeds, so if the reread fails every read and write stays
// refused. No key is needed because only archives that passed check_writable, which are plain, are
// ever written. The original failure is returned either way.
Status ImgV3Archive::resync(Status failure) {
  stale_ = true;
  bool enciphered = false;
  Result<std::vector<uint8_t>> table = read_table(*file_, std::nullopt, enciphered);
  Result<uint64_t> length = file_length(*file_);
  if (table && length) (void)parse(*table, *length);
  return failure;
}

// With an index, this also refuses an index past the last entry; std::nullopt skips that check for
// calls that add entries or touch no single entry.
Status ImgV3Archive::check_writable(std::optional<size_t> index) const {
  if (stale_) return stale_archive();
  if (read_only_) return must_decrypt_first();
  if (index && *index >= entries_.size()) {
    return no_such_entry(*index);
  }
  return {};
}

// The first match wins, and names are compared ignoring case.
std::optional<size_t> ImgV3Archive::find(std::string_view name) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (img_names_equal(entries_[i].name, name, NameMatch::kIgnoreCase)) return i;
  }
  return std::nullopt;
}

Status ImgV3Archive::read(size_t index, base::ByteSink& out) {
  if (stale_) return stale_archive();
  if (index >= entries_.size()) {
    return no_such_entry(index);
  }
  return copy_out(*file_, entries_[index].data_begin(), entries_[index].data_bytes(), length_, out);
}

Result<std::vector<uint8_t>> ImgV3Archive::read(size_t index) { return read_into_memory(*this, index); }

// The first free block for appended data lies past the file's end (a short last block counts as
// whole), past every block claimed when the archive was opened, and past a table ending at
// `table_end`. With 2048-byte blocks, for example, a 5000-byte file gives block 3.
uint64_t ImgV3Archive::end_block(uint64_t table_end) const {
  return std::max({round_up_units(length_, img_v3::kBlockSize), round_up_units(claimed_end_, img_v3::kBlockSize),
                   round_up_units(table_end, img_v3::kBlockSize)});
}

// Entry slots follow the header directly, one per index.
Status ImgV3Archive::write_entry(size_t index, const ImgV3Entry& entry) {
  return write_at(*file_, img_v3::kHeaderSize + uint64_t{index} * img_v3::kEntrySize, encode_entry(entry));
}

// The data is copied first and the slot rewritten after it, so an interruption leaves the entry
// pointing at its intact old data; the old bytes stay behind as a hole.
Status ImgV3Archive::move_to_end(size_t index, uint64_t needed_end) {
  ImgV3Entry& entry = entries_[index];
  // needed_end is the grown table's end, so the target lies past the room the table is about to
  // take.
  Result<uint32_t> target = block_at(end_block(needed_end));
  if (!target) return target.error();
  ImgV3Entry moved = entry;
  moved.offset = *target;
  if (Status status = copy_within(*file_, entry.data_begin(), moved.data_begin(), entry.data_bytes()); !status) {
    return status;
  }
  if (Status status = write_entry(index, moved); !status) return status;
  entry = moved;
  length_ = std::max(length_, moved.data_end());
  return {};
}

// Collects every entry's data start and lets entries_in_way choose among them by the two ends.
std::vector<size_t> ImgV3Archive::in_way(uint64_t trigger_end, uint64_t needed_end) const {
  std::vector<std::optional<uint64_t>> begins;
  for (const ImgV3Entry& entry : entries_) begins.emplace_back(entry.data_begin());
  return entries_in_way(begins, trigger_end, needed_end);
}

// Entries move one at a time; a failure stops the loop, and the entries moved before it are
// already rewritten in the file.
Status ImgV3Archive::make_table_room(uint64_t trigger_end, uint64_t needed_end) {
  for (size_t index : in_way(trigger_end, needed_end)) {
    if (Status status = move_to_end(index, needed_end); !status) return status;
  }
  return {};
}

// The table an add of `name` makes, and the margin of one more entry per entry that the
// first data keeps from it.
std::vector<size_t> ImgV3Archive::in_way_of_add(std::string_view name) const {
  const uint64_t grown_end = table_end() + table_growth(name);
  return in_way(grown_end + entries_.size() * img_v3::kEntrySize, grown_end);
}

// Nothing before the table's end is ever unused. Entries with zero blocks hold no data and are
// skipped, and `except` lets an entry's own data count as free. Ranges are half-open.
bool ImgV3Archive::unused(uint64_t begin, uint64_t end, std::optional<size_t> except) const {
  if (begin < table_end()) return false;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (i == except || entries_[i].blocks == 0) continue;
    if (entries_[i].data_begin() < end && begin < entries_[i].data_end()) return false;
  }
  return true;
}

// Like unused, except that data may also land on blocks other entries claim, provided the file
// already holds exactly those bytes there, as same_where_claimed checks.
Result<bool> ImgV3Archive::fits_back(uint64_t begin, std::span<const uint8_t> data, size_t except) const {
  if (begin < table_end()) return false;
  std::vector<std::pair<uint64_t, uint64_t>> claimed;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (i != except && entries_[i].blocks > 0) claimed.emplace_back(entries_[i].data_begin(), entries_[i].data_end());
  }
  return same_where_claimed(*file_, length_, begin, data, claimed);
}

Result<std::vector<uint8_t>> ImgV3Archive::read_bytes(uint64_t at, uint64_t size) {
  return read_before_end(*file_, at, size, length_);
}

Status ImgV3Archive::put_back_unused(uint64_t at, std::span<const uint8_t> bytes) {
  if (Status status = check_writable(std::nullopt); !status) return status;
  // write_unused gets this test, with no entry excepted, to tell where the bytes may go.
  const auto free = [&](uint64_t begin, uint64_t end) { return unused(begin, end, std::nullopt); };
  if (Status status = write_unused(*file_, at, bytes, length_, free); !status) return resync(status);
  return {};
}

Status ImgV3Archive::cut_unused_end(uint64_t not_below) {
  if (Status status = check_writable(std::nullopt); !status) return status;
  // The cut never goes below `not_below` or into the last block the table touches, and end_held
  // lets each entry raise it further.
  uint64_t end = std::max(not_below, round_up_units(table_end(), img_v3::kBlockSize) * img_v3::kBlockSize);
  for (const ImgV3Entry& entry : entries_) end = std::max(end, end_held(entry.data_begin(), entry.data_end(), not_below));
  // Nothing is cut when the computed end already reaches the file's length.
  if (end >= length_) return {};
  if (Status status = cut_at(*file_, end); !status) return resync(status);
  length_ = end;
  return {};
}

Result<std::vector<uint8_t>> ImgV3Archive::read_data(base::ByteSource& data, uint64_t size) const {
  // The blocks field is 16 bits wide, so data may take at most 65535 blocks; this is checked
  // before anything is read.
  const uint64_t blocks = round_up_units(size, img_v3::kBlockSize);
  if (blocks > std::numeric_limits<uint16_t>::max()) {
    return base::make_error(base::error::kInvalidParameter,
                            "data of " + std::to_string(size) + " bytes is too large for an archive entry");
  }
  // The buffer holds whole blocks and is zero past `size`: with 2048-byte blocks, 5000 bytes take
  // 3 blocks, or 6144 bytes, and the last 1144 of them are zero.
  std::vector<uint8_t> bytes(static_cast<size_t>(blocks * img_v3::kBlockSize), 0);
  if (Status status = base::read_exact(data, std::span(bytes).first(static_cast<size_t>(size))); !status) {
    return status.error();
  }
  return bytes;
}

// Builds the header, the entries and the names in file order. The header is a copy of header_ with
// only the count and the table size replaced, so the magic, version and entry size carry over.
std::vector<uint8_t> ImgV3Archive::encode_table(const std::vector<ImgV3Entry>& entries,
                                                std::span<const uint8_t> names) const {
  std::vector<uint8_t> table(img_v3::kHeaderSize);
  std::array<uint8_t, img_v3::kHeaderSize> header = header_;
  base::store_u32le(header.data() + img_v3::kCountAt, static_cast<uint32_t>(entries.size()));
  base::store_u32le(header.data() + img_v3::kTableSizeAt,
                    static_cast<uint32_t>(entries.size() * img_v3::kEntrySize + names.size()));
  std::copy(header.begin(), header.end(), table.begin());
  for (const ImgV3Entry& one : entries) {
    std::array<uint8_t, img_v3::kEntrySize> bytes = encode_entry(one);
    table.insert(table.end(), bytes.begin(), bytes.end());
  }
  table.insert(table.end(), names.begin(), names.end());
  return table;
}

// Does parse's final assignments for a table that has just been written; length_ only grows, since
// the table may now reach past the former end.
void ImgV3Archive::adopt_table(const std::vector<uint8_t>& table, std::vector<ImgV3Entry> entries,
                               std::vector<uint8_t> names, size_t names_used) {
  std::copy_n(table.begin(), img_v3::kHeaderSize, header_.begin());
  table_size_ = base::load_u32le(table.data() + img_v3::kTableSizeAt);
  entries_ = std::move(entries);
  names_ = std::move(names);
  names_used_ = names_used;
  length_ = std::max(length_, uint64_t{table.size()});
}

// Writes the data, then the table after the header, then the count fields, so the header's count
// only covers a table that is already in the file.
Status ImgV3Archive::append_entry(const ImgV3Entry& entry, std::span<const uint8_t> data) {
  if (Status status = write_at(*file_, entry.data_begin(), data); !status) return status;
  std::vector<ImgV3Entry> entries = entries_;
  entries.push_back(entry);
  // Rebuilt, not written into: the old names, the new one with its terminator, then
  // whatever followed the names in the table.
  std::vector<uint8_t> names(names_.begin(), names_.begin() + static_cast<std::ptrdiff_t>(names_used_));
  names.insert(names.end(), entry.name.begin(), entry.name.end());
  names.push_back(0);
  names.insert(names.end(), names_.begin() + static_cast<std::ptrdiff_t>(names_used_), names_.end());
  const std::vector<uint8_t> table = encode_table(entries, names);
  // The table before the header that counts it. The names follow the entries and so move:
  // that step cannot be made safe against a cut by ordering alone.
  const std::span<const uint8_t> bytes(table);
  if (Status status = write_at(*file_, img_v3::kHeaderSize, bytes.subspan(img_v3::kHeaderSize)); !status) {
    // Put the old table back: cut short, the shifted names would misname every entry.
    (void)write_at(*file_, 0, encode_table(entries_, names_));
    return status;
  }
  // Only the header fields that count the table are written, once the table they describe is in
  // place.
  if (Status status = write_at(*file_, img_v3::kCountFieldsAt, bytes.subspan(img_v3::kCountFieldsAt, img_v3::kCountFieldsSize));
      !status) {
    return status;
  }
  // The new name and its terminator extend the used part of the name block.
  adopt_table(table, std::move(entries), std::move(names), names_used_ + entry.name.size() + 1);
  length_ = std::max(length_, entry.data_end());
  return {};
}

// The entry leaves the table, but its data stays in the file.
Status ImgV3Archive::remove(size_t index) {
  if (Status status = check_writable(index); !status) return status;
  std::vector<ImgV3Entry> entries = entries_;
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
  std::vector<uint8_t> names;
  // The names are rebuilt from the remaining entries, so the removed name drops out and the others
  // close up; the old trailing bytes are then appended after them.
  for (const ImgV3Entry& entry : entries) {
    names.insert(names.end(), entry.name.begin(), entry.name.end());
    names.push_back(0);
  }
  const size_t names_used = names.size();
  names.insert(names.end(), names_.begin() + static_cast<std::ptrdiff_t>(names_used_), names_.end());
  const std::vector<uint8_t> table = encode_table(entries, names);
  // Header and table in one write: the shorter table must never meet the old count. The
  // data stays in the file unreferenced.
  if (Status status = write_at(*file_, 0, table); !status) return resync(status);
  adopt_table(table, std::move(entries), std::move(names), names_used);
  return {};
}

Status ImgV3Archive::add(std::string_view name, base::ByteSource& data, uint64_t size) {
  if (Status status = check_writable(std::nullopt); !status) return status;
  // A zero byte would end the name early in the name block and shift every name after it.
  if (name.find('\0') != std::string_view::npos) {
    return base::make_error(base::error::kInvalidName, "an entry name cannot hold a zero byte");
  }
  // The data is read and its size checked before the file changes, so an oversized or short source
  // fails with the archive untouched.
  Result<std::vector<uint8_t>> bytes = read_data(data, size);
  if (!bytes) return bytes.error();
  // The table grows by one slot plus the new name and its terminator.
  const uint64_t grown_end = table_end() + img_v3::kEntrySize + name.size() + 1;
  // The first data also moves when it lies within one more entry per entry of the grown
  // table: the margin this writer has always kept when adding entries.
  const uint64_t trigger_end = grown_end + entries_.size() * img_v3::kEntrySize;
  // If a move fails, some entries may already be moved; resync rereads the file so the object
  // matches it.
  if (Status status = make_table_room(trigger_end, grown_end); !status) return resync(status);

  // The finder's floor is the grown table's end in blocks, and it is built after the moves above,
  // so it sees every entry where it now is.
  TCompressor compressor(round_up_units(grown_end, img_v3::kBlockSize));
  for (const ImgV3Entry& entry : entries_) compressor.AddBlock(entry.offset, entry.blocks);
  const uint16_t blocks = static_cast<uint16_t>(bytes->size() / img_v3::kBlockSize);
  // end_block(grown_end) passes the first block past everything in use.
  Result<uint32_t> offset = block_at(compressor.FindFreeSpace(blocks, end_block(grown_end)));
  if (!offset) return offset.error();
  // The unused field holds the padding plus kUnusedBias; for 5000 bytes with 2048-byte blocks the
  // padding is 1144.
  ImgV3Entry entry{data_flags(*bytes), resource_type(name), *offset, blocks,
                   static_cast<uint16_t>(padding(size) + img_v3::kUnusedBias), std::string(name)};
  if (Status status = append_entry(entry, *bytes); !status) return resync(status);
  return {};
}

Status ImgV3Archive::replace(size_t index, base::ByteSource& data, uint64_t size,
                             const std::optional<ImgV3Entry>& former) {
  if (Status status = check_writable(index); !status) return status;
  Result<std::vector<uint8_t>> bytes = read_data(data, size);
  if (!bytes) return bytes.error();
  const uint16_t blocks = static_cast<uint16_t>(bytes->size() / img_v3::kBlockSize);
  // An undo passes `former`, whose old offset is tried first; fits_back decides whether the new
  // data may go back there, and otherwise the finder picks a place.
  Result<uint32_t> offset = former ? former->offset : 0;
  Result<bool> fits = former ? fits_back(former->data_begin(), *bytes, index) : false;
  if (!fits) return fits.error();
  if (!*fits) {
    // The floor is the table's present end, because replace does not grow the table.
    TCompressor compressor(round_up_units(table_end(), img_v3::kBlockSize));
    for (const ImgV3Entry& entry : entries_) compressor.AddBlock(entry.offset, entry.blocks);
    offset = block_at(compressor.FindFreeSpace(blocks, end_block(table_end())));
  }
  if (!offset) return offset.error();
  ImgV3Entry entry = entries_[index];
  // An undo restores former's flags and unused field as they were; a fresh replace derives both
  // from the data and its size.
  entry.flags = former ? former->flags : data_flags(*bytes);
  entry.offset = *offset;
  entry.blocks = blocks;
  entry.unused = former ? former->unused : static_cast<uint16_t>(padding(size) + img_v3::kUnusedBias);
  // The data is written before the slot, so an interruption leaves the entry pointing at its old
  // place.
  if (Status status = write_at(*file_, entry.data_begin(), *bytes); !status) return resync(status);
  if (Status status = write_entry(index, entry); !status) return resync(status);
  entries_[index] = entry;
  length_ = std::max(length_, entry.data_end());
  return {};
}

Result<bool> ImgV3Archive::add_marker() {
  if (Status status = check_writable(std::nullopt); !status) return status.error();
  // Any entry whose name matches ignoring case counts, and then nothing is written.
  if (find(img_v3::kMarkerName)) return false;
  const uint64_t grown_end = table_end() + img_v3::kEntrySize + img_v3::kMarkerName.size() + 1;
  // Unlike add, this keeps no extra margin: only data the grown table itself reaches is moved.
  if (Status status = make_table_room(grown_end, grown_end); !status) return resync(status).error();
  // The marker always goes past everything at the end, without a search for free space.
  Result<uint32_t> offset = block_at(end_block(grown_end));
  if (!offset) return offset.error();
  std::vector<uint8_t> block(img_v3::kBlockSize, 0);
  // The marker text is placed at the block's start and again ending at its last byte, with zeros
  // between.
  std::copy(img_v3::kMarkerText.begin(), img_v3::kMarkerText.end(), block.begin());
  std::copy(img_v3::kMarkerText.begin(), img_v3::kMarkerText.end(), block.end() - img_v3::kMarkerText.size());
  ImgV3Entry marker{img_v3::kMarkerFlags, img_v3::kMarkerType, *offset, 1, 0, std::string(img_v3::kMarkerName)};
  if (Status status = append_entry(marker, block); !status) return resync(status).error();
  return true;
}

// Case is ignored, and an extension absent from kResourceTypes gives 0.
uint32_t ImgV3Archive::resource_type(std::string_view name) {
  const std::string extension = lower_ascii(extension_of(name));
  for (const auto& [known, type] : kResourceTypes) {
    if (extension == known) return type;
  }
  return 0;
}

// The bytes the last block holds beyond `size`: 5000 bytes with 2048-byte blocks leave 904, so the
// padding is 1144, and an exact multiple gives 0.
uint32_t ImgV3Archive::padding(uint64_t size) {
  const uint64_t rest = size % img_v3::kBlockSize;
  return rest == 0 ? 0 : static_cast<uint32_t>(img_v3::kBlockSize - rest);
}

}  // namespace varnel::archives
