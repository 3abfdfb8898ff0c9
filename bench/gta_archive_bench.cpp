// The San Andreas archive install against a synthetic game archive of 16,000 entries and
// about 1 GB (a sparse file): installing 1, 100 and 1,000 entries, replacing and adding, then
// uninstalling. Prints each run's processor time against a reference made of plain copies
// in the same process (the best of three of each), the archive bytes written per payload
// byte, and how the archive grows over ten install and uninstall cycles. The cost of an
// install should follow the payload, not the archive. The entries are 64 KiB each; a last
// run replaces two entries with 1.5 and 3 MiB of data, as a car's model and textures do.
//
// A replacement saves the entry it overwrites into the uninstall package before it writes
// the new data, as the install of files saves an overwritten file (bench/install_bench.cpp
// counts that as one more copy too). So the reference of a replacing install is two plain
// copies: the original entries' bytes out of the archive, then the payload's bytes in; that
// of its uninstall one: the original bytes back. An add saves no data: its reference, for
// the install and the uninstall, is the payload's copy. Beside each ratio the one against
// the payload's copy alone is printed as well, so that nothing of the saving is hidden.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "actions/archive_payload.h"
#include "actions/archives/img_entry.h"
#include "actions/archives/img_v2.h"
#include "actions/gta_delete_sa.h"
#include "actions/gta_install_sa.h"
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

// Processor time of this process, the kernel's work for it included: other work on a shared
// machine does not count, while every read, write and copy this process asks for does.
double processor_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

constexpr uint32_t kArchiveEntries = 16000;
constexpr uint32_t kEntrySectors = 32;  // 64 KiB each: about 1 GB in all
constexpr uint64_t kPayloadEntryBytes = 64 * 1024 - 100;
constexpr uint32_t kProgramSize = 64;
constexpr int kCycles = 10;
constexpr int kRepeats = 3;
constexpr uint32_t kCycleEntries = 100;
constexpr uint64_t kMebibyte = 1024 * 1024;

// One entry of an installer: its name and its size.
struct PayloadEntry {
  std::string name;
  uint64_t bytes = 0;
};

// A car's model and textures, which the archive holds at its end and a car mod replaces.
const std::vector<PayloadEntry> kCar = {{"car.dff", 3 * kMebibyte / 2 - 100}, {"car.txd", 3 * kMebibyte - 300}};

// Counts the bytes written to files whose path contains a text.
class CountingFile final : public platform::File {
 public:
  CountingFile(std::unique_ptr<platform::File> inner, uint64_t* written) : inner_(std::move(inner)), written_(written) {}
  base::Result<size_t> read_some(std::span<uint8_t> out) override { return inner_->read_some(out); }
  base::Status write_all(std::span<const uint8_t> data) override {
    if (written_ != nullptr) *written_ += data.size();
    return inner_->write_all(data);
  }
  base::Result<uint64_t> seek(int64_t offset, platform::SeekFrom from) override { return inner_->seek(offset, from); }
  base::Result<uint64_t> position() override { return inner_->position(); }
  base::Result<uint64_t> size() override { return inner_->size(); }
  base::Status truncate_here() override { return inner_->truncate_here(); }
  base::Status flush() override { return inner_->flush(); }

 private:
  std::unique_ptr<platform::File> inner_;
  uint64_t* written_;
};

class CountingFileSystem final : public platform::FileSystem {
 public:
  explicit CountingFileSystem(std::string part) : part_(std::move(part)) {}
  uint64_t written = 0;

