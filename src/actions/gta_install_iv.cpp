/*
 * Writes package entries into GTA IV archives and takes added entries out again for the "N4" undo
 * records, picking IMG version 3 or RPF handling from the archive path's extension. An IMG archive
 * stays open between entries while they name the same file, compared without regard to case. An
 * RPF archive is reopened, deciphered and closed again for every entry. While an uninstaller is
 * being written, each entry's former data and table place are saved before it changes, or for an
 * addition the table bytes it will cover. TRVActionGTARemoveAddedIV holds the install action and
 * hands each removal to RemoveAddedEntry, which uses the same open-archive fields.
 */
#include "actions/gta_install_iv.h"

#include "actions/action_steps.h"
#include "actions/gta_archive_steps.h"
#include "base/path_text.h"
#include "base/text.h"

namespace varnel::actions {

namespace {

// Indices into this action's phrase table, read through rLangPhrase in the manager's current
// language.
constexpr size_t kPhraseCaption = 8;
constexpr size_t kPhraseCannotOpen = 15;

// The pair GetLinks stores in links.
constexpr uint32_t kLinkRestore = 3;
constexpr uint32_t kLinkRemove = 4;

constexpr std::string_view kImgExtension = ".img";
constexpr std::string_view kRpfExtension = ".rpf";

// Others may keep reading and writing an IMG archive, as the game's tools do; the RPF
// writer keeps its archive to itself.
constexpr unsigned kImgSharing = platform::share::kRead | platform::share::kWrite;

enum class ArchiveKind { kImg, kRpf, kOther };

// The extension is lowered before comparing, so "pc/models/cdimages/x.IMG" counts as kImg; any
// other ending, or none, gives kOther.
ArchiveKind kind_of(std::string_view path) {
  const std::string extension = archives::lower_ascii(archives::extension_of(path));
  if (extension == kImgExtension) return ArchiveKind::kImg;
  if (extension == kRpfExtension) return ArchiveKind::kRpf;
  return ArchiveKind::kOther;
}

// Only an existing file is opened, for reading and writing; a missing archive comes back as an
// error and is never created.
base::Result<std::unique_ptr<platform::File>> open_archive_file(platform::FileSystem& files, std::string_view path,
                                                                unsigned sharing) {
  return files.open(path, platform::Access::kReadWrite, sharing, platform::Disposition::kOpenExisting);
}

// Both write_entry and RemoveAddedEntry use this; only its code reaches fail_entry.
base::Error other_archive_kind(std::string_view path) {
  return base::make_error(base::error::kInvalidParameter,
                          "\"" + std::string(path) + "\" is neither an IMG nor an RPF archive");
}

}  // namespace

TRVActionGTAInstallIV::TRVActionGTAInstallIV(platform::FileSystem& files)
    : TRVGameArchiveInstall(gta_install_iv_record_kind(), true, files) {}

// Drops IMG and RPF state together, so at most one archive is open at a time. Each archive object
// is reset before the file it was opened on. Clearing img_path_ keeps a later OpenIMG from
// matching a closed path.
void TRVActionGTAInstallIV::close_archive() {
  img_.reset();
  img_file_.reset();
  img_path_.clear();
  rpf_.reset();
  rpf_file_.reset();
}

// Without a manager there is nothing to show the box with.
void TRVActionGTAInstallIV::ShowCannotOpen() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return;
  manager->ShowErrorBox(rLangPhrase(kPhraseCaption, manager->rCurrentLanguage()),
                        rLangPhrase(kPhraseCannotOpen, manager->rCurrentLanguage()));
}

// Uses the manager's file system when there is a manager, else the native one. The flush writes
// the deciphered table back before anyone opens the file again, which is why callers run this
// before OpenIMG.
base::Status TRVActionGTAInstallIV::DecryptIMG(const std::string& path) {
  platform::FileSystem& files = rActionManager() ? rActionManager()->files() : platform::native_file_system();
  auto file = open_archive_file(files, path, kImgSharing);
  if (!file) return file.error();
  if (auto s = archives::ImgV3Archive::decrypt(**file, key_); !s) return s;
  return (*file)->flush();
}

