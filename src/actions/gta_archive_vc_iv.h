#pragma once
// What the archive actions of the GTA games share: the Vice City and GTA IV record kinds
// (the payloads are those of the San Andreas actions, archive_payload.h), the loop over an
// "N3" record's entries, the renaming by the chosen model, the manual unpacking with its
// readme lines, saving an entry's state before its first change, and the failure contract.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/archive_payload.h"
#include "actions/gta_entry_names.h"
#include "base/result.h"
#include "engine/action.h"
#include "engine/action_manager.h"
#include "engine/package_source.h"
#include "inifiles/mem_ini_file.h"
#include "platform/files.h"

namespace varnel::actions {

inline constexpr std::string_view kViceCityVariant = "vc";
inline constexpr std::string_view kGta4Variant = "iv";

// Run-time store section of a manual install: archive path -> the entries unpacked for it.
inline constexpr std::string_view kUnpackedEntriesSection = "IMG";

const engine::RecordKind& gta_install_vc_record_kind();
const engine::RecordKind& gta_delete_vc_record_kind();
const engine::RecordKind& gta_install_iv_record_kind();
// Only undo records: a package cannot remove entries from GTA IV archives.
const engine::RecordKind& gta_remove_added_iv_record_kind();

// The phrases of the Vice City and GTA IV archive installs in English and Russian.
const std::vector<std::string>& gta_archive_vc_iv_phrase_table();

// Renaming by the chosen model for these games: an entry name equal, without regard to
// case, to the default model's name under key j takes the chosen model's name under key j
// unless that is "null". The first equal name decides.
void rename_by_default_names(const inifiles::TSPMemIniFile& mod_data, std::string_view identifier,
                             std::string& entry_name);

// One entry of one archive as the undo records see it.
struct GameEntryPlace {
  std::string archive_path;  // relative to the game folder, as undo records hold it
  // The archive's files: one a copy step saved whole already needs no entry records.
  std::vector<std::string> archive_files;
  std::string saved_key;   // the entry's key in the run's saved-files list
  std::string entry_name;  // for a removal record
};

// An entry the archive holds: the name its restore record carries and its bytes.
struct SavedEntry {
  std::string name;
  uint64_t bytes = 0;
  std::function<base::Status(base::ByteSink&)> read;
};

// The entry's state before its first change in this run: an "N3" restore record with its
// data when the archive holds it, else an "N4" record that removes it again; both with its
// former place.
base::Status save_game_entry_state(engine::TRVActionManager& manager, const engine::TRVAction& action,
                                   const GameEntryPlace& place, const std::optional<SavedEntry>& saved,
                                   const FormerPlace& former);

// The saved-files key of an entry whose name compares exactly: the list ignores case, so
// the name's bytes are added to tell "a.dff" and "A.DFF" apart.
std::string exact_entry_key(std::string_view archive_file, std::string_view entry_name);

// The "N3" action of the GTA games: what does not depend on the archive kind.
class TRVGameArchiveInstall : public engine::TRVAction {
 public:
  void InstallMod() override;
  void GetLinks() override;
  std::string GetDiscriptionAction() override;
  bool WriteToReadme() override;

  // The error box for a failure with this system error code.
  void ShowErrorMessageInstall(uint32_t code);
  // The error box text for a system error code.
  virtual std::string ErrorText(uint32_t code) const;

 protected:
  enum class EntryEnd { kNext, kStop };
  // `second_tool_line`: the readme ends with phrases 4 and 5 (else phrase 4 only).
  // `phrases` keep the indices of the Vice City and GTA IV table.
  TRVGameArchiveInstall(const engine::RecordKind& kind, bool second_tool_line, platform::FileSystem& files,
                        const std::vector<std::string>& phrases = gta_archive_vc_iv_phrase_table());

