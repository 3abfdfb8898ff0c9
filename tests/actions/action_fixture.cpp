/*
 * Builds installer packages in memory and runs them through the engine's action manager against a
 * temporary game folder. copy_payload and delete_payload serialize file lists into record
 * payloads, and ActionRun::install wraps them in a package, writes it, loads it and calls Start.
 * Installer links the manager to its three actions and records every error box and OnError call.
 * uninstall and undo_records read back the uninstall package at uninstaller_, so they need an
 * earlier install that wrote one. Game-folder access goes through files_, the fault-injecting file
 * system.
 */
#include "action_fixture.h"

#include "actions/copy_payload.h"
#include "actions/delete_payload.h"
#include "engine/package_format.h"
#include "engine/record_kind.h"

namespace varnel::actions::testing {

// The layout is the file count, then for each file a header of its path and byte size followed by
// its raw bytes. EXPECT_TRUE flags a failed write but lets the loop go on, so after a failure the
// bytes may be partial.
std::vector<uint8_t> copy_payload(const std::vector<PackedFile>& files) {
  base::MemorySink out;
  EXPECT_TRUE(write_copy_count(out, static_cast<uint32_t>(files.size())));
  for (const PackedFile& file : files) {
    EXPECT_TRUE(write_copy_entry_header(out, {file.path, static_cast<uint32_t>(file.data.size())}));
    EXPECT_TRUE(out.write_all({reinterpret_cast<const uint8_t*>(file.data.data()), file.data.size()}));
  }
  return out.take();
}

std::vector<uint8_t> delete_payload(const std::vector<std::string>& paths) {
  base::MemorySink out;
  EXPECT_TRUE(write_delete_count(out, static_cast<uint32_t>(paths.size())));
  for (const std::string& path : paths) EXPECT_TRUE(write_path_field(out, path));
  return out.take();
}

Record copy_record(const std::vector<PackedFile>& files) { return {"N1", copy_payload(files)}; }
Record delete_record(const std::vector<std::string>& paths) { return {"N2", delete_payload(paths)}; }

// The actions get the manager first, then the handlers are set on the manager, and only then is
// OnError copied into each action. Copying before the assignment would give the actions an empty
// handler. The lambdas capture this, so the Installer must stay at the address it was built at;
// install and uninstall hand it out in a unique_ptr, which keeps it there.
Installer::Installer(platform::FileSystem& files) : manager(files), description(files), copy(files), remove(files) {
  for (engine::TRVAction* action : std::initializer_list<engine::TRVAction*>{&description, &copy, &remove}) {
    action->wActionManager(&manager);
  }
  manager.ErrorBox = [this](const std::string& caption, const std::string& text) { boxes.push_back(caption + "|" + text); };
  manager.OnError = [this](engine::TRVAction&) { ++errors; };
  for (engine::TRVAction* action : std::initializer_list<engine::TRVAction*>{&description, &copy, &remove}) {
    action->OnError = manager.OnError;
  }
}

// game_ and uninstaller_ are joined onto temp_, which the header declares before them, so it is
// already built. game_ ends in a backslash, so game_file can append a relative path directly.
ActionRun::ActionRun()
    : files_(platform::native_file_system()),
      game_(temp_.join("game") + "\\"),
      uninstaller_(temp_.join("Uninstall Mod.exe")) {
  EXPECT_TRUE(files_.create_folders(game_));
}

void ActionRun::put(std::string_view relative, std::string_view bytes) {
  ASSERT_TRUE(platform::testing::write_file(files_, game_file(relative), bytes));
}

std::string ActionRun::get(std::string_view relative) {
  auto bytes = platform::testing::read_file(files_, game_file(relative));
  return bytes ? *bytes : std::string("<missing>");
}

std::string ActionRun::game_file(std::string_view relative) const { return game_ + std::string(relative); }

platform::testing::FolderHash ActionRun::snapshot() {
  auto hash = platform::testing::hash_folder(files_, game_);
  EXPECT_TRUE(hash);
  return hash ? *hash : platform::testing::FolderHash{};
}

std::unique_ptr<Installer> ActionRun::install(const std::vector<Record>& records, const RunOptions& options) {
  const std::string file = temp_.join(options.installer_name);
  std::string bytes;
  for (uint8_t b : records::testing::build_package(
           {{"V1", records::testing::mod_description(records::testing::installer_header(options.game))}}, records)) {
    bytes.push_back(static_cast<char>(b));
  }
  // The package is written through the native file system rather than files_, so injected faults
  // never hit building it.
  EXPECT_TRUE(platform::testing::write_file(platform::native_file_system(), file, bytes));
  auto installer = std::make_unique<Installer>(files_);
  engine::TRVActionManager& m = installer->manager;
  m.wFileName(file);
  // If a fault was injected during LoadData, the counter has moved, the failed load is expected
  // and the check is skipped. Otherwise loading must succeed.
  const uint64_t injected = files_.injected();
  m.LoadData();
  // A failure injected into loading is the test's own doing.
  if (files_.injected() == injected) {
    EXPECT_TRUE(m.LoadError()) << m.LoadError().error().message;
  }
  m.wCurrentLanguage(options.language);
  m.AutoInstall = options.automatic;
  m.wGamePath(options.game_path.empty() ? game_ : options.game_path);
  m.uninstall_file_name = uninstaller_;
  m.create_uninstaller = !options.reinstall;
  m.silent = options.silent;
  m.Start();
  return installer;
}

void run_uninstaller(engine::TRVActionManager& m, const std::string& uninstaller, const std::string& game) {
  m.wFileName(uninstaller);
  m.LoadData();
  EXPECT_TRUE(m.LoadError()) << m.LoadError().error().message;
  EXPECT_FALSE(m.Installator);
  m.AutoInstall = true;
  m.wGamePath(game);
  m.Start();
}

std::unique_ptr<Installer> ActionRun::uninstall() {
  auto installer = std::make_unique<Installer>(files_);
  run_uninstaller(installer->manager, uninstaller_, game_);
  return installer;
}

std::vector<std::string> undo_record_ids(const std::string& path,
                                         std::initializer_list<const engine::RecordKind*> kinds) {
  // A run that was rolled back left its journal, not an uninstaller.
  platform::FileSystem& files = platform::native_file_system();
  // When the uninstaller file is absent, the journal named after it is read instead.
  const std::string package = files.file_exists(path) ? path : engine::journal_name(path);
  auto file = files.open(package, platform::Access::kRead, platform::share::kRead, platform::Disposition::kOpenExisting);
  EXPECT_TRUE(file) << "no uninstall package";
  if (!file) return {"<no uninstall package>"};
  // Each identifier maps to the first listed kind with that identifier, or to nullptr when none
  // matches.
  auto index = engine::walk_package(**file, [kinds](std::string_view id) -> const engine::RecordKind* {
    for (const engine::RecordKind* kind : kinds) {
      if (kind->identifier == id) return kind;
    }
    return nullptr;
  });
  EXPECT_TRUE(index) << index.error().message;
  // A failure returns a placeholder entry, so a comparison of the identifiers fails with readable
  // text.
  if (!index) return {"<invalid uninstall package>"};
  EXPECT_EQ(index->slack, 0u) << "bytes of a cut record left behind";
  std::vector<std::string> ids;
  for (const engine::RecordEntry& entry : index->install) ids.push_back(entry.identifier);
  return ids;
}

std::vector<std::string> ActionRun::undo_records() {
  return undo_record_ids(uninstaller_, {&records::mod_description_record_kind(), &copy_record_kind(), &delete_record_kind()});
}

}  // namespace varnel::actions::testing
