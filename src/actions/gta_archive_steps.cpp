#include "actions/gta_archive_steps.h"

#include <algorithm>
#include <limits>

#include "actions/action_steps.h"
#include "actions/archive_payload.h"
#include "base/path_text.h"
#include "base/text.h"

namespace varnel::actions {

namespace {

constexpr int kScansBeforeIndex = 2;

// Others may keep reading and writing the archive, as the game's tools do.
constexpr unsigned kArchiveSharing = platform::share::kRead | platform::share::kWrite;

std::string saved_entry_key(const EntryPlace& place) { return base::join_path(place.archive_file, place.entry_name); }

base::Status save_entry_data(engine::TRVActionManager& m, const engine::TRVAction& action, const EntryPlace& place,
                             archives::ImgV2Archive& archive, size_t index) {
  const archives::ImgEntry& entry = archive.entries()[index];
  if (entry.data_bytes() > std::numeric_limits<uint32_t>::max()) {
    return base::make_error(base::error::kInvalidParameter, "entry \"" + entry.name + "\" is too large to be saved");
  }
  const ArchiveEntryBlock block{place.archive_path, entry.name, static_cast<uint32_t>(entry.data_bytes())};
  return m.WriteUndoRecord(action.rIdSimbo(), action.rLinks()[0], [&](platform::File& out) -> base::Status {
    if (auto s = write_archive_one(out, block); !s) return s;
    return archive.copy_to(index, out);
  });
}

}  // namespace

base::Status OpenImgArchive::open(platform::FileSystem& files, const std::string& full_path) {
  if (archive_ && base::equal_ignoring_case(path_, full_path)) return {};
  close();
  auto file = files.open(full_path, platform::Access::kReadWrite, kArchiveSharing, platform::Disposition::kOpenExisting);
  if (!file) return file.error();
  auto archive = archives::ImgV2Archive::open(**file);
  if (!archive) return archive.error();
  file_ = std::move(*file);
  archive_.emplace(std::move(*archive));
  path_ = full_path;
  return {};
}

base::Result<std::string> OpenImgArchive::open_below(engine::TRVActionManager& m, std::string_view relative) {
  if (archive_ && !relative_.empty() && relative == relative_) return path_;
  auto file = target_below(m.files(), m.rGamePath(), relative);
  if (!file) return file.error();
  reset_attributes(m.files(), *file);
  if (auto s = open(m.files(), *file); !s) return s.error();
  relative_ = std::string(relative);
  return std::move(*file);
}

void OpenImgArchive::close() {
  archive_.reset();
  file_.reset();
  path_.clear();
  relative_.clear();
  forget_index();
  scans_ = 0;
  kept_for_package_.clear();
}

void OpenImgArchive::begin_record(engine::TRVActionManager& m) {
  const bool kept_for_this = !kept_for_package_.empty() && kept_for_package_ == m.rFileName() &&
                             kept_for_payload_ == m.RecordPayload().position();
  kept_for_package_.clear();
  if (!kept_for_this) close();
}

void OpenImgArchive::end_record(engine::TRVActionManager& m, const engine::TRVAction& action) {
  kept_for_package_.clear();
  const std::vector<engine::RecordEntry>& records = m.Index().install;
  const uint64_t payload_end =
      m.RecordPayload().position() + m.RecordPayload().left();
  // The record that follows this one starts where its payload ends.
  auto next = std::lower_bound(records.begin(), records.end(), payload_end,
                               [](const engine::RecordEntry& record, uint64_t at) { return record.offset < at; });
  const bool follows = next != records.end() && next->offset == payload_end && next->identifier == action.rComponentID();
  if (!is_open() || m.rollback_pending || !follows) {
    close();
    return;
  }
  kept_for_package_ = m.rFileName();
  kept_for_payload_ = next->payload_offset;
}

void OpenImgArchive::forget_index() {
  ids_.clear();
  by_name_.clear();
  indexed_ = false;
}

void OpenImgArchive::build_index() {
  forget_index();
  const std::vector<archives::ImgEntry>& entries = archive_->entries();
  ids_.resize(entries.size());
  by_name_.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    ids_[i] = i;
    by_name_.emplace(archives::img_name_key(entries[i].name), i);
  }
  next_id_ = entries.size();
  indexed_ = true;
}

