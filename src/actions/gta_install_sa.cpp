/*
 * Writes package entries into San Andreas IMG archives through open_, which opens archives below
 * the game folder and finds, adds, replaces, inserts and removes entries. Before writing,
 * chosen_target may rename an entry for the component's chosen model or move it into the Skin
 * Selector's archive. When it cannot, skin_selector_missing reports the failure and shows the link
 * dialog. When an uninstaller is being written, save_entries_ahead reads the record's payload a
 * second time to save undo state first. write_entry then writes each entry, and restore_entry
 * handles undo records that carry a former place.
 */
#include "actions/gta_install_sa.h"

#include <algorithm>

#include "actions/action_steps.h"
#include "actions/archives/img_entry.h"
#include "base/path_text.h"
#include "base/skin_selector.h"
#include "engine/action_manager.h"
#include "platform/paths.h"

namespace varnel::actions {

namespace {

// Indices into this action's phrase table, read through rLangPhrase.
constexpr size_t kPhraseCaption = 8;
constexpr size_t kPhraseLocked = 9;
constexpr size_t kPhraseErrorCode = 10;
constexpr size_t kPhraseCannotComplete = 12;
constexpr size_t kPhraseRolledBack = 13;
constexpr size_t kPhraseNotInstalled = 15;
constexpr size_t kPhraseSkinSelector = 16;
constexpr size_t kPhraseSkinSelectorPage = 17;
constexpr size_t kPhraseAfterLink = 18;

}  // namespace

TRVActionGTAInstallSA::TRVActionGTAInstallSA(platform::FileSystem& files)
    : TRVGameArchiveInstall(gta_install_sa_record_kind(), true, files, gta_install_sa_phrase_table()) {}

// A sharing or lock violation appends the locked phrase after a space. Any other code goes on a
// new line, as the error-code phrase, " - " and the number, e.g. "... - 7". Without a manager, the
// phrases are read with an empty language.
std::string TRVActionGTAInstallSA::ErrorText(uint32_t code) const {
  engine::TRVActionManager* manager = rActionManager();
  const std::string language = manager ? manager->rCurrentLanguage() : std::string();
  std::string text = rLangPhrase(kPhraseCannotComplete, language);
  if (code == base::error::kSharingViolation || code == base::error::kLockViolation) {
    text += " " + rLangPhrase(kPhraseLocked, language);
  } else {
    text += "\n" + rLangPhrase(kPhraseErrorCode, language) + " - " + std::to_string(code);
  }
  return text + "\n" + closing_sentence(*this, kPhraseRolledBack);
}

// Shows nothing when there is no manager, the run is silent, or no link dialog was set.
void TRVActionGTAInstallSA::ShowLinkDialog() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr || manager->silent || link_dialog_ == nullptr) return;
  const std::string& language = manager->rCurrentLanguage();
  link_dialog_->ShowLinkDialog({rLangPhrase(kPhraseCaption, language), rLangPhrase(kPhraseNotInstalled, language),
                                rLangPhrase(kPhraseSkinSelector, language), rLangPhrase(kPhraseSkinSelectorPage, language),
                                rLangPhrase(kPhraseAfterLink, language)});
}

base::Status TRVActionGTAInstallSA::OpenIMG(const std::string& path) { return open_through_manager(*this, open_, path); }

std::optional<size_t> TRVActionGTAInstallSA::FindFileToIMG(std::string_view name) {
  return open_.find_ignoring_case(name);
}

base::Status TRVActionGTAInstallSA::WriteNewFile(std::string_view name, base::ByteSource& data, uint64_t size) {
  if (!open_.is_open()) return base::make_error(base::error::kInvalidHandle, "no archive is open");
  return open_.add(name, data, size);
}

base::Status TRVActionGTAInstallSA::ReplaseFile(size_t index, std::string_view name, base::ByteSource& data,
                                                uint64_t size) {
  if (!open_.is_open()) return base::make_error(base::error::kInvalidHandle, "no archive is open");
  return open_.replace(index, name, data, size);
}

