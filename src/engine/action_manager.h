#pragma once
// TRVActionManager: owns the package format. It finds the package behind its own program
// file (ReadOffset), checks the whole package with the record kinds of its linked actions
// before reading anything, hands the presentation records to their actions (LoadData),
// runs the install records (Start) and writes the uninstall package while it does.
//
// Actions reach the manager through their ActionManager link and use the state below
// directly; the manager references its actions but does not own them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "engine/action.h"
#include "engine/journal_guard.h"
#include "engine/lang_source.h"
#include "engine/package_source.h"
#include "engine/record_kind.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace varnel::inifiles {
class TSPMemIniFile;
}

namespace varnel::engine {

// 61 hyphen-minus characters between the readme's blocks.
inline constexpr std::string_view kSeparatorLine = "-------------------------------------------------------------";

// The manager's own messages in English, Russian, French and German.
const std::vector<std::string>& manager_phrase_table();

class TRVActionManager : public TRVLangSource {
 public:
  explicit TRVActionManager(platform::FileSystem& files = platform::native_file_system());
  // Unlinks every action; a finished uninstaller (not Installator, self-delete set, not
  // silent, no failed step) removes its own file by unlinking it: no command is run.
  ~TRVActionManager() override;
  TRVActionManager(const TRVActionManager&) = delete;
  TRVActionManager& operator=(const TRVActionManager&) = delete;

  // The file system the actions go through: every change waits for the journal's records
  // to reach the disk first (JournalGuard).
  platform::FileSystem& files() { return guarded_files_; }

  // --- properties ---
  const std::string& rFileName() const { return file_name_; }
  void wFileName(std::string path) { file_name_ = std::move(path); }  // opens nothing
  const std::string& rGamePath() const { return game_path_; }
  // GamePath with its links resolved, looked up once per run and game path: every target
  // of a run is checked against it.
  const base::Result<platform::ResolvedFolder>& ResolvedGamePath();
  // Stores a non-empty value with a trailing "\", raises OnSetAccount and hands the two
  // texts to SetAccount of every presentation action; an empty value raises nothing.
  void wGamePath(std::string_view path);
  const std::string& rCurrentLanguage() const { return current_language_; }
  // A changed value is stored and SetLanguage runs on every presentation action.
  void wCurrentLanguage(std::string_view language);
  uint32_t rProgress() const { return progress_; }
  // Adds `bytes` and raises OnProgress when the progress maximum is not 0.
  void wProgress(uint32_t bytes);

  bool AutoInstall = true;  // automatic install (true) or manual unpacking (false)
  bool Installator = true;  // installer (true) or uninstaller (false); set by "V1"

  // --- events ---
  std::function<void(TRVAction& sender)> OnError;
  std::function<void(TRVActionManager& sender)> OnFinish;
  std::function<void(TRVActionManager& sender)> OnProgress;
  std::function<void(TRVActionManager& sender, std::string& path, std::string& data)> OnSetAccount;
  // Shows a task-modal error box (set by the application; nothing is shown without it).
  std::function<void(const std::string& caption, const std::string& text)> ErrorBox;
  // Shows an error box unless the silent flag is set: the one way actions report to the user.
  void ShowErrorBox(const std::string& caption, const std::string& text);

  // --- state shared with the actions ---
  bool busy = false;                // Start is running
  bool silent = false;              // another program controls the installer
  bool create_uninstaller = false;  // this automatic install writes an uninstall package
  bool self_delete = true;          // a finished uninstaller removes its own file
  bool rollback_started = false;    // a step failed; stays set to the end of the run
  bool rollback_pending = false;    // roll back before the next step
  uint32_t undo_counter = 0;        // undo records written so far
  // Undo steps of this uninstall or rollback that failed and were passed over: a rollback
  // with any keeps its journal, so that a later start can finish it.
  uint32_t undo_failures = 0;
  std::string uninstall_file_name;  // full path of the uninstall package
  // Targets already saved in this run, upper-cased: a look-up per target of a large mod
  // stays cheap, and two spellings of one target are one key.
  std::unordered_set<std::string> saved_files;
  std::vector<std::string> readme_lines;  // the readme under construction
  std::string game_name = "GTA San Andreas";
  std::string site_address = "https://www.torlane.com/";  // the maker's home page
  uint32_t game_number = 0;  // ID_GAME of "V1"
  uint32_t mod_number = 0;   // ID_MOD
  uint32_t mod_type = 0;     // TYPE_MOD
  bool published = false;    // PUBLISH not 0

