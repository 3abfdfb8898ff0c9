// Package loading as the installer does it at start-up (trailer, the check of every record,
// the presentation records), and varnel-pack's inspect, over arbitrary file contents.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/installer.h"
#include "platform/paths.h"
#include "tools/pack/package_report.h"
#include "tools/pack/record_kinds.h"

namespace {

// One file in a folder of its own, rewritten for every input.
const std::filesystem::path& package_path() {
  static const std::filesystem::path path = [] {
    std::random_device random;
    auto folder = std::filesystem::temp_directory_path() / ("varnel-fuzz-package-" + std::to_string(random()));
    std::filesystem::create_directories(folder);
    return folder / "Mod.exe";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace varnel;
  {
    std::ofstream out(package_path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::string path = platform::windows_path_from_native(package_path().string());
  {
    app::Installer installer;
    // A package may declare itself an uninstaller; the fuzz file stays where it is.
    installer.manager().self_delete = false;
    (void)installer.load(path);
    installer.manager().self_delete = false;
  }
  (void)pack::inspect_package(path, pack::record_kinds(), pack::InspectFormat::kJson, platform::native_file_system());
  return 0;
}
