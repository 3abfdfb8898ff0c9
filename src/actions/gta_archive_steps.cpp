/*
 * Keeps one IMG v2 archive open across the entries of a record, and across consecutive records of
 * one action, and writes the undo records that save an entry's state before the archive changes.
 * OpenImgArchive is opened through open or open_below. It answers name look-ups by scanning at
 * first, then through a name index that it builds lazily, updates on add, replace and remove, and
 * drops on insert or on any failed change. begin_record and end_record bracket each record:
 * end_record writes the deferred directory slots and keeps the archive open only for the next
 * record of the same action, which begin_record then recognises. The free save functions skip what
 * the run already marked as saved, then write an N3 record carrying the entry's data or an N4
 * record that removes it, each with its former place.
 */
#include "actions/gta_archive_steps.h"

#include <algorithm>
#include <limits>

#include "actions/action_steps.h"
#include "actions/archive_payload.h"
#include "base/path_text.h"
#include "base/text.h"

namespace varnel::actions {

namespace {

// look_up scans the directory for the first two look-ups after the archive opens or after an
// insert, and the third builds the index. A record that expects more than two look-ups builds the
// index at its first look-up.
constexpr int kScansBeforeIndex = 2;
// The id of an entry taken out of the sorted part of the name index.
constexpr uint32_t kNoId = std::numeric_limits<uint32_t>::max();

// Others may keep reading and writing the archive, as the game's tools do.
constexpr unsigned kArchiveSharing = platform::share::kRead | platform::share::kWrite;

// The place of entry `index`; past the last entry, the place an added entry takes, with
// the bytes its directory slot is written over.
base::Result<FormerPlace> former_place(archives::ImgV2Archive& archive, size_t index, bool taken_out) {
  // Starts from the entry's index and the archive's length before the change, which is the floor
  // tidy_after_undo keeps when it cuts the file; the other fields stay zero or empty unless set
  // below.
  FormerPlace place{taken_out, static_cast<uint32_t>(index), 0, 0, 0, archive.length(), 0, {}};
  // An existing entry is found again by its data offset, so no bytes of the file need saving.
  if (index < archive.count()) {
    place.offset = archive.directory().offset(index);
    return place;
  }
  // An entry not yet in the directory takes the slot at the directory's end; those bytes are read
  // now so that an undo can write them back through tidy_after_undo.
  place.saved_at = archive.directory_end();
  auto saved = archive.read_bytes(place.saved_at, archives::img_entry::kSize);
  if (!saved) return saved.error();
  place.saved = std::move(*saved);
  return place;
}

// Writes the entry's N3 undo record through the action's first link: the block header with the
// former place, then the entry's data read from the archive straight into the record.
base::Status save_entry_data(engine::TRVActionManager& m, const engine::TRVAction& action, const EntryPlace& place,
                             archives::ImgV2Archive& archive, size_t index, const FormerPlace& former) {
  const archives::ImgEntry entry = archive.entry(index);
  // The block stores the size in 32 bits, so a larger entry fails here instead of being cut short.
  if (entry.data_bytes() > std::numeric_limits<uint32_t>::max()) {
    return base::make_error(base::error::kInvalidParameter, "entry \"" + entry.name + "\" is too large to be saved");
  }
  const ArchiveEntryBlock block{place.archive_path, entry.name, static_cast<uint32_t>(entry.data_bytes())};
  return m.WriteUndoRecord(action.rIdSimbo(), action.rLinks()[0], [&](platform::File& out) -> base::Status {
    if (auto s = write_archive_one(out, block, former); !s) return s;
    return archive.read(index, out);
  });
}

}  // namespace

// Nothing is assigned until both the file and the archive have opened; because the previous
// archive was closed first, a failure leaves no archive open.
base::Status OpenImgArchive::open(platform::FileSystem& files, const std::string& full_path) {
  // Same path ignoring case: the open archive, its index and its scan count are kept as they are.
  if (archive_ && base::equal_ignoring_case(path_, full_path)) return {};
  // Closing writes the old archive's deferred slots; if that fails, the call stops here with no
  // archive open.
  if (base::Status closed = close(); !closed) return closed;
  auto file = files.open(full_path, platform::Access::kReadWrite, kArchiveSharing, platform::Disposition::kOpenExisting);
  if (!file) return file.error();
  auto archive = archives::ImgV2Archive::open(**file);
  if (!archive) return archive.error();
  file_ = std::move(*file);
  archive_.emplace(std::move(*archive));
  // From here on, the slots of added entries are written only by write_new_entries, which close
  // and end_record call.
  archive_->defer_new_entries();
  path_ = full_path;
  // The saved-files key of an entry is that of its path below the archive's.
  saved_key_prefix_ = saved_key(base::join_path(full_path, ""));
  return {};
}

// The relative path is compared exactly, case included; a path spelt differently goes the full way
// below, where open's case-insensitive check can still keep the archive open.
base::Result<std::string> OpenImgArchive::open_below(engine::TRVActionManager& m, std::string_view relative) {
  if (archive_ && !relative_.empty() && relative == relative_) return path_;
  auto file = target_in_game(m, relative);
  if (!file) return file.error();
  reset_attributes(m.files(), *file);
  if (auto s = open(m.files(), *file); !s) return s.error();
  // Nothing else runs while the archive stays open: whether the file was saved holds.
  file_saved_ = already_saved(m, *file);
  // Recorded only after open succeeded; a failed open went through close, which cleared relative_,
  // so the shortcut above cannot match a half-opened archive.
  relative_ = std::string(relative);
  return std::move(*file);
}

// The write status is kept but does not stop the closing: the archive, the file, the paths, the
// saved flags, the index, the scan count and the kept-for mark are all cleared, and then the
// status is returned.
base::Status OpenImgArchive::close() {
  base::Status written = archive_ ? archive_->write_new_entries() : base::Status();
  archive_.reset();
  file_.reset();
  path_.clear();
  relative_.clear();
  saved_key_prefix_.clear();
  file_saved_ = false;
  forget_index();
  scans_ = 0;
  kept_for_package_.clear();
  return written;
}

// The archive is kept only when end_record recorded this package and the exact position where this
// record's payload now starts; kept_for_package_ is cleared in either case, so one mark serves one
// record.
void OpenImgArchive::begin_record(engine::TRVActionManager& m) {
  const bool kept_for_this = !kept_for_package_.empty() && kept_for_package_ == m.rFileName() &&
                             kept_for_payload_ == m.RecordPayload().position();
  kept_for_package_.clear();
  // The record before ended with everything written (end_record).
  if (!kept_for_this) (void)close();
}

base::Status OpenImgArchive::end_record(engine::TRVActionManager& m, const engine::TRVAction& action) {
  kept_for_package_.clear();
  // The look-up hint set by expect_look_ups lasts for one record only.
  expected_look_ups_ = 0;
  if (!is_open()) return {};
  // A failed slot write closes the archive, dropping the close's own status, and becomes the
  // record's failure.
  if (base::Status written = archive_->write_new_entries(); !written) {
    (void)close();
    return written;
  }
  // lower_bound below treats these records as sorted by offset.
  const std::vector<engine::RecordEntry>& records = m.Index().install;
  const uint64_t payload_end =
      m.RecordPayload().position() + m.RecordPayload().left();
  // The record that follows this one starts where its payload ends.
  auto next = std::lower_bound(records.begin(), records.end(), payload_end,
                               [](const engine::RecordEntry& record, uint64_t at) { return record.offset < at; });
  // Kept only when a record begins exactly at this payload's end and carries this action's
  // component id. Example: a payload at 1000 with 200 bytes left ends at 1200, so a record of the
  // same component at offset 1200 keeps the archive open.
  const bool follows = next != records.end() && next->offset == payload_end && next->identifier == action.rComponentID();
  // A pending rollback closes the archive whatever record follows.
  if (m.rollback_pending || !follows) return close();
  kept_for_package_ = m.rFileName();
  // begin_record compares this offset with the position of the next record's payload.
  kept_for_payload_ = next->payload_offset;
  return {};
}

void OpenImgArchive::forget_index() {
  sorted_.clear();
  since_.clear();
  ids_.clear();
  indexed_ = false;
}

// Ids start equal to directory positions (entry i gets id i), and next_id_ continues after them.
// Because pairs sort by key and then by id, equal keys come out in directory order.
void OpenImgArchive::build_index() {
  const archives::ImgDirectory& entries = archive_->directory();
  forget_index();
  sorted_.reserve(entries.size());
  ids_.reserve(entries.capacity());
  for (size_t i = 0; i < entries.size(); ++i) {
    ids_.push_back(static_cast<uint32_t>(i));
    sorted_.emplace_back(archives::img_name_key(entries.name(i)), static_cast<uint32_t>(i));
  }
  std::sort(sorted_.begin(), sorted_.end());
  next_id_ = static_cast<uint32_t>(entries.size());
  indexed_ = true;
}

// ids_ stays ascending, because ids are handed out in directory order and removals only erase
// them, so a binary search finds the position. Example: after entry 1 of three is removed, ids_ is
// {0, 2}, and id 2 stands at position 1.
size_t OpenImgArchive::position_of(uint32_t id) const {
  return static_cast<size_t>(std::lower_bound(ids_.begin(), ids_.end(), id) - ids_.begin());
}

// Compares keys only, so the range holds every id indexed under the key, including kNoId holes.
std::pair<OpenImgArchive::SortedPart::iterator, OpenImgArchive::SortedPart::iterator> OpenImgArchive::sorted_range(
    const std::string& key) {
  return std::equal_range(sorted_.begin(), sorted_.end(), IndexEntry(key, 0),
                          [](const IndexEntry& a, const IndexEntry& b) { return a.first < b.first; });
}

// New names go only to the hash part; the sorted vector is filled by build_index alone.
void OpenImgArchive::index_entry(size_t index) {
  since_.emplace(archives::img_name_key(archive_->directory().name(index)), ids_[index]);
}

// In the sorted part, the pair is marked kNoId instead of being erased, which keeps the vector
// sorted without moving it. Only the pair with this id changes, since other entries may share the
// key.
void OpenImgArchive::unindex(std::string_view name, uint32_t id) {
  const std::string key = archives::img_name_key(name);
  auto [first, last] = sorted_range(key);
  for (auto it = first; it != last; ++it) {
    if (it->second != id) continue;
    it->second = kNoId;
    return;
  }
  // Not found in the sorted part means the entry was indexed later; its pair is erased from the
  // hash part if it is there.
  auto [from, to] = since_.equal_range(key);
  const auto at = std::find_if(from, to, [id](const auto& element) { return element.second == id; });
  if (at != to) since_.erase(at);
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
  // Of the names that share a key, the first (or last) in the directory wins.
  std::optional<size_t> chosen;
  // Holes are skipped, and a candidate farther from the wanted end than the current choice is
  // skipped before its name is compared. The key groups names ignoring case, so img_names_equal
  // still decides under `match`.
  const auto consider = [&](uint32_t id) {
    if (id == kNoId) return;
    const size_t at = position_of(id);
    if (chosen && (last ? at < *chosen : at > *chosen)) return;
    if (archives::img_names_equal(archive_->directory().name(at), name, match)) chosen = at;
  };
  // Both parts are searched, since an entry may sit in either one.
  const std::string key = archives::img_name_key(name);
  auto [first, end] = sorted_range(key);
  for (auto it = first; it != end; ++it) consider(it->second);
  auto [from, to] = since_.equal_range(key);
  for (auto it = from; it != to; ++it) consider(it->second);
  return chosen;
}

std::optional<size_t> OpenImgArchive::find(std::string_view name, archives::NameMatch match) {
  return look_up(name, match, false);
}

std::optional<size_t> OpenImgArchive::find_last(std::string_view name, archives::NameMatch match) {
  return look_up(name, match, true);
}

// On failure the index is dropped, and a later look-up rebuilds it from the directory.
base::Status OpenImgArchive::add(std::string_view name, base::ByteSource& data, uint64_t size) {
  base::Status status = archive_->add(name, data, size);
  if (!status) {
    forget_index();
    return status;
  }
  if (indexed_) {
    // The new entry is last in the directory, so a fresh id keeps ids_ ascending.
    ids_.push_back(next_id_++);
    index_entry(archive_->count() - 1);
  }
  return {};
}

// The old name is read before the change. The entry keeps its id, and only its index pair moves
// from the old name's key to the new one; an index past the end reads as an empty old name.
base::Status OpenImgArchive::replace(size_t index, std::string_view name, base::ByteSource& data, uint64_t size,
                                     std::optional<uint32_t> at) {
  const std::string old_name(index < archive_->count() ? archive_->directory().name(index) : std::string_view());
  base::Status status = archive_->replace(index, name, data, size, at);
  if (!status) {
    forget_index();
    return status;
  }
  if (indexed_) {
    unindex(old_name, ids_[index]);
    index_entry(index);
  }
  return {};
}

base::Status OpenImgArchive::insert(size_t index, std::string_view name, base::ByteSource& data, uint64_t size,
                                    uint32_t at) {
  // Only undo records put entries back between others: the index is made again if asked.
  forget_index();
  // Scans start over as well, so the next look-ups scan before an index is built again.
  scans_ = 0;
  return archive_->insert(index, name, data, size, at);
}

std::optional<size_t> OpenImgArchive::find_at(const FormerPlace& place, std::string_view name) {
  if (archive_ && place.index < archive_->count() &&
      archives::img_names_equal(archive_->directory().name(place.index), name, archives::NameMatch::kIgnoreCase)) {
    return place.index;
  }
  return find_ignoring_case(name);
}

// Compares the stored name exactly, case included, unlike find_at.
std::optional<size_t> OpenImgArchive::find_added(const FormerPlace& place, std::string_view name) const {
  for (size_t i = place.index; archive_ && i < archive_->count(); ++i) {
    if (archive_->directory().name(i) == name) return i;
  }
  return std::nullopt;
}

// ids_ loses the same position as the directory, so position_of still maps the remaining ids to
// their new positions.
base::Status OpenImgArchive::remove(size_t index) {
  const std::string old_name(index < archive_->count() ? archive_->directory().name(index) : std::string_view());
  base::Status status = archive_->remove(index);
  if (!status) {
    forget_index();
    return status;
  }
  if (indexed_) {
    unindex(old_name, ids_[index]);
    ids_.erase(ids_.begin() + static_cast<std::ptrdiff_t>(index));
  }
  return {};
}

base::Status save_entry_state(engine::TRVActionManager& m, const engine::TRVAction& action, const EntryPlace& place,
                              OpenImgArchive& open, std::optional<size_t> found, bool taken_out) {
  // The checks run cheapest first: a save of the whole file, then this entry's saved-files key.
  if (open.file_saved()) return {};
  std::string key = open.saved_key_of(place.entry_name);
  if (already_saved_key(m, key)) return {};
  archives::ImgV2Archive& archive = open.archive();
  // An entry not found gets the place it will be added at, past the last entry.
  auto former = former_place(archive, found.value_or(archive.count()), taken_out);
  if (!former) return former.error();
  if (found) {
    if (auto s = save_entry_data(m, action, place, archive, *found, *former); !s) return s;
  } else {
    auto s = m.WriteUndoRecord(action.rIdSimbo(), action.rLinks()[1], [&](base::ByteSink& out) {
      return write_archive_removal_one(out, place.archive_path, place.entry_name, *former);
    });
    if (!s) return s;
  }
  // The key is marked only after the record was written, so a failed write does not count as
  // saved.
  mark_saved_key(m, std::move(key));
  return {};
}

base::Status save_entries_in_way(engine::TRVActionManager& m, const engine::TRVAction& action,
                                 std::string_view archive_path, OpenImgArchive& open) {
  // Each entry that in_way_of_add names is saved at its current index, with taken_out left false.
  for (size_t index : open.archive().in_way_of_add()) {
    const EntryPlace place{std::string(archive_path), open.archive().entry(index).name};
    if (auto s = save_entry_state(m, action, place, open, index); !s) return s;
  }
  return {};
}

base::Status save_adds(engine::TRVActionManager& m, const engine::TRVAction& action, std::string_view archive_path,
                       OpenImgArchive& open, const std::vector<std::string>& names) {
  if (open.file_saved()) return {};
  std::vector<std::string> keys;
  std::vector<std::string_view> added;
  for (const std::string& name : names) {
    std::string key = open.saved_key_of(name);
    // Names saved earlier in the run, and repeats within `names`, are dropped, so each name is
    // taken once.
    if (already_saved_key(m, key) || std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
    keys.push_back(std::move(key));
    added.push_back(name);
  }
  if (added.empty()) return {};
  archives::ImgV2Archive& archive = open.archive();
  // The slots the adds take, one after the other past the directory's end: entries whose
  // data starts before their end will be moved.
  const uint64_t slots_at = archive.directory_end();
  const uint64_t slots_end = slots_at + added.size() * archives::img_entry::kSize;
  for (size_t index = 0; index < archive.count(); ++index) {
    // Offsets count sectors: an entry at sector 3 starts at 3 * kSectorSize bytes and is saved
    // when that lies below slots_end.
    if (uint64_t{archive.directory().offset(index)} * archives::kSectorSize >= slots_end) continue;
    const EntryPlace place{std::string(archive_path), archive.entry(index).name};
    if (auto s = save_entry_state(m, action, place, open, index); !s) return s;
  }
  // The bytes all the new slots will be written over, read in one call; near the file's end fewer
  // bytes may come back.
  auto slots = archive.read_bytes(slots_at, slots_end - slots_at);
  if (!slots) return slots.error();
  std::vector<ArchiveRemoval> removals;
  removals.reserve(added.size());
  // Newest first: k runs down from the last name, and entry k will sit at index count + k with its
  // slot at slots_at + k * kSize. Example: with 10 entries and three names, the third name (index
  // 12) is written first.
  for (size_t k = added.size(); k-- > 0;) {
    FormerPlace place{false, static_cast<uint32_t>(archive.count() + k), 0, 0, 0, archive.length(), 0, {}};
    place.saved_at = slots_at + k * archives::img_entry::kSize;
    // Past the file's end there is nothing to put back.
    const size_t from = std::min(slots->size(), k * archives::img_entry::kSize);
    const size_t to = std::min(slots->size(), from + archives::img_entry::kSize);
    place.saved.assign(slots->begin() + static_cast<std::ptrdiff_t>(from), slots->begin() + static_cast<std::ptrdiff_t>(to));
    removals.push_back({std::string(added[k]), std::move(place)});
  }
  auto s = m.WriteUndoRecord(action.rIdSimbo(), action.rLinks()[1], [&](base::ByteSink& out) {
    return write_archive_removals(out, archive_path, removals);
  });
  if (!s) return s;
  // The keys are marked only once the single record has been written.
  for (std::string& key : keys) mark_saved_key(m, std::move(key));
  return {};
}

}  // namespace varnel::actions
