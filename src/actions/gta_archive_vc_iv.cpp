/*
 * Defines the Vice City and GTA IV archive actions, whose record kinds reuse the San Andreas walk
 * and describe functions. TRVGameArchiveInstall reads a record's entry count and then each entry
 * block. With AutoInstall it writes the entry into the game archive; otherwise it unpacks the data
 * as a file in a folder below the game path and lists it in the run config for the readme.
 * TRVGameArchiveDelete walks the same block layout through for_each_removal. Both actions bracket
 * their work with begin_record and end_record and send failures through report_failure, where a
 * rollback answer stops the record. save_game_entry_state writes the N3 or N4 undo record that
 * brings an entry back, unless its key or archive file was saved earlier in the run.
 */
#include "actions/gta_archive_vc_iv.h"

#include <limits>

#include "actions/action_steps.h"
#include "base/md5.h"
#include "base/path_text.h"
#include "base/text.h"
#include "platform/paths.h"

namespace varnel::actions {

namespace {

// Positions in the phrase list the constructor loads through wLangList; the error box takes its
// own set through kErrorBox.
constexpr size_t kPhraseImportTools = 1;
constexpr size_t kPhraseFiles = 2;
constexpr size_t kPhraseIntoArchive = 3;
constexpr size_t kPhraseFirstTool = 4;
constexpr size_t kPhraseSecondTool = 5;
constexpr size_t kPhraseUnpackFolder = 6;
constexpr size_t kPhraseDescription = 7;
constexpr size_t kPhraseGameFolder = 14;
constexpr ErrorBoxPhrases kErrorBox{8, 12, 9, 16, 10, 13};

// GetLinks stores these in this order: links[0] serves the restoring N3 record and links[1] the
// removing N4 record.
constexpr uint32_t kLinkRestore = 3;
constexpr uint32_t kLinkRemove = 4;

// The run-time section that tells the readme which actions did work.
constexpr std::string_view kReadmeSection = "ALL";
// Joins the entry names listed under one archive in the run config, as in "a.dff, b.txd".
constexpr std::string_view kNameSeparator = ", ";
// The delete action has no phrase table: its one message is this plain text.
constexpr std::string_view kDeleteErrorText = "error";
// Between an entry's saved-files key and the hexadecimal bytes of its name.
constexpr std::string_view kExactNameMark = "|";

}  // namespace

// The Vice City and IV install kinds use the San Andreas walk, pack and describe functions; only
// the variant and the label differ.
const engine::RecordKind& gta_install_vc_record_kind() {
  static const engine::RecordKind kind{"N3", kViceCityVariant, "add or replace Vice City archive entries",
                                       &walk_gta_install_sa, &pack_gta_install_sa, &describe_gta_install_sa};
  return kind;
}

const engine::RecordKind& gta_delete_vc_record_kind() {
  static const engine::RecordKind kind{"N4", kViceCityVariant, "remove Vice City archive entries",
                                       &walk_gta_delete_sa, &pack_gta_delete_sa, &describe_gta_delete_sa};
  return kind;
}

const engine::RecordKind& gta_install_iv_record_kind() {
  static const engine::RecordKind kind{"N3", kGta4Variant, "add or replace GTA IV archive entries",
                                       &walk_gta_install_sa, &pack_gta_install_sa, &describe_gta_install_sa};
  return kind;
}

// Passes no pack function, unlike the other three kinds.
const engine::RecordKind& gta_remove_added_iv_record_kind() {
  static const engine::RecordKind kind{"N4", kGta4Variant, "remove added GTA IV archive entries",
                                       &walk_gta_delete_sa, nullptr, &describe_gta_delete_sa};
  return kind;
}

// The defaults section is read as a list by position: the j-th default is looked up under the key
// "j" in both sections. The first default equal to entry_name ignoring case decides, and its
// replacement in the component's own section is used unless it reads kNoFileName; either way the
// search ends there. Example: with "car.dff" under defaults key "2" and "bike.dff" under the
// component's key "2", an entry named CAR.DFF becomes bike.dff.
void rename_by_default_names(const inifiles::TSPMemIniFile& mod_data, std::string_view identifier,
                             std::string& entry_name) {
  const std::string defaults = std::string(kDefaultNamesPrefix) + std::string(identifier);
  inifiles::StringList keys;
  mod_data.ReadSection(defaults, keys);
  for (size_t j = 0; j < keys.size(); ++j) {
    const std::string key = std::to_string(j);
    if (!base::equal_ignoring_case(mod_data.ReadString(defaults, key, ""), entry_name)) continue;
    const std::string chosen = mod_data.ReadString(identifier, key, kNoFileName);
    if (chosen != kNoFileName) entry_name = chosen;
    return;
  }
}

// The hexadecimal bytes keep the name's exact case in the key, so names that differ only in case
// give different keys. Example: entry "Ab" in "x.img" gives join_path("x.img", "Ab") followed by
// "|4162".
std::string exact_entry_key(std::string_view archive_file, std::string_view entry_name) {
  return base::join_path(archive_file, entry_name) + std::string(kExactNameMark) +
         base::hex_upper({reinterpret_cast<const uint8_t*>(entry_name.data()), entry_name.size()});
}

base::Status save_game_entry_state(engine::TRVActionManager& m, const engine::TRVAction& action,
                                   const GameEntryPlace& place, const std::optional<SavedEntry>& saved,
                                   const FormerPlace& former) {
  // Nothing is written when any of the place's archive files, or the entry's own key, was saved
  // earlier in the run.
  for (const std::string& file : place.archive_files) {
    if (already_saved(m, file)) return {};
  }
  if (already_saved(m, place.saved_key)) return {};
  base::Status written;
  // An entry present now is saved with its data (N3, first link); an absent one gets a record that
  // removes it again (N4, second link).
  if (saved) {
    // The block stores the size in 32 bits, so a larger entry fails instead of being cut short.
    if (saved->bytes > std::numeric_limits<uint32_t>::max()) {
      return base::make_error(base::error::kInvalidParameter, "entry \"" + saved->name + "\" is too large to be saved");
    }
    const ArchiveEntryBlock block{place.archive_path, saved->name, static_cast<uint32_t>(saved->bytes)};
    written = m.WriteUndoRecord(action.rIdSimbo(), action.rLinks()[0], [&](base::ByteSink& out) -> base::Status {
      if (auto s = write_archive_one(out, block, former); !s) return s;
      return saved->read(out);
    });
  } else {
    written = m.WriteUndoRecord(action.rIdSimbo(), action.rLinks()[1], [&](base::ByteSink& out) {
      return write_archive_removal_one(out, place.archive_path, place.entry_name, former);
    });
  }
  if (!written) return written;
  // Marked only after the record was written, so a failed write leaves the key unsaved.
  mark_saved(m, place.saved_key);
  return {};
}

// Phrases are loaded before the links; second_tool_line_ decides whether the readme gets the
// second tool's line.
TRVGameArchiveInstall::TRVGameArchiveInstall(const engine::RecordKind& kind, bool second_tool_line,
                                             platform::FileSystem& files, const std::vector<std::string>& phrases)
    : TRVAction("N3", &kind, files), second_tool_line_(second_tool_line) {
  wLangList(phrases);
  GetLinks();
}

void TRVGameArchiveInstall::GetLinks() { links = {kLinkRestore, kLinkRemove}; }

// Empty without a manager, since the language comes from the manager.
std::string TRVGameArchiveInstall::GetDiscriptionAction() {
  engine::TRVActionManager* manager = rActionManager();
  return manager ? rLangPhrase(kPhraseDescription, manager->rCurrentLanguage()) : std::string();
}

// The tool lines are added even when nothing was unpacked, but the result is true only when the
// run config lists at least one archive; unpack_entry fills that list.
bool TRVGameArchiveInstall::WriteToReadme() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return false;
  engine::TRVActionManager& m = *manager;
  const std::string& language = m.rCurrentLanguage();
  m.readme_lines.push_back(rLangPhrase(kPhraseImportTools, language));
  inifiles::StringList archives;
  m.RunConfig().ReadSection(kUnpackedEntriesSection, archives);
  for (const std::string& archive : archives) {
    // Each line reads: the files phrase, the comma-separated names, the into-archive phrase, then
    // the game-folder phrase and the archive path joined by a backslash.
    m.readme_lines.push_back(rLangPhrase(kPhraseFiles, language) + " " +
                             m.RunConfig().ReadString(kUnpackedEntriesSection, archive, "") + " " +
                             rLangPhrase(kPhraseIntoArchive, language) + " - " +
                             rLangPhrase(kPhraseGameFolder, language) + "\\" + archive);
  }
  m.readme_lines.emplace_back();
  m.readme_lines.push_back(rLangPhrase(kPhraseFirstTool, language));
  if (second_tool_line_) m.readme_lines.push_back(rLangPhrase(kPhraseSecondTool, language));
  return !archives.empty();
}

