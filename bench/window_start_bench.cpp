// From the start of the installer's process to the first frame of its Ready page, for an
// installer whose package carries 1 GB of install data against the same installer with
// 1 MB; both show six screenshots of 1024 x 768. The package is read through its trailer
// and the install records are passed over by their sizes, so the two should start alike.
// Also the installer's peak memory while its Ready page shows the six screenshots.
//
// The installer draws into the headless window backend (VARNEL_BACKEND=headless) and ends
// with exit code 0 right after presenting its first frame (VARNEL_EXIT_AFTER_FIRST_FRAME=1),
// so no display is needed and the child's lifetime is the time measured. Where Xvfb is
// installed, the same starts are measured again with a real window (SDL2 on a virtual X
// display), which adds loading SDL2 and talking to the X server.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_process.h"
#include "engine/registry_layout.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry_file.h"
#include "tools/sample_art/jpeg_writer.h"
#include "tools/sample_art/sample_art.h"
#include "ui/picture_codec.h"

namespace {

namespace fs = std::filesystem;
using namespace varnel;

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kSmallData = kMiB;
constexpr uint64_t kLargeData = 1024 * kMiB;
constexpr int kRuns = 7;
constexpr double kTargetRatio = 1.2;
constexpr double kTargetMilliseconds = 150;
constexpr uint64_t kTargetPeakMemory = 64 * kMiB;
constexpr int kScreenshotWidth = 1024;
constexpr int kScreenshotHeight = 768;
constexpr int kScreenshots = 6;
constexpr int kScreenshotJpegQuality = 85;
// An installer that shows its window without the hook never ends by itself.
constexpr unsigned kTimeLimitSeconds = 30;
// What the installer without a main window prints once it has read its package.
constexpr std::string_view kNoWindowLine = "varnel: mod package loaded";

// Ends the bench; main removes the work folder (which may hold the large installer) and
// reports the message.
[[noreturn]] void die(const std::string& message) { throw std::runtime_error(message); }

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) die("cannot write " + path.string());
}

// Six screenshots of the sample's scenes at 1024 x 768, PNG and JPEG by turns; the names
// as the manifest lists them.
std::vector<std::string> write_screenshots(const fs::path& folder) {
  using Scene = ui::Picture (*)(int width, int height);
  const Scene scenes[] = {tools::sample_art::downtown_night, tools::sample_art::coast_sunset,
                          tools::sample_art::neon_alley, tools::sample_art::beach_boulevard};
  std::vector<std::string> names;
  for (int i = 0; i < kScreenshots; ++i) {
    const ui::Picture picture = scenes[i % std::size(scenes)](kScreenshotWidth, kScreenshotHeight);
    const bool jpeg = i % 2 == 1;
    const base::Result<std::vector<uint8_t>> bytes =
        jpeg ? tools::sample_art::encode_jpeg(picture, kScreenshotJpegQuality) : ui::encode_png(picture);
    if (!bytes) die("screenshot: " + bytes.error().message);
    names.push_back("shot" + std::to_string(i + 1) + (jpeg ? ".jpg" : ".png"));
    write_file(folder / names.back(), *bytes);
  }
  return names;
}

// An installer with the screenshots and one file of `data_size` bytes to install, built by
// varnel-pack, which streams the file (a hole, made in an instant) into the package.
fs::path build_installer(const fs::path& folder, const std::vector<std::string>& screenshots, const char* name,
                         uint64_t data_size) {
  const fs::path data = folder / (std::string(name) + ".bin");
  std::ofstream(data, std::ios::binary).close();
  fs::resize_file(data, data_size);
  const fs::path manifest = folder / (std::string(name) + ".toml");
  {
    std::ofstream out(manifest);
    out << "[[presentation]]\nid = \"V1\"\nmod_name = \"Window start-up benchmark\"\n"
        << "description = \"Six screenshots and a large file to install.\"\n"
        << "type_mod = 53\nid_mod = 1\nid_game = 2\n\n[[presentation]]\nid = \"V2\"\nscreenshots = [\n";
    for (const std::string& shot : screenshots) out << "  { source = \"" << shot << "\" },\n";
    out << "]\n\n[[install]]\nid = \"N1\"\nfiles = [ { path = \"data\\\\big.bin\", source = \"" << data.filename().string()
        << "\" } ]\n";
  }
  const fs::path installer = folder / (std::string(name) + ".exe");
  const std::vector<std::string> pack = {std::string(VARNEL_BIN_DIR) + "/varnel-pack", "build", manifest.string(), "-o",
                                         installer.string()};
  const bench::Child packed = bench::run_child(pack, folder / "pack.log");
  if (packed.exit_code != 0) die("varnel-pack failed:\n" + bench::read_text(folder / "pack.log"));
  fs::remove(data);
  return installer;
}

// The language is chosen already, so that the installer opens its main window at once
// instead of asking for one.
void choose_language(const fs::path& registry_folder) {
  platform::FileRegistry registry(platform::native_file_system(),
                                  platform::windows_path_from_native(registry_folder.string()));
  const std::string key(engine::registry_layout::kLanguageKey);
  if (!registry.create_key(platform::RegistryRoot::kCurrentUser, key) ||
      !registry.write_string(platform::RegistryRoot::kCurrentUser, key, engine::registry_layout::kLanguageValue, "EN")) {
    die("cannot write the language into " + registry_folder.string());
  }
}

struct Run {
  double milliseconds = 0;
  uint64_t peak_memory = 0;
};

