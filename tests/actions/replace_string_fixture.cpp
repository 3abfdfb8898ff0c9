/*
 * Builds the "N5" and "N6" payloads and records from entries, wires every action of one installer
 * run to a shared manager, and drives whole runs through it. install_mod packages the records
 * behind a "V1" description into "<mod>.exe" in the temp folder, then loads it, checks the load,
 * sets language, automatic mode, game path and the uninstaller name, runs the caller's hook and
 * calls Start, in that order. uninstall_mod replays the mod's own uninstaller, and undo_ids lists
 * what that uninstaller holds.
 */
#include "replace_string_fixture.h"

#include "actions/copy_payload.h"
#include "actions/delete_payload.h"
#include "engine/record_kind.h"

namespace varnel::actions::testing {

// The payload is a count followed by one fixed-size entry per item, so its size is
// kReplaceCountSize plus n times kReplaceEntrySize. A refused entry fails the test through
// EXPECT_TRUE, but the remaining entries are still written.
std::vector<uint8_t> replace_payload(const std::vector<ReplaceEntry>& entries) {
  base::MemorySink out;
  EXPECT_TRUE(write_replace_count(out, static_cast<uint32_t>(entries.size())));
  for (const ReplaceEntry& entry : entries) EXPECT_TRUE(write_replace_entry(out, entry));
  return out.take();
}

std::vector<uint8_t> settings_payload(const std::vector<SettingsEntry>& entries) {
  base::MemorySink out;
  EXPECT_TRUE(write_settings_count(out, static_cast<uint32_t>(entries.size())));
  for (const SettingsEntry& entry : entries) EXPECT_TRUE(write_settings_entry(out, entry));
  return out.take();
}

// "N5" is the record identifier of the string replacement and "N6" that of the settings edit; each
// record's payload comes from the matching helper above.
Record replace_record(const std::vector<ReplaceEntry>& entries) { return {"N5", replace_payload(entries)}; }
Record settings_record(const std::vector<SettingsEntry>& entries) { return {"N6", settings_payload(entries)}; }

ReplaceEntry replace_entry(std::string path, uint32_t search_type, uint32_t replace_type, std::string search,
                           std::string replacement, bool inserting) {
  // The aggregate order of ReplaceEntry puts search type and replace type before the path, so the
  // path argument lands in the third field.
  return {search_type, replace_type, std::move(path), std::move(search), std::move(replacement), inserting};
}

// All five actions share this instance's manager. The OnError lambdas capture this, which is why
// install_mod and uninstall_mod hand the installer out through unique_ptr: its address never
// changes while the actions may still raise errors.
TextInstaller::TextInstaller(platform::FileSystem& files)
    : manager(files), description(files), copy(files), remove(files), replace(files), settings(files) {
  for (engine::TRVAction* action :
       std::initializer_list<engine::TRVAction*>{&description, &copy, &remove, &replace, &settings}) {
    action->wActionManager(&manager);
    action->OnError = [this](engine::TRVAction&) { ++errors; };
  }
}

std::string TextEditRun::uninstaller_of(std::string_view mod) const {
  return temp_.join("Uninstall " + std::string(mod) + ".exe");
}

// The package bytes are copied one by one into a string and written through the native file system
// rather than files_, so an injected fault cannot hit the package file itself.
std::unique_ptr<TextInstaller> TextEditRun::install_mod(
    const std::vector<Record>& records, std::string_view mod, const RunOptions& options,
    const std::function<void(engine::TRVActionManager&)>& before_start) {
  const std::string file = temp_.join(std::string(mod) + ".exe");
  std::string bytes;
  for (uint8_t b : records::testing::build_package(
           {{"V1", records::testing::mod_description(records::testing::installer_header(options.game))}}, records)) {
    bytes.push_back(static_cast<char>(b));
  }
  EXPECT_TRUE(platform::testing::write_file(platform::native_file_system(), file, bytes));
  auto installer = std::make_unique<TextInstaller>(files_);
  engine::TRVActionManager& m = installer->manager;
  m.wFileName(file);
  // Loading is judged only when files_ injected no fault while LoadData ran; LoadError reads as
  // true on a good load, and its message is printed otherwise.
  const uint64_t injected = files_.injected();
  m.LoadData();
  // A failure injected into loading is the test's own doing.
  if (files_.injected() == injected) {
    EXPECT_TRUE(m.LoadError()) << m.LoadError().error().message;
  }
  m.wCurrentLanguage(options.language);
  m.AutoInstall = options.automatic;
  m.wGamePath(options.game_path.empty() ? game_ : options.game_path);
  m.uninstall_file_name = uninstaller_of(mod);
  // A reinstall run creates no uninstaller, so the mod's earlier uninstaller stays as it was.
  m.create_uninstaller = !options.reinstall;
  if (before_start) before_start(m);
  m.Start();
  return installer;
}

std::unique_ptr<TextInstaller> TextEditRun::uninstall_mod(std::string_view mod) {
  auto installer = std::make_unique<TextInstaller>(files_);
  run_uninstaller(installer->manager, uninstaller_of(mod), game_);
  return installer;
}

// The uninstaller is walked with the five record kinds an installer of this fixture can write; a
// record of any other kind would not be recognised.
std::vector<std::string> TextEditRun::undo_ids(std::string_view mod) {
  return undo_record_ids(uninstaller_of(mod), {&records::mod_description_record_kind(), &copy_record_kind(),
                                               &delete_record_kind(), &replace_string_record_kind(),
                                               &settings_record_kind()});
}

}  // namespace varnel::actions::testing
