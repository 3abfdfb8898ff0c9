#include "actions/copy_action.h"

#include "actions/action_steps.h"
#include "actions/counter_strike.h"
#include "actions/delete_payload.h"
#include "base/path_text.h"
#include "engine/action_manager.h"
#include "inifiles/mem_ini_file.h"
#include "platform/errors.h"

namespace varnel::actions {

namespace {

constexpr size_t kPhraseInstructions = 1;
constexpr size_t kPhraseUnpackFolder = 2;
constexpr size_t kPhraseDescription = 3;
constexpr size_t kPhraseDiskFull = 4;
constexpr size_t kPhraseCaption = 5;
constexpr size_t kPhraseLocked = 6;
constexpr size_t kPhraseErrorCode = 7;
constexpr size_t kPhraseCannotComplete = 10;
constexpr size_t kPhraseRolledBack = 11;

constexpr ErrorBoxPhrases kErrorBox = {kPhraseCaption, kPhraseCannotComplete, kPhraseLocked,
                                       kPhraseDiskFull, kPhraseErrorCode, kPhraseRolledBack};

constexpr uint32_t kLinkRestore = 1;
constexpr uint32_t kLinkRemove = 2;

// The run-time section that tells the readme which actions did work.
constexpr std::string_view kReadmeSection = "ALL";
constexpr std::string_view kLogRule = "_______________";

// A restored original takes back its own spelling: a file that stands in its place under
// another letter case (a mod's new file after a deletion) goes first.
void remove_other_spelling(platform::FileSystem& files, const std::string& target) {
  if (!files.file_exists(target)) return;
  auto on_disk = files.resolve(target);
  if (!on_disk || base::file_name_part(*on_disk) == base::file_name_part(target)) return;
  (void)files.delete_file(target);
}

}  // namespace

TRVCopyAction::TRVCopyAction(platform::FileSystem& files) : TRVAction("N1", &copy_record_kind(), files) {
  wLangList(copy_phrase_table());
  GetLinks();
}

void TRVCopyAction::GetLinks() { links = {kLinkRestore, kLinkRemove}; }

std::string TRVCopyAction::GetDiscriptionAction() {
  engine::TRVActionManager* manager = rActionManager();
  return manager ? rLangPhrase(kPhraseDescription, manager->rCurrentLanguage()) : std::string();
}

bool TRVCopyAction::WriteToReadme() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return false;
  manager->readme_lines.push_back(rLangPhrase(kPhraseInstructions, manager->rCurrentLanguage()));
  return true;
}

std::string TRVCopyAction::ErrorText(uint32_t code) const { return error_box_text(*this, kErrorBox, code); }

void TRVCopyAction::ShowErrorMessageInstall(uint32_t code) { show_error_box(*this, kErrorBox, code); }

base::Status TRVCopyAction::KostylCSandcss(std::string& path) {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr || !manager->Installator) return {};
  engine::TRVActionManager& m = *manager;
  const CounterStrikeContext context{m.game_number, m.AutoInstall, m.rGamePath(), m.rFileName()};
  std::optional<CounterStrikePath> rewritten = counter_strike_path(path, context);
  if (!rewritten) return {};
  if (rewritten->path.size() > kMaxPathLength) {
    return base::make_error(platform::error::kFilenameTooLong, "\"" + rewritten->path + "\" does not fit its field");
  }
  path = std::move(rewritten->path);
  if (rewritten->mod_folder.empty() || !m.WritingUninstaller()) return {};
  auto folder = target_in_game(m, rewritten->mod_folder);
  if (!folder) return folder.error();
  if (m.files().folder_exists(*folder) || already_saved(m, *folder)) return {};
  if (m.files().file_exists(*folder)) {
    return base::make_error(base::error::kPathNotFound, "\"" + *folder + "\" is a file, not a folder");
  }
  if (auto s = schedule_removal(m, rIdSimbo(), links[1], rewritten->mod_folder); !s) return s;
  mark_saved(m, *folder);
  return {};
}