size_t OpenImgArchive::position_of(uint64_t id) const {
  return static_cast<size_t>(std::lower_bound(ids_.begin(), ids_.end(), id) - ids_.begin());
}

void OpenImgArchive::unindex(const std::string& key, uint64_t id) {
  auto [first, last] = by_name_.equal_range(key);
  auto found = std::find_if(first, last, [id](const auto& item) { return item.second == id; });
  if (found != last) by_name_.erase(found);
}

std::optional<size_t> OpenImgArchive::look_up(std::string_view name, archives::NameMatch match, bool last) {
  if (!archive_) return std::nullopt;
  if (!indexed_) {
    // The look-ups of a single entry (an undo record: the entry, then the one to take out)
    // are cheaper as scans than as an index.
    if (scans_ < kScansBeforeIndex) {
      ++scans_;
      return last ? archive_->find_last(name, match) : archive_->find(name, match);
    }
    build_index();
  }
  // The key's entries come in no set order: the first (or last) in the directory wins.
  std::optional<size_t> chosen;
  auto [first, end] = by_name_.equal_range(archives::img_name_key(name));
  for (auto item = first; item != end; ++item) {
    const size_t at = position_of(item->second);
    if (chosen && (last ? at < *chosen : at > *chosen)) continue;
    if (archives::img_names_equal(archive_->entries()[at].name, name, match)) chosen = at;
  }
  return chosen;
}

std::optional<size_t> OpenImgArchive::find(std::string_view name, archives::NameMatch match) {
  return look_up(name, match, false);
}

std::optional<size_t> OpenImgArchive::find_last(std::string_view name, archives::NameMatch match) {
  return look_up(name, match, true);
}

base::Status OpenImgArchive::add(std::string_view name, const archives::DataWriter& data, uint64_t size) {
  base::Status status = archive_->add(name, data, size);
  if (!status) {
    forget_index();
    return status;
  }
  if (indexed_) {
    ids_.push_back(next_id_);
    by_name_.emplace(archives::img_name_key(archive_->entries().back().name), next_id_);
    ++next_id_;
  }
  return {};
}

base::Status OpenImgArchive::replace(size_t index, std::string_view name, const archives::DataWriter& data,
                                     uint64_t size) {
  const std::string key = archives::img_name_key(archive_->entries()[index].name);
  base::Status status = archive_->replace(index, name, data, size);
  if (!status) {
    forget_index();
    return status;
  }
  std::string new_key = archives::img_name_key(archive_->entries()[index].name);
  if (!indexed_ || new_key == key) return {};
  unindex(key, ids_[index]);
  by_name_.emplace(std::move(new_key), ids_[index]);
  return {};
}

base::Status OpenImgArchive::add(std::string_view name, base::ByteSource& data, uint64_t size) {
  return add(name, archives::write_from(data, size), size);
}

base::Status OpenImgArchive::replace(size_t index, std::string_view name, base::ByteSource& data, uint64_t size) {
  return replace(index, name, archives::write_from(data, size), size);
}

base::Status OpenImgArchive::remove(size_t index) {
  const std::string key = indexed_ ? archives::img_name_key(archive_->entries()[index].name) : std::string();
  base::Status status = archive_->remove(index);
  if (!status) {
    forget_index();
    return status;
  }
  if (indexed_) {
    unindex(key, ids_[index]);
    ids_.erase(ids_.begin() + static_cast<std::ptrdiff_t>(index));
  }
  return {};
}

base::Status save_entry_state(engine::TRVActionManager& m, const engine::TRVAction& action, const EntryPlace& place,
                              archives::ImgV2Archive& archive, std::optional<size_t> found) {
  const std::string key = saved_entry_key(place);
  if (already_saved(m, place.archive_file) || already_saved(m, key)) return {};
  if (found) {
    if (auto s = save_entry_data(m, action, place, archive, *found); !s) return s;
  } else {
    auto s = m.WriteUndoRecord(action.rIdSimbo(), action.rLinks()[1], [&](base::ByteSink& out) {
      return write_archive_removal_one(out, place.archive_path, place.entry_name);
    });
    if (!s) return s;
  }
  mark_saved(m, key);
  return {};
}

}  // namespace varnel::actions
