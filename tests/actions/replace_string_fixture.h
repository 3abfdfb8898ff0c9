#pragma once
// Install and uninstall runs of the text edits ("N5", "N6") through the real run cycle,
// over the game folder and fault-injecting file system of ActionRun. Each mod gets its own
// uninstaller, so that several mods can edit one file and be uninstalled in any order.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "action_fixture.h"
#include "actions/replace_string_action.h"
#include "actions/settings_action.h"

namespace varnel::actions::testing {

std::vector<uint8_t> replace_payload(const std::vector<ReplaceEntry>& entries);
std::vector<uint8_t> settings_payload(const std::vector<SettingsEntry>& entries);
Record replace_record(const std::vector<ReplaceEntry>& entries);
Record settings_record(const std::vector<SettingsEntry>& entries);
// An install entry of the string replacement.
ReplaceEntry replace_entry(std::string path, uint32_t search_type, uint32_t replace_type, std::string search,
                           std::string replacement, bool inserting = true);

// One run of an installer program that links every action.
struct TextInstaller {
  explicit TextInstaller(platform::FileSystem& files);
  engine::TRVActionManager manager;
  records::TRVModDescriptionData description;
  TRVCopyAction copy;
  TRVActionDelete remove;
  TRVActionReplaseString replace;
  TRVActionGTASettings settings;
  int errors = 0;  // OnError raised
};

class TextEditRun : public ActionRun {
 protected:
  // Installs mod `mod` ("Mod" writes "Uninstall Mod.exe", the uninstaller of ActionRun);
  // `before_start` sees the loaded manager just before Start.
  std::unique_ptr<TextInstaller> install_mod(const std::vector<Record>& records, std::string_view mod = "Mod",
                                             const RunOptions& options = {},
                                             const std::function<void(engine::TRVActionManager&)>& before_start = {});
  std::unique_ptr<TextInstaller> uninstall_mod(std::string_view mod = "Mod");
  std::string uninstaller_of(std::string_view mod) const;
  // Identifiers of the install records of a mod's uninstaller, after a full walk.
  std::vector<std::string> undo_ids(std::string_view mod = "Mod");
};

}  // namespace varnel::actions::testing
