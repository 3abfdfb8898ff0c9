#include "actions/gta_archive_steps.h"

#include <algorithm>
#include <limits>

#include "actions/action_steps.h"
#include "actions/archive_payload.h"
#include "base/path_text.h"
#include "base/text.h"

namespace varnel::actions {

namespace {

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
  return m.WriteUndoRecord(action.rIdSimbo(), action.rLinks()[0], [&](base::ByteSink& out) -> base::Status {
    if (auto s = write_archive_count(out, 1); !s) return s;
    if (auto s = write_archive_entry_block(out, block); !s) return s;
    return archive.read(index, out);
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

void OpenImgArchive::close() {
  archive_.reset();
  file_.reset();
  path_.clear();
  forget_index();
  looked_up_ = false;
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
  for (size_t i = 0; i < entries.size(); ++i) {
    ids_[i] = i;
    by_name_[base::upper_utf8(entries[i].name)].push_back(i);
  }
  next_id_ = entries.size();
  indexed_ = true;
}

std::optional<size_t> OpenImgArchive::position_of(uint64_t id) const {
  auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
  if (at == ids_.end() || *at != id) return std::nullopt;
  return static_cast<size_t>(at - ids_.begin());
}

std::optional<size_t> OpenImgArchive::look_up(std::string_view name, archives::NameMatch match, bool last) {
  if (!archive_) return std::nullopt;
  if (!indexed_) {
    // A single look-up (an undo record) is cheaper as a scan than as an index.
    if (!looked_up_) {
      looked_up_ = true;
      return last ? archive_->find_last(name, match) : archive_->find(name, match);
    }
    build_index();
  }
  auto key = by_name_.find(base::upper_utf8(name));
  if (key == by_name_.end()) return std::nullopt;
  const auto matches = [&](uint64_t id) -> std::optional<size_t> {
    std::optional<size_t> at = position_of(id);
    if (at && archives::img_names_equal(archive_->entries()[*at].name, name, match)) return at;
    return std::nullopt;
  };
  const std::vector<uint64_t>& ids = key->second;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (std::optional<size_t> at = matches(ids[last ? ids.size() - 1 - i : i])) return at;
  }
  return std::nullopt;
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
  if (indexed_) {
    ids_.push_back(next_id_);
    by_name_[base::upper_utf8(archive_->entries().back().name)].push_back(next_id_);
    ++next_id_;
  }
  return {};
}

base::Status OpenImgArchive::replace(size_t index, std::string_view name, base::ByteSource& data, uint64_t size) {
  const std::string key = base::upper_utf8(archive_->entries()[index].name);
  base::Status status = archive_->replace(index, name, data, size);
  if (!status) {
    forget_index();
    return status;
  }
  const std::string new_key = base::upper_utf8(archive_->entries()[index].name);
  if (!indexed_ || new_key == key) return {};
  const uint64_t id = ids_[index];
  std::vector<uint64_t>& from = by_name_[key];
  from.erase(std::find(from.begin(), from.end(), id));
  std::vector<uint64_t>& to = by_name_[new_key];
  to.insert(std::lower_bound(to.begin(), to.end(), id), id);
  return {};
}

base::Status OpenImgArchive::remove(size_t index) {
  const std::string key = indexed_ ? base::upper_utf8(archive_->entries()[index].name) : std::string();
  base::Status status = archive_->remove(index);
  if (!status) {
    forget_index();
    return status;
  }
  if (indexed_) {
    std::vector<uint64_t>& under_key = by_name_[key];
    under_key.erase(std::find(under_key.begin(), under_key.end(), ids_[index]));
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
