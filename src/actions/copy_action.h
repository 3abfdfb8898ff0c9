#pragma once
// TRVCopyAction ("N1"): writes whole files into the game folder. In an automatic install
// it first saves what it overwrites (an "N1" undo record) or marks what it creates for
// removal (an "N2" undo record); in a manual install it unpacks into a folder for the
// user and adds its instructions to the readme; in an uninstall or rollback its undo
// records put the saved originals back.
#include <cstdint>
#include <string>
#include <vector>

#include "actions/copy_payload.h"
#include "base/result.h"
#include "engine/action.h"
#include "engine/package_source.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace varnel::actions {

// The action's phrases in English, Russian, French and German.
const std::vector<std::string>& copy_phrase_table();

class TRVCopyAction : public engine::TRVAction {
 public:
  explicit TRVCopyAction(platform::FileSystem& files = platform::native_file_system());

  void InstallMod() override;
  void GetLinks() override;
  std::string GetDiscriptionAction() override;
  bool WriteToReadme() override;

  // Rewrites the entry's path for Counter-Strike folders while installing; for a game-9
  // mod whose own folder does not exist yet, appends the undo record that removes it.
  base::Status KostylCSandcss(std::string& path);
  // Shows the error box for a failure with this system error code.
  void ShowErrorMessageInstall(uint32_t code);
  // The error box text for a system error code.
  std::string ErrorText(uint32_t code) const;

 private:
  enum class EntryEnd { kNext, kStop };
  // Saves what every entry of the record will change, before any of it changes: the
  // journal then reaches the disk once for the record. False when the run rolls back.
  bool save_record(engine::TRVActionManager& manager, const base::Result<platform::ResolvedFolder>& folder);
  EntryEnd make_folder(engine::TRVActionManager& manager, engine::PackageSource& in,
                       const base::Result<platform::ResolvedFolder>& folder, const CopyEntryHeader& entry);
  // Where an entry goes (its path after the Counter-Strike rewrite) and what is there now.
  struct Place {
    std::string target;
    base::Result<uint32_t> attributes;  // failing with 2 or 3 when nothing is there
  };
  base::Result<Place> place_of(engine::TRVActionManager& manager, const base::Result<platform::ResolvedFolder>& folder,
                               const std::string& path);
  EntryEnd install_entry(engine::TRVActionManager& manager, engine::PackageSource& in,
                         const base::Result<platform::ResolvedFolder>& folder, CopyEntryHeader entry);
  base::Status save_before_write(engine::TRVActionManager& manager, const std::string& path, const std::string& folder,
                                 const std::string& target, bool exists);
  EntryEnd fail(engine::TRVActionManager& manager, engine::PackageSource& in, uint64_t data_left, uint32_t code);
};

}  // namespace varnel::actions
