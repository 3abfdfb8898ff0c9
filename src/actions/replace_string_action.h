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
#include <optional>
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

// The edits of one record, made in memory file by file: consecutive entries on the same
// file share one load, one undo record (an "N5" record under `undo_link`, holding all
// their changes, appended while an uninstall package is being written) and one save, with
// the undo record always written before the save. Failures go through the failure
// contract with `show_box` as the action's error box. A record that stops (kStop) leaves
// its open file unsaved: on disk it is as the previous save left it.
class TextEditBatch {
 public:
  TextEditBatch(engine::TRVAction& action, engine::TRVActionManager& manager, uint32_t undo_link,
                std::function<void()> show_box);

  // Lets `edit` change the lines of `path` below the game folder. Another file than the
  // one open is saved before it is loaded.
  TextEditEnd edit(std::string_view path, const std::function<TextEdit(TextFile&)>& edit);
  // Saves the open file when its edits changed it, and closes it.
  TextEditEnd save();
  // Reports a failing step: kStop when the run rolls back.
  TextEditEnd fail();

 private:
  struct OpenFile {
    std::string path;  // as the first entry on it named it: undo records name it so
    std::string target;
    TextFile lines;
    std::vector<LineChange> changes;
    bool changed = false;
  };
  TextEditEnd open(std::string_view path, std::string target);
  base::Status write_undo_record(const OpenFile& file, std::string_view fingerprint);

  engine::TRVAction& action_;
  engine::TRVActionManager& manager_;
  uint32_t undo_link_;
  std::function<void()> show_box_;
  std::optional<OpenFile> open_;
};

// Runs the `count` entries of an edit record read from `in`, each `entry_size` bytes:
// `next` reads one and carries it out, or returns none when it cannot be read. A missing
// target ends the record quietly, its remaining entries counted as read; the open file
// is saved at the end.
void run_text_edit_record(TextEditBatch& batch, engine::PackageSource& in, uint32_t count, uint64_t entry_size,
                          const std::function<std::optional<TextEditEnd>()>& next);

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
  // Puts back one change saved by an undo entry; false when the line is not there, and
  // for the record's closing fingerprint (rtSaved), which changes nothing.
  static bool ApplyUndo(TextFile& lines, const ReplaceEntry& entry);

  // This action's failures show no box.
  void ShowErrorMessageInstall() {}
  void ShowErrorMessageCreateUninst() {}

 private:
  TextEditEnd install_entry(engine::TRVActionManager& manager, TextEditBatch& batch, const ReplaceEntry& entry);
  void record_for_readme(engine::TRVActionManager& manager, const ReplaceEntry& entry);
  void undo_lines(engine::TRVActionManager& manager, std::vector<ReplaceEntry>::const_reverse_iterator from,
                  std::vector<ReplaceEntry>::const_reverse_iterator to);

  // Undo entries of an uninstall, kept for BeforeInstall.
  std::vector<ReplaceEntry> undo_;
};

}  // namespace varnel::actions
