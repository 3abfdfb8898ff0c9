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

// The checks of the install button before an automatic run (the game must not run, the
// folder must hold it), then the uninstall package's folder and name and whether it is
// still to be written. False, with the reason logged, when a check refuses the run.
bool prepare_automatic_run(engine::TRVActionManager& manager, std::ostream& log, const GameRunning& game_running);

// The result line of a finished run ("Installation successfully completed! ..."). A
// rollback reloads the manager as an uninstaller: the mode is the one the run began in.
std::string_view result_text(bool installer, bool failed);

// Files written through the file system carry no execute permission on Linux, and an
// uninstaller has to be started like the installer was. For a successful install.
void make_uninstaller_executable(engine::TRVActionManager& manager);

}  // namespace varnel::app
