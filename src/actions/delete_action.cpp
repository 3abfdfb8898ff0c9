#include "actions/delete_action.h"

#include <algorithm>

#include "actions/action_steps.h"
#include "actions/delete_payload.h"
#include "actions/folder_tree.h"
#include "base/path_text.h"
#include "base/text.h"
#include "engine/action_manager.h"
#include "inifiles/mem_ini_file.h"
#include "platform/errors.h"

namespace varnel::actions {

namespace {

constexpr size_t kPhraseCannotComplete = 4;
constexpr size_t kPhraseCaption = 5;
constexpr size_t kPhraseRolledBack = 6;
constexpr size_t kPhraseLocked = 7;
constexpr size_t kPhraseErrorCode = 8;
constexpr size_t kPhraseDiskFull = 10;

constexpr ErrorBoxPhrases kErrorBox = {kPhraseCaption, kPhraseCannotComplete, kPhraseLocked,
                                       kPhraseDiskFull, kPhraseErrorCode, kPhraseRolledBack};

constexpr uint32_t kLinkRestore = 1;
constexpr uint32_t kLinkRemove = 2;

// Other openers may keep reading and writing the file while it is saved.
constexpr unsigned kSaveSharing = platform::share::kRead | platform::share::kWrite;

}  // namespace

TRVActionDelete::TRVActionDelete(platform::FileSystem& files) : TRVAction("N2", &delete_record_kind(), files) {
  wLangList(delete_phrase_table());
  GetLinks();
}

void TRVActionDelete::GetLinks() { links = {kLinkRestore, kLinkRemove}; }

std::string TRVActionDelete::ErrorText(uint32_t code) const { return error_box_text(*this, kErrorBox, code); }

void TRVActionDelete::ShowMessageErrorDelete(uint32_t code) { show_error_box(*this, kErrorBox, code); }

void TRVActionDelete::InstallMod() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return;
  engine::PackageSource& in = manager->RecordPayload();
  // The package was checked when it was loaded: a read that fails now is a failing step.
  auto count = read_delete_count(in);
  if (!count) {
    (void)fail(*manager, count.code());
    return;
  }
  if (manager->WritingUninstaller() && !save_record(*manager)) return;
  for (uint32_t i = 0; i < *count; ++i) {
    auto path = read_path_field(in);
    if (!path) {
      (void)fail(*manager, path.code());
      return;
    }
    if (!manager->AutoInstall) continue;
    if (delete_entry(*manager, *path) == EntryEnd::kStop) return;
  }
}

bool TRVActionDelete::save_record(engine::TRVActionManager& m) {
  engine::PackageSource again = m.RecordPayloadAgain();
  // What cannot be read or looked at here is reported by the pass that carries it out.
  auto count = read_delete_count(again);
  if (!count) return true;
  for (uint32_t i = 0; i < *count; ++i) {
    auto path = read_path_field(again);
    if (!path) return true;
    auto target = target_in_game(m, *path);
    if (!target) continue;
    auto found = m.files().attributes(*target);
    if (!found) continue;
    base::Status saved;
    if ((*found & platform::attribute::kDirectory) != 0) {
      saved = save_folder(m, *path, *target);
    } else if (!already_saved(m, *target)) {
      saved = save_original(m, rIdSimbo(), links[0], *path, *target, kSaveSharing);
      if (saved) mark_saved(m, *target);
    }
    if (!saved && fail(m, saved.code()) == EntryEnd::kStop) return false;
  }
  return true;
}

TRVActionDelete::EntryEnd TRVActionDelete::delete_entry(engine::TRVActionManager& m, const std::string& path) {
  auto target = target_in_game(m, path);
  if (!target) return fail(m, target.code());
  // One look tells a file from a folder and gives the attributes to clear. Only a missing
  // target has nothing to delete: any other failure to look fails the step.
  auto found = m.files().attributes(*target);
  if (!found) {
    const bool missing = found.code() == base::error::kFileNotFound || found.code() == base::error::kPathNotFound;
    return missing ? EntryEnd::kNext : fail(m, found.code());
  }
  if ((*found & platform::attribute::kDirectory) != 0) return schedule_folder(m, path, *target);
  return delete_file(m, path, *target, *found);
}

TRVActionDelete::EntryEnd TRVActionDelete::delete_file(engine::TRVActionManager& m, const std::string& path,
                                                       const std::string& target, uint32_t attributes) {
  platform::FileSystem& files = m.files();
  if (m.WritingUninstaller() && !already_saved(m, target)) {
    if (auto s = save_original(m, rIdSimbo(), links[0], path, target, kSaveSharing); !s) return fail(m, s.code());
    mark_saved(m, target);
  }
  reset_attributes(files, target, attributes);
  if (auto s = files.delete_file(target); !s) return fail(m, s.code());
  return EntryEnd::kNext;
}

TRVActionDelete::EntryEnd TRVActionDelete::schedule_folder(engine::TRVActionManager& m, const std::string& path,
                                                           const std::string& target) {
  if (!m.Installator) {
    // An undo record's folder is one the install created.
    const bool known = std::any_of(created_folders_.begin(), created_folders_.end(),
                                   [&](const std::string& folder) { return base::equal_ignoring_case(folder, target); });
    if (!known) created_folders_.push_back(target);
    return EntryEnd::kNext;
  }
  if (m.WritingUninstaller()) {
    if (auto s = save_folder(m, path, target); !s) return fail(m, s.code());
  }
  m.RunConfig().WriteString(kDeleteSection, kDeletePathKey, target);
  return EntryEnd::kNext;
}

// Every file below a folder the install removes gets its undo record first, so that the
// removal takes nothing the uninstall cannot put back.
base::Status TRVActionDelete::save_folder(engine::TRVActionManager& m, const std::string& path,
                                          const std::string& target) {
  auto below = files_below(m.files(), target);
  if (!below) return below.error();
  for (const TreeFile& file : *below) {
    if (already_saved(m, file.full)) continue;
    const std::string relative = base::join_path(path, file.relative);
    base::Status saved = file.empty_folder ? save_empty_folder(m, rIdSimbo(), links[0], relative)
                                           : save_original(m, rIdSimbo(), links[0], relative, file.full, kSaveSharing);
    if (!saved) return saved;
    mark_saved(m, file.full);
  }
  // Changes only once everything is saved.
  for (const TreeFile& file : *below) {
    if (!file.empty_folder) reset_attributes(m.files(), file.full);
  }
  return {};
}

void TRVActionDelete::BeforeInstall() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return;
  engine::TRVActionManager& m = *manager;
  if (m.Installator) {
    const std::string folder = m.RunConfig().ReadString(kDeleteSection, kDeletePathKey, kNoFolder);
    if (folder != kNoFolder) remove_tree(m.files(), folder);
  } else {
    // A rollback drops the folder removal the failed install had scheduled; an uninstall
    // removes the folders the install created once their files are gone, and never
    // files that came later.
    for (const std::string& folder : created_folders_) remove_if_no_files(m.files(), folder);
  }
  m.RunConfig().EraseSection(kDeleteSection);
  created_folders_.clear();
}

TRVActionDelete::EntryEnd TRVActionDelete::fail(engine::TRVActionManager& m, uint32_t code) {
  if (report_failure(*this, m, [&] { ShowMessageErrorDelete(code); }) == FailureResponse::kRollback) {
    return EntryEnd::kStop;
  }
  return EntryEnd::kNext;
}

}  // namespace varnel::actions