// Opens its own handle without sharing, apart from open_. The archive is not deciphered. It
// returns true only when add_marker reports an addition and the flush succeeds.
bool TRVActionGTAInstallSA::WriteMetka(const std::string& archive_file) {
  engine::TRVActionManager* manager = rActionManager();
  platform::FileSystem& files = manager ? manager->files() : platform::native_file_system();
  auto file = files.open(archive_file, platform::Access::kReadWrite, platform::share::kNone,
                         platform::Disposition::kOpenExisting);
  if (!file) return false;
  auto archive = archives::ImgV2Archive::open(**file);
  if (!archive) return false;
  auto added = archive->add_marker();
  return added && *added && (*file)->flush();
}

// Entries are looked up and written under their table-field form of the package name.
std::string TRVActionGTAInstallSA::stored_name(std::string_view name) const { return archives::img_field_name(name); }

std::optional<ArchiveTarget> TRVActionGTAInstallSA::target_of(engine::TRVActionManager& m,
                                                              const ArchiveEntryBlock& block) {
  std::optional<ArchiveTarget> target = chosen_target(m, block);
  if (!target) skin_selector_missing(m);
  return target;
}

std::optional<ArchiveTarget> TRVActionGTAInstallSA::chosen_target(engine::TRVActionManager& m,
                                                                  const ArchiveEntryBlock& block) {
  ArchiveTarget target{block.archive_path, block.entry_name};
  // Undo records hold the names the entries were written under: renaming them again
  // would miss the entries they stand for.
  if (!m.Installator || !m.ModData().SectionExists(rComponentID())) return target;
  // For any model other than the Skin Selector's, the target is renamed for the component's chosen
  // model.
  if (chosen_model(m.ModData()) != static_cast<int>(base::kSkinSelectorModelId)) {
    rename_for_chosen_model(m.ModData(), rComponentID(), m.mod_type, target);
    return target;
  }
  // A manual install unpacks into a folder of its own, which never holds the Skin
  // Selector's archive: the user imports by hand.
  if (m.AutoInstall && !m.files().file_exists(base::join_path(m.rGamePath(), kSkinSelectorArchive))) {
    return std::nullopt;
  }
  // The Skin Selector's archive takes the entry under a name built from the mod number and the
  // package's entry name.
  target.archive_path = std::string(kSkinSelectorArchive);
  target.entry_name = skin_selector_entry_name(m.mod_number, block.entry_name);
  return target;
}

// Only entries of the first archive path are saved; a different path, an unreadable entry or a
// missing target ends the loop. Entries with a bad name or path are passed over. Existing entries
// are saved one at a time, and the first failed save returns before any additions are saved. Names
// not yet present are collected and saved together by save_adds.
void TRVActionGTAInstallSA::save_entries_ahead(engine::TRVActionManager& m) {
  engine::PackageSource again = m.RecordPayloadAgain();
  auto count = read_archive_count(again);
  // Undo records carry places and are never saved; what cannot be read or placed here is
  // reported when the entry is written.
  if (!count || count->with_places) return;
  std::string archive_path;
  std::vector<std::string> added;
  for (uint32_t i = 0; i < count->entries; ++i) {
    auto entry = read_archive_entry(again, *count);
    // The data is skipped so the next entry header can be read.
    if (!entry || !again.skip(entry->block.data_size)) break;
    std::optional<ArchiveTarget> target = chosen_target(m, entry->block);
    if (!target) break;
    target->entry_name = stored_name(target->entry_name);
    if (!check_entry_name(target->entry_name) || !platform::check_relative_path(target->archive_path)) continue;
    if (archive_path.empty()) archive_path = target->archive_path;
    if (target->archive_path != archive_path || !open_.open_below(m, archive_path)) break;
    const std::optional<size_t> found = FindFileToIMG(target->entry_name);
    if (!found) {
      added.push_back(std::move(target->entry_name));
      continue;
    }
    if (!save_entry_state(m, *this, EntryPlace{archive_path, target->entry_name}, open_, found)) return;
  }
  if (open_.is_open() && !added.empty()) (void)save_adds(m, *this, archive_path, open_, added);
}