  // The mod's texts and numbers, filled by the presentation records ("data.config").
  inifiles::TSPMemIniFile& ModData() { return *mod_data_; }
  // Entries actions record during a run ("data.ini": "ALL", "IMG", "DELETE_BEFORE_INSTALL").
  inifiles::TSPMemIniFile& RunConfig() { return *run_config_; }

  // --- registration ---
  void AddAction(TRVAction* action, bool presentation);
  void RemoveAction(TRVAction* action);
  const std::vector<TRVAction*>& rPresentationList() const { return presentation_list_; }
  const std::vector<TRVAction*>& rInstallList() const { return install_list_; }

  // --- the package ---
  // Opens the package read stream on FileName (sharing read and write) and positions it
  // at the presentation count. False when the file cannot be opened, the trailer is 0 or
  // larger than the file.
  bool ReadOffset();
  // ReadOffset, then walk_package with the kinds of the linked actions, then ReadData of
  // each presentation record's action(s), reordering the presentation list into package
  // order. A package that fails the check loads nothing; LoadError() says why.
  void LoadData();
  const base::Status& LoadError() const { return load_error_; }
  // The map of the loaded package (valid after a LoadData without error).
  const PackageIndex& Index() const { return index_; }
  // Size of a file in bytes; 0 when it cannot be opened or does not fit 32 bits.
  uint32_t FileSize(std::string_view path);

  uint32_t rProgramSize() const { return program_size_; }
  uint32_t rPackageEnd() const { return package_end_; }
  uint32_t rPresentationCount() const { return presentation_count_; }
  uint32_t rInstallCount() const { return install_count_; }
  uint32_t rProgressMaximum() const { return progress_maximum_; }

  // The payload of the record being handed to an action (in ReadData and InstallMod):
  // bounded to that payload; in Start every byte consumed adds to Progress.
  PackageSource& RecordPayload() { return *record_payload_; }
  // The payload of the install record being run once more from its first byte, counting no
  // progress: an action that saves all a record will change before changing any of it reads
  // the record twice, and the journal reaches the disk once for the whole record. Only
  // while InstallMod runs.
  PackageSource RecordPayloadAgain() const;

  // --- the uninstall package ---
  // Copies the program part of FileName into `out`.
  base::Status WriteBaseProgramm(platform::File& out);
  // Writes the presentation count as read and the records of the presentation actions
  // whose GetDataSize is not 0, in list order; records the count position.
  base::Status WriteDataHeaderProgramm(platform::File& out);
  // Writes the trailer (the program size) at the current position.
  base::Status WriteOffsetToData(platform::File& out);
  // Whether undo records are being written (installer, automatic, create-uninstaller and
  // the journal open).
  bool WritingUninstaller() const;
  // The journal an install writes: the uninstall file name with kJournalSuffix.
  std::string JournalName() const;
  // Appends one undo record to the journal: kind byte, the link number, then what `payload`
  // writes. The journal's last four bytes are its trailer at every moment (each piece of a
  // record goes out after a trailer has been put where the piece ends), and its install
  // count grows only once the record is complete: a kill at any moment leaves a package that
  // reads up to its last complete record. On success the undo counter grows by one; on
  // failure the partial record is cut off again and the error is returned.
  // A small record leaves in one write; file data copied in goes straight into the journal.
  // A payload may take a ByteSink or a File (to copy file data into).
  using SinkPayload = std::function<base::Status(base::ByteSink& out)>;
  using FilePayload = std::function<base::Status(platform::File& out)>;
  template <class Payload>
  base::Status WriteUndoRecord(uint8_t kind, uint32_t link, Payload&& payload) {
    if constexpr (std::is_invocable_r_v<base::Status, Payload&, base::ByteSink&>) {
      return AppendUndoRecord(kind, link, SinkPayload(std::ref(payload)), nullptr);
    } else {
      return AppendUndoRecord(kind, link, nullptr, FilePayload(std::ref(payload)));
    }
  }

