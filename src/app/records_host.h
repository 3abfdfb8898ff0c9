#pragma once
// The installed-mod records as runs without a window keep them: the account of the game
// folder follows every change of the folder, and a successful automatic run records the
// mod (install) or removes its record (uninstall), after which the mod manager is told.
#include <functional>
#include <string>

#include "base/result.h"
#include "engine/action_manager.h"
#include "installed/mod_records.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace varnel::app {

// What the records need from the application.
class AppRecordsHost : public installed::RecordsHost {
 public:
  // Adds the archive install action's marker to an archive; see RecordsHost::WriteMetka.
  using MarkerWriter = std::function<bool(const std::string& archive_path)>;

  AppRecordsHost(platform::FileSystem& files, MarkerWriter write_metka);

  // False without a marker writer: an archive nobody can mark never resets an account.
  bool WriteMetka(const std::string& archive_path) override;
  std::string CommonProgramsFolder() override;
  void DeleteFolderTree(const std::string& folder) override;

 private:
  platform::FileSystem& files_;
  MarkerWriter write_metka_;
};

// The user's decimal separator, "." when the user's locale cannot be read.
std::string user_decimal_separator();

// The marker writer of the archive install action linked to the manager; none when no
// such action is linked.
AppRecordsHost::MarkerWriter archive_marker_of(engine::TRVActionManager& manager);

class RunRecords {
 public:
  // Hooks the manager's OnSetAccount: call before the game folder is set, once the actions
  // are linked. The account of a folder whose archive turns out unmarked is reset.
  RunRecords(engine::TRVActionManager& manager, platform::Registry& registry);
  RunRecords(const RunRecords&) = delete;
  RunRecords& operator=(const RunRecords&) = delete;

  // After a successful automatic run: the mod's row or registry record for an installer,
  // the removal of its registry record for an uninstaller. The error says what could not
  // be written; the run stays successful either way.
  base::Status write_after_success();

  installed::ModRecords& records() { return records_; }

 private:
  engine::TRVActionManager& manager_;
  platform::Registry& registry_;
  AppRecordsHost host_;
  installed::ModRecords records_;
};

// Tells the mod manager's main window, when one is there, that the installed mods changed;
// waits a bounded time for it to take the message.
void notify_mod_manager();

}  // namespace varnel::app
