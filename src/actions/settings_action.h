#pragma once
// TRVActionGTASettings ("N6"): changes settings lines of the game's text files, the kind in
// which each line starts with a key (a vehicle name in "data\carcols.dat") followed by its
// values. Every line that begins with an entry's key, spaces and tabs aside, becomes the
// key followed by the entry's values. The replacement model the user chose may stand in
// for the key. While installing it first saves the lines it replaces, each whole, in an
// "N5" undo record (one for the record's consecutive entries on one file, which are saved
// together); in a manual install it lists the new lines in the readme.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/replace_string_action.h"
#include "actions/settings_payload.h"
#include "actions/text_file.h"
#include "engine/action.h"
#include "platform/files.h"

namespace varnel::actions {

// The action's phrases in Russian, English and German.
const std::vector<std::string>& settings_phrase_table();

class TRVActionGTASettings : public engine::TRVAction {
 public:
  explicit TRVActionGTASettings(platform::FileSystem& files = platform::native_file_system());

  void InstallMod() override;
  // links[0] = 6 names the record kind; the undo records it writes are "N5" records (links[1]).
  void GetLinks() override;
  std::string GetDiscriptionAction() override;
  bool WriteToReadme() override;

  // Raised for every line replaced, with the key searched for and the line's old remainder
  // from the last separator before its values on (GetKeyCount). Set to NewFindedString.
  std::function<void(TRVActionGTASettings& sender, const std::string& wPath, const std::string& wData)>
      OnNewFindedString;
  // Saves the line being replaced, whole, for its undo record.
  void NewFindedString(TRVActionGTASettings& sender, const std::string& wPath, const std::string& wData);

  // The text without spaces and tabs.
  static std::string DeleteSpecSimbo(std::string_view text);
  // How many leading characters of `line` belong to the key; the last character is never
  // counted.
  static size_t GetKeyCount(const std::string& line, const std::string& stripped_key);
  // Replaces every line of `lines` that begins with `key` by key + " " + value.
  TextEdit ReplaceStr(TextFile& lines, const std::string& key, const std::string& value);

  // This action's failures show no box.
  void ShowErrorMessageInstall() {}
  void ShowErrorMessageCreateUninst() {}

 private:
  TextEditEnd install_entry(engine::TRVActionManager& manager, TextEditBatch& batch, SettingsEntry entry);
  void record_for_readme(engine::TRVActionManager& manager, const SettingsEntry& entry);

  // The line ReplaceStr is replacing, and the changes saved so far for the current entry.
  LineChange found_;
  TextEdit edit_;
};

}  // namespace varnel::actions
