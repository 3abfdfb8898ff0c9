#pragma once
// The install button's flow without a window, shared by unattended and controlled runs:
// the manager's events as lines of a log, the checks before an automatic run, and the
// name of the uninstall package.
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "engine/action_manager.h"

namespace varnel::app {

// The folder below the game folder that holds the uninstall packages.
inline constexpr std::string_view kUninstallFolder = "Torlane\\";

// Whether a process of the game's executable file name runs.
using GameRunning = std::function<bool(std::string_view executable_name)>;

// What the manager's events reported during a run.
struct RunWatch {
  bool finished = false;       // OnFinish was raised: the run got to its end
  unsigned shown_percent = 0;  // the last percent logged
  bool shown_any = false;
};

// Error boxes and progress go to `log`; OnFinish sets the watch's flag and lets a
// successful uninstaller remove itself. Every action reports its errors through the manager.
void watch_run(engine::TRVActionManager& manager, std::ostream& log, RunWatch& watch);

// Game folder + "Torlane\Uninstall " + installer file, with the replacement model's name
// (made one file name) in brackets when the mod replaces one.
std::string uninstall_file_name(engine::TRVActionManager& manager);

// What refuses an automatic run before anything changes.
enum class RunRefusal { kNone, kGameRunning, kNoGame };

// The install button's checks of an automatic run in `folder`: the game must not run and
// the folder must hold its program. The game is the one the package names. They come
// before anything is written, the account of the folder included.
RunRefusal check_automatic_run(engine::TRVActionManager& manager, std::string_view folder,
                               const GameRunning& game_running);

// The uninstall package's folder and name, and whether this install is to write it: only
// when the uninstaller of a successful install of the same mod is not there yet (a run
// that failed or was cut short leaves none).
void SetCreatingBacup(engine::TRVActionManager& manager);

// The checks above; false, with the reason logged, when one refuses the run.
bool may_run_in(engine::TRVActionManager& manager, std::string_view folder, std::ostream& log,
                const GameRunning& game_running);

// The "Torlane" folder of a finished uninstaller that stands in it: once the uninstaller has
// removed its own file (when the manager goes), the folder is removed if nothing else is in
// it. "" when there is no such folder to look at.
std::string emptied_uninstaller_folder(engine::TRVActionManager& manager);

// The result line of a finished run ("Installation successfully completed! ..."). A
// rollback reloads the manager as an uninstaller: the mode is the one the run began in.
std::string_view result_text(bool installer, bool failed);

// Files written through the file system carry no execute permission on Linux, and an
// uninstaller has to be started like the installer was. For a successful install.
void make_uninstaller_executable(engine::TRVActionManager& manager);

}  // namespace varnel::app
