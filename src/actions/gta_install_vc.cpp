/*
 * Writes entries into Vice City IMG version 1 archives, whose entries are listed in a separate
 * directory file beside the data file, and puts them back on undo. OpenImgV1Archive keeps the two
 * files and the parsed archive open, so consecutive entries aimed at one archive reuse them.
 * write_entry resolves the archive in the game folder and opens it, then looks the name up
 * exactly. When an uninstaller is being written, it saves the entry's prior state first, then
 * restores, replaces or adds the entry. restore_entry puts a saved entry back and cuts the data
 * file back to its earlier length.
 */
#include "actions/gta_install_vc.h"

#include <algorithm>

#include "actions/action_steps.h"
#include "base/text.h"

namespace varnel::actions {

namespace {

// Others may keep reading and writing the archive, as the game's tools do.
constexpr unsigned kArchiveSharing = platform::share::kRead | platform::share::kWrite;

// Only an existing file opens, so a missing data or directory file fails the call and nothing is
// created.
base::Result<std::unique_ptr<platform::File>> open_archive_file(platform::FileSystem& files, std::string_view path,
                                                                unsigned sharing) {
  return files.open(path, platform::Access::kReadWrite, sharing, platform::Disposition::kOpenExisting);
}

}  // namespace

base::Status OpenImgV1Archive::open(platform::FileSystem& files, const std::string& data_path) {
  // A path differing only in case, such as "GTA3.IMG" against "gta3.img", keeps the handles
  // already open.
  if (archive_ && base::equal_ignoring_case(path_, data_path)) return {};
  // Closing first means any failure below leaves no archive open. The members are set only after
  // all three steps succeed.
  close();
  auto data = open_archive_file(files, data_path, kArchiveSharing);
  if (!data) return data.error();
  auto directory = open_archive_file(files, archives::img_v1_directory_path(data_path), kArchiveSharing);
  if (!directory) return directory.error();
  auto archive = archives::ImgV1Archive::open(**data, **directory);
  if (!archive) return archive.error();
  data_ = std::move(*data);
  directory_ = std::move(*directory);
  archive_.emplace(std::move(*archive));
  path_ = data_path;
  return {};
}

std::optional<size_t> OpenImgV1Archive::find_at(const FormerPlace& place, std::string_view name) const {
  const std::vector<archives::ImgEntry>& entries = archive_->entries();
  // This is the quick path: the index recorded in the undo record still holds that exact name, so
  // that index is returned. Otherwise the archive searches by name.
  if (place.index < entries.size() && entries[place.index].name == name) return place.index;
  return archive_->find(name);
}

std::optional<size_t> OpenImgV1Archive::find_added(const FormerPlace& place, std::string_view name) const {
  const std::vector<archives::ImgEntry>& entries = archive_->entries();
  // The scan starts at the recorded index because entries before it existed before the run.
  for (size_t i = place.index; i < entries.size(); ++i) {
    if (entries[i].name == name) return i;
  }
  return std::nullopt;
}

void OpenImgV1Archive::close() {
  // The archive object is dropped before the two files it was opened over.
  archive_.reset();
  data_.reset();
  directory_.reset();
  path_.clear();
}

TRVActionGTAInstallVC::TRVActionGTAInstallVC(platform::FileSystem& files)
    : TRVGameArchiveInstall(gta_install_vc_record_kind(), false, files) {}

std::string TRVActionGTAInstallVC::stored_name(std::string_view name) const { return archives::img_field_name(name); }

base::Status TRVActionGTAInstallVC::OpenIMG(const std::string& path) {
  engine::TRVActionManager* manager = rActionManager();
  // Without a manager there is no file system to open through.
  if (manager == nullptr) return base::make_error(base::error::kInvalidHandle, "the action has no manager");
  return open_.open(manager->files(), path);
}

std::optional<size_t> TRVActionGTAInstallVC::FindFileToIMG(std::string_view name) {
  // The match is exact, case included, and nothing open gives no entry.
  return open_.is_open() ? open_.archive().find(name, archives::NameMatch::kExact) : std::nullopt;
}

base::Status TRVActionGTAInstallVC::WriteNewFile(std::string_view name, base::ByteSource& data, uint64_t size) {
  if (!open_.is_open()) return base::make_error(base::error::kInvalidHandle, "no archive is open");
  return open_.archive().add(name, data, size);
}

base::Status TRVActionGTAInstallVC::ReplaseFile(size_t index, std::string_view name, base::ByteSource& data,
                                                uint64_t size) {
  if (!open_.is_open()) return base::make_error(base::error::kInvalidHandle, "no archive is open");
  return open_.archive().replace(index, name, data, size);
}

bool TRVActionGTAInstallVC::WriteMetka(const std::string& path) {
  engine::TRVActionManager* manager = rActionManager();
  // Without a manager, the files are opened through the native file system.
  platform::FileSystem& files = manager ? manager->files() : platform::native_file_system();
  // No sharing, so a process holding either file open makes this open fail and the call return
  // false.
  auto data = open_archive_file(files, path, platform::share::kNone);
  if (!data) return false;
  auto directory = open_archive_file(files, archives::img_v1_directory_path(path), platform::share::kNone);
  if (!directory) return false;
  auto archive = archives::ImgV1Archive::open(**data, **directory);
  if (!archive) return false;
  auto added = archive->add_marker();
  // This is true only when the marker was newly added and both files flushed. A marker already
  // present short-circuits before any flush.
  return added && *added && (*data)->flush() && (*directory)->flush();
}

TRVActionGTAInstallVC::EntryEnd TRVActionGTAInstallVC::write_entry(engine::TRVActionManager& m,
                                                                   engine::PackageSource& in,
                                                                   const ArchiveTarget& target, uint64_t data_size,
                                                                   const FormerPlace* place) {
  auto file = target_in_game(m, target.archive_path);
  if (!file) return fail_record(m, file.code());
  const std::string directory = archives::img_v1_directory_path(*file);
  // Both files have their attributes reset before the read-write open.
  reset_attributes(m.files(), *file);
  reset_attributes(m.files(), directory);
  if (auto s = OpenIMG(*file); !s) return fail_record(m, target.archive_path, s.error());
  // The lookup happens before any write, so the undo record describes the archive as it was.
  const std::optional<size_t> found = FindFileToIMG(target.entry_name);
  if (m.WritingUninstaller()) {
    const GameEntryPlace entry_place{target.archive_path, {*file, directory},
                                     exact_entry_key(*file, target.entry_name), target.entry_name};
    const archives::ImgV1Archive& archive = open_.archive();
    std::optional<SavedEntry> saved;
    // Without a match, the index is the current entry count, where an add lands: with 40 entries
    // it is 40. The recorded data length lets a restore cut the data file back.
    FormerPlace former{false, static_cast<uint32_t>(found.value_or(archive.entries().size())), 0, 0, 0,
                       archive.data_length(), 0, {}};
    if (found) {
      const archives::ImgEntry& entry = archive.entries()[*found];
      former.offset = entry.offset;
      saved = SavedEntry{entry.name, entry.data_bytes(),
                         [this, index = *found](base::ByteSink& out) { return open_.archive().read(index, out); }};
    }
    if (auto s = save_game_entry_state(m, *this, entry_place, saved, former); !s) {
      return fail_entry(m, in, data_size, s.code());
    }
  }
  const uint64_t left_before = in.left();
  // A restore from an undo record comes first, then the replacement of an entry found by name,
  // else an add at the end.
  base::Status written = place   ? restore_entry(target, in, data_size, *place)
                         : found ? ReplaseFile(*found, target.entry_name, in, data_size)
                                 : WriteNewFile(target.entry_name, in, data_size);
  if (!written) {
    // Read again for the next entry: the failed write may have left the object behind.
    open_.close();
    // Only the unread part of the entry is passed on. With a 1000-byte entry, 5000 bytes left
    // before and 4600 after, 400 were read, so 600 remain.
    return fail_entry(m, in, data_size - (left_before - in.left()), written.code());
  }
  return EntryEnd::kNext;
}

base::Status TRVActionGTAInstallVC::restore_entry(const ArchiveTarget& target, engine::PackageSource& in,
                                                  uint64_t data_size, const FormerPlace& place) {
  archives::ImgV1Archive& archive = open_.archive();
  const std::vector<archives::ImgEntry>& entries = archive.entries();
  // Still at its index: the change it was taken out by never happened.
  const bool there = place.index < entries.size() && entries[place.index].name == target.entry_name;
  // If the record says the entry was taken out and it is not at its index, an entry of that name
  // elsewhere is one the run added, so no search is made.
  const std::optional<size_t> found = place.taken_out && !there ? std::nullopt : open_.find_at(place, target.entry_name);
  base::Status written;
  if (found) {
    // The entry goes back at the offset recorded before the change.
    written = archive.replace(*found, target.entry_name, in, data_size, place.offset);
  } else {
    // The run may have added an entry under the name since: it goes, the saved one comes
    // back to its place (also when a later change of the run took it out).
    if (const std::optional<size_t> added = open_.find_added(place, target.entry_name)) written = archive.remove(*added);
    // The index is clamped to the current count: a recorded index 12 with 10 entries left inserts
    // at 10.
    const size_t index = std::min<size_t>(place.index, archive.entries().size());
    // The insert runs only when no removal ran or the removal succeeded.
    if (written) written = archive.insert(index, target.entry_name, in, data_size, place.offset);
  }
  if (!written) return written;
  // The data file is cut back to the length it had before the change.
  return archive.cut_unused_end(place.length);
}

}  // namespace varnel::actions
