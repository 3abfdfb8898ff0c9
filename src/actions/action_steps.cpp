/*
 * Places paths from packages and undo records below the game folder, keeps the run's saved-files
 * list, writes undo records of one entry, and decides what a failing step does. target_below joins
 * and checks a path, then refuses one that resolves to the folder itself. save_original,
 * save_empty_folder and schedule_removal each give WriteUndoRecord a writer that emits a one-entry
 * copy or delete payload; the original's name comes from spelled_on_disk. report_failure and the
 * error-box helpers read and set the manager's undo, rollback and self-delete flags, so the first
 * failure of a run shapes how later failures are handled.
 */
#include "actions/action_steps.h"

#include <limits>

#include "actions/copy_payload.h"
#include "actions/delete_payload.h"
#include "base/path_text.h"
#include "base/text.h"
#include "engine/package_source.h"
#include "platform/paths.h"

namespace varnel::actions {

using base::make_error;
namespace error = base::error;

namespace {

// Only these three bits make reset_attributes act; a file carrying none of them, for example one
// with only the archive bit, is left untouched and costs no write.
constexpr uint32_t kAttributesToClear =
    platform::attribute::kReadOnly | platform::attribute::kHidden | platform::attribute::kSystem;

// Strips every trailing "\" or "/", so "C:\Game\\" and "C:\Game" come out equal; a path made only
// of separators becomes empty.
std::string without_trailing_separators(std::string path) {
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

}  // namespace

// Resolves the folder on every call and returns a resolution failure as it is; a caller placing
// many targets below one folder uses the ResolvedFolder overload to resolve it once.
base::Result<std::string> target_below(platform::FileSystem& files, std::string_view folder, std::string_view relative) {
  auto resolved = platform::resolve_folder(files, folder);
  if (!resolved) return resolved.error();
  return target_below(files, *resolved, relative);
}

base::Result<std::string> target_below(platform::FileSystem& files, const platform::ResolvedFolder& folder,
                                       std::string_view relative) {
  // join_inside_resolved does the path check and the check against leaving the folder; the
  // comparison below adds only the case of a relative path that resolves back to the folder
  // itself.
  auto joined = platform::join_inside_resolved(files, folder, relative);
  if (!joined) return joined.error();
  // Both resolved forms lose their trailing separators and are compared ignoring case, so
  // "C:\Game\" and "c:\game" count as the same folder and the target is refused.
  if (base::equal_ignoring_case(without_trailing_separators(joined->resolved_folder),
                                without_trailing_separators(joined->resolved_target))) {
    return make_error(error::kInvalidName, "invalid path \"" + std::string(relative) + "\": names the game folder itself");
  }
  // The path returned is the joined one as built, not the link-resolved one, with its trailing
  // separators removed.
  return without_trailing_separators(std::move(joined->path));
}

// An error in the manager's resolved game folder is returned before any joining; the
// ResolvedFolder overload is used, so no resolve_folder call is made here.
base::Result<std::string> target_in_game(engine::TRVActionManager& manager, std::string_view relative) {
  const base::Result<platform::ResolvedFolder>& folder = manager.ResolvedGamePath();
  if (!folder) return folder.error();
  return target_below(manager.files(), *folder, relative);
}

// The key is the target upper-cased as UTF-8, so "C:\Game\a.txt" and "c:\GAME\A.TXT" share one
// entry in saved_files.
std::string saved_key(std::string_view target) { return base::upper_utf8(target); }

// A caller that looks a target up and then adds it can build the key once with saved_key and pass
// it to both, instead of upper-casing twice.
bool already_saved_key(const engine::TRVActionManager& manager, const std::string& key) {
  return manager.saved_files.contains(key);
}

void mark_saved_key(engine::TRVActionManager& manager, std::string key) { manager.saved_files.insert(std::move(key)); }

bool already_saved(const engine::TRVActionManager& manager, std::string_view target) {
  return already_saved_key(manager, saved_key(target));
}

void mark_saved(engine::TRVActionManager& manager, std::string_view target) { mark_saved_key(manager, saved_key(target)); }

// The attributes are read first; when that read fails, as for a missing target, nothing is changed
// and nothing is reported.
void reset_attributes(platform::FileSystem& files, std::string_view target) {
  auto attributes = files.attributes(target);
  if (attributes) reset_attributes(files, target, *attributes);
}

void reset_attributes(platform::FileSystem& files, std::string_view target, uint32_t attributes) {
  // Directories are skipped whatever their bits, and a file with none of read-only, hidden or
  // system gets no write. Otherwise its attributes are replaced by kNormal, which drops any other
  // bits too; a failure to set them is ignored here.
  if ((attributes & platform::attribute::kDirectory) != 0 || (attributes & kAttributesToClear) == 0) return;
  (void)files.set_attributes(target, platform::attribute::kNormal);
}

std::string spelled_on_disk(platform::FileSystem& files, std::string_view folder, std::string_view target,
                            std::string_view fallback) {
  // Both paths are resolved so that a link inside the folder yields the name the disk really uses;
  // if either cannot be resolved, the caller's spelling is kept.
  auto resolved_folder = files.resolve(folder);
  auto resolved_target = files.resolve(target);
  if (!resolved_folder || !resolved_target) return std::string(fallback);
  const std::string base_folder = without_trailing_separators(*resolved_folder);
  const std::string& full = *resolved_target;
  // The resolved target must be longer than the folder plus one separator, begin with the folder
  // ignoring case, and have a separator right after it. Folder "C:\Game" with target
  // "C:\Game\Data\X.dat" gives "Data\X.dat"; "C:\Gamer\x" fails the separator test and "C:\Game\"
  // fails the length test, both giving fallback.
  if (full.size() <= base_folder.size() + 1 || !base::equal_ignoring_case(full.substr(0, base_folder.size()), base_folder) ||
      (full[base_folder.size()] != '\\' && full[base_folder.size()] != '/')) {
    return std::string(fallback);
  }
  return full.substr(base_folder.size() + 1);
}

base::Status save_original(engine::TRVActionManager& manager, uint8_t kind, uint32_t link, std::string_view path,
                           std::string_view target, unsigned share_mode) {
  // Opened with the caller's share mode and kOpenExisting, so a missing original stops here with
  // the open's error and no undo record is written.
  auto file = manager.files().open(target, platform::Access::kRead, share_mode, platform::Disposition::kOpenExisting);
  if (!file) return file.error();
  auto size = (*file)->size();
  if (!size) return size.error();
  // The copy entry header keeps the size in 32 bits, so a file of 4 GiB or more is refused before
  // anything reaches the undo record.
  if (*size > std::numeric_limits<uint32_t>::max()) {
    return make_error(error::kInvalidParameter, "\"" + std::string(target) + "\" is too large to be saved");
  }
  // The original comes back under the name it has on disk, whatever the package's spelling.
  const CopyEntryHeader entry{spelled_on_disk(manager.files(), manager.rGamePath(), target, path),
                              static_cast<uint32_t>(*size)};
  // The record body is a count of 1, the entry header, then exactly data_size bytes copied from
  // the open file; the first step that fails returns its status from the writer.
  return manager.WriteUndoRecord(kind, link, [&](platform::File& out) -> base::Status {
    if (auto s = write_copy_count(out, 1); !s) return s;
    if (auto s = write_copy_entry_header(out, entry); !s) return s;
    return (*file)->copy_to(out, entry.data_size);
  });
}

base::Status save_empty_folder(engine::TRVActionManager& manager, uint8_t kind, uint32_t link, std::string_view path) {
  // A folder is recorded as an entry whose path ends in a backslash and whose size is 0, so no
  // data follows its header; is_folder_entry tells such an entry apart when the record is read.
  const CopyEntryHeader entry{base::with_trailing_backslash(path), 0};
  return manager.WriteUndoRecord(kind, link, [&](base::ByteSink& out) -> base::Status {
    if (auto s = write_copy_count(out, 1); !s) return s;
    return write_copy_entry_header(out, entry);
  });
}

// An empty path is never a folder entry; is_separator decides which final characters count.
bool is_folder_entry(std::string_view path) { return !path.empty() && platform::is_separator(path.back()); }

base::Status schedule_removal(engine::TRVActionManager& manager, uint8_t kind, uint32_t link, std::string_view path) {
  // A delete payload of one entry, so carrying out the record removes path again.
  return manager.WriteUndoRecord(kind, link, [&](base::ByteSink& out) { return write_delete_payload_one(out, path); });
}

namespace {

// No phrase table has a sentence for this: the undo steps that fail are this system's own.
constexpr std::string_view kUndoStepPassedOver =
    "This undo step was passed over; the others go on, and what is left to undo is kept for the next start.";

}  // namespace

// True only when Installator is unset and AutoInstall is set; both flags are read from the manager
// on each call.
bool undoing(const engine::TRVActionManager& manager) { return !manager.Installator && manager.AutoInstall; }

std::string closing_sentence(const engine::TRVAction& action, size_t rolled_back) {
  const engine::TRVActionManager* manager = action.rActionManager();
  // While undoing, the fixed sentence replaces the action's rolled-back phrase, since no rollback
  // follows; with no manager, the phrase is looked up with an empty language.
  if (manager != nullptr && undoing(*manager)) return std::string(kUndoStepPassedOver);
  return action.rLangPhrase(rolled_back, manager ? manager->rCurrentLanguage() : std::string());
}

FailureResponse report_failure(engine::TRVAction& action, engine::TRVActionManager& manager,
                               const std::function<void()>& show_box) {
  // Undoing is tested first, so a failure while undoing never returns kRollback.
  if (undoing(manager)) {
    // An undo step that fails is passed over and the others go on; it is shown and counted,
    // and the failure keeps what is left to undo for another try.
    show_box();
    ++manager.undo_failures;
    // Only the first failure calls OnError and clears self_delete; later ones are still shown and
    // counted but change no flags.
    if (!manager.rollback_started) {
      manager.rollback_started = true;
      manager.self_delete = false;
      if (action.OnError) action.OnError(action);
    }
    return FailureResponse::kSkip;
  }
  // Outside undoing, once a rollback has started, every further failure is a silent skip: no box
  // and no OnError.
  if (manager.rollback_started) return FailureResponse::kSkip;
  // Only while an uninstaller is being written does a failure start a rollback; the box is shown
  // before OnError runs, and both flags are then set so later failures take the silent branch
  // above.
  if (manager.WritingUninstaller()) {
    show_box();
    if (action.OnError) action.OnError(action);
    manager.rollback_started = true;
    manager.rollback_pending = true;
    return FailureResponse::kRollback;
  }
  return FailureResponse::kSkip;
}

std::string error_box_text(const engine::TRVAction& action, const ErrorBoxPhrases& phrases, uint32_t code) {
  const engine::TRVActionManager* manager = action.rActionManager();
  const std::string language = manager ? manager->rCurrentLanguage() : std::string();
  std::string cause;
  // Sharing and lock violations share the locked phrase and disk full has its own; any other code
  // is written as the error-code phrase, a space and the number, so code 5 gives "<error_code
  // phrase> 5".
  if (code == base::error::kSharingViolation || code == base::error::kLockViolation) {
    cause = action.rLangPhrase(phrases.locked, language);
  } else if (code == base::error::kDiskFull) {
    cause = action.rLangPhrase(phrases.disk_full, language);
  } else {
    cause = action.rLangPhrase(phrases.error_code, language) + " " + std::to_string(code);
  }
  // The pieces are joined with single spaces in a fixed order: what failed, why, then what happens
  // next.
  return action.rLangPhrase(phrases.cannot_complete, language) + " " + cause + " " +
         closing_sentence(action, phrases.rolled_back);
}

void show_error_box(const engine::TRVAction& action, const ErrorBoxPhrases& phrases, uint32_t code) {
  engine::TRVActionManager* manager = action.rActionManager();
  // With no manager there is neither a language nor a box to show it in, so nothing happens.
  if (manager == nullptr) return;
  manager->ShowErrorBox(action.rLangPhrase(phrases.caption, manager->rCurrentLanguage()),
                        error_box_text(action, phrases, code));
}

}  // namespace varnel::actions