  base::Result<std::unique_ptr<platform::File>> open(std::string_view path, platform::Access access, unsigned share,
                                                     platform::Disposition disposition) override {
    auto file = inner_.open(path, access, share, disposition);
    if (!file) return file.error();
    const bool counted = path.find(part_) != std::string_view::npos;
    return std::unique_ptr<platform::File>(std::make_unique<CountingFile>(std::move(*file), counted ? &written : nullptr));
  }
  bool file_exists(std::string_view path) override { return inner_.file_exists(path); }
  bool folder_exists(std::string_view path) override { return inner_.folder_exists(path); }
  base::Result<uint64_t> file_size(std::string_view path) override { return inner_.file_size(path); }
  base::Status delete_file(std::string_view path) override { return inner_.delete_file(path); }
  base::Status rename(std::string_view from, std::string_view to) override { return inner_.rename(from, to); }
  base::Result<uint32_t> attributes(std::string_view path) override { return inner_.attributes(path); }
  base::Status set_attributes(std::string_view path, uint32_t value) override { return inner_.set_attributes(path, value); }
  base::Status create_folders(std::string_view path) override { return inner_.create_folders(path); }
  base::Status remove_folder(std::string_view path) override { return inner_.remove_folder(path); }
  base::Result<std::vector<platform::FolderEntry>> list(std::string_view folder) override { return inner_.list(folder); }
  base::Result<std::string> resolve(std::string_view path) override { return inner_.resolve(path); }

 private:
  platform::FileSystem& inner_ = platform::native_file_system();
  std::string part_;
};

