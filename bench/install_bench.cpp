// Install and uninstall through real installers built by varnel-pack, against a plain copy
// of the same bytes made in the same run with the system's file copy. A file the mod
// overwrites is saved first, so the reference of such an install is two copies (original
// out, new file in) and that of its uninstall one (original back). Each installer runs as
// a child process of its own, whose peak resident memory is reported.
//
// Each side is timed twice: when it returns, and when its data has reached the disk (a
// sync that follows it). The first alone is unfair to the installer: it makes the mod's
// record durable (the registry store is written and flushed), and on a journalling file
// system that flush waits for the copied data as well, while the plain copy returns with
// all of its data still in memory. The second is the same work on both sides. The
// processor time of each side is printed too: on a machine busy with other work it says
// more than the elapsed times.
//
// The journal's share: after each install the installer runs once more, a reinstall over
// the uninstaller it left, which writes no undo records and flushes nothing. The ratio of
// the install to it is what saving the originals into the journal, bringing the journal to
// the disk before the changes and giving it its name cost.
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "bench_process.h"

namespace {

namespace fs = std::filesystem;
using varnel::bench::Child;
using varnel::bench::own_cpu_seconds;

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * kKiB;
constexpr int kRuns = 3;
constexpr double kTargetRatio = 1.2;
constexpr uint64_t kTargetPeakMemory = 32 * kMiB;
constexpr size_t kFillChunk = 1 * kMiB;

struct Scenario {
  const char* name;
  const char* installer;  // file name of the installer
  int files;
  int folders;  // the files are spread over this many folders
  uint64_t file_size;
  bool overwrites;  // the game already has every target
};

// The first and the last are the mods the targets are set for: a mod replacing many of the
// game's files and one replacing a large file. The second, a mod that only adds files, is
// measured beside them: for every new file an install also checks where it lands and records
// its removal, work a plain copy has no counterpart for.
constexpr Scenario kScenarios[] = {
    {"2000 files of 64 KiB in one folder, overwriting", "Many Files.exe", 2000, 1, 64 * kKiB, true},
    {"2000 new files of 64 KiB in 20 new folders", "New Files.exe", 2000, 20, 64 * kKiB, false},
    {"one file of 256 MiB, overwriting", "Large File.exe", 1, 1, 256 * kMiB, true},
};

struct Timing {
  double returned = 0;  // seconds until the work returned
  double on_disk = 0;   // seconds until its data was on the disk
  double cpu = 0;       // user and system seconds of the work
};

[[noreturn]] void die(const std::string& message) {
  std::cerr << "bench_install: " << message << "\n";
  std::exit(1);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ends a timing: the work has returned, having used `cpu` seconds; then its data is sent
// to the disk.
Timing finish(std::chrono::steady_clock::time_point start, double cpu) {
  Timing timing;
  timing.cpu = cpu;
  timing.returned = seconds_since(start);
  ::sync();
  timing.on_disk = seconds_since(start);
  return timing;
}

void check(const Child& child, const std::vector<std::string>& arguments, const fs::path& log) {
  if (child.exit_code == 0) return;
  die(arguments.front() + " exited with " + std::to_string(child.exit_code) + ":\n" + varnel::bench::read_text(log));
}

void write_random_file(const fs::path& path, uint64_t size, std::mt19937_64& random) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  std::vector<uint64_t> chunk(kFillChunk / sizeof(uint64_t));
  while (size > 0) {
    for (uint64_t& word : chunk) word = random();
    const uint64_t part = std::min<uint64_t>(size, kFillChunk);
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(part));
    size -= part;
  }
  if (!out) die("cannot write " + path.string());
}

std::string relative_target(const Scenario& scenario, int index) {
  return "data/mod" + std::to_string(index % scenario.folders) + "/file" + std::to_string(index) + ".dat";
}

