#include "actions/gta_install_sa.h"

#include "actions/action_steps.h"
#include "actions/archives/img_entry.h"
#include "base/path_text.h"
#include "engine/action_manager.h"
#include "inifiles/mem_ini_file.h"
#include "platform/paths.h"

namespace varnel::actions {

namespace {

constexpr size_t kPhraseImportTools = 1;
constexpr size_t kPhraseFiles = 2;
constexpr size_t kPhraseIntoArchive = 3;
constexpr size_t kPhraseFirstTool = 4;
constexpr size_t kPhraseSecondTool = 5;
constexpr size_t kPhraseUnpackFolder = 6;
constexpr size_t kPhraseDescription = 7;
constexpr size_t kPhraseCaption = 8;
constexpr size_t kPhraseLocked = 9;
constexpr size_t kPhraseErrorCode = 10;
constexpr size_t kPhraseCannotComplete = 12;
constexpr size_t kPhraseRolledBack = 13;
constexpr size_t kPhraseGameFolder = 14;
constexpr size_t kPhraseNotInstalled = 15;
constexpr size_t kPhraseSkinSelector = 16;
constexpr size_t kPhraseSkinSelectorPage = 17;
constexpr size_t kPhraseAfterLink = 18;

constexpr uint32_t kLinkRestore = 3;
constexpr uint32_t kLinkRemove = 4;

// The run-time section that tells the readme which actions did work.
constexpr std::string_view kReadmeSection = "ALL";
constexpr std::string_view kNameSeparator = ", ";

}  // namespace

TRVActionGTAInstallSA::TRVActionGTAInstallSA(platform::FileSystem& files)
    : TRVAction("N3", &gta_install_sa_record_kind(), files) {
  wLangList(gta_install_sa_phrase_table());
  GetLinks();
}

void TRVActionGTAInstallSA::GetLinks() { links = {kLinkRestore, kLinkRemove}; }

std::string TRVActionGTAInstallSA::GetDiscriptionAction() {
  engine::TRVActionManager* manager = rActionManager();
  return manager ? rLangPhrase(kPhraseDescription, manager->rCurrentLanguage()) : std::string();
}

bool TRVActionGTAInstallSA::WriteToReadme() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return false;
  engine::TRVActionManager& m = *manager;
  const std::string& language = m.rCurrentLanguage();
  m.readme_lines.push_back(rLangPhrase(kPhraseImportTools, language));
  inifiles::StringList archives;
  m.RunConfig().ReadSection(kUnpackedEntriesSection, archives);
  for (const std::string& archive : archives) {
    m.readme_lines.push_back(rLangPhrase(kPhraseFiles, language) + " " +
                             m.RunConfig().ReadString(kUnpackedEntriesSection, archive, "") + " " +
                             rLangPhrase(kPhraseIntoArchive, language) + " - " +
                             rLangPhrase(kPhraseGameFolder, language) + "\\" + archive);
  }
  m.readme_lines.emplace_back();
  m.readme_lines.push_back(rLangPhrase(kPhraseFirstTool, language));
  m.readme_lines.push_back(rLangPhrase(kPhraseSecondTool, language));
  return !archives.empty();
}

std::string TRVActionGTAInstallSA::ErrorText(uint32_t code) const {
  engine::TRVActionManager* manager = rActionManager();
  const std::string language = manager ? manager->rCurrentLanguage() : std::string();
  std::string text = rLangPhrase(kPhraseCannotComplete, language);
  if (code == base::error::kSharingViolation || code == base::error::kLockViolation) {
    text += " " + rLangPhrase(kPhraseLocked, language);
  } else {
    text += "\n" + rLangPhrase(kPhraseErrorCode, language) + " - " + std::to_string(code);
  }
  // The box is shown only when a rollback follows.
  return text + "\n" + rLangPhrase(kPhraseRolledBack, language);
}

void TRVActionGTAInstallSA::ShowErrorMessageInstall(uint32_t code) {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return;
  manager->ShowErrorBox(rLangPhrase(kPhraseCaption, manager->rCurrentLanguage()), ErrorText(code));
}

void TRVActionGTAInstallSA::ShowLinkDialog() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr || manager->silent || link_dialog_ == nullptr) return;
  const std::string& language = manager->rCurrentLanguage();
  link_dialog_->ShowLinkDialog({rLangPhrase(kPhraseCaption, language), rLangPhrase(kPhraseNotInstalled, language),
                                rLangPhrase(kPhraseSkinSelector, language), rLangPhrase(kPhraseSkinSelectorPage, language),
                                rLangPhrase(kPhraseAfterLink, language)});
}

