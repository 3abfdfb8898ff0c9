// varnel: the installer stub. Started with a mod package appended behind it, it reads the
// package; without one it says so and exits with code 2.
#include <iostream>
#include <string>

#include "app/installer.h"
#include "platform/paths.h"

namespace {

constexpr int kExitNothingDone = 2;

}  // namespace

int main() {
  using namespace varnel;
  const std::string self = app::running_program_path();
  app::Installer installer;
  if (auto loaded = installer.load(self); !loaded) {
    std::cerr << "varnel: " << platform::native_path_from_windows(self) << " " << loaded.error().message << "\n";
    return kExitNothingDone;
  }
  const engine::PackageIndex& index = installer.manager().Index();
  std::cout << "varnel: mod package loaded: " << index.presentation.size() << " presentation and "
            << index.install.size() << " install records\n";
  return 0;
}
