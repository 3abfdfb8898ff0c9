#pragma once
// TRVActionDelete ("N2"): removes files from the game folder. While installing it first
// saves each file it deletes as an "N1" undo record; a folder is not removed at once but
// when the run ends (BeforeInstall). In an uninstall it runs the "N2" undo records of the
// other actions; in a manual install it does nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "engine/action.h"
#include "platform/files.h"

namespace varnel::actions {

// The action's phrases in English, Russian and German.
const std::vector<std::string>& delete_phrase_table();

// Run-time store entry that holds the folder an install removes at the end of the run.
inline constexpr std::string_view kDeleteSection = "DELETE_BEFORE_INSTALL";
inline constexpr std::string_view kDeletePathKey = "PATH";
inline constexpr std::string_view kNoFolder = "null";

class TRVActionDelete : public engine::TRVAction {
 public:
  explicit TRVActionDelete(platform::FileSystem& files = platform::native_file_system());

  void InstallMod() override;
  void BeforeInstall() override;
  void GetLinks() override;

  // Shows the error box for a failure with this system error code.
  void ShowMessageErrorDelete(uint32_t code);
  // The error box text for a system error code.
  std::string ErrorText(uint32_t code) const;

 private:
  enum class EntryEnd { kNext, kStop };
  // Saves every file the record will delete before any is deleted: the journal then
  // reaches the disk once for the record. False when the run rolls back.
  bool save_record(engine::TRVActionManager& manager);
  EntryEnd delete_entry(engine::TRVActionManager& manager, const std::string& path);
  EntryEnd delete_file(engine::TRVActionManager& manager, const std::string& path, const std::string& target,
                       uint32_t attributes);
  EntryEnd schedule_folder(engine::TRVActionManager& manager, const std::string& path, const std::string& target);
  base::Status save_folder(engine::TRVActionManager& manager, const std::string& path, const std::string& target);
  EntryEnd fail(engine::TRVActionManager& manager, uint32_t code);

  // Folders an uninstall removes at its end: those the install created.
  std::vector<std::string> created_folders_;
};

}  // namespace varnel::actions
