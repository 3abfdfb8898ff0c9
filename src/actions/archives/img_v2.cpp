#include "actions/archives/img_v2.h"

#include <algorithm>

#include "actions/archives/compressor.h"

namespace varnel::archives {

namespace {

// Room for one entry more per sixteen, kept when the directory is read.
constexpr size_t kSpareEntriesPart = 16;

// Passes over all entries to place data before a finder is made instead.
constexpr int kSurveysBeforeFinder = 8;

}  // namespace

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

Status ImgV2Archive::load() {
  stale_ = true;
  Result<uint64_t> length = file_length(*file_);
  if (!length) return length.error();
  if (*length < img_v2::kHeaderSize) {
    return broken_archive("the header is cut short (" + std::to_string(*length) + " of " +
                          std::to_string(img_v2::kHeaderSize) + " bytes)");
  }
  std::array<uint8_t, img_v2::kHeaderSize> header{};
  if (Status status = read_at(*file_, 0, header); !status) return status;
  uint32_t count = base::load_u32le(header.data() + img_v2::kCountAt);
  if (count > (*length - img_v2::kHeaderSize) / img_entry::kSize) {
    return broken_archive("a directory of " + std::to_string(count) + " entries runs past the end of the file (" +
                          std::to_string(*length) + " bytes)");
  }
  DirectoryBytes directory;
  // Read in one, with room left for the entries an install adds.
  directory.reserve((size_t{count} + count / kSpareEntriesPart + 1) * img_entry::kSize);
  directory.resize(size_t{count} * img_entry::kSize);
  if (Status status = read_at(*file_, img_v2::kHeaderSize, directory); !status) return status;
  Result<ImgDirectory> entries = ImgDirectory::read(std::move(directory), directory_end(count), *length);
  if (!entries) return entries.error();

  std::copy_n(header.begin() + img_v2::kTagAt, img_v2::kTagWidth, tag_.begin());
  directory_ = std::move(*entries);
  length_ = *length;
  held_.size = 0;
  held_.rewritten.clear();
  free_space_.reset();
  surveys_since_load_ = 0;
  hole_bound_.reset();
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

std::optional<size_t> ImgV2Archive::find(std::string_view name, NameMatch match) const {
  return find_first_img_entry(directory_, name, match);
}

std::optional<size_t> ImgV2Archive::find_last(std::string_view name, NameMatch match) const {
  return find_last_img_entry(directory_, name, match);
}

Status ImgV2Archive::read(size_t index, base::ByteSink& out) {
  if (Status status = check_index(index); !status) return status;
  const ImgEntry at = entry(index);
  // Held data lies past everything the file held when it was placed.
  if (held_.size > 0 && at.data_begin() >= held_.start && at.data_end() <= held_.start + held_.size) {
    return out.write_all(std::span<const uint8_t>(held_.data.get() + (at.data_begin() - held_.start), at.data_bytes()));
  }
  return copy_out(*file_, at.data_begin(), at.data_bytes(), out);
}

Result<std::vector<uint8_t>> ImgV2Archive::read(size_t index) { return read_into_memory(*this, index); }

std::optional<uint64_t> ImgV2Archive::find_hole(size_t directory_count, uint64_t sectors) {
  const uint64_t floor = round_up_units(directory_end(directory_count), kSectorSize);
  if (!free_space_) {
    // Holes are never chosen unless strictly larger than the need.
    if (hole_bound_ && sectors >= hole_bound_->largest) return std::nullopt;
    if (surveys_since_load_ < kSurveysBeforeFinder) {
      ++surveys_since_load_;
      TCompressor::Survey survey = TCompressor::SurveyHoles(directory_.blocks(), floor, sectors);
      hole_bound_ = HoleBound{survey.largest, survey.first, survey.end};
      // Passes over blocks out of order cost more: a few of them, as much as the finder.
      if (survey.out_of_order) surveys_since_load_ = kSurveysBeforeFinder;
      return survey.hole;
    }
    hole_bound_.reset();
    free_space_.emplace(floor);
    free_space_->AddBlocks(directory_.blocks());
  }
  free_space_->SetFloor(floor);
  return free_space_->FindHole(sectors);
}

void ImgV2Archive::bound_gone(const ImgEntry& gone) {
  HoleBound& bound = *hole_bound_;
  // Only the lowest data leaving keeps the bound: that is how the directory makes room.
  if (bound.first != gone.offset || gone.offset + uint64_t{gone.size} >= bound.end) {
    hole_bound_.reset();
    return;
  }
  const std::optional<uint64_t> now_first = scan_first_data_sector();
  // There is no hole in front of the first data. Ending before the next data begins, the
  // gone data covered nothing else; otherwise what it covered may now be part of a hole.
  if (!now_first || gone.offset + uint64_t{gone.size} > *now_first) bound.largest += gone.size;
  bound.first = now_first;
}

void ImgV2Archive::note_data(const ImgEntry* gone, const ImgEntry* placed) {
  if (gone != nullptr && hole_bound_) bound_gone(*gone);
  if (placed != nullptr && hole_bound_) {
    // Placed past all data, it may open a hole in front of it; placed in a hole, it only
    // makes that hole smaller.
    HoleBound& bound = *hole_bound_;
    if (bound.first && placed->offset > bound.end) bound.largest = std::max(bound.largest, placed->offset - bound.end);
    bound.first = std::min<uint64_t>(bound.first.value_or(placed->offset), placed->offset);
    bound.end = std::max(bound.end, uint64_t{placed->offset} + placed->size);
  }
  if (!free_space_) return;
  if (gone != nullptr) free_space_->RemoveBlock(gone->offset, gone->size);
  if (placed != nullptr) free_space_->AddBlock(placed->offset, placed->size);
}

std::optional<uint64_t> ImgV2Archive::first_data_sector() const {
  if (free_space_) return free_space_->FirstOffset();
  if (hole_bound_) return hole_bound_->first;
  return scan_first_data_sector();
}

std::optional<uint64_t> ImgV2Archive::scan_first_data_sector() const {
  std::optional<size_t> first = first_data_entry(directory_);
  if (!first) return std::nullopt;
  return directory_.offset(*first);
}

uint64_t ImgV2Archive::end_sector(size_t directory_count) const {
  return std::max(length_ / kSectorSize, round_up_units(directory_end(directory_count), kSectorSize));
}

Status ImgV2Archive::write_entry(size_t index, const ImgEntry& entry) {
  return write_at(*file_, directory_end(index), encode_img_entry(entry));
}

Status ImgV2Archive::write_count(size_t count) {
  std::array<uint8_t, sizeof(uint32_t)> field{};
  base::store_u32le(field.data(), static_cast<uint32_t>(count));
  return write_at(*file_, img_v2::kCountAt, field);
}

Status ImgV2Archive::make_directory_room() {
  const size_t grown = count() + 1;
  const uint64_t grown_end = directory_end(grown);
  // Looked for among all entries only when some data is in the way.
  while (std::optional<uint64_t> sector = first_data_sector()) {
    if (*sector * kSectorSize >= grown_end) break;
    // The data is copied within the file.
    if (Status status = flush(); !status) return status;
    // The first entry at that sector is the one first_data_entry finds, most often among
    // the first few: found without a pass over all offsets.
    const std::span<const ImgDirectory::Block> blocks = directory_.blocks();
    const auto at = std::find_if(blocks.begin(), blocks.end(), [&](const ImgDirectory::Block& block) {
      return block.first == *sector;
    });
    const size_t first = at != blocks.end() ? static_cast<size_t>(at - blocks.begin()) : *first_data_entry(directory_);
    const ImgEntry entry = this->entry(first);
    Result<uint32_t> target = img_sector_at(end_sector(grown) * kSectorSize);
    if (!target) return target.error();
    ImgEntry moved = entry;
    moved.offset = *target;
    if (Status status = copy_within(*file_, entry.data_begin(), moved.data_begin(), entry.data_bytes()); !status) {
      return status;
    }
    if (Status status = write_entry(first, moved); !status) return status;
    directory_.set(first, moved);
    note_data(&entry, &moved);
    length_ = std::max(length_, moved.data_end());
  }
  return {};
}

Result<bool> ImgV2Archive::put_data(const ImgEntry& entry, base::ByteSource& data, uint64_t size, bool at_end) {
  const bool holds = holding_ && at_end && entry.data_bytes() <= kHeldBytes;
  const bool continues = held_.size > 0 && entry.data_begin() == held_.start + held_.size &&
                         held_.size + entry.data_bytes() <= kHeldBytes;
  if (!holds || !continues) {
    if (Status status = flush(); !status) return status.error();
  }
  if (!holds) {
    if (Status status = write_padded(*file_, entry.data_begin(), data, size, entry.data_bytes()); !status) {
      return resync(status).error();
    }
    return false;
  }
  if (held_.size == 0) {
    held_.start = entry.data_begin();
    held_.file_count = count();
  }
  // Memory the system hands out is only taken up as it is written: a small run of adds
  // uses little of the buffer.
  if (!held_.data) held_.data = std::make_unique_for_overwrite<uint8_t[]>(kHeldBytes);
  uint8_t* at = held_.data.get() + held_.size;
  if (Status status = base::read_exact(data, std::span(at, static_cast<size_t>(size))); !status) return status.error();
  std::fill(at + size, at + entry.data_bytes(), uint8_t{0});
  held_.size += static_cast<size_t>(entry.data_bytes());
  return true;
}

Status ImgV2Archive::flush() {
  if (held_.size == 0) return {};
  const auto failed = [this](Status failure) {
    held_.size = 0;
    return resync(failure);
  };
  if (Status status = write_at(*file_, held_.start, std::span(held_.data.get(), held_.size)); !status) {
    return failed(status);
  }
  for (size_t index : held_.rewritten) {
    if (Status status = write_entry(index, entry(index)); !status) return failed(status);
  }
  if (count() > held_.file_count) {
    if (Status status = write_at(*file_, directory_end(held_.file_count), directory_.bytes_from(held_.file_count));
        !status) {
      return failed(status);
    }
    if (Status status = write_count(count()); !status) return failed(status);
  }
  held_.size = 0;
  held_.rewritten.clear();
  return {};
}

Status ImgV2Archive::append_entry(const ImgEntry& entry, base::ByteSource& data, uint64_t size, bool at_end) {
  Result<bool> held = put_data(entry, data, size, at_end);
  if (!held) return held.error();
  if (!*held) {
    if (Status status = write_entry(count(), entry); !status) return resync(status);
    if (Status status = write_count(count() + 1); !status) return resync(status);
  }
  directory_.push_back(entry);
  note_data(nullptr, &entry);
  length_ = std::max(length_, entry.data_end());
  return {};
}

Status ImgV2Archive::add(std::string_view name, base::ByteSource& data, uint64_t size) {
  if (stale_) return stale_archive();
  Result<uint32_t> sectors = img_sectors_for(size);
  if (!sectors) return sectors.error();
  const size_t grown = count() + 1;
  // Chosen before the directory grows: the old place of moved data is not free during this write.
  const std::optional<uint64_t> hole = find_hole(grown, *sectors);
  if (Status status = make_directory_room(); !status) return resync(status);
  Result<uint32_t> offset = img_sector_at(hole.value_or(end_sector(grown)) * kSectorSize);
  if (!offset) return offset.error();
  ImgEntry entry{*offset, *sectors, img_field_name(name)};
  return append_entry(entry, data, size, !hole);
}

Status ImgV2Archive::replace(size_t index, std::string_view name, base::ByteSource& data, uint64_t size) {
  if (Status status = check_index(index); !status) return status;
  Result<uint32_t> sectors = img_sectors_for(size);
  if (!sectors) return sectors.error();
  const size_t entries = count();
  const std::optional<uint64_t> hole = find_hole(entries, *sectors);
  Result<uint32_t> offset = img_sector_at(hole.value_or(end_sector(entries)) * kSectorSize);
  if (!offset) return offset.error();
  ImgEntry entry{*offset, *sectors, img_field_name(name)};
  Result<bool> held = put_data(entry, data, size, !hole);
  if (!held) return held.error();
  if (!*held) {
    if (Status status = write_entry(index, entry); !status) return resync(status);
  } else if (index < held_.file_count) {
    held_.rewritten.push_back(index);
  }
  const ImgEntry old = this->entry(index);
  directory_.set(index, entry);
  note_data(&old, &entry);
  length_ = std::max(length_, entry.data_end());
  return {};
}

Status ImgV2Archive::rename(size_t index, std::string_view name) {
  if (Status status = check_index(index); !status) return status;
  if (Status status = flush(); !status) return status;
  ImgEntry entry = this->entry(index);
  entry.name = img_field_name(name);
  if (Status status = write_entry(index, entry); !status) return resync(status);
  directory_.set(index, entry);
  return {};
}

Status ImgV2Archive::remove(size_t index) {
  if (Status status = check_index(index); !status) return status;
  if (Status status = flush(); !status) return status;
  // The shifted entries go first and the count last: cut short, the directory still
  // describes valid data. Only the entries after the removed one are written, as they are.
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
  const ImgEntry gone = entry(index);
  directory_.erase(index);
  note_data(&gone, nullptr);
  return {};
}

Result<bool> ImgV2Archive::add_marker() {
  if (stale_) return stale_archive();
  if (find(img_v2::kMarkerName, NameMatch::kExact)) return false;
  if (Status status = flush(); !status) return status.error();
  if (Status status = make_directory_room(); !status) return resync(status).error();
  Result<uint32_t> offset = img_sector_at(end_sector(count() + 1) * kSectorSize);
  if (!offset) return offset.error();
  base::MemorySource nothing({});
  ImgEntry marker{*offset, 1, std::string(img_v2::kMarkerName)};
  if (Status status = append_entry(marker, nothing, 0, false); !status) return status.error();
  return true;
}

}  // namespace varnel::archives