base::Status TRVActionGTAInstallSA::OpenIMG(const std::string& path) {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return base::make_error(base::error::kInvalidHandle, "the action has no manager");
  return open_.open(manager->files(), path);
}

std::optional<size_t> TRVActionGTAInstallSA::FindFileToIMG(std::string_view name) {
  return open_.find_ignoring_case(name);
}

base::Status TRVActionGTAInstallSA::WriteNewFile(std::string_view name, base::ByteSource& data, uint64_t size) {
  if (!open_.is_open()) return base::make_error(base::error::kInvalidHandle, "no archive is open");
  return open_.add(name, data, size);
}

base::Status TRVActionGTAInstallSA::ReplaseFile(size_t index, std::string_view name, base::ByteSource& data,
                                                uint64_t size) {
  if (!open_.is_open()) return base::make_error(base::error::kInvalidHandle, "no archive is open");
  return open_.replace(index, name, data, size);
}

bool TRVActionGTAInstallSA::WriteMetka(const std::string& archive_file) {
  engine::TRVActionManager* manager = rActionManager();
  platform::FileSystem& files = manager ? manager->files() : platform::native_file_system();
  auto file = files.open(archive_file, platform::Access::kReadWrite, platform::share::kNone,
                         platform::Disposition::kOpenExisting);
  if (!file) return false;
  auto archive = archives::ImgV2Archive::open(**file);
  if (!archive) return false;
  auto added = archive->add_marker();
  return added && *added && (*file)->flush();
}

void TRVActionGTAInstallSA::InstallMod() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return;
  engine::TRVActionManager& m = *manager;
  engine::PackageSource& in = m.RecordPayload();
  open_.begin_record(m);
  // The package was checked when it was loaded: a read that fails now is a failing step.
  auto count = read_archive_count(in);
  if (!count) (void)fail_record(m, count.code());
  for (uint32_t i = 0; count && i < *count; ++i) {
    auto block = read_archive_entry_block(in);
    if (!block) {
      (void)fail_record(m, block.code());
      break;
    }
    RefreshBufferSize();
    if (install_entry(m, in, *block) == EntryEnd::kStop) {
      // The rest of the record is passed over, so that progress counts it.
      if (!m.rollback_pending) (void)in.skip(in.left());
      break;
    }
  }
  open_.end_record(m, *this);
}

TRVActionGTAInstallSA::EntryEnd TRVActionGTAInstallSA::install_entry(engine::TRVActionManager& m,
                                                                     engine::PackageSource& in,
                                                                     const ArchiveEntryBlock& block) {
  std::optional<ArchiveTarget> target = target_of(m, block);
  if (!target) return EntryEnd::kStop;
  // Look-up, writing and undo records all use the name as the name field keeps it.
  target->entry_name = archives::img_field_name(target->entry_name);
  if (auto s = check_entry_name(target->entry_name); !s) return fail_entry(m, in, block.data_size, s.code());
  if (auto s = platform::check_relative_path(target->archive_path); !s) return fail_entry(m, in, block.data_size, s.code());
  if (!m.AutoInstall) return unpack_entry(m, in, *target, block.data_size);
  return write_entry(m, in, *target, block.data_size);
}

std::optional<ArchiveTarget> TRVActionGTAInstallSA::target_of(engine::TRVActionManager& m,
                                                              const ArchiveEntryBlock& block) {
  ArchiveTarget target{block.archive_path, block.entry_name};
  // Undo records hold the names the entries were written under: renaming them again
  // would miss the entries they stand for.
  if (!m.Installator || !m.ModData().SectionExists(rComponentID())) return target;
  if (chosen_model(m.ModData()) != kSkinSelectorModel) {
    rename_for_chosen_model(m.ModData(), rComponentID(), m.mod_type, target);
    return target;
  }
  // A manual install unpacks into a folder of its own, which never holds the Skin
  // Selector's archive: the user imports by hand.
  if (m.AutoInstall && !m.files().file_exists(base::join_path(m.rGamePath(), kSkinSelectorArchive))) {
    skin_selector_missing(m);
    return std::nullopt;
  }
  target.archive_path = std::string(kSkinSelectorArchive);
  target.entry_name = skin_selector_entry_name(m.mod_number, block.entry_name);
  return target;
}

