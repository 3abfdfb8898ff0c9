/*
 * Keeps an IMG version 1 archive, a headerless data file of 2048-byte sectors plus a separate
 * directory file, in step with two in-memory copies of the directory: decoded entries for lookups
 * and reads, and the raw 32-byte slots so rewrites keep the bytes after each name. load reads and
 * checks both files, then clears stale_. Each change writes data before the entry that points at
 * it, and updates memory only after every write succeeded. A failed write calls resync, which
 * reloads from the files and leaves the archive refusing work while that reload fails.
 */
#include "actions/archives/img_v1.h"

#include <algorithm>

#include "base/path_text.h"

namespace varnel::archives {

// The stem ends at the last dot only when that dot lies past the folder part, so "a.b/data"
// becomes "a.b/data.dir" while "x/gta3.img" becomes "x/gta3.dir".
std::string img_v1_directory_path(std::string_view data_path) {
  const size_t name_start = base::folder_part(data_path).size();
  const size_t dot = data_path.rfind('.');
  const size_t stem_end = (dot != std::string_view::npos && dot >= name_start) ? dot : data_path.size();
  return std::string(data_path.substr(0, stem_end)) + std::string(img_v1::kDirectoryExtension);
}

Status replace_img_v1_directory(platform::FileSystem& files, std::string_view directory_path,
                                const ImgDirectory& directory) {
  const std::string fresh = std::string(directory_path) + std::string(img_v1::kNewDirectorySuffix);
  // The open, write, flush and rename run in order, and the first failure ends them; whatever
  // failed, the file under the ".new" name is deleted, the deletion's own result ignored, and the
  // failure returned.
  Status written = [&]() -> Status {
    auto file = files.open(fresh, platform::Access::kWrite, platform::share::kNone, platform::Disposition::kCreateAlways);
    if (!file) return file.error();
    if (Status status = write_at(**file, 0, directory.bytes_from(0)); !status) return status;
    return (*file)->flush();
  }();
  if (written) written = files.rename(fresh, directory_path);
  if (!written) (void)files.delete_file(fresh);
  return written;
}

Result<ImgV1Archive> ImgV1Archive::open(platform::File& data, platform::File& directory) {
  ImgV1Archive archive(data, directory);
  if (Status status = archive.load(); !status) return status.error();
  return archive;
}

// stale_ is raised first, so any early return leaves reads and changes refusing with stale_archive
// until a later load succeeds.
Status ImgV1Archive::load() {
  stale_ = true;
  Result<uint64_t> data_length = file_length(*data_);
  if (!data_length) return data_length.error();
  Result<uint64_t> directory_length = file_length(*directory_);
  if (!directory_length) return directory_length.error();
  // Trailing bytes past the last whole entry are neither read nor checked: a 100-byte directory
  // gives 3 entries.
  const uint64_t count = *directory_length / img_entry::kSize;
  std::vector<uint8_t> bytes(static_cast<size_t>(count * img_entry::kSize));
  if (Status status = read_at(*directory_, 0, bytes); !status) return status;
  ConsistencyReport report;
  // The check runs on the raw bytes before any member changes, so a refused directory leaves the
  // earlier entries in place, still marked stale.
  check_img_directory(ImgDirectory(bytes), 0, *data_length, report);
  if (Status status = report.refusal(); !status) return status;
  entries_ = decode_img_directory(bytes, static_cast<size_t>(count));
  slots_ = ImgDirectory(std::move(bytes));
  claimed_end_ = 0;
  // claimed_end_ counts bytes here: an entry at sector 10 of 3 sectors claims up to byte 26624.
  for (const ImgEntry& entry : entries_) claimed_end_ = std::max(claimed_end_, entry.data_end());
  consistency_ = std::move(report);
  data_length_ = *data_length;
  stale_ = false;
  return {};
}

// The reload's own result is dropped: the caller sees the write's failure, and when the reload
// fails too, stale_ stays raised.
Status ImgV1Archive::resync(Status failure) {
  (void)load();
  return failure;
}

Status ImgV1Archive::check_index(size_t index) const {
  if (stale_) return stale_archive();
  if (index >= entries_.size()) {
    return no_such_entry(index);
  }
  return {};
}

std::optional<size_t> ImgV1Archive::find(std::string_view name, NameMatch match) const {
  return find_first_img_entry(entries_, name, match);
}

std::optional<size_t> ImgV1Archive::find_last(std::string_view name, NameMatch match) const {
  return find_last_img_entry(entries_, name, match);
}

Status ImgV1Archive::read(size_t index, base::ByteSink& out) {
  if (Status status = check_index(index); !status) return status;
  return copy_out(*data_, entries_[index].data_begin(), entries_[index].data_bytes(), data_length_, out);
}

Result<std::vector<uint8_t>> ImgV1Archive::read(size_t index) { return read_into_memory(*this, index); }

Result<uint32_t> ImgV1Archive::end_sector() const {
  // The first sector past both the data file, rounded up to whole sectors, and whatever an entry
  // claimed on opening: with a 5000-byte file and claimed_end_ 8192 the bytes are max(6144, 8192),
  // which is sector 4.
  return img_sector_at(std::max(round_up_units(data_length_, kSectorSize) * kSectorSize, claimed_end_));
}

Status ImgV1Archive::write_entry(size_t index, const ImgEntry& entry) {
  // The slot lies at index × 32 bytes into the directory file.
  return write_at(*directory_, uint64_t{index} * img_entry::kSize, slots_.encoded_at(index, entry));
}

Status ImgV1Archive::append_entry(const ImgEntry& entry, base::ByteSource& data, uint64_t size) {
  // The data goes first, padded to the entry's whole sectors; if the entry write then fails, the
  // data stays as unclaimed bytes, and the caller's resync rereads the file's length.
  if (Status status = write_padded(*data_, entry.data_begin(), data, size, entry.data_bytes()); !status) {
    return status;
  }
  // At the end of the whole entries, not of the file: trailing bytes of a directory whose
  // length is no multiple of 32 would otherwise shift every later entry.
  if (Status status = write_entry(entries_.size(), entry); !status) return status;
  // Memory changes only after both writes, so entries_ and slots_ hold only entries that reached
  // the file.
  entries_.push_back(entry);
  slots_.push_back(entry);
  data_length_ = std::max(data_length_, entry.data_end());
  return {};
}

Status ImgV1Archive::add(std::string_view name, base::ByteSource& data, uint64_t size) {
  if (stale_) return stale_archive();
  Result<uint32_t> sectors = img_sectors_for(size);
  if (!sectors) return sectors.error();
  Result<uint32_t> offset = end_sector();
  if (!offset) return offset.error();
  // A name longer than 24 bytes is stored cut; a failure of either write reloads the archive.
  if (Status status = append_entry({*offset, *sectors, img_field_name(name)}, data, size); !status) {
    return resync(status);
  }
  return {};
}

// Sector ranges are compared half-open in 64 bits, so offset plus size cannot wrap: 4 sectors at
// 10 cover sectors 10 to 13 and clash with an entry at 13 of 2 sectors. Empty entries and `except`
// never clash.
std::optional<uint32_t> ImgV1Archive::free_at(std::optional<uint32_t> at, uint32_t sectors,
                                              std::optional<size_t> except) const {
  if (!at) return std::nullopt;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const ImgEntry& entry = entries_[i];
    if (i == except || entry.size == 0) continue;
    if (entry.offset < uint64_t{*at} + sectors && *at < uint64_t{entry.offset} + entry.size) return std::nullopt;
  }
  return at;
}

