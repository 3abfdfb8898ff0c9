/*
 * Finds journals left in a game folder's uninstall folder and rolls each one back with a fresh
 * installer set to uninstall, skipping any that another run still holds open. A journal that loads
 * as no package is deleted. One that cannot be read, or whose undo fails, is kept and reported,
 * and a complete rollback deletes its journal. discard_rolled_back_journal does the same clean-up
 * after a run that rolled itself back.
 */
#include "app/recovery.h"

#include "app/install_flow.h"
#include "app/installer.h"
#include "base/path_text.h"
#include "engine/package_format.h"
#include "platform/paths.h"

namespace varnel::app {

namespace {

// Whether a run is still writing the journal: it keeps others from writing to it.
bool in_use(platform::FileSystem& files, const std::string& journal) {
  // The open shares nothing, so a run still holding the journal makes it fail with a sharing or
  // lock violation; any other failure counts as not in use.
  auto probe = files.open(journal, platform::Access::kReadWrite, platform::share::kNone, platform::Disposition::kOpenExisting);
  return !probe && (probe.code() == base::error::kSharingViolation || probe.code() == base::error::kLockViolation);
}

void remove_folder_if_empty(platform::FileSystem& files, const std::string& folder) {
  if (auto entries = files.list(folder); entries && entries->empty()) (void)files.remove_folder(folder);
}

}  // namespace

std::string unfinished_rollback_text(const engine::TRVActionManager& manager) {
  const uint32_t failed = manager.undo_failures;
  // One failure reads "1 undo step failed", three read "3 undo steps failed".
  return "a rollback could not finish: " + std::to_string(failed) + (failed == 1 ? " undo step" : " undo steps") +
         " failed; what is left to undo is kept in " + platform::native_path_from_windows(manager.rFileName()) +
         ": close what holds the game's files and start the installer again to finish it";
}

bool recover_interrupted_runs(platform::FileSystem& files, platform::Registry& registry,
                              const std::string& game_folder, const std::function<void(const std::string&)>& report) {
  const std::string folder = base::join_path(game_folder, kUninstallFolder);
  auto entries = files.list(folder);
  // An uninstall folder that is missing or cannot be listed leaves nothing to recover.
  if (!entries) return true;
  bool finished = true;
  for (const platform::FolderEntry& entry : *entries) {
    if (entry.is_folder || !engine::is_journal_name(entry.name)) continue;
    const std::string journal = base::join_path(folder, entry.name);
    if (in_use(files, journal)) continue;
    Installer installer(files, registry);
    engine::TRVActionManager& manager = installer.manager();
    manager.self_delete = false;
    manager.ErrorBox = [&report](const std::string& caption, const std::string& text) { report(caption + " " + text); };
    if (base::Status loaded = installer.load(journal); !loaded) {
      // The journal's head is written before the first change: one that is no package
      // stands for a run that changed nothing. One that cannot be read now is kept.
      if (loaded.code() == base::error::kInvalidData) {
        (void)files.delete_file(journal);
        continue;
      }
      report("a rollback could not finish: " + platform::native_path_from_windows(journal) + " cannot be read (" +
             loaded.error().message + "); start the installer again to finish it");
      finished = false;
      continue;
    }
    // Rollback settings: the recovered folder, automatic, uninstall mode and no new uninstaller.
    manager.wGamePath(game_folder);
    manager.AutoInstall = true;
    manager.Installator = false;
    manager.create_uninstaller = false;
    manager.Start();
    // Any failed undo step keeps the journal and makes the result false.
    if (manager.undo_failures != 0) {
      report(unfinished_rollback_text(manager));
      finished = false;
      continue;
    }
    (void)files.delete_file(journal);
    report("an interrupted run was found and rolled back: " + platform::native_path_from_windows(journal));
  }
  remove_folder_if_empty(files, folder);
  return finished;
}

void discard_rolled_back_journal(engine::TRVActionManager& manager, bool began_as_installer) {
  // Only a run that began as an installer, started a rollback and was set to create an uninstaller
  // has a journal to remove.
  if (!began_as_installer || !manager.rollback_started || !manager.create_uninstaller) return;
  if (manager.undo_failures != 0) return;
  platform::FileSystem& files = manager.files();
  (void)files.delete_file(manager.JournalName());
  remove_folder_if_empty(files, base::folder_part(manager.uninstall_file_name));
}

}  // namespace varnel::app
