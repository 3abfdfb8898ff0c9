#include "actions/gta_archive_steps.h"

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
  by_name_.clear();
  indexed_ = false;
  looked_up_ = false;
}

void OpenImgArchive::index_entry(size_t index) {
  by_name_[base::upper_utf8(archive_->entries()[index].name)].push_back(index);
}

std::optional<size_t> OpenImgArchive::find_ignoring_case(std::string_view name) {
  if (!archive_) return std::nullopt;
  // A single look-up (an undo record) is cheaper as a scan than as an index.
  if (!indexed_ && !looked_up_) {
    looked_up_ = true;
    return archive_->find(name, archives::NameMatch::kIgnoreCase);
  }
  if (!indexed_) {
    by_name_.clear();
    for (size_t i = 0; i < archive_->entries().size(); ++i) index_entry(i);
    indexed_ = true;
  }
  auto candidates = by_name_.find(base::upper_utf8(name));
  if (candidates == by_name_.end()) return std::nullopt;
  for (size_t index : candidates->second) {
    if (archives::img_names_equal(archive_->entries()[index].name, name, archives::NameMatch::kIgnoreCase)) return index;
  }
  return std::nullopt;
}

base::Status OpenImgArchive::add(std::string_view name, base::ByteSource& data, uint64_t size) {
  base::Status status = archive_->add(name, data, size);
  if (!status) {
    indexed_ = false;
    return status;
  }
  if (indexed_) index_entry(archive_->entries().size() - 1);
  return {};
}

base::Status OpenImgArchive::replace(size_t index, std::string_view name, base::ByteSource& data, uint64_t size) {
  const std::string key = base::upper_utf8(archive_->entries()[index].name);
  base::Status status = archive_->replace(index, name, data, size);
  if (!status || base::upper_utf8(archive_->entries()[index].name) != key) indexed_ = false;
  return status;
}

base::Status OpenImgArchive::remove(size_t index) {
  indexed_ = false;
  return archive_->remove(index);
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
