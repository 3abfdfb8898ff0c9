/*
 * Builds "N3" and "N4" records for the San Andreas archive actions and wires those two actions
 * into an installer beside the base one. The fixture writes IMG version 2 archives into the game
 * folder and reads them back by entry, so contents() compares archives by entry names and data
 * rather than bytes. run_install writes a package file to the temp folder and loads it. It then
 * sets the manager from RunOptions, lets the caller's prepare hook adjust it, and starts the run.
 * The returned installer owns the manager, so its state is read after the call.
 */
#include "gta_archive_fixture.h"

#include <algorithm>

#include "actions/archive_payload.h"
#include "actions/copy_payload.h"
#include "actions/delete_payload.h"
#include "actions/archives/img_v2.h"
#include "base/md5.h"
#include "base/text.h"

namespace varnel::actions::testing {

namespace {

std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Only ".img" counts here, not ".rpf"; case is ignored and the path must be longer than the
// extension.
bool is_archive(std::string_view path) {
  return path.size() > 4 && base::equal_ignoring_case(path.substr(path.size() - 4), ".img");
}

}  // namespace

// The length is rounded up to a whole number of sectors and the tail filled with zeros, matching
// how archive_entries returns stored data.
std::string padded(std::string_view data) {
  std::string out(data);
  out.resize(archives::round_up_units(data.size(), archives::kSectorSize) * archives::kSectorSize, '\0');
  return out;
}

// Layout: an entry count, then for each entry a block naming archive, entry and data length,
// followed directly by that many data bytes.
Record install_sa_record(const std::vector<PackedEntry>& entries) {
  base::MemorySink out;
  EXPECT_TRUE(write_archive_count(out, static_cast<uint32_t>(entries.size())));
  for (const PackedEntry& entry : entries) {
    EXPECT_TRUE(write_archive_entry_block(out, {entry.archive, entry.name, static_cast<uint32_t>(entry.data.size())}));
    EXPECT_TRUE(out.write_all(bytes_of(entry.data)));
  }
  return {"N3", out.take()};
}

Record delete_sa_record(const std::vector<PackedEntry>& entries) {
  base::MemorySink out;
  EXPECT_TRUE(write_archive_count(out, static_cast<uint32_t>(entries.size())));
  // The same count and blocks with length 0 and no data bytes follow.
  for (const PackedEntry& entry : entries) EXPECT_TRUE(write_archive_entry_block(out, {entry.archive, entry.name, 0}));
  return {"N4", out.take()};
}

GtaInstaller::GtaInstaller(platform::FileSystem& files) : base(files), install_sa(files), delete_sa(files) {
  // Both archive actions get the base manager and its OnError handler, so their errors take the
  // same path as the base actions' errors.
  for (engine::TRVAction* action : std::initializer_list<engine::TRVAction*>{&install_sa, &delete_sa}) {
    action->wActionManager(&base.manager);
    action->OnError = base.manager.OnError;
  }
}

void GtaArchiveRun::put_archive(std::string_view relative, const std::vector<ArchiveFile>& entries) {
  const std::string path = game_file(relative);
  ASSERT_TRUE(platform::testing::write_file(files_, path, ""));
  auto file = files_.open(path, platform::Access::kReadWrite, platform::share::kNone, platform::Disposition::kOpenExisting);
  ASSERT_TRUE(file);
  // create lays down the empty version 2 structure. Entries are then added in vector order, so the
  // table order matches `entries`.
  ASSERT_TRUE(archives::ImgV2Archive::create(**file));
  auto archive = archives::ImgV2Archive::open(**file);
  ASSERT_TRUE(archive);
  for (const ArchiveFile& entry : entries) {
    base::MemorySource data(bytes_of(entry.data));
    ASSERT_TRUE(archive->add(entry.name, data, entry.data.size()));
  }
}

std::vector<ArchiveFile> GtaArchiveRun::archive_entries(std::string_view relative) {
  auto file = files_.open(game_file(relative), platform::Access::kRead, platform::share::kRead,
                          platform::Disposition::kOpenExisting);
  EXPECT_TRUE(file) << "no archive " << relative;
  // A missing or unreadable archive returns a single marker entry, so a comparison shows the cause
  // rather than an empty list.
  if (!file) return {{"<missing>", ""}};
  auto archive = archives::ImgV2Archive::open(**file);
  EXPECT_TRUE(archive) << archive.error().message;
  if (!archive) return {{"<broken>", archive.error().message}};
  std::vector<ArchiveFile> entries;
  for (size_t i = 0; i < archive->entries().size(); ++i) {
    auto data = archive->read(i);
    EXPECT_TRUE(data);
    entries.push_back({archive->entries()[i].name, data ? std::string(data->begin(), data->end()) : "<unreadable>"});
  }
  return entries;
}

std::vector<std::string> GtaArchiveRun::archive_names(std::string_view relative) {
  std::vector<std::string> names;
  for (const ArchiveFile& entry : archive_entries(relative)) names.push_back(entry.name);
  return names;
}

platform::testing::FolderHash GtaArchiveRun::contents() {
  platform::testing::FolderHash hash = snapshot();
  for (auto& [path, value] : hash) {
    // Folders, links and non-".img" files keep their snapshot value; only archive files are
    // rewritten.
    if (!is_archive(path) || value == "folder" || value == "link") continue;
    std::vector<std::string> described;
    for (const ArchiveFile& entry : archive_entries(path)) described.push_back(entry.name + "=" + base::MD5Hex(entry.data));
    std::sort(described.begin(), described.end());
    value = "archive:";
    for (const std::string& entry : described) value += " " + entry;
  }
  return hash;
}

std::unique_ptr<GtaInstaller> GtaArchiveRun::run_install(const std::vector<Record>& records,
                                                         const GtaRunOptions& options) {
  const RunOptions& run = options.run;
  const std::string file = temp_.join(run.installer_name);
  std::string bytes;
  // The package is a "V1" mod description built from the header for run.game, followed by the
  // test's records.
  for (uint8_t b : records::testing::build_package(
           {{"V1", records::testing::mod_description(records::testing::installer_header(run.game))}}, records)) {
    bytes.push_back(static_cast<char>(b));
  }
  // The package file goes through the native file system, not files_, so injected faults cannot
  // hit writing it.
  EXPECT_TRUE(platform::testing::write_file(platform::native_file_system(), file, bytes));
  auto installer = std::make_unique<GtaInstaller>(files_);
  engine::TRVActionManager& m = installer->manager();
  m.wFileName(file);
  // The fault counter is read before loading. If it changed, a fault fired during LoadData, and a
  // load error is then expected rather than checked.
  const uint64_t injected = files_.injected();
  m.LoadData();
  // A failure injected into loading is the test's own doing.
  if (files_.injected() == injected) {
    EXPECT_TRUE(m.LoadError()) << m.LoadError().error().message;
  }
  m.wCurrentLanguage(run.language);
  m.AutoInstall = run.automatic;
  // An empty game_path falls back to the fixture's game folder.
  m.wGamePath(run.game_path.empty() ? game_ : run.game_path);
  m.uninstall_file_name = uninstaller_;
  // A reinstall run writes no uninstaller.
  m.create_uninstaller = !run.reinstall;
  m.silent = run.silent;
  // The hook runs after loading and all settings, just before Start, so it can override any of
  // them.
  if (options.prepare) options.prepare(m);
  m.Start();
  return installer;
}

std::unique_ptr<GtaInstaller> GtaArchiveRun::run_uninstall() {
  // A fresh installer on the same files_, so faults and the game folder are shared with the
  // install run.
  auto installer = std::make_unique<GtaInstaller>(files_);
  run_uninstaller(installer->manager(), uninstaller_, game_);
  return installer;
}

std::vector<std::string> GtaArchiveRun::undo_ids() {
  // Only these five record kinds are recognised in the walk over the uninstaller.
  return undo_record_ids(uninstaller_, {&records::mod_description_record_kind(), &copy_record_kind(),
                                        &delete_record_kind(), &gta_install_sa_record_kind(), &gta_delete_sa_record_kind()});
}

}  // namespace varnel::actions::testing