void TRVCopyAction::InstallMod() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return;
  engine::PackageSource& in = manager->RecordPayload();
  // The package was checked when it was loaded: a read that fails now is a failing step.
  auto count = read_copy_count(in);
  if (!count) {
    (void)fail(*manager, in, 0, count.code());
    return;
  }
  // Every entry lands below one folder, resolved once for all of them.
  const base::Result<platform::ResolvedFolder> resolved =
      manager->AutoInstall
          ? manager->ResolvedGamePath()
          : platform::resolve_folder(manager->files(),
                                     base::with_trailing_backslash(base::join_path(
                                         manager->rGamePath(), rLangPhrase(kPhraseUnpackFolder, manager->rCurrentLanguage()))));
  if (manager->WritingUninstaller() && !save_record(*manager, resolved)) return;
  for (uint32_t i = 0; i < *count; ++i) {
    auto entry = read_copy_entry_header(in);
    if (!entry) {
      (void)fail(*manager, in, 0, entry.code());
      return;
    }
    RefreshBufferSize();
    const EntryEnd end = is_folder_entry(entry->path) ? make_folder(*manager, in, resolved, *entry)
                                                      : install_entry(*manager, in, resolved, std::move(*entry));
    if (end == EntryEnd::kStop) return;
  }
}

bool TRVCopyAction::save_record(engine::TRVActionManager& m, const base::Result<platform::ResolvedFolder>& folder) {
  engine::PackageSource again = m.RecordPayloadAgain();
  // What cannot be read here is reported by the pass that carries the record out.
  auto count = read_copy_count(again);
  if (!count) return true;
  for (uint32_t i = 0; i < *count; ++i) {
    auto entry = read_copy_entry_header(again);
    if (!entry || !again.skip(entry->data_size)) return true;
    if (is_folder_entry(entry->path)) continue;
    base::Status saved = KostylCSandcss(entry->path);
    if (saved) {
      auto place = place_of(m, folder, entry->path);
      if (!place) {
        saved = place.error();
      } else if (!already_saved(m, place->target)) {
        saved = save_before_write(m, entry->path, folder->path, place->target, static_cast<bool>(place->attributes));
      }
    }
    if (!saved &&
        report_failure(*this, m, [&] { ShowErrorMessageInstall(saved.code()); }) == FailureResponse::kRollback) {
      return false;
    }
  }
  return true;
}

// A folder entry (as an uninstall puts back an empty folder that the install deleted): the
// folder is made when missing, its removal saved first.
TRVCopyAction::EntryEnd TRVCopyAction::make_folder(engine::TRVActionManager& m, engine::PackageSource& in,
                                                   const base::Result<platform::ResolvedFolder>& folder,
                                                   const CopyEntryHeader& entry) {
  if (entry.data_size != 0) return fail(m, in, entry.data_size, base::error::kInvalidParameter);
  if (!m.AutoInstall) return EntryEnd::kNext;
  auto target = folder ? target_below(m.files(), *folder, entry.path) : base::Result<std::string>(folder.error());
  if (!target) return fail(m, in, 0, target.code());
  if (m.files().folder_exists(*target)) return EntryEnd::kNext;
  if (m.WritingUninstaller() && !already_saved(m, *target)) {
    if (auto s = schedule_removal(m, rIdSimbo(), links[1], entry.path); !s) return fail(m, in, 0, s.code());
    mark_saved(m, *target);
  }
  if (auto s = m.files().create_folders(*target); !s) return fail(m, in, 0, s.code());
  return EntryEnd::kNext;
}

base::Result<TRVCopyAction::Place> TRVCopyAction::place_of(engine::TRVActionManager& m,
                                                           const base::Result<platform::ResolvedFolder>& folder,
                                                           const std::string& path) {
  platform::FileSystem& files = m.files();
  auto target = folder ? target_below(files, *folder, path) : base::Result<std::string>(folder.error());
  if (!target) return target.error();
  // One look at the target answers whether it is there, a folder, or has attributes to
  // clear. Only a missing target counts as new: any other failure to look fails the step,
  // since taking an existing file for a new one would let the uninstall delete it.
  auto found = files.attributes(*target);
  if (!found && found.code() != base::error::kFileNotFound && found.code() != base::error::kPathNotFound) {
    return found.error();
  }
  // A folder where the file should go cannot be written: fail before any undo record.
  if (found && (*found & platform::attribute::kDirectory) != 0) {
    return base::make_error(base::error::kAccessDenied, "\"" + *target + "\" is a folder");
  }
  return Place{std::move(*target), std::move(found)};
}

