#include "actions/gta_archive_steps.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "actions/action_steps.h"
#include "actions/archive_payload.h"
#include "base/path_text.h"
#include "base/text.h"
#include "engine/undo_first_file.h"

namespace varnel::actions {

namespace {

constexpr int kScansBeforeIndex = 2;
constexpr size_t kMinBuckets = 16;

// Others may keep reading and writing the archive, as the game's tools do.
constexpr unsigned kArchiveSharing = platform::share::kRead | platform::share::kWrite;

base::Status save_entry_data(engine::TRVActionManager& m, const engine::TRVAction& action, const EntryPlace& place,
                             archives::ImgV2Archive& archive, size_t index) {
  const archives::ImgEntry entry = archive.entry(index);
  if (entry.data_bytes() > std::numeric_limits<uint32_t>::max()) {
    return base::make_error(base::error::kInvalidParameter, "entry \"" + entry.name + "\" is too large to be saved");
  }
  const ArchiveEntryBlock block{place.archive_path, entry.name, static_cast<uint32_t>(entry.data_bytes())};
  return m.WriteUndoRecord(action.rIdSimbo(), action.rLinks()[0], [&](platform::File& out) -> base::Status {
    if (auto s = write_archive_one(out, block); !s) return s;
    return archive.read(index, out);
  });
}

}  // namespace

base::Status OpenImgArchive::open(platform::FileSystem& files, const std::string& full_path,
                                  engine::TRVActionManager* undo_holder) {
  if (archive_ && base::equal_ignoring_case(path_, full_path)) return {};
  if (base::Status closed = close(); !closed) return closed;
  auto file = files.open(full_path, platform::Access::kReadWrite, kArchiveSharing, platform::Disposition::kOpenExisting);
  if (!file) return file.error();
  if (undo_holder != nullptr) *file = std::make_unique<engine::UndoRecordsFirst>(*undo_holder, std::move(*file));
  auto archive = archives::ImgV2Archive::open(**file);
  if (!archive) return archive.error();
  file_ = std::move(*file);
  archive_.emplace(std::move(*archive));
  archive_->hold_appends();
  path_ = full_path;
  // The saved-files key of an entry is that of its path below the archive's.
  saved_key_prefix_ = saved_key(base::join_path(full_path, ""));
  return {};
}

base::Result<std::string> OpenImgArchive::open_below(engine::TRVActionManager& m, std::string_view relative) {
  m.HoldUndoRecords();
  if (archive_ && !relative_.empty() && relative == relative_) return path_;
  auto file = target_in_game(m, relative);
  if (!file) return file.error();
  reset_attributes(m.files(), *file);
  if (auto s = open(m.files(), *file, &m); !s) return s.error();
  // Nothing else runs while the archive stays open: whether the file was saved holds.
  file_saved_ = already_saved(m, *file);
  relative_ = std::string(relative);
  return std::move(*file);
}

base::Status OpenImgArchive::close() {
  base::Status flushed = archive_ ? archive_->flush() : base::Status();
  archive_.reset();
  file_.reset();
  path_.clear();
  relative_.clear();
  saved_key_prefix_.clear();
  file_saved_ = false;
  forget_index();
  scans_ = 0;
  kept_for_package_.clear();
  return flushed;
}

void OpenImgArchive::begin_record(engine::TRVActionManager& m) {
  const bool kept_for_this = !kept_for_package_.empty() && kept_for_package_ == m.rFileName() &&
                             kept_for_payload_ == m.RecordPayload().position();
  kept_for_package_.clear();
  // The record before ended with everything written (end_record).
  if (!kept_for_this) (void)close();
}

base::Status OpenImgArchive::end_record(engine::TRVActionManager& m, const engine::TRVAction& action) {
  kept_for_package_.clear();
  expected_look_ups_ = 0;
  if (!is_open()) return {};
  if (base::Status flushed = archive_->flush(); !flushed) {
    (void)close();
    return flushed;
  }
  const std::vector<engine::RecordEntry>& records = m.Index().install;
  const uint64_t payload_end =
      m.RecordPayload().position() + m.RecordPayload().left();
  // The record that follows this one starts where its payload ends.
  auto next = std::lower_bound(records.begin(), records.end(), payload_end,
                               [](const engine::RecordEntry& record, uint64_t at) { return record.offset < at; });
  const bool follows = next != records.end() && next->offset == payload_end && next->identifier == action.rComponentID();
  if (m.rollback_pending || !follows) return close();
  kept_for_package_ = m.rFileName();
  kept_for_payload_ = next->payload_offset;
  return {};
}

void OpenImgArchive::forget_index() {
  ids_.clear();
  buckets_.clear();
  chain_.clear();
  hashes_.clear();
  indexed_ = false;
}

uint32_t& OpenImgArchive::bucket_of(uint64_t hash) { return buckets_[hash & (buckets_.size() - 1)]; }

void OpenImgArchive::link(size_t id, uint64_t hash) {
  uint32_t& head = bucket_of(hash);
  chain_[id] = head;
  hashes_[id] = hash;
  head = static_cast<uint32_t>(id + 1);
}

void OpenImgArchive::unlink(size_t id) {
  uint32_t* at = &bucket_of(hashes_[id]);
  while (*at != 0 && *at != id + 1) at = &chain_[*at - 1];
  if (*at != 0) *at = chain_[id];
}

void OpenImgArchive::build_index() {
  forget_index();
  const archives::ImgDirectory& entries = archive_->directory();
  // Twice as many buckets as entries, so that chains stay short while entries are added.
  buckets_.assign(std::bit_ceil(std::max(kMinBuckets, entries.size() * 2)), 0);
  ids_.resize(entries.size());
  chain_.resize(entries.size());
  hashes_.resize(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    ids_[i] = static_cast<uint32_t>(i);
    link(i, entries.name_hash(i));
  }
  indexed_ = true;
}

size_t OpenImgArchive::position_of(size_t id) const {
  return static_cast<size_t>(std::lower_bound(ids_.begin(), ids_.end(), id) - ids_.begin());
}

std::optional<size_t> OpenImgArchive::look_up(std::string_view name, archives::NameMatch match, bool last) {
  if (!archive_) return std::nullopt;
  if (!indexed_) {
    // The look-ups of a single entry (an undo record: the entry, then the one to take out)
    // are cheaper as scans than as an index; a record of more entries builds it at once.
    if (scans_ < kScansBeforeIndex && expected_look_ups_ <= kScansBeforeIndex) {
      ++scans_;
      return last ? archive_->find_last(name, match) : archive_->find(name, match);
    }
    build_index();
  }
  // A chain's entries come in no set order: the first (or last) in the directory wins.
  std::optional<size_t> chosen;
  const uint64_t hash = archives::img_name_hash(name);
  for (size_t next = bucket_of(hash); next != 0; next = chain_[next - 1]) {
    if (hashes_[next - 1] != hash) continue;
    const size_t at = position_of(next - 1);
    if (chosen && (last ? at < *chosen : at > *chosen)) continue;
    if (archives::img_names_equal(archive_->directory().name(at), name, match)) chosen = at;
  }
  return chosen;
}

std::optional<size_t> OpenImgArchive::find(std::string_view name, archives::NameMatch match) {
  return look_up(name, match, false);
}

std::optional<size_t> OpenImgArchive::find_last(std::string_view name, archives::NameMatch match) {
  return look_up(name, match, true);
}

base::Status OpenImgArchive::add(std::string_view name, base::ByteSource& data, uint64_t size) {
  base::Status status = archive_->add(name, data, size);
  if (!status) {
    forget_index();
    return status;
  }
  if (!indexed_) return {};
  const size_t id = chain_.size();
  // Past one id per bucket the index is built again, with room for more.
  if (id >= buckets_.size()) {
    build_index();
    return {};
  }
  ids_.push_back(static_cast<uint32_t>(id));
  chain_.push_back(0);
  hashes_.push_back(0);
  link(id, archive_->directory().name_hash(archive_->count() - 1));
  return {};
}

base::Status OpenImgArchive::replace(size_t index, std::string_view name, base::ByteSource& data, uint64_t size) {
  base::Status status = archive_->replace(index, name, data, size);
  if (!status) {
    forget_index();
    return status;
  }
  if (!indexed_) return {};
  const size_t id = ids_[index];
  const uint64_t hash = archive_->directory().name_hash(index);
  if (hash == hashes_[id]) return {};
  unlink(id);
  link(id, hash);
  return {};
}

base::Status OpenImgArchive::remove(size_t index) {
  base::Status status = archive_->remove(index);
  if (!status) {
    forget_index();
    return status;
  }
  if (indexed_) {
    unlink(ids_[index]);
    ids_.erase(ids_.begin() + static_cast<std::ptrdiff_t>(index));
  }
  return {};
}

base::Status save_entry_state(engine::TRVActionManager& m, const engine::TRVAction& action, const EntryPlace& place,
                              OpenImgArchive& open, std::optional<size_t> found) {
  if (open.file_saved()) return {};
  std::string key = open.saved_key_of(place.entry_name);
  if (already_saved_key(m, key)) return {};
  if (found) {
    if (auto s = save_entry_data(m, action, place, open.archive(), *found); !s) return s;
  } else {
    auto s = m.WriteUndoRecord(action.rIdSimbo(), action.rLinks()[1], [&](base::ByteSink& out) {
      return write_archive_removal_one(out, place.archive_path, place.entry_name);
    });
    if (!s) return s;
  }
  mark_saved_key(m, std::move(key));
  return {};
}

}  // namespace varnel::actions
