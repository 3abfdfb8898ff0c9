// The run cycle: properties and events around a run, Start, rollback, and what a finished
// uninstaller leaves behind.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/path_text.h"
#include "engine/action_manager.h"
#include "engine/package_format.h"

namespace varnel::engine {

namespace {

// Phrases of the manager's table used when the uninstall package cannot be created.
constexpr size_t kPhraseErrorCaption = 6;
constexpr size_t kPhraseCannotContinue = 7;
constexpr size_t kPhraseUninstallFile = 8;
constexpr size_t kPhraseErrorCode = 9;

// Game number whose mods leave version folders behind after an uninstall.
constexpr uint32_t kGameWithVersionFolders = 1;
constexpr std::array<std::string_view, 12> kVersionFolders = {
    "res_mods\\0.8.4\\text", "res_mods\\0.8.5\\text", "res_mods\\0.8.6\\text", "res_mods\\0.8.7\\text",
    "res_mods\\0.8.8\\text", "res_mods\\0.8.9\\text", "res_mods\\0.9.0\\text", "res_mods\\0.9.1\\text",
    "res_mods\\0.9.2\\text", "res_mods\\0.9.3\\text", "res_mods\\0.9.4\\text", "res_mods\\0.9.5\\text",
};

// Records that take out what an install added (files, folders, archive entries).
constexpr std::array<std::string_view, 2> kRemovalRecords = {"N2", "N4"};

// Removes `folder` when no file lies anywhere below it; true when it was removed.
bool remove_if_empty(platform::FileSystem& files, const std::string& folder) {
  auto entries = files.list(folder);
  if (!entries) return false;
  size_t kept = 0;
  for (const platform::FolderEntry& entry : *entries) {
    if (entry.name == "." || entry.name == "..") continue;
    if (!entry.is_folder || !remove_if_empty(files, base::join_path(folder, entry.name))) ++kept;
  }
  if (kept != 0) return false;
  (void)files.remove_folder(folder);
  return true;
}

}  // namespace

const base::Result<platform::ResolvedFolder>& TRVActionManager::ResolvedGamePath() {
  if (!resolved_game_path_) resolved_game_path_ = platform::resolve_folder(files_, game_path_);
  return *resolved_game_path_;
}

void TRVActionManager::wGamePath(std::string_view path) {
  resolved_game_path_.reset();
  if (path.empty()) {
    game_path_.clear();
    return;
  }
  game_path_ = base::with_trailing_backslash(path);
  std::string account_path;
  std::string account_data;
  if (OnSetAccount) OnSetAccount(*this, account_path, account_data);
  for (TRVAction* action : std::vector<TRVAction*>(presentation_list_)) action->SetAccount(account_path, account_data);
}

void TRVActionManager::wCurrentLanguage(std::string_view language) {
  if (language == current_language_) return;
  current_language_ = std::string(language);
  for (TRVAction* action : std::vector<TRVAction*>(presentation_list_)) action->SetLanguage();
}

void TRVActionManager::wProgress(uint32_t bytes) {
  progress_ += bytes;
  if (OnProgress && progress_maximum_ != 0) OnProgress(*this);
}

base::Status TRVActionManager::WriteJournalHead(platform::File& journal) {
  auto part = PresentationPart();
  if (!part) return part.error();
  const uint64_t head_end = uint64_t{program_size_} + part->size() + kCountSize;
  base::MemorySink trailer;
  if (auto s = write_trailer(trailer, program_size_); !s) return s;
  if (auto s = journal.write_at(head_end, trailer.bytes()); !s) return s;
  if (auto moved = journal.seek(0, platform::SeekFrom::kBegin); !moved) return moved.error();
  if (auto s = WriteBaseProgramm(journal); !s) return s;
  count_position_ = static_cast<uint32_t>(program_size_ + part->size());
  part->resize(part->size() + kCountSize, 0);
  if (auto s = journal.write_at(program_size_, *part); !s) return s;
  undo_end_ = head_end;
  journal_unflushed_ = true;
  return {};
}

bool TRVActionManager::CreateUninstaller() {
  const std::string journal = JournalName();
  // The start rolled back what interrupted runs left: a journal still there is one that
  // another run is writing (it keeps others from writing to it), and is never written over.
  base::Status status;
  if (files_.file_exists(journal)) {
    auto probe = files_.open(journal, platform::Access::kReadWrite, platform::share::kNone,
                             platform::Disposition::kOpenExisting);
    if (!probe) status = probe.error();
  }
  auto file = status ? files_.open(journal, platform::Access::kReadWrite, platform::share::kRead,
                                   platform::Disposition::kCreateAlways)
                     : base::Result<std::unique_ptr<platform::File>>(status.error());
  if (!file) status = file.error();
  if (status) {
    uninstall_stream_ = std::move(*file);
    status = WriteJournalHead(*uninstall_stream_);
    if (!status) {
      // Nothing has changed yet: a journal that is not whole has nothing to give back.
      uninstall_stream_.reset();
      (void)files_.delete_file(journal);
    }
  }
  if (status) return true;
  const std::string& language = current_language_;
  ShowErrorBox(rLangPhrase(kPhraseErrorCaption, language),
               rLangPhrase(kPhraseCannotContinue, language) + " " + rLangPhrase(kPhraseUninstallFile, language) + " " +
                   rLangPhrase(kPhraseErrorCode, language) + " " + std::to_string(status.code()));
  return false;
}

void TRVActionManager::CloseUninstaller() {
  uninstall_stream_.reset();
  journal_unflushed_ = false;
}

void TRVActionManager::Reverse() {
  if (WritingUninstaller()) CloseUninstaller();
}

bool TRVActionManager::FinishJournal() {
  base::Status done = SealJournal(undo_end_);
  if (done) done = uninstall_stream_->flush();
  if (!done) {
    FailRun(done.code());
    return false;
  }
  CloseUninstaller();
  // Only now is there an uninstaller: a later install of the mod is a reinstall.
  if (auto renamed = files_.rename_durably(JournalName(), uninstall_file_name); !renamed) {
    FailRun(renamed.code());
    rollback_pending = true;
    return false;
  }
  return true;
}

void TRVActionManager::FailRun(uint32_t code) {
  if (!Installator) ++undo_failures;
  if (!rollback_started) {
    const std::string& language = current_language_;
    ShowErrorBox(rLangPhrase(kPhraseErrorCaption, language), rLangPhrase(kPhraseCannotContinue, language) + " " +
                                                                 rLangPhrase(kPhraseErrorCode, language) + " " +
                                                                 std::to_string(code));
  }
  rollback_started = true;
  rollback_pending = WritingUninstaller();
}

std::vector<const RecordEntry*> TRVActionManager::RunOrder() const {
  std::vector<const RecordEntry*> order;
  order.reserve(index_.install.size());
  if (Installator) {
    for (const RecordEntry& entry : index_.install) order.push_back(&entry);
    return order;
  }
  for (bool removals : {true, false}) {
    for (auto entry = index_.install.rbegin(); entry != index_.install.rend(); ++entry) {
      const bool removal = std::find(kRemovalRecords.begin(), kRemovalRecords.end(), entry->identifier) !=
                           kRemovalRecords.end();
      if (removal == removals) order.push_back(&*entry);
    }
  }
  return order;
}

PackageSource TRVActionManager::RecordPayloadAgain() const {
  const RecordEntry* record = running_record_;
  return PackageSource(*package_stream_, record ? record->payload_offset : 0, record ? record->payload_size : 0);
}

// Runs the install records; false when a step asked for a rollback (the journal is closed
// by then and the run has to restart on it).
bool TRVActionManager::RunInstallRecords() {
  install_count_ = 0;
  if (!package_stream_) return true;
  PackageSource count_source(*package_stream_, index_.install_count_offset, kCountSize);
  auto count = read_count(count_source);
  progress_maximum_ = package_end_ - static_cast<uint32_t>(index_.install_count_offset + kCountSize);
  if (!count) FailRun(count.code());
  install_count_ = count ? *count : 0;
  for (const RecordEntry* entry : RunOrder()) {
    if (rollback_pending) break;
    PackageSource header_source(*package_stream_, entry->offset, kRecordHeaderSize);
    header_source.on_consumed = [this](uint64_t bytes) { wProgress(static_cast<uint32_t>(bytes)); };
    if (auto header = read_record_header(header_source); !header) {
      FailRun(header.code());
      continue;
    }
    for (TRVAction* action : std::vector<TRVAction*>(install_list_)) {
      if (action->rComponentID() != entry->identifier || !action->CheckID(game_number)) continue;
      PayloadOf(*entry, true);
      running_record_ = entry;
      action->InstallMod();
      running_record_ = nullptr;
      // A payload that could not be read was not carried out, whatever the action made of it.
      if (!rollback_pending && !record_payload_->failure()) FailRun(record_payload_->failure().code());
      record_payload_.reset();
      if (!rollback_pending) continue;
      // Only a journal being written can be rolled back to; a failure during an uninstall
      // or a manual install goes on with the next step.
      if (!WritingUninstaller()) {
        rollback_pending = false;
        continue;
      }
      break;
    }
  }
  if (!rollback_pending) return true;
  if (!WritingUninstaller()) {
    rollback_pending = false;
    return true;
  }
  Reverse();
  rollback_started = true;
  return false;
}

void TRVActionManager::Start() {
  busy = true;
  resolved_game_path_.reset();
  for (;;) {
    if (rollback_started && rollback_pending) {
      wFileName(JournalName());
      self_delete = false;
      LoadData();
      Installator = false;
    }
    rollback_pending = false;
    if (!AutoInstall) {
      wGamePath(game_path_ + base::without_extension(base::file_name_part(file_name_)));
      if (!files_.folder_exists(game_path_)) (void)files_.create_folders(game_path_);
    }
    if (Installator && AutoInstall && create_uninstaller && package_stream_ && !CreateUninstaller()) {
      busy = false;
      return;
    }
    if (!AutoInstall) PrepareReadme();
    if (!RunInstallRecords()) continue;
    if (AutoInstall) {
      for (TRVAction* action : std::vector<TRVAction*>(install_list_)) action->BeforeInstall();
    } else {
      WriteInstructions();
    }
    if (!WritingUninstaller() || FinishJournal()) break;
    Reverse();
  }
  if (!AutoInstall) FinalizeReadme();
  package_stream_.reset();
  for (TRVAction* action : std::vector<TRVAction*>(presentation_list_)) action->Finish();
  busy = false;
  if (game_number == kGameWithVersionFolders && !Installator) CleanVersionFolders();
  if (OnFinish) OnFinish(*this);
}

void TRVActionManager::CleanVersionFolders() {
  for (std::string_view folder : kVersionFolders) {
    const std::string path = base::join_path(game_path_, folder);
    if (files_.folder_exists(path)) remove_if_empty(files_, path);
  }
}

}  // namespace varnel::engine
