// The text edits against a synthetic "data\handling.cfg" of about 200 KB: 1,000 string
// replacements in one "N5" record and 1,000 settings keys in one "N6" record, each run by
// the manager as an automatic install that writes an uninstall package, then uninstalled.
// Prints each run's median time against reading and writing the file once through the same
// text-file routines, measured in the same run, and checks that every uninstall gives the
// file back byte for byte. The cost of an edit record should be a few file passes, not one
// per entry.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "actions/replace_string_action.h"
#include "actions/replace_string_payload.h"
#include "actions/settings_action.h"
#include "actions/settings_payload.h"
#include "actions/text_file.h"
#include "base/bytes.h"
#include "engine/action_manager.h"
#include "engine/package_format.h"
#include "platform/paths.h"
#include "records/mod_description_data.h"
#include "records/mod_description_payload.h"

namespace {

namespace fs = std::filesystem;
using namespace varnel;
using Clock = std::chrono::steady_clock;

constexpr size_t kTargetFileBytes = 200 * 1024;
constexpr uint32_t kEdits = 1000;
constexpr uint32_t kProgramSize = 64;
constexpr int kRuns = 3;
constexpr std::string_view kTarget = "data\\handling.cfg";

// A vehicle name per line, so that every key and search text matches exactly one line.
std::string vehicle(uint32_t i) {
  char name[16];
  std::snprintf(name, sizeof name, "VEH%05u", i);
  return name;
}

// One handling line: the name, then the 35 columns the game reads, space-aligned.
std::string handling_line(uint32_t i, uint32_t variant) {
  char line[256];
  std::snprintf(line, sizeof line,
                "%-14s %7.1f %8.1f %5.1f %4.1f %4.1f %5.2f %3u %5.2f %5.2f %5.2f %u %6.1f %5.1f %5.1f %c %c "
                "%5.2f %5.2f %u %5.1f %4.2f %4.2f %4.2f %5.2f %5.2f %4.2f %4.2f %4.2f %4.2f %6u %x %x %u %u %u",
                vehicle(i).c_str(), 1200.0 + i % 900 + variant, 3000.0 + i % 1700, 2.0 + i % 3, 0.0, 0.1 * (i % 3),
                -0.05 * (i % 4), 70 + i % 30, 0.65 + 0.01 * (i % 10), 0.80, 0.50, 4 + i % 2, 160.0 + i % 40,
                20.0 + i % 10, 10.0 + variant, "FRF"[i % 3], "PDE"[i % 3], 8.17, 0.52, i % 2, 30.0, 1.2, 0.15, 0.0,
                0.28, -0.10 - 0.01 * variant, 0.5, 0.3, 0.2, 0.5, 9000 + i * 7 % 40000, 0x40000000u + i % 16,
                0x10000u * (i % 4), 1u, 1u, i % 3);
  return line;
}

// Comment blocks every hundred lines, as the game's own file has; CR LF line ends.
std::string handling_file(uint32_t& lines) {
  std::string text = "; handling data: each line starts with the vehicle's name\r\n;\r\n";
  lines = 0;
  while (text.size() < kTargetFileBytes) {
    if (lines % 100 == 0) text += "; ------------------------------------------------------------ group\r\n";
    text += handling_line(lines++, 0) + "\r\n";
  }
  return text;
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An installer with a "V1" record and one install record whose payload `payload` writes.
void build_installer(const fs::path& path, std::string_view id, const std::function<void(base::ByteSink&)>& payload) {
  base::MemorySink out;
  (void)out.write_all(std::vector<uint8_t>(kProgramSize, 0x90));
  (void)engine::write_count(out, 1);
  (void)engine::write_record_header(out, *engine::parse_record_identifier("V1"));
  records::ModDescriptionHeader header;
  header.mode = records::kModeInstaller;
  header.id_game = 2;
  header.mod_name = "Text edit benchmark";
  records::ModDescriptionHeaderBytes v1{};
  (void)records::encode_mod_description(header, v1);
  (void)out.write_all(v1);
  (void)engine::write_count(out, 1);
  (void)engine::write_record_header(out, *engine::parse_record_identifier(id));
  payload(out);
  (void)engine::write_trailer(out, kProgramSize);
  const std::vector<uint8_t>& bytes = out.bytes();
  write_bytes(path, std::string(bytes.begin(), bytes.end()));
}

// 1,000 lines of the first half replaced whole, each found by the beginning of its line.
void replace_payload(base::ByteSink& out) {
  (void)actions::write_replace_count(out, kEdits);
  for (uint32_t i = 0; i < kEdits; ++i) {
    (void)actions::write_replace_entry(
        out, {actions::stBegins, actions::rtReplace, std::string(kTarget), vehicle(i) + " ", handling_line(i, 7), true});
  }
}

// 1,000 keys of the second half given new values.
void settings_payload(base::ByteSink& out, uint32_t first) {
  (void)actions::write_settings_count(out, kEdits);
  for (uint32_t i = first; i < first + kEdits; ++i) {
    const std::string line = handling_line(i, 9);
    const size_t values = line.find_first_not_of(' ', vehicle(i).size());
    (void)actions::write_settings_entry(out, {std::string(kTarget), 0, vehicle(i), line.substr(values)});
  }
}

struct Run {
  double seconds = 0;
  bool failed = false;
};

// One run of an installer (or an uninstall package) with the text edit actions.
Run run_package(const fs::path& package, const fs::path& game, const fs::path& uninstaller) {
  platform::FileSystem& files = platform::native_file_system();
  engine::TRVActionManager manager(files);
  records::TRVModDescriptionData description(files);
  actions::TRVActionReplaseString replace(files);
  actions::TRVActionGTASettings settings(files);
  bool failed = false;
  for (engine::TRVAction* action : std::initializer_list<engine::TRVAction*>{&description, &replace, &settings}) {
    action->wActionManager(&manager);
    action->OnError = [&failed](engine::TRVAction&) { failed = true; };
  }
  manager.silent = true;
  manager.self_delete = false;
  manager.wFileName(platform::windows_path_from_native(package.string()));
  manager.LoadData();
  if (!manager.LoadError()) {
    std::fprintf(stderr, "cannot load %s: %s\n", package.c_str(), manager.LoadError().error().message.c_str());
    return {0, true};
  }
  manager.wGamePath(platform::windows_path_from_native(game.string()));
  manager.uninstall_file_name = platform::windows_path_from_native(uninstaller.string());
  manager.create_uninstaller = manager.Installator;
  const auto start = Clock::now();
  manager.Start();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return {seconds, failed || manager.rollback_started};
}

// The reference: the file read, split into lines and written back once, new file then rename.
double read_and_write_once(const fs::path& target) {
  platform::FileSystem& files = platform::native_file_system();
  const std::string path = platform::windows_path_from_native(target.string());
  const auto start = Clock::now();
  auto file = actions::load_text_file(files, path);
  if (!file || !actions::save_text_file(files, path, *file)) return 0;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Measured {
  std::vector<double> reference, install, uninstall;
  bool failed = false;
  bool restored = true;
  bool edited = true;
};

void measure(Measured& m, const fs::path& work, const fs::path& installer, const std::string& original) {
  const fs::path game = work / "game";
  const fs::path target = game / "data" / "handling.cfg";
  const fs::path uninstaller = work / "Uninstall Mod.exe";
  write_bytes(target, original);
  m.reference.push_back(read_and_write_once(target));
  const Run install = run_package(installer, game, uninstaller);
  m.edited = m.edited && read_bytes(target) != original;
  const Run uninstall = run_package(uninstaller, game, work / "unused.exe");
  m.install.push_back(install.seconds);
  m.uninstall.push_back(uninstall.seconds);
  m.failed = m.failed || install.failed || uninstall.failed;
  m.restored = m.restored && read_bytes(target) == original;
  fs::remove(uninstaller);
}

bool report(const char* what, const Measured& m) {
  const double reference = median(m.reference);
  const double install = median(m.install);
  const double uninstall = median(m.uninstall);
  std::printf("%-20s install %8.2f ms = %7.1f x once   uninstall %8.2f ms = %7.1f x once%s%s%s\n", what,
              install * 1e3, install / reference, uninstall * 1e3, uninstall / reference,
              m.failed ? "  (FAILED)" : "", m.edited ? "" : "  (NOT EDITED)", m.restored ? "" : "  (NOT RESTORED)");
  return !m.failed && m.edited && m.restored;
}

}  // namespace

int main() {
  const fs::path work =
      fs::temp_directory_path() / ("varnel_bench_text_" + std::to_string(Clock::now().time_since_epoch().count()));
  fs::create_directories(work / "game" / "data");
  uint32_t lines = 0;
  const std::string original = handling_file(lines);
  const fs::path replace_installer = work / "Replace.exe";
  const fs::path settings_installer = work / "Settings.exe";
  build_installer(replace_installer, "N5", replace_payload);
  build_installer(settings_installer, "N6", [&](base::ByteSink& out) { settings_payload(out, lines - kEdits); });

  Measured replace;
  Measured settings;
  for (int run = 0; run < kRuns; ++run) {
    measure(replace, work, replace_installer, original);
    measure(settings, work, settings_installer, original);
  }
  std::printf("file: %zu bytes, %u vehicle lines; %u edits per record; medians of %d runs\n", original.size(), lines,
              kEdits, kRuns);
  std::printf("read and write once: %.2f ms\n", median(replace.reference) * 1e3);
  const bool good = report("string replacement", replace) & report("settings keys", settings);
  fs::remove_all(work);
  return good ? 0 : 1;
}