Run run_once(const fs::path& installer) {
  const fs::path log = installer.parent_path() / "installer.log";
  const auto start = std::chrono::steady_clock::now();
  const bench::Child child = bench::run_child({installer.string()}, log, kTimeLimitSeconds);
  const auto end = std::chrono::steady_clock::now();
  const std::string output = bench::read_text(log);
  if (output.find(kNoWindowLine) != std::string::npos) {
    die("the installer has no main window yet: it read its package and ended (\"" + std::string(kNoWindowLine) +
        "\") instead of drawing its Ready page");
  }
  if (child.signal != 0) {
    die("the installer did not end within " + std::to_string(kTimeLimitSeconds) +
        " s: does it end after its first frame with VARNEL_EXIT_AFTER_FIRST_FRAME=1?\n" + output);
  }
  if (child.exit_code != 0) die("the installer exited with " + std::to_string(child.exit_code) + ":\n" + output);
  return Run{std::chrono::duration<double, std::milli>(end - start).count(), child.peak_memory};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Medians {
  double small_ms = 0;
  double large_ms = 0;
  uint64_t peak_memory = 0;
};

// The two installers started in turn, kRuns times each.
Medians measure_starts(const fs::path& small, const fs::path& large) {
  std::vector<double> small_times, large_times;
  uint64_t peak_memory = 0;
  for (int i = 0; i < kRuns; ++i) {
    small_times.push_back(run_once(small).milliseconds);
    const Run run = run_once(large);
    large_times.push_back(run.milliseconds);
    peak_memory = std::max(peak_memory, run.peak_memory);
  }
  return Medians{median(small_times), median(large_times), peak_memory};
}

void print_times(const char* how, const Medians& times) {
  std::printf("process start to the first frame of the Ready page, %s (median of %d runs)\n", how, kRuns);
  std::printf("  1 MB of install data: %7.1f ms\n", times.small_ms);
  std::printf("  1 GB of install data: %7.1f ms (target <= %.0f ms: %s)\n", times.large_ms, kTargetMilliseconds,
              times.large_ms <= kTargetMilliseconds ? "met" : "missed");
  const double ratio = times.large_ms / times.small_ms;
  std::printf("  ratio 1 GB / 1 MB: %.2f (target <= %.1f: %s)\n", ratio, kTargetRatio,
              ratio <= kTargetRatio ? "met" : "missed");
}

// A virtual X display for the real-window starts, or none where Xvfb is missing.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const fs::path& folder) {
    constexpr int kFirstDisplay = 90;
    constexpr int kDisplays = 40;
    constexpr int kWaitSteps = 100;
    constexpr auto kWaitStep = std::chrono::milliseconds(50);
    int display = kFirstDisplay;
    while (display < kFirstDisplay + kDisplays && fs::exists(socket_of(display))) ++display;
    pid_ = bench::start_child({"Xvfb", ":" + std::to_string(display), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                              folder / "xvfb.log");
    for (int step = 0; pid_ > 0 && step < kWaitSteps; ++step) {
      if (fs::exists(socket_of(display))) {
        name_ = ":" + std::to_string(display);
        return;
      }
      std::this_thread::sleep_for(kWaitStep);
    }
  }
  ~VirtualDisplay() { bench::stop_child(pid_); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Empty when no display came up.
  const std::string& name() const { return name_; }

 private:
  static fs::path socket_of(int display) { return "/tmp/.X11-unix/X" + std::to_string(display); }
  int pid_ = -1;
  std::string name_;
};

void measure(const fs::path& folder) {
  fs::create_directories(folder / "registry");
  ::setenv("VARNEL_REGISTRY", (folder / "registry").c_str(), 1);
  ::setenv("VARNEL_BACKEND", "headless", 1);
  ::setenv("VARNEL_EXIT_AFTER_FIRST_FRAME", "1", 1);
  choose_language(folder / "registry");
  const std::vector<std::string> screenshots = write_screenshots(folder);
  const fs::path small = build_installer(folder, screenshots, "Small", kSmallData);
  // The stub's own bytes and the fonts into the page cache; an installer without the window
  // ends the bench here, before the large one is written.
  run_once(small);
  const fs::path large = build_installer(folder, screenshots, "Large", kLargeData);

  // Each installer starts as a copy of this process: its peak memory counts what it shares
  // with it until its exec.
  const uint64_t shared_memory = bench::own_resident_memory();
  const Medians headless = measure_starts(small, large);
  print_times("six 1024 x 768 screenshots, headless", headless);
  std::printf("  peak memory of the installer: %.1f MiB (target < %llu MiB: %s)\n",
              static_cast<double>(headless.peak_memory) / kMiB,
              static_cast<unsigned long long>(kTargetPeakMemory / kMiB),
              headless.peak_memory < kTargetPeakMemory ? "met" : "missed");
  std::printf("  (it includes up to %.1f MiB shared with this process until the installer's exec)\n",
              static_cast<double>(shared_memory) / kMiB);

  const VirtualDisplay display(folder);
  if (display.name().empty()) {
    std::printf("with a real window: not measured, no Xvfb display could be started\n");
    return;
  }
  ::setenv("DISPLAY", display.name().c_str(), 1);
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("VARNEL_BACKEND");
  print_times("the same with a real window (SDL2 on Xvfb)", measure_starts(small, large));
}

}  // namespace

int main() {
  std::random_device random;
  const fs::path folder = fs::temp_directory_path() / ("varnel-bench-window-" + std::to_string(random()));
  int status = 0;
  try {
    measure(folder);
  } catch (const std::exception& failure) {
    std::cerr << "bench_window_start: " << failure.what() << "\n";
    status = 1;
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return status;
}
