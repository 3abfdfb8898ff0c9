// varnel: the installer stub. Started with a mod package appended behind it, it opens its
// window; with --unattended it installs (or uninstalls) without one; with h- (or hm-) and
// w- another program drives it. Without a package it says so and exits with code 2.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "app/controlled.h"
#include "app/installer.h"
#include "app/peer_codes.h"
#include "app/unattended.h"
#include "platform/paths.h"
#include "platform/process.h"
#ifdef VARNEL_WITH_WINDOW
#include "app/window_start.h"
#endif

namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "  Mod.exe                      open the installer's window (needs a display)\n"
    "  Mod.exe --unattended --game-path DIR [--manual] [--language EN|RU|DE]\n"
    "                               install without a window; progress and errors go to stderr\n"
    "  Uninstall Mod.exe --unattended [--game-path DIR]\n"
    "                               uninstall without a window\n"
    "  Mod.exe h- DIR w- TITLE      (or hm- DIR) run hidden, driven by the program whose window\n"
    "                               is titled TITLE\n"
    "  Mod.exe --help               this text\n"
    "Exit codes: 0 the run succeeded, 1 it failed and was rolled back (the folder is as\n"
    "before), 2 nothing was done.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace varnel;
  platform::attach_parent_console();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (std::find(arguments.begin(), arguments.end(), "--help") != arguments.end()) {
    std::cout << kUsage;
    return app::kExitSuccess;
  }
  if (auto controlled = app::parse_tmparams(arguments)) {
    return app::run_controlled(platform::running_program_path(), *controlled, std::cerr,
                               {app::peer::kSendTimeout, app::kDefaultStartWait});
  }
  auto command = app::parse_command_line(arguments);
  if (!command) {
    std::cerr << "varnel: " << command.error().message << "\n" << kUsage;
    return app::kExitNothingDone;
  }
  const std::string self = platform::running_program_path();
  if (command->unattended) return app::run_unattended(self, *command, std::cerr);
#ifdef VARNEL_WITH_WINDOW
  if (app::window_available()) return app::run_window(self, std::cerr);
#endif
  // Without a window: a file that is no installer is named as such first.
  if (auto loaded = app::Installer().load(self); !loaded) {
    std::cerr << "varnel: " << platform::native_path_from_windows(self) << " " << loaded.error().message << "\n";
    return app::kExitNothingDone;
  }
  std::cerr << "varnel: no display to show the installer on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
               "to install without a window run it with --unattended --game-path DIR (see --help)\n";
  return app::kExitNothingDone;
}