  // Automatic mode: writes one entry whose data_size bytes are next in `in`; an undo
  // record of this build gives the entry's former place.
  virtual EntryEnd write_entry(engine::TRVActionManager& manager, engine::PackageSource& in,
                               const ArchiveTarget& target, uint64_t data_size, const FormerPlace* place) = 0;
  virtual void close_archive() = 0;
  // First and last in each record's InstallMod; by default the archive is closed, so that
  // other steps may write the files.
  virtual void begin_record(engine::TRVActionManager& /*manager*/) { close_archive(); }
  virtual void end_record(engine::TRVActionManager& /*manager*/) { close_archive(); }
  // The number of entries the record holds, known before the first.
  virtual void entries_ahead(uint32_t /*count*/) {}
  // An automatic install that writes undo records: before the first entry is written, the
  // record's entries may be saved all at once (so that the journal is flushed once for the
  // record, not once per entry). What is not saved here is saved entry by entry.
  virtual void save_entries_ahead(engine::TRVActionManager& /*manager*/) {}
  // The name as the archive keeps it.
  virtual std::string stored_name(std::string_view name) const = 0;
  // Where the entry goes after the renaming by the chosen model (by default through the
  // default model names); nothing when the entry cannot be placed (the failure is reported).
  virtual std::optional<ArchiveTarget> target_of(engine::TRVActionManager& manager, const ArchiveEntryBlock& block);

  // A failing entry: its remaining data is passed over unless the run rolls back.
  EntryEnd fail_entry(engine::TRVActionManager& manager, engine::PackageSource& in, uint64_t data_left,
                      uint32_t code);
  // A failure that ends the record (the archive cannot be used); `show` shows its box.
  EntryEnd fail_record(engine::TRVActionManager& manager, const std::function<void()>& show);
  EntryEnd fail_record(engine::TRVActionManager& manager, uint32_t code);
  // The archive at `archive_path` cannot be used: a broken one is named in the box, with
  // what is wrong with it.
  EntryEnd fail_record(engine::TRVActionManager& manager, std::string_view archive_path, const base::Error& why);

 private:
  EntryEnd install_entry(engine::TRVActionManager& manager, engine::PackageSource& in, const ArchiveEntryBlock& block,
                         const FormerPlace* place);
  EntryEnd unpack_entry(engine::TRVActionManager& manager, engine::PackageSource& in, const ArchiveTarget& target,
                        uint64_t data_size);

  bool second_tool_line_;
};

// The loop of an "N4" record: `remove` handles each entry in automatic mode, with its
// former place when an undo record of this build gives one.
enum class RemovalEnd { kNext, kStop };
void for_each_removal(engine::TRVActionManager& manager,
                      const std::function<RemovalEnd(const ArchiveEntryBlock& block, const FormerPlace* place)>& remove,
                      const std::function<void(const base::Error& why)>& fail);

// `why` with the archive it happened to named first.
base::Error named(std::string_view archive_path, const base::Error& why);

// Makes the archive at `path` (a full path) the one `open` holds, through the files of
// the action's manager.
template <class OpenArchive>
base::Status open_through_manager(const engine::TRVAction& action, OpenArchive& open, const std::string& path) {
  engine::TRVActionManager* manager = action.rActionManager();
  if (manager == nullptr) return base::make_error(base::error::kInvalidHandle, "the action has no manager");
  return open.open(manager->files(), path);
}

// The "N4" action of the GTA games: the loop over its entries, which does nothing in a
// manual install, and the failure contract. It adds nothing to the readme.
class TRVGameArchiveDelete : public engine::TRVAction {
 public:
  void InstallMod() override;
  void GetLinks() override;

  // The message for a step that failed: "error: " and what failed (nothing when silent).
  void ShowErrorMessage(const base::Error& why);

 protected:
  TRVGameArchiveDelete(const engine::RecordKind& kind, platform::FileSystem& files);

  // Automatic mode: removes one entry.
  virtual RemovalEnd remove_entry(engine::TRVActionManager& manager, const ArchiveEntryBlock& block,
                                  const FormerPlace* place) = 0;
  // First and last in each record's InstallMod.
  virtual void begin_record(engine::TRVActionManager& manager) = 0;
  virtual void end_record(engine::TRVActionManager& manager) = 0;
  // `end`: what follows when the run goes on (kStop when the archive cannot be used).
  RemovalEnd fail(engine::TRVActionManager& manager, RemovalEnd end, const base::Error& why);
};

}  // namespace varnel::actions