TRVActionGTAInstallSA::EntryEnd TRVActionGTAInstallSA::write_entry(engine::TRVActionManager& m,
                                                                   engine::PackageSource& in,
                                                                   const ArchiveTarget& target, uint64_t data_size) {
  auto file = open_.open_below(m, target.archive_path);
  if (!file) return fail_record(m, file.code());
  const std::optional<size_t> found = FindFileToIMG(target.entry_name);
  if (m.WritingUninstaller()) {
    const EntryPlace place{target.archive_path, *file, target.entry_name};
    if (auto s = save_entry_state(m, *this, place, open_.archive(), found); !s) {
      return fail_entry(m, in, data_size, s.code());
    }
  }
  const uint64_t left_before = in.left();
  // Copied from the package in the kernel where the system can.
  const archives::DataWriter from_package = [&in, data_size](platform::File& file) { return in.copy_to(file, data_size); };
  base::Status written = found ? open_.replace(*found, target.entry_name, from_package, data_size)
                               : open_.add(target.entry_name, from_package, data_size);
  if (!written) {
    // Read again for the next entry: the failed write may have left the object behind.
    open_.close();
    return fail_entry(m, in, data_size - (left_before - in.left()), written.code());
  }
  return EntryEnd::kNext;
}

// A manual install writes the entry as a file for an archive tool; a file that cannot be
// written is not reported, the readme still names it.
TRVActionGTAInstallSA::EntryEnd TRVActionGTAInstallSA::unpack_entry(engine::TRVActionManager& m,
                                                                    engine::PackageSource& in,
                                                                    const ArchiveTarget& target, uint64_t data_size) {
  platform::FileSystem& files = m.files();
  const std::string folder =
      base::with_trailing_backslash(base::join_path(m.rGamePath(), rLangPhrase(kPhraseUnpackFolder, m.rCurrentLanguage())));
  const uint64_t left_before = in.left();
  if (files.folder_exists(folder) || files.create_folders(folder)) {
    if (auto path = target_below(files, folder, target.entry_name); path && !files.folder_exists(*path)) {
      auto out = files.open(*path, platform::Access::kWrite, platform::share::kNone, platform::Disposition::kCreateAlways);
      if (out && engine::copy_exact(in, **out, data_size)) (void)(*out)->flush();
    }
  }
  const uint64_t consumed = left_before - in.left();
  if (consumed < data_size && !in.skip(data_size - consumed)) return EntryEnd::kStop;

  inifiles::TSPMemIniFile& run = m.RunConfig();
  if (!run.ValueExists(kReadmeSection, rComponentID())) run.WriteString(kReadmeSection, rComponentID(), rComponentID());
  const std::string listed = run.ReadString(kUnpackedEntriesSection, target.archive_path, "");
  run.WriteString(kUnpackedEntriesSection, target.archive_path,
                  listed.empty() ? target.entry_name : listed + std::string(kNameSeparator) + target.entry_name);
  return EntryEnd::kNext;
}

void TRVActionGTAInstallSA::skin_selector_missing(engine::TRVActionManager& m) {
  const auto show = [this] { ShowLinkDialog(); };
  if (report_failure(*this, m, show) == FailureResponse::kRollback || m.rollback_started) return;
  // Without an uninstall package to roll back to, the run goes on and ends as failed.
  show();
  if (OnError) OnError(*this);
  m.rollback_started = true;
}

TRVActionGTAInstallSA::EntryEnd TRVActionGTAInstallSA::fail_entry(engine::TRVActionManager& m,
                                                                  engine::PackageSource& in, uint64_t data_left,
                                                                  uint32_t code) {
  if (report_failure(*this, m, [&] { ShowErrorMessageInstall(code); }) == FailureResponse::kRollback) {
    return EntryEnd::kStop;
  }
  return in.skip(data_left) ? EntryEnd::kNext : EntryEnd::kStop;
}

TRVActionGTAInstallSA::EntryEnd TRVActionGTAInstallSA::fail_record(engine::TRVActionManager& m, uint32_t code) {
  (void)report_failure(*this, m, [&] { ShowErrorMessageInstall(code); });
  return EntryEnd::kStop;
}

}  // namespace varnel::actions
