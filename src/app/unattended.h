#pragma once
// Unattended mode: the install (or uninstall) flow of the main window without a window,
// for users and scripts:
//
//   Mod.exe --unattended --game-path DIR [--manual] [--language EN|RU|DE]
//
// Progress goes to stderr as whole percents, the text of every error box too, and one
// result line ends the run. Exit codes: 0 the run succeeded, 1 it failed and was rolled
// back, 2 nothing was done.
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/install_flow.h"
#include "app/installer.h"
#include "base/result.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace varnel::app {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRolledBack = 1;
inline constexpr int kExitNothingDone = 2;
inline constexpr int kExitRollbackUnfinished = 3;  // a rollback could not put everything back

struct CommandLine {
  bool unattended = false;
  bool manual = false;
  std::optional<std::string> game_path;  // native, as typed
  std::string language = "EN";
};

// Reads the switches above; anything else is an error naming it.
base::Result<CommandLine> parse_command_line(const std::vector<std::string>& arguments);

// Loads the package of `program` (core form) and runs it as the command line says. A
// running game stops an automatic install or uninstall before anything changes; then the
// journals of interrupted runs in the folder are rolled back (exit 3 when one cannot be
// finished, as when the run's own rollback cannot: kExitRollbackUnfinished). A finished
// uninstaller removes its own file, then the "Torlane" folder it leaves empty.
// A successful automatic run records the mod for the mod manager (or removes its record)
// and tells the mod manager's window when one is there.
int run_unattended(const std::string& program, const CommandLine& command, std::ostream& log,
                   platform::FileSystem& files = platform::native_file_system(),
                   const GameRunning& game_running = platform::process_running,
                   platform::Registry& registry = platform::native_registry());

}  // namespace varnel::app