// The early return keeps the same file open: "PC\\a.img" after "pc\\A.IMG" reuses it. The fields
// are set only after opening and parsing both succeed, so a failure leaves nothing open, not even
// an RPF opened earlier.
base::Status TRVActionGTAInstallIV::OpenIMG(const std::string& path) {
  if (img_ && base::equal_ignoring_case(img_path_, path)) return {};
  close_archive();
  platform::FileSystem& files = rActionManager() ? rActionManager()->files() : platform::native_file_system();
  auto file = open_archive_file(files, path, kImgSharing);
  if (!file) return file.error();
  auto archive = archives::ImgV3Archive::open(**file);
  if (!archive) return archive.error();
  img_file_ = std::move(*file);
  img_.emplace(std::move(*archive));
  img_path_ = path;
  return {};
}

// No open archive gives nullopt, so callers treat it as "add".
std::optional<size_t> TRVActionGTAInstallIV::FindFileToIMG(std::string_view name) {
  return img_ ? img_->find(name) : std::nullopt;
}

// Without an open archive this returns kInvalidHandle rather than writing.
base::Status TRVActionGTAInstallIV::WriteNewFile(std::string_view name, base::ByteSource& data, uint64_t size) {
  if (!img_) return base::make_error(base::error::kInvalidHandle, "no archive is open");
  return img_->add(name, data, size);
}

base::Status TRVActionGTAInstallIV::ReplaseFile(size_t index, base::ByteSource& data, uint64_t size) {
  if (!img_) return base::make_error(base::error::kInvalidHandle, "no archive is open");
  return img_->replace(index, data, size);
}

// Runs on a handle of its own without sharing, apart from img_. It succeeds only when deciphering
// and opening work, add_marker returns true and the flush succeeds. A marker already present gives
// false.
bool TRVActionGTAInstallIV::WriteMetka(const std::string& path) {
  if (!DecryptIMG(path)) return false;
  platform::FileSystem& files = rActionManager() ? rActionManager()->files() : platform::native_file_system();
  auto file = open_archive_file(files, path, platform::share::kNone);
  if (!file) return false;
  auto archive = archives::ImgV3Archive::open(**file);
  if (!archive) return false;
  auto added = archive->add_marker();
  return added && *added && (*file)->flush();
}

// Closes first, so an IMG kept open by earlier entries is dropped. rpf_ and rpf_file_ are set only
// when deciphering and parsing both succeed on the same handle.
base::Status TRVActionGTAInstallIV::open_rpf(platform::FileSystem& files, const std::string& file) {
  close_archive();
  auto opened = open_archive_file(files, file, platform::share::kNone);
  if (!opened) return opened.error();
  if (auto s = archives::TRPFWriter::decrypt(**opened, key_); !s) return s;
  auto writer = archives::TRPFWriter::open(**opened);
  if (!writer) return writer.error();
  rpf_file_ = std::move(*opened);
  rpf_.emplace(std::move(*writer));
  return {};
}

// target_in_game resolves the archive path against the game folder; a failure there fails the
// whole record, not just this entry.
TRVActionGTAInstallIV::EntryEnd TRVActionGTAInstallIV::write_entry(engine::TRVActionManager& m,
                                                                   engine::PackageSource& in,
                                                                   const ArchiveTarget& target, uint64_t data_size,
                                                                   const FormerPlace* place) {
  auto file = target_in_game(m, target.archive_path);
  if (!file) return fail_record(m, file.code());
  switch (kind_of(*file)) {
    case ArchiveKind::kImg: return write_img_entry(m, in, target, *file, data_size, place);
    case ArchiveKind::kRpf: return write_rpf_entry(m, in, target, *file, data_size, place);
    case ArchiveKind::kOther: break;
  }
  // Passed over in silence, the entry would be missing from a run that ends as a success.
  return fail_entry(m, in, data_size, other_archive_kind(*file).code);
}