Result<std::optional<uint32_t>> ImgV1Archive::back_at(std::optional<uint32_t> at, uint32_t sectors,
                                                      std::optional<size_t> except, base::ByteSource& data,
                                                      uint64_t size, std::vector<uint8_t>& held) const {
  // A missing or free `at` is returned at once without touching `data`; only a shared place costs
  // a comparison, which reads the source into `held`.
  if (!at || free_at(at, sectors, except)) return at;
  std::vector<std::pair<uint64_t, uint64_t>> claimed;
  for (size_t i = 0; i < entries_.size(); ++i) {
    // The other entries' byte ranges are where the source must match the file for the place to be
    // reused.
    if (i != except && entries_[i].size > 0) claimed.emplace_back(entries_[i].data_begin(), entries_[i].data_end());
  }
  Result<bool> same = read_same_where_claimed(*data_, data_length_, uint64_t{*at} * kSectorSize, data, size,
                                              uint64_t{sectors} * kSectorSize, claimed, held);
  if (!same) return same.error();
  return *same ? at : std::nullopt;
}

Status ImgV1Archive::replace(size_t index, std::string_view name, base::ByteSource& data, uint64_t size,
                             std::optional<uint32_t> at) {
  if (Status status = check_index(index); !status) return status;
  Result<uint32_t> sectors = img_sectors_for(size);
  if (!sectors) return sectors.error();
  // Without a usable `at`, the entry stays where it is when its new size fits its old sectors and
  // no other entry overlaps them: 5000 bytes need 3 sectors and fit a 3-sector entry in place,
  // while 7000 bytes need 4 and go to the end.
  uint32_t offset = entries_[index].offset;
  std::vector<uint8_t> held;
  Result<std::optional<uint32_t>> former = back_at(at, *sectors, index, data, size, held);
  if (!former) return former.error();
  if (*former) {
    offset = **former;
  } else if (entries_[index].size < *sectors || !free_at(offset, *sectors, index)) {
    // Too large for its place, or the place is shared with another entry.
    Result<uint32_t> end = end_sector();
    if (!end) return end.error();
    offset = *end;
  }
  ImgEntry entry{offset, *sectors, img_field_name(name)};
  // held passes on any bytes back_at already read from the source.
  if (Status status = write_entry_data(*data_, entry.data_begin(), data, size, held, entry.data_bytes()); !status) {
    return resync(status);
  }
  // The entry is written only after its data, and memory follows only when both succeeded; a
  // failure of either reloads.
  if (Status status = write_entry(index, entry); !status) return resync(status);
  entries_[index] = entry;
  slots_.set(index, entry);
  data_length_ = std::max(data_length_, entry.data_end());
  return {};
}