std::string TRVGameArchiveInstall::ErrorText(uint32_t code) const { return error_box_text(*this, kErrorBox, code); }

void TRVGameArchiveInstall::ShowErrorMessageInstall(uint32_t code) {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return;
  manager->ShowErrorBox(rLangPhrase(kErrorBox.caption, manager->rCurrentLanguage()), ErrorText(code));
}

void TRVGameArchiveInstall::InstallMod() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return;
  engine::TRVActionManager& m = *manager;
  engine::PackageSource& in = m.RecordPayload();
  begin_record(m);
  // The package was checked when it was loaded: a read that fails now is a failing step.
  auto count = read_archive_count(in);
  // A count that cannot be read is reported, and the loop below does not run; end_record still
  // does.
  if (!count) (void)fail_record(m, count.code());
  if (count) entries_ahead(count->entries);
  // Only an automatic install that is writing an uninstaller saves state ahead of the entries.
  if (count && m.AutoInstall && m.WritingUninstaller()) save_entries_ahead(m);
  for (uint32_t i = 0; count && i < count->entries; ++i) {
    auto entry = read_archive_entry(in, *count);
    // A block that cannot be read is reported and ends the loop.
    if (!entry) {
      (void)fail_record(m, entry.code());
      break;
    }
    RefreshBufferSize();
    if (install_entry(m, in, entry->block, entry->place ? &*entry->place : nullptr) == EntryEnd::kStop) {
      // The rest of the record is passed over, so that progress counts it.
      if (!m.rollback_pending) (void)in.skip(in.left());
      break;
    }
  }
  end_record(m);
}