// Attributes are reset before the archive is opened for writing. A different file, or none open,
// is closed, deciphered and reopened. A failed decipher shows the cannot-open box through
// fail_record.
TRVActionGTAInstallIV::EntryEnd TRVActionGTAInstallIV::write_img_entry(engine::TRVActionManager& m,
                                                                       engine::PackageSource& in,
                                                                       const ArchiveTarget& target,
                                                                       const std::string& file, uint64_t data_size,
                                                                       const FormerPlace* place) {
  reset_attributes(m.files(), file);
  if (!img_ || !base::equal_ignoring_case(img_path_, file)) {
    close_archive();
    if (!DecryptIMG(file)) return fail_record(m, [this] { ShowCannotOpen(); });
    if (auto s = OpenIMG(file); !s) return fail_record(m, target.archive_path, s.error());
  }
  // An undo record's place is tried first at its saved index; otherwise the first entry of that
  // name is used.
  const std::optional<size_t> found = place ? img_entry_at(*place, target.entry_name) : FindFileToIMG(target.entry_name);
  // For a new name, the entries an addition would disturb are saved first, then the target's own
  // state. The first failed save stops the rest, and the entry's data is skipped.
  if (m.WritingUninstaller()) {
    base::Status saved;
    if (!found) {
      for (size_t index : img_->in_way_of_add(target.entry_name)) {
        if (saved) saved = save_img_entry(m, target.archive_path, file, img_->entries()[index].name, index);
      }
    }
    if (saved) saved = save_img_entry(m, target.archive_path, file, target.entry_name, found);
    if (!saved) return fail_entry(m, in, data_size, saved.code());
  }
  // Bytes left to skip on failure are data_size minus what the write consumed. With data_size 1000
  // and 600 bytes read, fail_entry skips 400.
  const uint64_t left_before = in.left();
  base::Status written;
  // Restoring an entry that is still there copies its table entry and puts back the saved offset,
  // flags and unused field. unused keeps only the low 16 bits of last_field.
  if (found && place) {
    archives::ImgV3Entry former = img_->entries()[*found];
    former.offset = place->offset;
    former.flags = place->first_field;
    former.unused = static_cast<uint16_t>(place->last_field);
    written = img_->replace(*found, in, data_size, former);
  } else {
    written = found ? ReplaseFile(*found, in, data_size) : WriteNewFile(target.entry_name, in, data_size);
  }
  // Only undo writes carry a place to tidy the archive after.
  if (written && place) written = tidy_after_undo(*img_, *place);
  if (!written) {
    // Read again for the next entry: the failed write may have left the object behind.
    close_archive();
    return fail_entry(m, in, data_size - (left_before - in.left()), written.code());
  }
  return EntryEnd::kNext;
}

// With place.index 4, the entry at 4 is used when its name matches; otherwise, or when 4 is past
// the end, the first entry of that name is used.
std::optional<size_t> TRVActionGTAInstallIV::img_entry_at(const FormerPlace& place, std::string_view name) const {
  const std::vector<archives::ImgV3Entry>& entries = img_->entries();
  const bool there = place.index < entries.size() &&
                     archives::img_names_equal(entries[place.index].name, name, archives::NameMatch::kIgnoreCase);
  return there ? place.index : img_->find(name);
}

// The saved place starts from the entry's index, or for an addition the current count it would
// take, plus the archive's length. An existing entry is saved with its stored name, size and a
// reader that reads it from img_ by index. For an addition, the table bytes at table_end that the
// new table entry will cover are saved instead.
base::Status TRVActionGTAInstallIV::save_img_entry(engine::TRVActionManager& m, std::string_view archive_path,
                                                   const std::string& file, std::string_view name,
                                                   std::optional<size_t> found) {
  const GameEntryPlace entry_place{std::string(archive_path), {file}, base::join_path(file, name), std::string(name)};
  FormerPlace former{false, static_cast<uint32_t>(found.value_or(img_->entries().size())), 0, 0, 0, img_->length(),
                     0, {}};
  std::optional<SavedEntry> saved;
  if (found) {
    const archives::ImgV3Entry& entry = img_->entries()[*found];
    former.offset = entry.offset;
    former.first_field = entry.flags;
    former.last_field = entry.unused;
    saved = SavedEntry{entry.name, entry.data_bytes(),
                       [this, index = *found](base::ByteSink& out) { return img_->read(index, out); }};
  } else {
    former.saved_at = img_->table_end();
    auto bytes = img_->read_bytes(former.saved_at, archives::ImgV3Archive::table_growth(name));
    if (!bytes) return bytes.error();
    former.saved = std::move(*bytes);
  }
  return save_game_entry_state(m, *this, entry_place, saved, former);
}

