// Installs into the game archive through real installer processes: installers built by
// varnel-pack whose one "N3" record adds 1, 100 or 1,000 entries of 64 KiB to a
// models\gta3.img of 16,000 entries (about 1 GB, a sparse file), each run started with
// --unattended on a game folder made afresh. The whole process is timed, start-up
// included, as a player waits for it. The reference is a plain copy of the same payload
// files by `cp`, a process of its own as well. Each figure is the median of kRuns runs.
//
// With `--against BIN_DIR`, the same installs also run through the varnel and varnel-pack
// of another build, in turn with this build's, and the ratio of the medians is printed:
// how a change to the archive layer weighs in whole installs.
//
// The folders go below the system's temporary folder (TMPDIR): on a memory file system the
// figures are those of the processes, not of the disk.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "actions/archives/img_entry.h"
#include "actions/archives/img_v2.h"
#include "base/bytes.h"
#include "bench_process.h"

namespace {

namespace fs = std::filesystem;
using namespace varnel;

constexpr uint32_t kArchiveEntries = 16000;
constexpr uint32_t kEntrySectors = 32;  // 64 KiB each
constexpr uint64_t kPayloadEntryBytes = 64 * 1024 - 100;
constexpr uint32_t kEntryCounts[] = {1, 100, 1000};
constexpr int kRuns = 11;
constexpr uint64_t kKiB = 1024;

[[noreturn]] void die(const std::string& message) {
  std::cerr << "bench_archive_install: " << message << "\n";
  std::exit(1);
}

struct Timed {
  double seconds = 0;  // from the start to the end of the process
  double cpu = 0;      // user and system seconds
};

// Runs a program with its output in `log`; a failure ends the benchmark with the log.
Timed run(const std::vector<std::string>& arguments, const fs::path& log) {
  const auto start = std::chrono::steady_clock::now();
  const bench::Child child = bench::run_child(arguments, log);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (child.exit_code != 0) die(arguments.front() + " failed:\n" + bench::read_text(log));
  return {seconds, child.cpu};
}

void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) die("cannot write " + path.string());
}

// A game folder with its program and an archive of 16,000 entries: header and directory
// written, the data left as one hole.
void make_game(const fs::path& game) {
  fs::remove_all(game);
  fs::create_directories(game / "models");
  std::ofstream(game / "gta_sa.exe") << "game";
  const uint64_t directory_end = archives::img_v2::kHeaderSize + uint64_t{kArchiveEntries} * archives::img_entry::kSize;
  auto next = static_cast<uint32_t>(archives::round_up_units(directory_end, archives::kSectorSize));
  std::vector<archives::ImgEntry> entries;
  for (uint32_t i = 0; i < kArchiveEntries; ++i, next += kEntrySectors) {
    entries.push_back({next, kEntrySectors, "e" + std::to_string(i) + ".dff"});
  }
  std::vector<uint8_t> bytes(archives::img_v2::kHeaderSize);
  std::copy(archives::img_v2::kTag.begin(), archives::img_v2::kTag.end(), bytes.begin());
  base::store_u32le(bytes.data() + archives::img_v2::kCountAt, kArchiveEntries);
  const std::vector<uint8_t> directory = archives::encode_img_directory(entries);
  bytes.insert(bytes.end(), directory.begin(), directory.end());
  const fs::path archive = game / "models" / "gta3.img";
  write_bytes(archive, bytes);
  fs::resize_file(archive, uint64_t{next} * archives::kSectorSize);
}

std::string entry_file(uint32_t i) { return "new" + std::to_string(i) + ".dff"; }

// The mod's files and its manifest: one "N3" record adding `count` entries.
fs::path write_mod(const fs::path& mod, uint32_t count) {
  fs::create_directories(mod / "files");
  std::mt19937_64 random(count);
  std::vector<uint8_t> data(kPayloadEntryBytes);
  std::ofstream manifest(mod / "manifest.toml");
  manifest << "[[presentation]]\nid = \"V1\"\nmod_name = \"Archive bench\"\ntype_mod = 1\nid_mod = 1\nid_game = 2\n\n"
           << "[[install]]\nid = \"N3\"\nentries = [\n";
  for (uint32_t i = 0; i < count; ++i) {
    for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
    write_bytes(mod / "files" / entry_file(i), data);
    manifest << "  { archive = \"models\\\\gta3.img\", name = \"" << entry_file(i) << "\", source = \"files/"
             << entry_file(i) << "\" },\n";
  }
  manifest << "]\n";
  return mod / "manifest.toml";
}