std::string windows_form(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// The mod's files, its manifest, the installer, and a game folder with the originals.
void prepare(const Scenario& scenario, const fs::path& root, std::mt19937_64& random) {
  std::ofstream manifest(root / "mod" / "manifest.toml");
  manifest << "[[presentation]]\nid = \"V1\"\nmod_name = \"" << scenario.name
           << "\"\ntype_mod = 1\nid_mod = 1\nid_game = 2\n\n[[install]]\nid = \"N1\"\nfiles = [\n";
  for (int i = 0; i < scenario.files; ++i) {
    const std::string target = relative_target(scenario, i);
    write_random_file(root / "mod" / target, scenario.file_size, random);
    if (scenario.overwrites) write_random_file(root / "game" / target, scenario.file_size, random);
    std::string path = windows_form(target);
    std::string escaped;
    for (char c : path) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    manifest << "  { path = \"" << escaped << "\", source = \"" << target << "\" },\n";
  }
  manifest << "]\n";
  manifest.close();
  std::ofstream(root / "game" / "gta_sa.exe") << "game";
  const std::vector<std::string> pack = {std::string(VARNEL_BIN_DIR) + "/varnel-pack", "build",
                                         (root / "mod" / "manifest.toml").string(), "-o",
                                         (root / scenario.installer).string()};
  check(varnel::bench::run_child(pack, root / "pack.log"), pack, root / "pack.log");
}

// The plain copies an install of the scenario stands for: originals saved, then the new
// files copied in.
Timing reference_install(const Scenario& scenario, const fs::path& root) {
  ::sync();
  const double cpu_start = own_cpu_seconds();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < scenario.files; ++i) {
    const std::string target = relative_target(scenario, i);
    if (scenario.overwrites) {
      fs::create_directories((root / "saved" / target).parent_path());
      fs::copy_file(root / "game" / target, root / "saved" / target);
    } else {
      fs::create_directories((root / "game" / target).parent_path());
    }
    fs::copy_file(root / "mod" / target, root / "game" / target, fs::copy_options::overwrite_existing);
  }
  return finish(start, own_cpu_seconds() - cpu_start);
}

// What undoes the plain install: the originals copied back and their saved copies removed
// (as an uninstaller removes itself, with the originals it held), or the new files and
// their folders removed.
Timing reference_uninstall(const Scenario& scenario, const fs::path& root) {
  ::sync();
  const double cpu_start = own_cpu_seconds();
  const auto start = std::chrono::steady_clock::now();
  if (scenario.overwrites) {
    for (int i = 0; i < scenario.files; ++i) {
      const std::string target = relative_target(scenario, i);
      fs::copy_file(root / "saved" / target, root / "game" / target, fs::copy_options::overwrite_existing);
    }
    fs::remove_all(root / "saved");
  } else {
    fs::remove_all(root / "game" / "data");
  }
  return finish(start, own_cpu_seconds() - cpu_start);
}