// open_rpf closes whatever was open, so each RPF entry starts from a freshly deciphered archive.
// If opening fails, the cannot-open box is shown and the record fails.
TRVActionGTAInstallIV::EntryEnd TRVActionGTAInstallIV::write_rpf_entry(engine::TRVActionManager& m,
                                                                       engine::PackageSource& in,
                                                                       const ArchiveTarget& target,
                                                                       const std::string& file, uint64_t data_size,
                                                                       const FormerPlace* place) {
  reset_attributes(m.files(), file);
  if (!open_rpf(m.files(), file)) {
    close_archive();
    return fail_record(m, [this] { ShowCannotOpen(); });
  }
  const std::optional<size_t> found = place ? rpf_entry_at(*place, target.entry_name) : rpf_->find(target.entry_name);
  // Unlike the IMG path, the archive is closed on a failed save, since an RPF archive is never
  // kept between entries.
  if (m.WritingUninstaller()) {
    base::Status saved;
    if (!found) {
      for (size_t index : rpf_->in_way_of_add(target.entry_name)) {
        if (saved) saved = save_rpf_entry(m, target.archive_path, file, rpf_->entries()[index].name, index);
      }
    }
    if (saved) saved = save_rpf_entry(m, target.archive_path, file, target.entry_name, found);
    if (!saved) {
      close_archive();
      return fail_entry(m, in, data_size, saved.code());
    }
  }
  const uint64_t left_before = in.left();
  // The writer takes sizes as 32 bits.
  const auto size = static_cast<uint32_t>(data_size);
  // An undo write of an entry still present restores it at its saved offset with its saved last
  // field; anything else goes through add_or_replace by name.
  base::Status written = found && place ? rpf_->restore(*found, in, size, place->offset, place->last_field)
                                        : rpf_->add_or_replace(target.entry_name, in, size);
  if (written && place) written = tidy_after_undo(*rpf_, *place);
  // The flush comes before close_archive so the written table reaches the file.
  if (written) written = rpf_file_->flush();
  // One writer per entry.
  close_archive();
  // As with IMG, only the unread remainder of the entry's data is skipped.
  if (!written) return fail_entry(m, in, data_size - (left_before - in.left()), written.code());
  return EntryEnd::kNext;
}

// An index past the end, or a directory entry there, falls back to a name lookup.
std::optional<size_t> TRVActionGTAInstallIV::rpf_entry_at(const FormerPlace& place, std::string_view name) const {
  const std::vector<archives::TRPFFile>& entries = rpf_->entries();
  if (place.index >= entries.size() || entries[place.index].directory) return rpf_->find(name);
  // Version 3 keeps hashes only: an entry saved without its package name carries its hash.
  const bool there = rpf_->version() == 2
                         ? archives::img_names_equal(entries[place.index].name, name, archives::NameMatch::kIgnoreCase)
                         : entries[place.index].name == name || rpf_->find(name) == place.index;
  return there ? place.index : rpf_->find(name);
}

// Same as save_img_entry, except the table size is recorded too. The addition case saves the bytes
// at table_used_end that the new table entry will cover.
base::Status TRVActionGTAInstallIV::save_rpf_entry(engine::TRVActionManager& m, std::string_view archive_path,
                                                   const std::string& file, std::string_view name,
                                                   std::optional<size_t> found) {
  const GameEntryPlace entry_place{std::string(archive_path), {file}, base::join_path(file, name), std::string(name)};
  FormerPlace former{false, static_cast<uint32_t>(found.value_or(rpf_->entries().size())), 0, rpf_->table_size(), 0,
                     rpf_->length(), 0, {}};
  std::optional<SavedEntry> saved;
  if (found) {
    const archives::TRPFFile& entry = rpf_->entries()[*found];
    former.offset = entry.offset;
    former.last_field = entry.last;
    // Version 3 keeps only a hash: the restore record names the entry as the package did.
    const std::string saved_name = rpf_->version() == 2 ? entry.name : std::string(name);
    saved = SavedEntry{saved_name, entry.size,
                       [this, index = *found](base::ByteSink& out) { return rpf_->read(index, out); }};
  } else {
    former.saved_at = rpf_->table_used_end();
    auto bytes = rpf_->read_bytes(former.saved_at, rpf_->table_growth(name));
    if (!bytes) return bytes.error();
    former.saved = std::move(*bytes);
  }
  return save_game_entry_state(m, *this, entry_place, saved, former);
}