// One build's programs, the installers they made, and the times of their runs.
struct Build {
  fs::path bin;
  std::vector<fs::path> installers;          // by entry count
  std::vector<std::vector<double>> seconds;  // by entry count, one per run
  std::vector<std::vector<double>> cpu;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Build> builds(1);
  builds[0].bin = VARNEL_BIN_DIR;
  if (argc == 3 && std::string(argv[1]) == "--against") {
    builds.push_back(Build{fs::path(argv[2])});
  } else if (argc != 1) {
    die("usage: bench_archive_install [--against BIN_DIR]");
  }
  std::random_device seed;
  const fs::path root = fs::temp_directory_path() / ("varnel-bench-archive-" + std::to_string(seed()));
  const fs::path game = root / "game";
  // The installers record the mod for the mod manager: in a throwaway store.
  fs::create_directories(root / "registry");
  ::setenv("VARNEL_REGISTRY", (root / "registry").c_str(), 1);

  std::vector<fs::path> mods;
  for (uint32_t count : kEntryCounts) {
    mods.push_back(write_mod(root / ("mod" + std::to_string(count)), count));
    for (size_t b = 0; b < builds.size(); ++b) {
      const fs::path installer = root / ("Mod" + std::to_string(count) + "-" + std::to_string(b) + ".exe");
      run({(builds[b].bin / "varnel-pack").string(), "build", mods.back().string(), "-o", installer.string()},
          root / "pack.log");
      builds[b].installers.push_back(installer);
      builds[b].seconds.emplace_back();
      builds[b].cpu.emplace_back();
    }
  }

  std::vector<std::vector<double>> copies(std::size(kEntryCounts));
  for (int round = 0; round < kRuns; ++round) {
    for (size_t c = 0; c < std::size(kEntryCounts); ++c) {
      fs::remove_all(root / "copy");
      fs::create_directories(root / "copy");
      copies[c].push_back(run({"/bin/cp", "-r", (mods[c].parent_path() / "files").string(), (root / "copy").string()},
                              root / "copy.log").seconds);
      // Each build goes first in every other round, so that neither always follows the copy.
      for (size_t turn = 0; turn < builds.size(); ++turn) {
        Build& build = builds[(turn + static_cast<size_t>(round)) % builds.size()];
        make_game(game);
        const Timed child =
            run({build.installers[c].string(), "--unattended", "--game-path", game.string()}, root / "install.log");
        build.seconds[c].push_back(child.seconds);
        build.cpu[c].push_back(child.cpu);
      }
    }
  }
  fs::remove_all(root);

  std::printf("adding entries of %llu KiB to an archive of %u entries, whole installer processes (median of %d runs)\n",
              static_cast<unsigned long long>(kPayloadEntryBytes / kKiB + 1), kArchiveEntries, kRuns);
  for (size_t c = 0; c < std::size(kEntryCounts); ++c) {
    const double copy = median(copies[c]);
    const double ours = median(builds[0].seconds[c]);
    std::printf("  %5u entries: %8.2f ms (processor %7.2f ms), cp of the payload %7.2f ms, ratio %.2f", kEntryCounts[c],
                ours * 1e3, median(builds[0].cpu[c]) * 1e3, copy * 1e3, ours / copy);
    if (builds.size() > 1) {
      const double theirs = median(builds[1].seconds[c]);
      std::printf("; against %s: %8.2f ms (processor %7.2f ms), ratio %.3f", builds[1].bin.c_str(), theirs * 1e3,
                  median(builds[1].cpu[c]) * 1e3, ours / theirs);
    }
    std::printf("\n");
  }
  return 0;
}
