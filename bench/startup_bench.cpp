// Start-up of the installer stub up to the end of LoadData, for an installer whose install
// data is 1 GB against one with 1 MB. Install records are walked by seeking past their data,
// never read, so the two should start alike. Prints both medians and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "actions/copy_payload.h"
#include "base/bytes.h"
#include "engine/package_format.h"
#include "records/mod_description_payload.h"

namespace {

namespace fs = std::filesystem;
using namespace varnel;

constexpr uint64_t kSmallData = 1ull << 20;
constexpr uint64_t kLargeData = 1ull << 30;
constexpr int kRuns = 15;
constexpr double kTargetRatio = 1.5;

void write_bytes(std::ofstream& out, const std::vector<uint8_t>& bytes) {
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The stub, a "V1" record, and one "N1" record carrying one file of `data_size` bytes.
// The data is a hole in the file, so even the large installer is made in an instant.
void build_installer(const fs::path& stub, const fs::path& out_path, uint64_t data_size) {
  fs::copy_file(stub, out_path, fs::copy_options::overwrite_existing);
  const uint64_t program_size = fs::file_size(stub);

  base::MemorySink head;
  records::ModDescriptionHeader header;
  header.mode = records::kModeInstaller;
  header.mod_name = "Start-up benchmark";
  header.id_game = 2;
  records::ModDescriptionHeaderBytes header_bytes{};
  (void)records::encode_mod_description(header, header_bytes);
  (void)engine::write_count(head, 1);
  (void)engine::write_record_header(head, {static_cast<uint8_t>(engine::kPresentationKind), 1});
  (void)head.write_all(header_bytes);
  (void)engine::write_count(head, 1);
  (void)engine::write_record_header(head, {static_cast<uint8_t>(engine::kInstallKind), 1});
  (void)actions::write_copy_count(head, 1);
  (void)actions::write_copy_entry_header(head, {"data\\big.bin", static_cast<uint32_t>(data_size)});
  {
    std::ofstream out(out_path, std::ios::binary | std::ios::app);
    write_bytes(out, head.bytes());
  }
  fs::resize_file(out_path, fs::file_size(out_path) + data_size);
  base::MemorySink trailer;
  (void)engine::write_trailer(trailer, static_cast<uint32_t>(program_size));
  std::ofstream out(out_path, std::ios::binary | std::ios::app);
  write_bytes(out, trailer.bytes());
  fs::permissions(out_path, fs::perms::owner_all);
}

double run_once(const fs::path& installer) {
  std::string command = "'";
  command += installer.string();
  command += "' >/dev/null 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const auto end = std::chrono::steady_clock::now();
  if (status != 0) {
    std::cerr << "bench_startup: " << installer << " did not load (status " << status << ")\n";
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  const fs::path stub = fs::path(VARNEL_BIN_DIR) / "varnel";
  std::random_device random;
  const fs::path folder = fs::temp_directory_path() / ("varnel-bench-startup-" + std::to_string(random()));
  fs::create_directories(folder);
  const fs::path small = folder / "Small.exe";
  const fs::path large = folder / "Large.exe";
  build_installer(stub, small, kSmallData);
  build_installer(stub, large, kLargeData);

  std::vector<double> small_times, large_times;
  run_once(small);  // warm the page cache for the stub's own bytes
  for (int i = 0; i < kRuns; ++i) {
    small_times.push_back(run_once(small));
    large_times.push_back(run_once(large));
  }
  fs::remove_all(folder);

  const double small_ms = median(small_times);
  const double large_ms = median(large_times);
  const double ratio = large_ms / small_ms;
  std::cout << "stub start-up to end of LoadData (median of " << kRuns << " runs)\n"
            << "  1 MB of install data: " << small_ms << " ms\n"
            << "  1 GB of install data: " << large_ms << " ms\n"
            << "  ratio 1 GB / 1 MB: " << ratio << " (target <= " << kTargetRatio << ")\n";
  return 0;
}