Status ImgV1Archive::insert(size_t index, std::string_view name, base::ByteSource& data, uint64_t size, uint32_t at) {
  if (stale_) return stale_archive();
  if (index > entries_.size()) return no_such_entry(index);
  Result<uint32_t> sectors = img_sectors_for(size);
  if (!sectors) return sectors.error();
  Result<uint32_t> end = end_sector();
  if (!end) return end.error();
  std::vector<uint8_t> held;
  Result<std::optional<uint32_t>> former = back_at(at, *sectors, std::nullopt, data, size, held);
  if (!former) return former.error();
  // An undo's sector `at` is kept when it is free or holds the same bytes; otherwise the data goes
  // to the end sector computed before any write.
  const ImgEntry entry{former->value_or(*end), *sectors, img_field_name(name)};
  if (Status status = write_entry_data(*data_, entry.data_begin(), data, size, held, entry.data_bytes()); !status) {
    return resync(status);
  }
  // The tail from `index` on is copied, given the new entry at its front, and written from the
  // slot at `index`, so the directory grows by one slot: with 5 entries and index 2, slots 2 to 5
  // are written.
  const std::span<const uint8_t> after = slots_.bytes_from(index);
  ImgDirectory moved(std::vector<uint8_t>(after.begin(), after.end()));
  moved.insert(0, entry);
  if (Status status = write_at(*directory_, uint64_t{index} * img_entry::kSize, moved.bytes_from(0)); !status) {
    return resync(status);
  }
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(index), entry);
  slots_.insert(index, entry);
  data_length_ = std::max(data_length_, entry.data_end());
  return {};
}

Status ImgV1Archive::cut_unused_end(uint64_t not_below) {
  if (stale_) return stale_archive();
  uint64_t end = not_below;
  // The cut point is the furthest of not_below and what end_held yields for each entry's byte
  // range; the file is only ever shortened.
  for (const ImgEntry& entry : entries_) end = std::max(end, end_held(entry.data_begin(), entry.data_end(), not_below));
  if (end >= data_length_) return {};
  if (Status status = cut_at(*data_, end); !status) return resync(status);
  data_length_ = end;
  return {};
}

Status ImgV1Archive::rename(size_t index, std::string_view name) {
  if (Status status = check_index(index); !status) return status;
  ImgEntry entry = entries_[index];
  // Only the name field changes; offset and size are written back as they were.
  entry.name = img_field_name(name);
  if (Status status = write_entry(index, entry); !status) return resync(status);
  entries_[index] = entry;
  slots_.set(index, entry);
  return {};
}

Status ImgV1Archive::remove(size_t index) {
  if (Status status = check_index(index); !status) return status;
  // Shifted in place and then cut, rather than emptied and rewritten: cut short, the
  // directory keeps every entry (one of them twice) instead of losing them all.
  if (Status status = write_at(*directory_, uint64_t{index} * img_entry::kSize, slots_.bytes_from(index + 1)); !status) {
    return resync(status);
  }
  // The truncation point is (count − 1) × 32, so trailing bytes that formed no whole entry go as
  // well.
  Result<uint64_t> at = directory_->seek(static_cast<int64_t>((entries_.size() - 1) * img_entry::kSize),
                                         platform::SeekFrom::kBegin);
  if (!at) return resync(at.error());
  if (Status status = directory_->truncate_here(); !status) return resync(status);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  slots_.erase(index);
  return {};
}

Result<bool> ImgV1Archive::add_marker() {
  if (stale_) return stale_archive();
  // Only an exact name match counts, whatever match the caller of find would default to.
  if (find(img_v1::kMarkerName, NameMatch::kExact)) return false;
  Result<uint32_t> offset = end_sector();
  if (!offset) return offset.error();
  // The empty source is padded to the single sector the entry declares.
  base::MemorySource nothing({});
  if (Status status = append_entry({*offset, 1, std::string(img_v1::kMarkerName)}, nothing, 0); !status) {
    return resync(status).error();
  }
  return true;
}

}  // namespace varnel::archives