TRVGameArchiveInstall::EntryEnd TRVGameArchiveInstall::install_entry(engine::TRVActionManager& m,
                                                                     engine::PackageSource& in,
                                                                     const ArchiveEntryBlock& block,
                                                                     const FormerPlace* place) {
  std::optional<ArchiveTarget> target = target_of(m, block);
  if (!target) return EntryEnd::kStop;
  // Look-up, writing and undo records all use the name as the archive keeps it.
  target->entry_name = stored_name(target->entry_name);
  // A bad name or archive path is reported; unless the answer is rollback, the entry's data is
  // skipped and the next entry follows.
  if (auto s = check_entry_name(target->entry_name); !s) return fail_entry(m, in, block.data_size, s.code());
  if (auto s = platform::check_relative_path(target->archive_path); !s) return fail_entry(m, in, block.data_size, s.code());
  // Without AutoInstall the entry goes to the unpack folder, and the archive is left untouched.
  if (!m.AutoInstall) return unpack_entry(m, in, *target, block.data_size);
  return write_entry(m, in, *target, block.data_size, place);
}

std::optional<ArchiveTarget> TRVGameArchiveInstall::target_of(engine::TRVActionManager& m,
                                                              const ArchiveEntryBlock& block) {
  ArchiveTarget target{block.archive_path, block.entry_name};
  // Undo records hold the names the entries were written under: renaming them again
  // would miss the entries they stand for.
  if (m.Installator && m.ModData().SectionExists(rComponentID())) {
    rename_by_default_names(m.ModData(), rComponentID(), target.entry_name);
  }
  return target;
}

// A manual install writes the entry as a file for an archive tool; a file that cannot be
// written is not reported, the readme still names it.
TRVGameArchiveInstall::EntryEnd TRVGameArchiveInstall::unpack_entry(engine::TRVActionManager& m,
                                                                    engine::PackageSource& in,
                                                                    const ArchiveTarget& target, uint64_t data_size) {
  platform::FileSystem& files = m.files();
  const std::string folder = base::with_trailing_backslash(
      base::join_path(m.rGamePath(), rLangPhrase(kPhraseUnpackFolder, m.rCurrentLanguage())));
  // The payload position before the copy shows how much of the entry a failed or skipped copy left
  // unread.
  const uint64_t left_before = in.left();
  // Each failure here falls through to the skip below without a report: no folder, a target path
  // that is a folder, a file that will not open, or a short copy.
  if (files.folder_exists(folder) || files.create_folders(folder)) {
    if (auto path = target_below(files, folder, target.entry_name); path && !files.folder_exists(*path)) {
      auto out = files.open(*path, platform::Access::kWrite, platform::share::kNone, platform::Disposition::kCreateAlways);
      if (out && engine::copy_exact(in, **out, data_size)) (void)(*out)->flush();
    }
  }
  const uint64_t consumed = left_before - in.left();
  // Example: of 100 data bytes, a copy that stopped after 40 leaves 60 to skip; a skip that fails
  // stops the record.
  if (consumed < data_size && !in.skip(data_size - consumed)) return EntryEnd::kStop;

  inifiles::TSPMemIniFile& run = m.RunConfig();
  // The component is marked in the readme section only once, showing that it did work.
  if (!run.ValueExists(kReadmeSection, rComponentID())) run.WriteString(kReadmeSection, rComponentID(), rComponentID());
  const std::string listed = run.ReadString(kUnpackedEntriesSection, target.archive_path, "");
  // Names build up per archive path: "a.dff", then "a.dff, b.dff".
  run.WriteString(kUnpackedEntriesSection, target.archive_path,
                  listed.empty() ? target.entry_name : listed + std::string(kNameSeparator) + target.entry_name);
  return EntryEnd::kNext;
}