TRVCopyAction::EntryEnd TRVCopyAction::install_entry(engine::TRVActionManager& m, engine::PackageSource& in,
                                                     const base::Result<platform::ResolvedFolder>& folder,
                                                     CopyEntryHeader entry) {
  platform::FileSystem& files = m.files();
  const uint64_t data_size = entry.data_size;
  if (auto s = KostylCSandcss(entry.path); !s) return fail(m, in, data_size, s.code());

  const bool automatic = m.AutoInstall;
  const std::string path_line = "Data.Path = " + entry.path;
  const std::string size_line = "Data.DataSize = " + std::to_string(data_size);
  auto place = place_of(m, folder, entry.path);
  if (!place) {
    SetLog({kLogRule, path_line, size_line});
    return fail(m, in, data_size, place.code());
  }
  const std::string& target = place->target;
  // One look for the log per entry: its lines are the same as when written one by one.
  SetLog({kLogRule, path_line, size_line, "FilePath = " + target});
  const base::Result<uint32_t>& found = place->attributes;
  const bool exists = static_cast<bool>(found);
  // "File not found" (2) rather than "path not found" (3) says the folder is there.
  const bool parent_exists = exists || found.code() == base::error::kFileNotFound;

  if (m.WritingUninstaller() && !already_saved(m, target)) {
    if (auto s = save_before_write(m, entry.path, folder->path, target, exists); !s) {
      return fail(m, in, data_size, s.code());
    }
  }
  const std::string parent = base::folder_part(target);
  if (!parent_exists && !files.folder_exists(parent)) {
    if (auto s = files.create_folders(parent); !s) return fail(m, in, data_size, s.code());
  }
  if (exists) reset_attributes(files, target, *found);
  if (!m.Installator) remove_other_spelling(files, target);
  // Durability: the file is written through the system's cache and not flushed, as a plain
  // copy is; the journal reached the disk once before the record's first change (the
  // manager's file system sees to it). Forcing every file to the disk would make an install
  // of many files wait for the disk at each.
  // An existing file is written over in place and cut to length afterwards: emptying it
  // first would free its blocks only to allocate them again, and on a journalling file
  // system makes its new data wait for the disk at the next flush of anything.
  auto out = files.open(target, platform::Access::kWrite, platform::share::kNone, platform::Disposition::kOpenAlways);
  if (!out) return fail(m, in, data_size, out.code());
  const uint64_t left_before = in.left();
  base::Status written = in.copy_to(**out, data_size);
  if (written && exists) written = (*out)->truncate_here();
  out->reset();
  if (!written) return fail(m, in, data_size - (left_before - in.left()), written.code());

  if (!automatic && !m.RunConfig().ValueExists(kReadmeSection, rComponentID())) {
    m.RunConfig().WriteString(kReadmeSection, rComponentID(), rComponentID());
  }
  return EntryEnd::kNext;
}

// The target's state before the install becomes an undo record: its contents when it
// exists, else its removal, together with the removal of the folders its write creates.
base::Status TRVCopyAction::save_before_write(engine::TRVActionManager& m, const std::string& path,
                                              const std::string& folder, const std::string& target, bool exists) {
  platform::FileSystem& files = m.files();
  if (exists) {
    if (auto s = save_original(m, rIdSimbo(), links[0], path, target, platform::share::kNone); !s) return s;
    mark_saved(m, target);
    return {};
  }
  std::string prefix;
  const std::vector<std::string> parts = base::split_path(path);
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    prefix = i == 0 ? parts[i] : base::join_path(prefix, parts[i]);
    const std::string created = base::join_path(folder, prefix);
    // A folder this install created goes with everything below it.
    if (already_saved(m, created)) break;
    if (files.folder_exists(created)) continue;
    // Only what does not exist as anything may be marked for removal: a file standing
    // where a folder is needed belongs to the game.
    if (files.file_exists(created)) {
      return base::make_error(base::error::kPathNotFound, "\"" + created + "\" is a file, not a folder");
    }
    if (auto s = schedule_removal(m, rIdSimbo(), links[1], prefix); !s) return s;
    mark_saved(m, created);
    break;
  }
  if (auto s = schedule_removal(m, rIdSimbo(), links[1], path); !s) return s;
  mark_saved(m, target);
  return {};
}

TRVCopyAction::EntryEnd TRVCopyAction::fail(engine::TRVActionManager& m, engine::PackageSource& in, uint64_t data_left,
                                            uint32_t code) {
  if (report_failure(*this, m, [&] { ShowErrorMessageInstall(code); }) == FailureResponse::kRollback) {
    return EntryEnd::kStop;
  }
  // Passing over the rest of the entry's data keeps the next entry on its own block.
  return in.skip(data_left) ? EntryEnd::kNext : EntryEnd::kStop;
}

}  // namespace varnel::actions
