// varnel: the installer stub. Started with a mod package appended behind it, it reads the
// package; without one it says so and exits with code 2. With --unattended it installs (or
// uninstalls) without a window; with h- (or hm-) and w- another program drives it.
#include <iostream>
#include <string>
#include <vector>

#include "app/controlled.h"
#include "app/installer.h"
#include "app/peer_codes.h"
#include "app/unattended.h"
#include "platform/paths.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  using namespace varnel;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (auto controlled = app::parse_tmparams(arguments)) {
    return app::run_controlled(platform::running_program_path(), *controlled, std::cerr,
                               {app::peer::kSendTimeout, app::kDefaultStartWait});
  }
  auto command = app::parse_command_line(arguments);
  if (!command) {
    std::cerr << "varnel: " << command.error().message << "\n";
    return app::kExitNothingDone;
  }
  const std::string self = platform::running_program_path();
  if (command->unattended) return app::run_unattended(self, *command, std::cerr);

  app::Installer installer;
  if (auto loaded = installer.load(self); !loaded) {
    std::cerr << "varnel: " << platform::native_path_from_windows(self) << " " << loaded.error().message << "\n";
    return app::kExitNothingDone;
  }
  // Nothing is shown without a window: say what was found and leave everything as it is.
  installer.manager().self_delete = false;
  const engine::PackageIndex& index = installer.manager().Index();
  std::cout << "varnel: mod package loaded: " << index.presentation.size() << " presentation and "
            << index.install.size() << " install records\n";
  return app::kExitSuccess;
}
