#pragma once
// Steps the copy and delete actions share: placing a path from a package or an undo record
// inside the game folder, the run's saved-files list, saving an original as an undo record,
// and the failure contract with the manager.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "engine/action.h"
#include "engine/action_manager.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace varnel::actions {

// Joins a relative path taken from a package or an undo record onto `folder`. Refuses a
// path that fails the path check, leads outside the folder once links are resolved, or
// names the folder itself: every target lies strictly below it.
base::Result<std::string> target_below(platform::FileSystem& files, std::string_view folder, std::string_view relative);
// The same below a folder resolved once for many targets.
base::Result<std::string> target_below(platform::FileSystem& files, const platform::ResolvedFolder& folder,
                                       std::string_view relative);
// The same below the run's game folder.
base::Result<std::string> target_in_game(engine::TRVActionManager& manager, std::string_view relative);

// The run's saved-files list: targets (full paths, files and folders) whose state before
// the install already has its undo record. Compared without regard to letter case, as
// the game's file system does.
bool already_saved(const engine::TRVActionManager& manager, std::string_view target);
void mark_saved(engine::TRVActionManager& manager, std::string_view target);
// The list's key for a target, for a caller that looks it up and then adds it.
std::string saved_key(std::string_view target);
bool already_saved_key(const engine::TRVActionManager& manager, const std::string& key);
void mark_saved_key(engine::TRVActionManager& manager, std::string key);

// Clears read-only, hidden and system before a target is written or deleted; a missing
// target is left alone.
void reset_attributes(platform::FileSystem& files, std::string_view target);
// The same for a target whose attributes were just read.
void reset_attributes(platform::FileSystem& files, std::string_view target, uint32_t attributes);

// The relative path of an existing `target` below `folder` as the disk spells it (links
// inside the folder resolved); `fallback` when that cannot be told.
std::string spelled_on_disk(platform::FileSystem& files, std::string_view folder, std::string_view target,
                            std::string_view fallback);

// Appends an "N1" undo record (copy payload with one file) that puts `target` back with
// its present contents, under its spelling on disk below the game folder (`path` when that
// cannot be told). The file is streamed, never held whole.
base::Status save_original(engine::TRVActionManager& manager, uint8_t kind, uint32_t link, std::string_view path,
                           std::string_view target, unsigned share_mode);

// Appends an "N1" undo record whose one entry is the folder `path` (its path ends in "\",
// no data): the copy action makes it again, empty.
base::Status save_empty_folder(engine::TRVActionManager& manager, uint8_t kind, uint32_t link, std::string_view path);

// Whether a copy entry stands for a folder rather than a file (its path ends in "\").
bool is_folder_entry(std::string_view path);

// Appends an "N2" undo record (delete payload with one entry) that removes `path`.
base::Status schedule_removal(engine::TRVActionManager& manager, uint8_t kind, uint32_t link, std::string_view path);

enum class FailureResponse {
  kRollback,  // the run rolls back when InstallMod returns: stop at once
  kSkip,      // pass over the failing item and go on
};

// What a failing step does:
// - while an uninstall package is being written and no rollback has started: the error
//   box (unless silent), OnError, both rollback flags: kRollback;
// - in an uninstall or a rollback: the step is passed over and the rest goes on; the box
//   is shown, undo_failures grows, and the first failure marks the run failed (OnError,
//   rollback-started set, self-delete cleared: the uninstaller or journal is kept): kSkip;
// - otherwise (reinstall, manual install, a failure after the one that started a
//   rollback): silently kSkip.
// `show_box` shows the action's error box (the manager's box stays quiet when silent).
FailureResponse report_failure(engine::TRVAction& action, engine::TRVActionManager& manager,
                               const std::function<void()>& show_box);

// Where an action's phrase table keeps the pieces of its error box.
struct ErrorBoxPhrases {
  size_t caption;
  size_t cannot_complete;
  size_t locked;
  size_t disk_full;
  size_t error_code;
  size_t rolled_back;
};

// Whether the manager carries out undo records (an uninstall, or the rollback of a failed
// install): a step that fails then is passed over and brings no rollback of its own.
bool undoing(const engine::TRVActionManager& manager);
// The last sentence of a failing step's error box: the action's phrase `rolled_back`, which
// announces the rollback, during an install; while undoing, what happens instead.
std::string closing_sentence(const engine::TRVAction& action, size_t rolled_back);

// The error box text in the manager's language: the failed step, its cause ("locked by
// another process" for 32 and 33, "Out of disk space!" for 112, else the error code) and
// the closing sentence.
std::string error_box_text(const engine::TRVAction& action, const ErrorBoxPhrases& phrases, uint32_t code);
// Shows that text under the action's caption (quiet when the installer is silent).
void show_error_box(const engine::TRVAction& action, const ErrorBoxPhrases& phrases, uint32_t code);

}  // namespace varnel::actions
