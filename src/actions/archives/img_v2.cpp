/*
 * Keeps an IMG version 2 archive: one file with a header holding a tag and an entry count, a
 * directory of 32-byte entries after it, and data in 2048-byte sectors. The directory is kept as
 * raw bytes; file_count_ is how many entries the file's count covers, since appended entries may
 * wait in memory until write_new_entries writes them and then the count. Growing the directory
 * first moves data lying where the new slot goes to the end of the file. free_space builds a
 * TCompressor of used blocks on first need, which later changes keep current; room_ caches bytes
 * between directory and first data.
 */
#include "actions/archives/img_v2.h"

#include <algorithm>
#include <limits>

namespace varnel::archives {

namespace {

// Room for one entry more per sixteen, kept when the directory is read.
constexpr size_t kSpareEntriesPart = 16;
// At most this much of the room before the first data is read at once.
constexpr uint64_t kRoomRead = 64 * 1024;

}  // namespace

// One zeroed sector with the tag at its place and a count of zero, after which the file is
// truncated at its current position.
Status ImgV2Archive::create(platform::File& file) {
  std::vector<uint8_t> sector(kSectorSize, 0);
  std::copy(img_v2::kTag.begin(), img_v2::kTag.end(), sector.begin() + img_v2::kTagAt);
  if (Status status = write_at(file, 0, sector); !status) return status;
  return file.truncate_here();
}

Result<ImgV2Archive> ImgV2Archive::open(platform::File& file) {
  ImgV2Archive archive(file);
  if (Status status = archive.load(); !status) return status.error();
  return archive;
}

// room_ is cleared and stale_ raised before anything is read, so a refused or failing load leaves
// no cached bytes and no usable archive behind.
Status ImgV2Archive::load() {
  stale_ = true;
  room_.clear();
  Result<uint64_t> length = file_length(*file_);
  if (!length) return length.error();
  ConsistencyReport report;
  // A header shorter than kHeaderSize is refused at once; the tag and count findings below are
  // gathered first and refused together.
  if (*length < img_v2::kHeaderSize) {
    report.add(fatal_finding(FindingKind::kDirectoryPastEnd, "the header is cut short (" + std::to_string(*length) +
                                                                 " of " + std::to_string(img_v2::kHeaderSize) +
                                                                 " bytes)"));
    return report.refusal();
  }
  std::array<uint8_t, img_v2::kHeaderSize> header{};
  if (Status status = read_at(*file_, 0, header); !status) return status;
  if (!std::equal(img_v2::kTag.begin(), img_v2::kTag.end(), header.begin() + img_v2::kTagAt)) {
    report.add(fatal_finding(FindingKind::kWrongTag, "the tag is not \"VER2\""));
  }
  uint32_t count = base::load_u32le(header.data() + img_v2::kCountAt);
  // The directory's end is computed in 64 bits; a count that puts it past the u32 range is refused
  // before it is compared with the file, and otherwise the count may not exceed the whole entries
  // that fit after the header.
  if (directory_end(count) > std::numeric_limits<uint32_t>::max()) {
    report.add(fatal_finding(FindingKind::kOverflow, "a directory of " + std::to_string(count) +
                                                         " entries overflows the file's offsets"));
  } else if (count > (*length - img_v2::kHeaderSize) / img_entry::kSize) {
    report.add(fatal_finding(FindingKind::kDirectoryPastEnd, "a directory of " + std::to_string(count) +
                                                                 " entries runs past the end of the file (" +
                                                                 std::to_string(*length) + " bytes)"));
  }
  if (Status status = report.refusal(); !status) return status;
  std::vector<uint8_t> bytes;
  // Read in one, with room left for the entries an install adds.
  bytes.reserve((size_t{count} + count / kSpareEntriesPart + 1) * img_entry::kSize);
  bytes.resize(size_t{count} * img_entry::kSize);
  if (Status status = read_at(*file_, img_v2::kHeaderSize, bytes); !status) return status;
  ImgDirectory directory(std::move(bytes));
  // The directory's end is passed along with the file's length, so entries are checked against
  // both.
  check_img_directory(directory, directory_end(count), *length, report);
  if (Status status = report.refusal(); !status) return status;
  claimed_end_ = 0;
  for (size_t i = 0; i < directory.size(); ++i) {
    // claimed_end_ counts sectors here, offset plus size, since end_sector compares it with sector
    // counts.
    claimed_end_ = std::max(claimed_end_, uint64_t{directory.offset(i)} + directory.sectors(i));
  }
  consistency_ = std::move(report);

  // Members change only after every check passed, and free_space_ is dropped so the finder is
  // rebuilt from the new directory on next use.
  std::copy_n(header.begin() + img_v2::kTagAt, img_v2::kTagWidth, tag_.begin());
  directory_ = std::move(directory);
  file_count_ = count;
  length_ = *length;
  free_space_.reset();
  stale_ = false;
  return {};
}

Status ImgV2Archive::resync(Status failure) {
  (void)load();
  return failure;
}

Status ImgV2Archive::check_index(size_t index) const {
  if (stale_) return stale_archive();
  if (index >= count()) {
    return no_such_entry(index);
  }
  return {};
}

uint64_t ImgV2Archive::directory_end(size_t count) const {
  return img_v2::kHeaderSize + uint64_t{count} * img_entry::kSize;
}

// The first sector past the file, past anything claimed on opening and past a directory of
// directory_count entries, each rounded up to whole sectors: a 10000-byte file alone gives sector
// 5.
uint64_t ImgV2Archive::end_sector(size_t directory_count) const {
  return std::max({round_up_units(length_, kSectorSize), claimed_end_,
                   round_up_units(directory_end(directory_count), kSectorSize)});
}

std::optional<size_t> ImgV2Archive::find(std::string_view name, NameMatch match) const {
  return find_first_img_entry(directory_, name, match);
}

std::optional<size_t> ImgV2Archive::find_last(std::string_view name, NameMatch match) const {
  return find_last_img_entry(directory_, name, match);
}

Status ImgV2Archive::read(size_t index, base::ByteSink& out) {
  if (Status status = check_index(index); !status) return status;
  const ImgEntry at = entry(index);
  return copy_out(*file_, at.data_begin(), at.data_bytes(), length_, out);
}

Result<std::vector<uint8_t>> ImgV2Archive::read(size_t index) { return read_into_memory(*this, index); }

// The finder is built once from every entry's block; its floor is set on each call to where a
// directory of directory_count entries ends, rounded up to whole sectors.
TCompressor& ImgV2Archive::free_space(size_t directory_count) {
  const uint64_t floor = round_up_units(directory_end(directory_count), kSectorSize);
  if (!free_space_) {
    std::vector<TCompressor::Block> blocks;
    blocks.reserve(directory_.capacity());
    for (size_t i = 0; i < count(); ++i) blocks.emplace_back(directory_.offset(i), directory_.sectors(i));
    free_space_.emplace(floor, std::move(blocks));
  }
  free_space_->SetFloor(floor);
  return *free_space_;
}

Status ImgV2Archive::write_entry(size_t index, const ImgEntry& entry) {
  // Entry `index` sits at the header's size plus index × 32 bytes.
  return write_at(*file_, directory_end(index), directory_.encoded_at(index, entry));
}

Status ImgV2Archive::write_count(size_t count) {
  std::array<uint8_t, sizeof(uint32_t)> field{};
  base::store_u32le(field.data(), static_cast<uint32_t>(count));
  return write_at(*file_, img_v2::kCountAt, field);
}

// The finder trades the entry's old block for its new one before the directory changes, since the
// old block is read from directory_.
void ImgV2Archive::move_entry(size_t index, const ImgEntry& moved) {
  if (free_space_) {
    free_space_->RemoveBlock(directory_.offset(index), directory_.sectors(index));
    free_space_->AddBlock(moved.offset, moved.size);
  }
  directory_.set(index, moved);
  length_ = std::max(length_, moved.data_end());
}

// With no finder yet, the lowest offset among all entries, empty ones included; nullopt when the
// directory is empty.
std::optional<uint64_t> ImgV2Archive::first_data_sector() const {
  if (free_space_) return free_space_->FirstOffset();
  std::optional<uint64_t> first;
  for (size_t i = 0; i < count(); ++i) first = std::min<uint64_t>(directory_.offset(i), first.value_or(directory_.offset(i)));
  return first;
}

Status ImgV2Archive::make_directory_room() {
  const size_t grown = count() + 1;
  const uint64_t grown_end = directory_end(grown);
  // Each pass moves the lowest data past everything, and move_entry lengthens length_, so the next
  // pass's end_sector lies further on; the loop ends once the first data starts at or after the
  // grown directory's end. Failures return without resync, leaving that to the caller.
  while (std::optional<uint64_t> sector = first_data_sector()) {
    if (*sector * kSectorSize >= grown_end) break;
    // Among the entries whose data starts there, the first in the directory: the lowest
    // data mostly belongs to one of the first entries.
    size_t index = 0;
    while (index < count() && directory_.offset(index) != *sector) ++index;
    // The first sector came from the finder or the entries, and no entry has it; nothing is moved.
    if (index == count()) return broken_archive("no entry holds the data at sector " + std::to_string(*sector));
    Result<uint32_t> target = img_sector_at(end_sector(grown) * kSectorSize);
    if (!target) return target.error();
    const ImgEntry entry = directory_.entry(index);
    ImgEntry moved = entry;
    moved.offset = *target;
    // The data first, then the entry that points at it.
    if (Status status = copy_within(*file_, entry.data_begin(), moved.data_begin(), entry.data_bytes()); !status) {
      return status;
    }
    if (Status status = write_entry(index, moved); !status) return status;
    move_entry(index, moved);
  }
  return {};
}

Status ImgV2Archive::append_entry(const ImgEntry& entry, base::ByteSource& data, uint64_t size) {
  // A failed data write reloads here, so callers pass its status on without another resync.
  if (Status status = write_padded(*file_, entry.data_begin(), data, size, entry.data_bytes()); !status) {
    return resync(status);
  }
  directory_.push_back(entry);
  // While deferring_ is set, the entry waits in memory beyond file_count_ until write_new_entries
  // puts it and the count into the file.
  if (!deferring_) {
    if (Status status = write_new_entries(); !status) return status;
  }
  if (free_space_) free_space_->AddBlock(entry.offset, entry.size);
  length_ = std::max(length_, entry.data_end());
  return {};
}

Status ImgV2Archive::write_new_entries() {
  if (file_count_ == count()) return {};
  if (stale_) return stale_archive();
  // The new slots go first and the count last, so if this is cut short, the file's count still
  // covers only entries it holds.
  if (Status status = write_at(*file_, directory_end(file_count_), directory_.bytes_from(file_count_)); !status) {
    return resync(status);
  }
  if (Status status = write_count(count()); !status) return resync(status);
  file_count_ = count();
  return {};
}

Status ImgV2Archive::add(std::string_view name, base::ByteSource& data, uint64_t size) {
  if (stale_) return stale_archive();
  Result<uint32_t> sectors = img_sectors_for(size);
  if (!sectors) return sectors.error();
  const size_t grown = count() + 1;
  // Chosen before the directory grows: the old place of moved data is not free during
  // this write. Moved data lengthens the archive: data bound for the end goes past it.
  const uint64_t end = end_sector(grown);
  const uint64_t place = free_space(grown).FindFreeSpace(*sectors, end);
  if (Status status = make_directory_room(); !status) return resync(status);
  // A returned `end` stands for the end of the file, recomputed now that moved data may have
  // lengthened it; any other place is kept. The sector becomes bytes and back so img_sector_at can
  // refuse one past the u32 range.
  Result<uint32_t> offset = img_sector_at((place == end ? end_sector(grown) : place) * kSectorSize);
  if (!offset) return offset.error();
  return append_entry(ImgEntry{*offset, *sectors, img_field_name(name)}, data, size);
}

// Nothing may start inside a directory of directory_count entries; past the first data, a range is
// used when it overlaps, in bytes, any nonempty entry but `except`. With no entries, everything
// below the file's last whole sector counts as unused.
bool ImgV2Archive::unused(uint64_t begin, uint64_t end, size_t directory_count, std::optional<size_t> except) const {
  if (begin < directory_end(directory_count)) return false;
  // Between the directory and the first data nothing is in use.
  if (end <= first_data_sector().value_or(length_ / kSectorSize) * kSectorSize) return true;
  for (size_t i = 0; i < count(); ++i) {
    if (i == except || directory_.sectors(i) == 0) continue;
    const uint64_t data_begin = uint64_t{directory_.offset(i)} * kSectorSize;
    if (data_begin < end && begin < data_begin + uint64_t{directory_.sectors(i)} * kSectorSize) return false;
  }
  return true;
}

Result<uint64_t> ImgV2Archive::place_for(std::optional<uint32_t> at, uint32_t sectors, size_t directory_count,
                                         std::optional<size_t> except, base::ByteSource& data, uint64_t size,
                                         std::vector<uint8_t>& held) {
  // Without `at`, only the finder's answer at the end counts. At `at`, reuse needs either an
  // unused range or, past the directory, the source matching the file wherever other entries claim
  // it.
  const uint64_t begin = uint64_t{at.value_or(0)} * kSectorSize;
  const uint64_t end = begin + uint64_t{sectors} * kSectorSize;
  if (at && unused(begin, end, directory_count, except)) return *at;
  if (at && begin >= directory_end(directory_count)) {
    std::vector<std::pair<uint64_t, uint64_t>> claimed;
    for (size_t i = 0; i < count(); ++i) {
      if (i == except || directory_.sectors(i) == 0) continue;
      const uint64_t other = uint64_t{directory_.offset(i)} * kSectorSize;
      claimed.emplace_back(other, other + uint64_t{directory_.sectors(i)} * kSectorSize);
    }
    Result<bool> same = read_same_where_claimed(*file_, length_, begin, data, size, end - begin, claimed, held);
    if (!same) return same.error();
    if (*same) return *at;
  }
  return free_space(directory_count).FindFreeSpace(sectors, end_sector(directory_count));
}

Result<ImgEntry> ImgV2Archive::write_data(std::optional<uint32_t> at, uint32_t sectors, size_t directory_count,
                                          std::optional<size_t> except, std::string_view name,
                                          base::ByteSource& data, uint64_t size) {
  std::vector<uint8_t> held;
  // held may come back filled by place_for's comparison and is handed on to write_entry_data. The
  // entry returned is not yet in the directory; the caller writes it.
  Result<uint64_t> place = place_for(at, sectors, directory_count, except, data, size, held);
  if (!place) return place.error();
  Result<uint32_t> offset = img_sector_at(*place * kSectorSize);
  if (!offset) return offset.error();
  const ImgEntry entry{*offset, sectors, img_field_name(name)};
  if (Status status = write_entry_data(*file_, entry.data_begin(), data, size, held, entry.data_bytes()); !status) {
    return resync(status).error();
  }
  return entry;
}

Status ImgV2Archive::replace(size_t index, std::string_view name, base::ByteSource& data, uint64_t size,
                             std::optional<uint32_t> at) {
  if (Status status = check_index(index); !status) return status;
  Result<uint32_t> sectors = img_sectors_for(size);
  if (!sectors) return sectors.error();
  // The entry's own sectors are left out of the unused test through `except`, and the directory
  // keeps its current size.
  Result<ImgEntry> entry = write_data(at, *sectors, count(), index, name, data, size);
  if (!entry) return entry.error();
  if (Status status = write_entry(index, *entry); !status) return resync(status);
  move_entry(index, *entry);
  return {};
}

Status ImgV2Archive::insert(size_t index, std::string_view name, base::ByteSource& data, uint64_t size, uint32_t at) {
  if (stale_) return stale_archive();
  if (index > count()) return no_such_entry(index);
  Result<uint32_t> sectors = img_sectors_for(size);
  if (!sectors) return sectors.error();
  // Entries waiting in memory are written first, so the shift below starts from a file whose
  // directory holds all of them.
  if (Status status = write_new_entries(); !status) return status;
  const size_t grown = count() + 1;
  if (Status status = make_directory_room(); !status) return resync(status);
  // Data is placed for the grown directory with no entry excluded, since the new entry has no
  // sectors yet.
  Result<ImgEntry> written = write_data(at, *sectors, grown, std::nullopt, name, data, size);
  if (!written) return written.error();
  const ImgEntry& entry = *written;
  // The data, then the entries from `index` on, then the count.
  const std::span<const uint8_t> after = directory_.bytes_from(index);
  ImgDirectory shifted(std::vector<uint8_t>(after.begin(), after.end()));
  shifted.insert(0, entry);
  if (Status status = write_at(*file_, directory_end(index), shifted.bytes_from(0)); !status) return resync(status);
  if (Status status = write_count(grown); !status) return resync(status);
  // The grown directory overwrote bytes that room_ may hold.
  room_.clear();
  directory_.insert(index, entry);
  file_count_ = count();
  if (free_space_) free_space_->AddBlock(entry.offset, entry.size);
  length_ = std::max(length_, entry.data_end());
  return {};
}

// The entries make_directory_room would move for one more slot: those whose data starts before the
// grown directory's end.
std::vector<size_t> ImgV2Archive::in_way_of_add() const {
  const uint64_t grown_end = directory_end(count() + 1);
  std::vector<size_t> in_way;
  // Mostly the first data lies clear of the grown directory, and the finder knows where it is.
  const std::optional<uint64_t> first = first_data_sector();
  if (!first || *first * kSectorSize >= grown_end) return in_way;
  for (size_t i = 0; i < count(); ++i) {
    if (uint64_t{directory_.offset(i)} * kSectorSize < grown_end) in_way.push_back(i);
  }
  return in_way;
}

Result<std::vector<uint8_t>> ImgV2Archive::read_bytes(uint64_t at, uint64_t size) {
  // The cache holds bytes read from room_at_ on; a request counts as cached only when it lies
  // wholly inside.
  const auto cached = [&] { return at >= room_at_ && at + size <= room_at_ + room_.size(); };
  if (!cached()) {
    const uint64_t first = first_data_sector().value_or(length_ / kSectorSize) * kSectorSize;
    // Reads at or past the first data are never cached. Otherwise up to 64 KiB from `at`, stopping
    // at the first data, is cached: with data at byte 8192, a 100-byte read at 4096 caches 4096
    // bytes, and a later read at 5000 comes from them. A request longer than that is read
    // directly.
    if (at >= first) return read_before_end(*file_, at, size, length_);
    Result<std::vector<uint8_t>> room = read_before_end(*file_, at, std::min(first - at, kRoomRead), length_);
    if (!room) return room.error();
    room_ = std::move(*room);
    room_at_ = at;
    if (!cached()) return read_before_end(*file_, at, size, length_);
  }
  const auto from = room_.begin() + static_cast<std::ptrdiff_t>(at - room_at_);
  return std::vector<uint8_t>(from, from + static_cast<std::ptrdiff_t>(size));
}

Status ImgV2Archive::put_back_unused(uint64_t at, std::span<const uint8_t> bytes) {
  if (stale_) return stale_archive();
  if (Status status = write_new_entries(); !status) return status;
  // A range counts as free only when unused() says so for the current directory; room_ is cleared
  // afterwards because the written bytes may lie in it.
  const auto free = [&](uint64_t begin, uint64_t end) { return unused(begin, end, count(), std::nullopt); };
  if (Status status = write_unused(*file_, at, bytes, length_, free); !status) return resync(status);
  room_.clear();
  return {};
}

Status ImgV2Archive::cut_unused_end(uint64_t not_below) {
  if (stale_) return stale_archive();
  if (Status status = write_new_entries(); !status) return status;
  // The file is never cut into the directory, rounded up to whole sectors, nor below not_below.
  uint64_t end = std::max(round_up_units(directory_end(), kSectorSize) * kSectorSize, not_below);
  for (size_t i = 0; i < count(); ++i) {
    const uint64_t begin = uint64_t{directory_.offset(i)} * kSectorSize;
    end = std::max(end, end_held(begin, begin + uint64_t{directory_.sectors(i)} * kSectorSize, not_below));
  }
  if (end >= length_) return {};
  if (Status status = cut_at(*file_, end); !status) return resync(status);
  length_ = end;
  room_.clear();
  return {};
}

Status ImgV2Archive::rename(size_t index, std::string_view name) {
  if (Status status = check_index(index); !status) return status;
  ImgEntry entry = this->entry(index);
  entry.name = img_field_name(name);
  if (Status status = write_entry(index, entry); !status) return resync(status);
  directory_.set(index, entry);
  return {};
}

Status ImgV2Archive::remove(size_t index) {
  if (Status status = check_index(index); !status) return status;
  // Entries waiting in memory are written first, so the shift works on the whole directory in the
  // file.
  if (Status status = write_new_entries(); !status) return status;
  // The shifted entries go first and the count last: cut short, the directory still
  // describes valid data.
  const std::span<const uint8_t> from_index = directory_.bytes_from(index);
  // Stopped between the two writes, the directory would hold its last entry twice: the
  // entries go back to their places when the failure lets them.
  const auto put_back = [&](Status failure) {
    (void)write_at(*file_, directory_end(index), from_index);
    return resync(failure);
  };
  if (Status status = write_at(*file_, directory_end(index), from_index.subspan(img_entry::kSize)); !status) {
    return put_back(status);
  }
  if (Status status = write_count(count() - 1); !status) return put_back(status);
  room_.clear();
  // The removed entry's sectors leave the finder; its data stays in the file.
  if (free_space_) free_space_->RemoveBlock(directory_.offset(index), directory_.sectors(index));
  directory_.erase(index);
  file_count_ = count();
  return {};
}

Result<bool> ImgV2Archive::add_marker() {
  if (stale_) return stale_archive();
  if (find(img_v2::kMarkerName, NameMatch::kExact)) return false;
  // Room for the marker's slot is made first, then its single sector goes at the end, after any
  // moved data. append_entry already reloads on its own failures, so its status is passed on
  // without another resync.
  if (Status status = make_directory_room(); !status) return resync(status).error();
  Result<uint32_t> offset = img_sector_at(end_sector(count() + 1) * kSectorSize);
  if (!offset) return offset.error();
  base::MemorySource nothing({});
  ImgEntry marker{*offset, 1, std::string(img_v2::kMarkerName)};
  if (Status status = append_entry(marker, nothing, 0); !status) return status.error();
  return true;
}

}  // namespace varnel::archives