// When an uninstaller is being written, a new name first saves the entries it would disturb, then
// the entry's own state. The first failed save skips the entry's data.
TRVActionGTAInstallSA::EntryEnd TRVActionGTAInstallSA::write_entry(engine::TRVActionManager& m,
                                                                   engine::PackageSource& in,
                                                                   const ArchiveTarget& target, uint64_t data_size,
                                                                   const FormerPlace* place) {
  auto file = open_.open_below(m, target.archive_path);
  if (!file) return fail_record(m, target.archive_path, file.error());
  const std::optional<size_t> found = FindFileToIMG(target.entry_name);
  if (m.WritingUninstaller()) {
    const EntryPlace entry{target.archive_path, target.entry_name};
    base::Status saved = found ? base::Status() : save_entries_in_way(m, *this, target.archive_path, open_);
    if (saved) saved = save_entry_state(m, *this, entry, open_, found);
    if (!saved) return fail_entry(m, in, data_size, saved.code());
  }
  const uint64_t left_before = in.left();
  // Undo records go through restore_entry; otherwise an entry of that name is replaced, or a new
  // one is added.
  base::Status written = place   ? restore_entry(target, in, data_size, *place)
                         : found ? open_.replace(*found, target.entry_name, in, data_size)
                                 : open_.add(target.entry_name, in, data_size);
  if (!written) {
    // Read again for the next entry: the failed write may have left the object behind.
    (void)open_.close();
    return fail_entry(m, in, data_size - (left_before - in.left()), written.code());
  }
  return EntryEnd::kNext;
}

// there is true when the saved index still holds the name. An entry taken out that no longer sits
// there is inserted again. Otherwise find_at locates it and it is replaced at its saved offset.
// With place.index 7 and only 5 entries left, the insert goes at index 5.
base::Status TRVActionGTAInstallSA::restore_entry(const ArchiveTarget& target, engine::PackageSource& in,
                                                  uint64_t data_size, const FormerPlace& place) {
  archives::ImgV2Archive& archive = open_.archive();
  // Still at its index: the change it was taken out by never happened.
  const bool there = place.index < archive.count() && archive.directory().name(place.index) == target.entry_name;
  const std::optional<size_t> found = place.taken_out && !there ? std::nullopt : open_.find_at(place, target.entry_name);
  base::Status written;
  if (found) {
    written = open_.replace(*found, target.entry_name, in, data_size, place.offset);
  } else {
    // The run may have added an entry under the name since: it goes, the saved one comes
    // back to its place (also when a later change of the run took it out).
    if (const std::optional<size_t> added = open_.find_added(place, target.entry_name)) written = open_.remove(*added);
    const size_t index = std::min<size_t>(place.index, archive.count());
    if (written) written = open_.insert(index, target.entry_name, in, data_size, place.offset);
  }
  if (!written) return written;
  return tidy_after_undo(archive, place);
}

// Nothing more is done when the answer is a rollback or a rollback has already started. Otherwise
// the dialog is shown, OnError is called if set, and rollback_started is set.
void TRVActionGTAInstallSA::skin_selector_missing(engine::TRVActionManager& m) {
  const auto show = [this] { ShowLinkDialog(); };
  if (report_failure(*this, m, show) == FailureResponse::kRollback || m.rollback_started) return;
  // Without an uninstall package to roll back to, the run goes on and ends as failed.
  show();
  if (OnError) OnError(*this);
  m.rollback_started = true;
}

}  // namespace varnel::actions
