#pragma once
// Controlled mode: another program starts the installer hidden and drives it through
// window messages:
//
//   Mod.exe h- DIR w- TITLE      (or hm- DIR)
//
// The installer loads its package, runs silent and automatic into DIR, tells the window of
// class "TPUtilWindow" titled TITLE that it is loaded (20002), waits for the start message
// (20003) on its own window (titled TITLE + "_MOD"), runs, writes the installed-mod records
// and answers 40513, or 40000 when the run failed. No message waits forever: a controller
// that does not start the run in time ends it as failed.
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/install_flow.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace varnel::app {

// The controlled-mode parameters of the process.
struct TMParams {
  std::string target_path;  // as given: a native folder, or a Windows-form one with a drive
  std::string controller_title;
};

// Walks every parameter: after exactly "h-" or "hm-" comes the target folder, after
// exactly "w-" the controller's title; a value is looked at as a switch too. Controlled
// mode only with "h-" or "hm-"; a missing value reads as "".
std::optional<TMParams> parse_tmparams(const std::vector<std::string>& arguments);

struct ControlledTimes {
  // Each send to the controller.
  std::chrono::milliseconds send;
  // From the load message until the start message must have come.
  std::chrono::milliseconds start_wait;
};
inline constexpr std::chrono::milliseconds kDefaultStartWait{120000};

// Runs the controlled install (or uninstall) of `program`'s package. Exit codes as for
// unattended runs: 0 the run succeeded, 1 it failed (the controller got 40000), 2 nothing
// was done (no controller, a package that cannot be read, a game folder that does not hold
// the game, or the game running: the process then ends without a result message).
int run_controlled(const std::string& program, const TMParams& params, std::ostream& log, const ControlledTimes& times,
                   platform::FileSystem& files = platform::native_file_system(),
                   const GameRunning& game_running = platform::process_running,
                   platform::Registry& registry = platform::native_registry());

}  // namespace varnel::app