// An entry that is not found is not an error: status stays good and only tidying and flushing run.
// Whatever happens, close_archive runs at the end, so nothing stays open after a removal.
base::Status TRVActionGTAInstallIV::RemoveAddedEntry(engine::TRVActionManager& m, std::string_view archive_path,
                                                     std::string_view entry_name, const FormerPlace* place) {
  auto file = target_in_game(m, archive_path);
  if (!file) return file.error();
  reset_attributes(m.files(), *file);
  base::Status status;
  switch (kind_of(*file)) {
    case ArchiveKind::kImg:
      // The IMG must be reopened deciphered even if it was open: it is closed first, then
      // deciphered and opened again.
      close_archive();
      if (status = DecryptIMG(*file); !status) break;
      if (status = OpenIMG(*file); !status) break;
      if (std::optional<size_t> found = img_->find(entry_name)) {
        status = img_->remove(*found);
      }
      if (status && place) status = tidy_after_undo(*img_, *place);
      if (status) status = img_file_->flush();
      break;
    case ArchiveKind::kRpf:
      if (status = open_rpf(m.files(), *file); !status) break;
      if (std::optional<size_t> found = rpf_->find(entry_name)) {
        // With an undo place, its first field goes to remove; without one, nullopt.
        status = rpf_->remove(*found, place ? std::optional<uint32_t>(place->first_field) : std::nullopt);
      }
      if (status && place) status = tidy_after_undo(*rpf_, *place);
      if (status) status = rpf_file_->flush();
      break;
    case ArchiveKind::kOther:
      status = other_archive_kind(*file);
      break;
  }
  close_archive();
  return status;
}

// Links are set in the constructor, so they exist before any record is run.
TRVActionGTARemoveAddedIV::TRVActionGTARemoveAddedIV(TRVActionGTAInstallIV& install, platform::FileSystem& files)
    : TRVAction("N4", &gta_remove_added_iv_record_kind(), files), install_(install) {
  GetLinks();
}

void TRVActionGTARemoveAddedIV::GetLinks() { links = {kLinkRestore, kLinkRemove}; }

// fail reports through report_failure, showing the install action's message. A rollback answer
// ends the removals; any other answer goes on to the next block.
void TRVActionGTARemoveAddedIV::InstallMod() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return;
  engine::TRVActionManager& m = *manager;
  const auto fail = [&](uint32_t code) {
    return report_failure(*this, m, [&] { install_.ShowErrorMessageInstall(code); }) == FailureResponse::kRollback
               ? RemovalEnd::kStop
               : RemovalEnd::kNext;
  };
  // While installing, a package's own "N4" record is refused as an invalid parameter. Unless a
  // rollback is pending, the rest of its payload is skipped so reading continues after it.
  if (m.Installator) {
    (void)fail(base::error::kInvalidParameter);
    if (!m.rollback_pending) (void)m.RecordPayload().skip(m.RecordPayload().left());
    return;
  }
  // Each block's entry name is checked before anything is removed. Errors reading the blocks are
  // reported through the last callback.
  for_each_removal(
      m,
      [&](const ArchiveEntryBlock& block, const FormerPlace* place) {
        if (auto s = check_entry_name(block.entry_name); !s) return fail(s.code());
        if (auto s = install_.RemoveAddedEntry(m, block.archive_path, block.entry_name, place); !s) return fail(s.code());
        return RemovalEnd::kNext;
      },
      [&](const base::Error& why) { (void)fail(why.code); });
}

}  // namespace varnel::actions