struct Measured {
  Timing copy_install, copy_uninstall, install, reinstall, uninstall;
  uint64_t peak_memory = 0;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

Timing median(const std::vector<Timing>& timings) {
  std::vector<double> returned, on_disk, cpu;
  for (const Timing& timing : timings) {
    returned.push_back(timing.returned);
    on_disk.push_back(timing.on_disk);
    cpu.push_back(timing.cpu);
  }
  return Timing{median(returned), median(on_disk), median(cpu)};
}

Timing timed_run(const std::vector<std::string>& arguments, const fs::path& log, uint64_t& peak_memory) {
  ::sync();
  const auto start = std::chrono::steady_clock::now();
  const Child child = varnel::bench::run_child(arguments, log);
  const Timing timing = finish(start, child.cpu);
  check(child, arguments, log);
  peak_memory = std::max(peak_memory, child.peak_memory);
  return timing;
}

Measured measure(const Scenario& scenario, const fs::path& root) {
  std::vector<Timing> copy_install, copy_uninstall, install, reinstall, uninstall;
  Measured result;
  const std::vector<std::string> installer = {(root / scenario.installer).string(), "--unattended", "--game-path",
                                              (root / "game").string()};
  const std::vector<std::string> uninstaller = {
      (root / "game" / "Torlane" / (std::string("Uninstall ") + scenario.installer)).string(), "--unattended"};
  for (int run_number = 0; run_number < kRuns; ++run_number) {
    copy_install.push_back(reference_install(scenario, root));
    copy_uninstall.push_back(reference_uninstall(scenario, root));
    install.push_back(timed_run(installer, root / "install.log", result.peak_memory));
    reinstall.push_back(timed_run(installer, root / "reinstall.log", result.peak_memory));
    uninstall.push_back(timed_run(uninstaller, root / "uninstall.log", result.peak_memory));
    if (fs::exists(root / "game" / "Torlane")) die("the uninstaller left its folder behind");
  }
  result.copy_install = median(copy_install);
  result.copy_uninstall = median(copy_uninstall);
  result.install = median(install);
  result.reinstall = median(reinstall);
  result.uninstall = median(uninstall);
  return result;
}

void print_line(const char* what, const Timing& ours, const Timing& copy, const char* reference) {
  std::printf("  %-10s %7.3f s, copy %7.3f s (%s), ratio %.2f (target <= %.1f)\n", what, ours.returned,
              copy.returned, reference, ours.returned / copy.returned, kTargetRatio);
  std::printf("  %-10s on disk %7.3f s, copy %7.3f s, ratio %.2f; processor %6.3f s, copy %6.3f s, ratio %.2f\n", "",
              ours.on_disk, copy.on_disk, ours.on_disk / copy.on_disk, ours.cpu, copy.cpu, ours.cpu / copy.cpu);
}

void print(const Scenario& scenario, const Measured& m) {
  const double mib = static_cast<double>(scenario.file_size * static_cast<uint64_t>(scenario.files)) / kMiB;
  std::printf("%s (%.0f MiB, median of %d runs)\n", scenario.name, mib, kRuns);
  print_line("install:", m.install, m.copy_install, scenario.overwrites ? "original out + file in" : "file in");
  std::printf("  journal:   install %7.3f s, reinstall without undo records %7.3f s, ratio %.2f; on disk %7.3f s "
              "vs %7.3f s, ratio %.2f\n",
              m.install.returned, m.reinstall.returned, m.install.returned / m.reinstall.returned, m.install.on_disk,
              m.reinstall.on_disk, m.install.on_disk / m.reinstall.on_disk);
  print_line("uninstall:", m.uninstall, m.copy_uninstall,
             scenario.overwrites ? "original back, saved copy removed" : "files removed");
  std::printf("  peak memory of the installer process: %.1f MiB (target < %llu MiB)\n",
              static_cast<double>(m.peak_memory) / kMiB, static_cast<unsigned long long>(kTargetPeakMemory / kMiB));
}

}  // namespace

int main() {
  std::random_device seed;
  const fs::path folder = fs::temp_directory_path() / ("varnel-bench-install-" + std::to_string(seed()));
  std::mt19937_64 random(seed());
  // The installers record the mod for the mod manager: in a throwaway store.
  fs::create_directories(folder / "registry");
  ::setenv("VARNEL_REGISTRY", (folder / "registry").c_str(), 1);
  for (const Scenario& scenario : kScenarios) {
    const fs::path root = folder / scenario.installer;
    fs::create_directories(root / "mod");
    fs::create_directories(root / "game");
    prepare(scenario, root, random);
    print(scenario, measure(scenario, root));
    std::fflush(stdout);
    fs::remove_all(root);
  }
  fs::remove_all(folder);
  struct rusage self {};
  ::getrusage(RUSAGE_SELF, &self);
  std::printf("(each child's peak includes up to %.1f MiB it shares with this process before its exec)\n",
              static_cast<double>(self.ru_maxrss) * kKiB / kMiB);
  return 0;
}