TRVGameArchiveInstall::EntryEnd TRVGameArchiveInstall::fail_entry(engine::TRVActionManager& m,
                                                                  engine::PackageSource& in, uint64_t data_left,
                                                                  uint32_t code) {
  // With anything but a rollback answer, the entry's remaining data is skipped; kStop results when
  // rollback is chosen or when the skip fails.
  if (report_failure(*this, m, [&] { ShowErrorMessageInstall(code); }) == FailureResponse::kRollback) {
    return EntryEnd::kStop;
  }
  return in.skip(data_left) ? EntryEnd::kNext : EntryEnd::kStop;
}

TRVGameArchiveInstall::EntryEnd TRVGameArchiveInstall::fail_record(engine::TRVActionManager& m,
                                                                   const std::function<void()>& show) {
  (void)report_failure(*this, m, show);
  return EntryEnd::kStop;
}

TRVGameArchiveInstall::EntryEnd TRVGameArchiveInstall::fail_record(engine::TRVActionManager& m, uint32_t code) {
  return fail_record(m, [&] { ShowErrorMessageInstall(code); });
}

TRVGameArchiveInstall::EntryEnd TRVGameArchiveInstall::fail_record(engine::TRVActionManager& m,
                                                                   std::string_view archive_path,
                                                                   const base::Error& why) {
  // Only invalid data gets a message that names the archive path; other codes show the plain error
  // text.
  if (why.code != base::error::kInvalidData) return fail_record(m, why.code);
  return fail_record(m, [&] {
    m.ShowErrorBox(rLangPhrase(kErrorBox.caption, m.rCurrentLanguage()),
                   ErrorText(why.code) + "\n" + named(archive_path, why).message);
  });
}

void for_each_removal(engine::TRVActionManager& m,
                      const std::function<RemovalEnd(const ArchiveEntryBlock&, const FormerPlace*)>& remove,
                      const std::function<void(const base::Error& why)>& fail) {
  engine::PackageSource& in = m.RecordPayload();
  // The package was checked when it was loaded: a read that fails now is a failing step.
  auto count = read_archive_count(in);
  if (!count) {
    fail(count.error());
    return;
  }
  for (uint32_t i = 0; i < count->entries; ++i) {
    auto entry = read_archive_entry(in, *count);
    if (!entry) {
      fail(entry.error());
      break;
    }
    // Blocks are still read without AutoInstall, so the payload is consumed, but only an automatic
    // install calls `remove`.
    if (!m.AutoInstall) continue;
    if (remove(entry->block, entry->place ? &*entry->place : nullptr) == RemovalEnd::kStop) {
      // The rest of the record is passed over, so that progress counts it.
      if (!m.rollback_pending) (void)in.skip(in.left());
      break;
    }
  }
}

base::Error named(std::string_view archive_path, const base::Error& why) {
  // Example: path models\x.img with the message bad gives "models\x.img": bad.
  return base::make_error(why.code, "\"" + std::string(archive_path) + "\": " + why.message);
}

TRVGameArchiveDelete::TRVGameArchiveDelete(const engine::RecordKind& kind, platform::FileSystem& files)
    : TRVAction("N4", &kind, files) {
  GetLinks();
}

void TRVGameArchiveDelete::GetLinks() { links = {kLinkRestore, kLinkRemove}; }

void TRVGameArchiveDelete::ShowErrorMessage(const base::Error& why) {
  if (engine::TRVActionManager* manager = rActionManager()) {
    manager->ShowErrorBox("", std::string(kDeleteErrorText) + ": " + why.message);
  }
}

void TRVGameArchiveDelete::InstallMod() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return;
  engine::TRVActionManager& m = *manager;
  begin_record(m);
  // Read failures are reported and stop the walk; each entry's outcome comes from remove_entry.
  for_each_removal(
      m, [&](const ArchiveEntryBlock& block, const FormerPlace* place) { return remove_entry(m, block, place); },
      [&](const base::Error& why) { (void)fail(m, RemovalEnd::kStop, why); });
  end_record(m);
}

RemovalEnd TRVGameArchiveDelete::fail(engine::TRVActionManager& m, RemovalEnd end, const base::Error& why) {
  // A rollback answer stops the walk; otherwise the caller's chosen end stands, so a failed entry
  // can either continue or stop.
  if (report_failure(*this, m, [&] { ShowErrorMessage(why); }) == FailureResponse::kRollback) return RemovalEnd::kStop;
  return end;
}

}  // namespace varnel::actions