void write_bytes(std::ofstream& out, const std::vector<uint8_t>& bytes) {
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string entry_name(uint32_t i) { return "e" + std::to_string(i) + ".dff"; }

// The archive entry that the i-th entry of a replacing installer overwrites.
uint32_t entry_index(uint32_t i, uint32_t seed) { return (i * 16 + seed) % kArchiveEntries; }

// The entries of a mod: `count` of 64 KiB, replacing the archive's entries or added.
std::vector<PayloadEntry> numbered_entries(uint32_t count, bool replace, uint32_t seed) {
  std::vector<PayloadEntry> entries;
  for (uint32_t i = 0; i < count; ++i) {
    entries.push_back({replace ? entry_name(entry_index(i, seed)) : "new" + std::to_string(i) + ".dff", kPayloadEntryBytes});
  }
  return entries;
}

// The synthetic archive's directory: 16,000 entries of 64 KiB, then the car's two.
const std::vector<archives::ImgEntry>& archive_layout() {
  static const std::vector<archives::ImgEntry> layout = [] {
    const size_t count = kArchiveEntries + kCar.size();
    const uint64_t directory_end = archives::img_v2::kHeaderSize + count * archives::img_entry::kSize;
    uint32_t next = static_cast<uint32_t>(archives::round_up_units(directory_end, archives::kSectorSize));
    std::vector<archives::ImgEntry> entries;
    for (uint32_t i = 0; i < kArchiveEntries; ++i, next += kEntrySectors) entries.push_back({next, kEntrySectors, entry_name(i)});
    for (const PayloadEntry& part : kCar) {
      const auto sectors = static_cast<uint32_t>(archives::round_up_units(part.bytes, archives::kSectorSize));
      entries.push_back({next, sectors, part.name});
      next += sectors;
    }
    return entries;
  }();
  return layout;
}

// Header and directory written, the data left as one hole.
void build_archive(const fs::path& path) {
  const std::vector<archives::ImgEntry>& entries = archive_layout();
  std::vector<uint8_t> head(archives::img_v2::kHeaderSize);
  std::copy(archives::img_v2::kTag.begin(), archives::img_v2::kTag.end(), head.begin());
  base::store_u32le(head.data() + archives::img_v2::kCountAt, static_cast<uint32_t>(entries.size()));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  write_bytes(out, head);
  write_bytes(out, archives::encode_img_directory(entries));
  out.close();
  fs::resize_file(path, entries.back().data_end());
}

// An installer with a "V1" record and one "N3" record: entries of these sizes, replacing the
// archive's entries or adding new ones.
void build_installer(const fs::path& path, const std::vector<PayloadEntry>& entries) {
  base::MemorySink out;
  (void)out.write_all(std::vector<uint8_t>(kProgramSize, 0x90));
  (void)engine::write_count(out, 1);
  (void)engine::write_record_header(out, *engine::parse_record_identifier("V1"));
  records::ModDescriptionHeader header;
  header.mode = 1;
  header.id_game = 2;
  header.mod_name = "bench";
  records::ModDescriptionHeaderBytes v1{};
  (void)records::encode_mod_description(header, v1);
  (void)out.write_all(v1);
  (void)engine::write_count(out, 1);
  (void)engine::write_record_header(out, *engine::parse_record_identifier("N3"));
  (void)actions::write_archive_count(out, static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    std::vector<uint8_t> data(entries[i].bytes);
    (void)actions::write_archive_entry_block(out, {"models\\gta3.img", entries[i].name, static_cast<uint32_t>(data.size())});
    for (size_t b = 0; b < data.size(); ++b) data[b] = static_cast<uint8_t>(b * 31 + i);
    (void)out.write_all(data);
  }
  (void)engine::write_trailer(out, kProgramSize);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  write_bytes(file, out.bytes());
}

struct Run {
  double seconds = 0;
  uint64_t archive_written = 0;
  bool failed = false;
};

// One run of an installer (or an uninstall package) with the archive actions. Counting goes
// through a wrapper that keeps files from being copied in the kernel: timed runs do not count.
Run run_package(const fs::path& package, const fs::path& game, const fs::path& uninstaller, bool count = false) {
  CountingFileSystem counting("gta3.img");
  platform::FileSystem& files = count ? static_cast<platform::FileSystem&>(counting) : platform::native_file_system();
  engine::TRVActionManager manager(files);
  records::TRVModDescriptionData description(files);
  actions::TRVActionGTAInstallSA install(files);
  actions::TRVActionGTADeleteSA remove(files);
  for (engine::TRVAction* action : std::initializer_list<engine::TRVAction*>{&description, &install, &remove}) {
    action->wActionManager(&manager);
  }
  manager.silent = true;
  manager.wFileName(platform::windows_path_from_native(package.string()));
  manager.LoadData();
  if (!manager.LoadError()) {
    std::cerr << "cannot load " << package << ": " << manager.LoadError().error().message << "\n";
    return {0, 0, true};
  }
  manager.wGamePath(platform::windows_path_from_native(game.string()));
  manager.uninstall_file_name = platform::windows_path_from_native(uninstaller.string());
  manager.create_uninstaller = manager.Installator;
  const double start = processor_seconds();
  manager.Start();
  const double seconds = processor_seconds() - start;
  return {seconds, counting.written, manager.rollback_started};
}

// A plain copy: `regions` (offset and length pairs) of `source`, one after another, into a
// new file, through a buffer of up to 1 MiB. Not forced to disk, as the install does not force the
// archive either.
double plain_copy(const fs::path& source, const std::vector<std::pair<uint64_t, uint64_t>>& regions,
                  const fs::path& target) {
  platform::FileSystem& files = platform::native_file_system();
  const double start = processor_seconds();
  auto in = files.open(platform::windows_path_from_native(source.string()), platform::Access::kRead,
                       platform::share::kRead | platform::share::kWrite, platform::Disposition::kOpenExisting);
  auto out = files.open(platform::windows_path_from_native(target.string()), platform::Access::kWrite,
                        platform::share::kNone, platform::Disposition::kCreateAlways);
  if (!in || !out) return 0;
  // A buffer no larger than the copy needs, left as the system hands it out.
  uint64_t total = 0;
  for (auto [offset, bytes] : regions) total += bytes;
  const size_t piece_size = static_cast<size_t>(std::min<uint64_t>(kMebibyte, total));
  const auto piece = std::make_unique_for_overwrite<uint8_t[]>(piece_size);
  for (auto [offset, bytes] : regions) {
    (void)(*in)->seek(static_cast<int64_t>(offset), platform::SeekFrom::kBegin);
    for (uint64_t done = 0; done < bytes;) {
      const size_t part = static_cast<size_t>(std::min<uint64_t>(piece_size, bytes - done));
      if (!base::read_exact(**in, std::span(piece.get(), part)) || !(*out)->write_all(std::span(piece.get(), part))) {
        return processor_seconds() - start;
      }
      done += part;
    }
  }
  return processor_seconds() - start;
}

uint64_t payload_bytes(const std::vector<PayloadEntry>& entries) {
  uint64_t bytes = 0;
  for (const PayloadEntry& entry : entries) bytes += entry.bytes;
  return bytes;
}

// The payload's bytes, copied from the installer.
double copy_payload(const fs::path& package, uint64_t bytes, const fs::path& target) {
  return plain_copy(package, {{kProgramSize, bytes}}, target);
}

// The data of the entries a replacing installer overwrites, where the archive holds them.
std::vector<std::pair<uint64_t, uint64_t>> replaced_regions(const std::vector<PayloadEntry>& entries) {
  static const std::unordered_map<std::string, archives::ImgEntry> by_name = [] {
    std::unordered_map<std::string, archives::ImgEntry> map;
    for (const archives::ImgEntry& entry : archive_layout()) map.emplace(entry.name, entry);
    return map;
  }();
  std::vector<std::pair<uint64_t, uint64_t>> regions;
  for (const PayloadEntry& entry : entries) {
    const archives::ImgEntry& original = by_name.at(entry.name);
    regions.emplace_back(original.data_begin(), original.data_bytes());
  }
  return regions;
}

struct Reference {
  double payload = 0;    // the payload's copy
  double install = 0;    // the whole reference of the install
  double uninstall = 0;  // and of the uninstall
};

// The references of one kind of run, measured once.
Reference measure_reference(const fs::path& work, const fs::path& archive, const fs::path& installer,
                            const std::vector<PayloadEntry>& entries, bool replace) {
  const uint64_t payload = payload_bytes(entries);
  Reference reference;
  reference.payload = copy_payload(installer, payload, work / "copy.bin");
  if (!replace) {
    reference.install = reference.payload;
    reference.uninstall = reference.payload;
    return reference;
  }
  const std::vector<std::pair<uint64_t, uint64_t>> originals = replaced_regions(entries);
  reference.install = plain_copy(archive, originals, work / "originals.bin") + reference.payload;
  uint64_t original_bytes = 0;
  for (auto [offset, bytes] : originals) original_bytes += bytes;
  reference.uninstall = plain_copy(work / "originals.bin", {{0, original_bytes}}, work / "back.bin");
  return reference;
}

void report(const char* what, size_t count, bool replace, const Run& install, const Run& uninstall,
            const Reference& reference, uint64_t payload) {
  const char* unit = replace ? "x copies" : "x copy  ";
  constexpr double kMilliseconds = 1000;
  std::printf("%-8s %5zu entries  install %8.3f ms = %5.2f %s (%5.2f x payload copy)  uninstall %7.3f ms = %5.2f %s "
              "(%5.2f x payload copy)  archive bytes written per payload byte %.3f%s\n",
              what, count, install.seconds * kMilliseconds, install.seconds / reference.install, unit,
              install.seconds / reference.payload, uninstall.seconds * kMilliseconds,
              uninstall.seconds / reference.uninstall, unit,
              uninstall.seconds / reference.payload,
              static_cast<double>(install.archive_written) / static_cast<double>(payload),
              install.failed || uninstall.failed ? "  (FAILED)" : "");
}

// Installs and uninstalls entries of these sizes, the best of a few runs each, and prints
// the figures; false when a run failed.
bool run_case(const char* what, const std::vector<PayloadEntry>& entries, bool replace, const fs::path& work) {
  const fs::path game = work / "game";
  const fs::path archive = game / "models" / "gta3.img";
  const fs::path installer = work / "Mod.exe";
  const fs::path uninstaller = work / "Uninstall Mod.exe";
  bool ok = true;
  build_installer(installer, entries);
  const uint64_t payload = payload_bytes(entries);
  // The best of a few runs of each, so that other work on the machine weighs less.
  build_archive(archive);
  const Run counted = run_package(installer, game, uninstaller, true);
  if (counted.failed || run_package(uninstaller, game, work / "unused.exe").failed) ok = false;
  Reference reference;
  Run install;
  Run uninstall;
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    // Every run starts without the files earlier runs left, which would be cut down first.
    build_archive(archive);
    for (const char* left : {"copy.bin", "originals.bin", "back.bin"}) fs::remove(work / left);
    fs::remove(uninstaller);
    const Reference measured = measure_reference(work, archive, installer, entries, replace);
    const Run installed = run_package(installer, game, uninstaller);
    const Run uninstalled = run_package(uninstaller, game, work / "unused.exe");
    if (installed.failed || uninstalled.failed) ok = false;
    if (repeat == 0 || measured.payload < reference.payload) reference.payload = measured.payload;
    if (repeat == 0 || measured.install < reference.install) reference.install = measured.install;
    if (repeat == 0 || measured.uninstall < reference.uninstall) reference.uninstall = measured.uninstall;
    if (repeat == 0 || installed.seconds < install.seconds) install = installed;
    if (repeat == 0 || uninstalled.seconds < uninstall.seconds) uninstall = uninstalled;
  }
  install.archive_written = counted.archive_written;
  report(what, entries.size(), replace, install, uninstall, reference, payload);
  return ok;
}

}  // namespace

