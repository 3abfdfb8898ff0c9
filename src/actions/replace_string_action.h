#pragma once
// TRVActionReplaseString ("N5"): edits text files of the game by search and replace. For
// each entry it finds lines that begin with, equal or contain a search text and replaces
// them, inserts a line before or after them, or edits inside them. While installing it
// first saves, as an "N5" undo record, exactly the lines it changes: an uninstall puts back
// those lines and no others, so the edits of mods installed later survive it. In a manual
// install it only describes the edits in the readme.
//
// The steps every text edit shares (finding the file, saving the undo record before the
// change, writing the file) are here too, for the settings-file edit.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/replace_string_payload.h"
#include "actions/text_file.h"
#include "engine/action.h"
#include "engine/action_manager.h"
#include "platform/files.h"

namespace varnel::actions {

// The action's phrases in Russian, English and German.
const std::vector<std::string>& replace_string_phrase_table();

// What an edit of one file's lines did: whether the file changed, and the changes to undo.
struct TextEdit {
  bool changed = false;
  std::vector<LineChange> changes;
};

enum class TextEditEnd {
  kNext,       // go on with the next entry
  kEndRecord,  // the target is missing, cannot be read or is empty: end the record quietly
  kStop,       // a failure rolls the run back: stop at once
};

// Loads `path` below the game folder, lets `edit` change its lines, appends the undo
// record of the changes (an "N5" record under `undo_link`) while an uninstall package is
// being written, then writes the file. A failure goes through the failure contract with
// `show_box` as the action's error box.
TextEditEnd edit_game_text(engine::TRVAction& action, engine::TRVActionManager& manager, uint32_t undo_link,
                           std::string_view path, const std::function<TextEdit(TextFile&)>& edit,
                           const std::function<void()>& show_box);

class TRVActionReplaseString : public engine::TRVAction {
 public:
  explicit TRVActionReplaseString(platform::FileSystem& files = platform::native_file_system());

  void InstallMod() override;
  void GetLinks() override;
  // An uninstall puts lines back here, after its last record, in the reverse order of the
  // changes: each undo entry then finds the file as its change left it.
  void BeforeInstall() override;
  std::string GetDiscriptionAction() override;
  bool WriteToReadme() override;

  // Edits `lines` by one entry and reports every change.
  static TextEdit FindString(TextFile& lines, const std::string& search, const std::string& replacement,
                             uint32_t search_type, uint32_t replace_type, bool inserting);
  // The in-line edit of `line` at the match of `length` bytes at `position` (from 1).
  static std::string ReplaseString(const std::string& line, const std::string& replacement, size_t length,
                                   size_t position, uint32_t replace_type);
  // Puts back one change saved by an undo entry; false when the line is not there.
  static bool ApplyUndo(TextFile& lines, const ReplaceEntry& entry);

  // This action's failures show no box.
  void ShowErrorMessageInstall() {}
  void ShowErrorMessageCreateUninst() {}

 private:
  TextEditEnd install_entry(engine::TRVActionManager& manager, const ReplaceEntry& entry);
  void record_for_readme(engine::TRVActionManager& manager, const ReplaceEntry& entry);
  void undo_lines(engine::TRVActionManager& manager, std::vector<ReplaceEntry>::const_reverse_iterator from,
                  std::vector<ReplaceEntry>::const_reverse_iterator to);

  // Undo entries of an uninstall, kept for BeforeInstall.
  std::vector<ReplaceEntry> undo_;
};

}  // namespace varnel::actions