  // --- the run ---
  // One run over the install records: automatic install, manual install or uninstall;
  // a failed step of an automatic install turns it into the uninstall of the partly
  // written uninstall package.
  void Start();
  // Closes the journal in its current state (complete up to its last record) when one is
  // being written; otherwise does nothing.
  void Reverse();
  // Brings the undo records written since the last time to the disk (the journal's flush
  // policy: once before the first change that follows new records).
  base::Status FlushJournal();

  // --- the readme of a manual install ---
  void PrepareReadme();
  // The numbered instructions of the actions that did work (section "ALL").
  void WriteInstructions();
  // Author block, site notice, then "readme.txt" and "Torlane.url" in GamePath.
  void FinalizeReadme();

 private:
  // The presentation count and records as WriteDataHeaderProgramm writes them.
  base::Result<std::vector<uint8_t>> PresentationPart();
  // Program part, presentation part and an install count of 0, ending in a trailer from
  // the first write on.
  base::Status WriteJournalHead(platform::File& journal);
  bool CreateUninstaller();
  void CloseUninstaller();
  // Ends the journal at its last record, brings it to the disk and gives it the uninstall
  // file name; false (with the run failed, to be rolled back) when that cannot be done.
  bool FinishJournal();
  // Exactly one of `small` and `streamed` is set.
  base::Status AppendUndoRecord(uint8_t kind, uint32_t link, const SinkPayload& small, const FilePayload& streamed);
  // Ends the journal at `end` with the trailer and cuts off whatever follows: how a failed
  // undo record is taken back, and how a finished journal loses what a failed one left.
  base::Status SealJournal(uint64_t end);
  // A step of the run itself failed (the package could not be read): reported like a
  // failing action, and rolled back when an uninstall package is being written.
  void FailRun(uint32_t code);
  bool RunInstallRecords();
  // The install records in the order a run carries them out: package order for an
  // installer; for an uninstall newest first, the removals of what the install added before
  // the rest, so that putting originals back needs no more room than the install freed.
  std::vector<const RecordEntry*> RunOrder() const;
  void CleanVersionFolders();
  base::Status CheckAndIndex();
  base::Status ReadPresentationRecords();
  PackageSource& PayloadOf(const RecordEntry& entry, bool count_progress);
  const RecordKind* KindFor(std::string_view identifier) const;

  platform::FileSystem& files_;
  JournalGuard guarded_files_;
  std::string file_name_;
  std::string game_path_;
  std::optional<base::Result<platform::ResolvedFolder>> resolved_game_path_;
  std::string current_language_;
  uint32_t progress_ = 0;
  uint32_t package_end_ = 0;
  uint32_t program_size_ = 0;
  uint32_t count_position_ = 0;
  uint64_t undo_end_ = 0;  // where the next undo record goes (the trailer's position)
  std::vector<uint8_t> undo_bytes_;  // the buffer each undo record is gathered in
  bool journal_unflushed_ = false;  // records were added since the journal's last flush
  uint32_t presentation_count_ = 0;
  uint32_t install_count_ = 0;
  uint32_t progress_maximum_ = 0;
  std::unique_ptr<platform::File> package_stream_;
  std::unique_ptr<platform::File> uninstall_stream_;
  std::optional<PackageSource> record_payload_;
  const RecordEntry* running_record_ = nullptr;  // the install record being run
  PackageIndex index_;
  base::Status load_error_;
  std::vector<TRVAction*> presentation_list_;
  std::vector<TRVAction*> install_list_;
  std::unique_ptr<inifiles::TSPMemIniFile> mod_data_;
  std::unique_ptr<inifiles::TSPMemIniFile> run_config_;
};

}  // namespace varnel::engine