int main() {
  const fs::path work = fs::temp_directory_path() / ("varnel_bench_gta_" + std::to_string(Clock::now().time_since_epoch().count()));
  const fs::path game = work / "game";
  const fs::path archive = game / "models" / "gta3.img";
  fs::create_directories(game / "models");
  const fs::path installer = work / "Mod.exe";
  const fs::path uninstaller = work / "Uninstall Mod.exe";
  std::printf("archive: %u entries of 64 KiB and a car's two of %.1f and %.1f MiB, %.2f GB (sparse); payload "
              "entries of %llu bytes, the car's as large as its originals\n",
              kArchiveEntries, static_cast<double>(kCar[0].bytes) / kMebibyte, static_cast<double>(kCar[1].bytes) / kMebibyte,
              static_cast<double>(archive_layout().back().data_end()) / 1e9, static_cast<unsigned long long>(kPayloadEntryBytes));
  int status = 0;
  for (bool replace : {false, true}) {
    for (uint32_t count : {1u, 100u, 1000u}) {
      if (!run_case(replace ? "replace" : "add", numbered_entries(count, replace, 0), replace, work)) {
        status = 1;
      }
    }
  }
  if (!run_case("car", kCar, true, work)) status = 1;
  build_archive(archive);
  const uint64_t start_length = fs::file_size(archive);
  std::printf("growth over %d install/uninstall cycles of %u entries (half replaced, half added):", kCycles,
              kCycleEntries);
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    build_installer(installer, numbered_entries(kCycleEntries / 2, true, static_cast<uint32_t>(cycle)));
    Run a = run_package(installer, game, uninstaller);
    Run b = run_package(uninstaller, game, work / "unused.exe");
    build_installer(installer, numbered_entries(kCycleEntries / 2, false, static_cast<uint32_t>(cycle)));
    Run c = run_package(installer, game, uninstaller);
    Run d = run_package(uninstaller, game, work / "unused.exe");
    if (a.failed || b.failed || c.failed || d.failed) status = 1;
    std::printf(" %.1f MB", static_cast<double>(fs::file_size(archive) - start_length) / 1e6);
  }
  std::printf("\n");
  fs::remove_all(work);
  return status;
}
