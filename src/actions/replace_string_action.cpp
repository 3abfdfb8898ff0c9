#include "actions/replace_string_action.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "actions/action_steps.h"
#include "base/text.h"
#include "inifiles/mem_ini_file.h"

namespace varnel::actions {

namespace {

constexpr size_t kPhraseDescription = 1;
constexpr size_t kPhraseReadmeHeading = 2;
constexpr size_t kPhraseInTheFile = 3;
constexpr size_t kPhraseFindTheLine = 4;
constexpr size_t kPhraseFirstSearchType = 5;  // 5, 6, 7 by search type
constexpr size_t kPhraseAnd = 8;
constexpr size_t kPhraseFirstReplaceType = 9;  // 9, 10, 11 by replace type

constexpr uint32_t kLinkUndo = 5;

// How much of an undo record is gathered before it is written out.
constexpr size_t kUndoBlockSize = 64 * 1024;

constexpr std::string_view kReadmeSection = "ALL";
constexpr std::string_view kStringsSection = "IMG_STRINGS";
constexpr std::string_view kCountKey = "STRINGS";
constexpr std::string_view kSearchKey = "SEARCH_STRING";
constexpr std::string_view kReplacementKey = "REPLASE_STRING";
constexpr std::string_view kPathKey = "PATH";
constexpr std::string_view kSearchTypeKey = "SERCH_TYPE";
constexpr std::string_view kReplaceTypeKey = "REPLASE_TYPE";
constexpr std::string_view kInsertingKey = "INSERTING_STRING";
constexpr std::string_view kTrue = "-1";
constexpr std::string_view kFalse = "0";

constexpr unsigned char kUtf8TopBits = 0xC0;
constexpr unsigned char kUtf8ContinuationBits = 0x80;

// A match may start only where a character starts.
bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & kUtf8TopBits) == kUtf8ContinuationBits; }

// Positions (from 1) of the matches of `search` in `line`: one for a line that begins with
// it or equals it, every occurrence (overlapping ones too) for a line that contains it.
std::vector<size_t> match_positions(const std::string& line, const std::string& search, uint32_t search_type) {
  switch (search_type) {
    case stBegins: return line.starts_with(search) ? std::vector<size_t>{1} : std::vector<size_t>{};
    case stEquals: return line == search ? std::vector<size_t>{1} : std::vector<size_t>{};
    case stContains: break;
    default: return {};
  }
  std::vector<size_t> positions;
  for (size_t at = line.find(search); at != std::string::npos && (at < line.size() || positions.empty());
       at = line.find(search, at + 1)) {
    if (at < line.size() && is_continuation_byte(line[at])) continue;
    positions.push_back(at + 1);
  }
  return positions;
}

// Records a changed line (and changes it) unless it already reads so.
void change_line(TextFile& lines, TextEdit& edit, size_t index, const std::string& text) {
  if (lines.line(index) == text) return;
  edit.changes.push_back({LineChange::Kind::kChanged, index, lines.line(index), text});
  lines.set_line(index, text);
  edit.changed = true;
}

void insert_line(TextFile& lines, TextEdit& edit, size_t index, const std::string& text) {
  lines.insert_line(index, text);
  edit.changes.push_back({LineChange::Kind::kInserted, index, {}, text});
  edit.changed = true;
}

void erase_line(TextFile& lines, TextEdit& edit, size_t index) {
  edit.changes.push_back({LineChange::Kind::kDeleted, index, lines.line(index), {}});
  lines.erase_line(index);
  edit.changed = true;
}

std::string numbered(std::string_view key, int n) { return std::string(key) + std::to_string(n); }

// A rollback runs the journal of a run that failed, in that run or at a later start: the
// changes its last records stand for may not all have been made.
bool rolling_back(const engine::TRVActionManager& m) { return !m.Installator && engine::is_journal_name(m.rFileName()); }

}  // namespace

TextEditBatch::TextEditBatch(engine::TRVAction& action, engine::TRVActionManager& manager, uint32_t undo_link,
                             std::function<void()> show_box)
    : action_(action), manager_(manager), undo_link_(undo_link), show_box_(std::move(show_box)) {}

TextEditEnd TextEditBatch::fail() {
  return report_failure(action_, manager_, show_box_) == FailureResponse::kRollback ? TextEditEnd::kStop
                                                                                    : TextEditEnd::kNext;
}

TextEditEnd TextEditBatch::edit(std::string_view path, const std::function<TextEdit(TextFile&)>& edit) {
  // The same text names the same file: nothing on disk has changed since it was placed.
  if (!open_ || open_->path != path) {
    auto target = target_in_game(manager_, path);
    if (!target) return fail();
    if (!open_ || open_->target != *target) {
      if (const TextEditEnd opened = open(path, std::move(*target)); opened != TextEditEnd::kNext) return opened;
    }
  }
  // A file an earlier entry emptied has nothing to edit, as if it had been loaded so.
  if (open_->lines.empty()) return save() == TextEditEnd::kStop ? TextEditEnd::kStop : TextEditEnd::kEndRecord;
  TextEdit result = edit(open_->lines);
  open_->changed = open_->changed || result.changed;
  open_->changes.insert(open_->changes.end(), std::make_move_iterator(result.changes.begin()),
                        std::make_move_iterator(result.changes.end()));
  return TextEditEnd::kNext;
}

// Saves the file open so far, then loads `target`.
TextEditEnd TextEditBatch::open(std::string_view path, std::string target) {
  if (save() == TextEditEnd::kStop) return TextEditEnd::kStop;
  platform::FileSystem& files = manager_.files();
  reset_attributes(files, target);
  auto lines = LoadFile(files, target);
  // A file that cannot be read ends the record too, but as a failing step.
  if (!lines && fail() == TextEditEnd::kStop) return TextEditEnd::kStop;
  if (!lines || !*lines) return TextEditEnd::kEndRecord;
  open_ = OpenFile{std::string(path), std::move(target), std::move(**lines), {}, false};
  return TextEditEnd::kNext;
}

TextEditEnd TextEditBatch::save() {
  if (!open_) return TextEditEnd::kNext;
  const OpenFile file = std::move(*open_);
  open_.reset();
  if (!file.changed) return TextEditEnd::kNext;
  const std::string bytes = file.lines.bytes();
  // A file this run already saved whole comes back whole; its lines need no records.
  if (manager_.WritingUninstaller() && !file.changes.empty() && !already_saved(manager_, file.target)) {
    // The lines as they will be read back, which is what a rollback compares.
    if (!write_undo_record(file, TextFile::parse(bytes).fingerprint())) return fail();
  }
  if (!save_text_bytes(manager_.files(), file.target, bytes)) return fail();
  return TextEditEnd::kNext;
}

base::Status TextEditBatch::write_undo_record(const OpenFile& file, std::string_view fingerprint) {
  const std::vector<ReplaceEntry> undo = undo_entries(file.path, file.changes, fingerprint);
  return manager_.WriteUndoRecord(action_.rIdSimbo(), undo_link_, [&](base::ByteSink& out) -> base::Status {
    // Entries go out in blocks rather than field by field: a record may hold thousands.
    base::MemorySink block;
    if (auto s = write_replace_count(block, static_cast<uint32_t>(undo.size())); !s) return s;
    for (const ReplaceEntry& entry : undo) {
      if (auto s = write_replace_entry(block, entry); !s) return s;
      if (block.bytes().size() >= kUndoBlockSize) {
        if (auto s = out.write_all(block.bytes()); !s) return s;
        block = {};
      }
    }
    return out.write_all(block.bytes());
  });
}

void run_text_edit_record(TextEditBatch& batch, engine::PackageSource& in, uint32_t count, uint64_t entry_size,
                          const std::function<std::optional<TextEditEnd>()>& next) {
  for (uint32_t i = 0; i < count; ++i) {
    const std::optional<TextEditEnd> end = next();
    // The package was checked when it was loaded: a read that fails now is a failing step.
    if (!end && batch.fail() == TextEditEnd::kStop) return;
    if (!end) break;
    if (*end == TextEditEnd::kStop) return;
    if (*end == TextEditEnd::kEndRecord) {
      // The rest of the record is passed over, counted as read.
      (void)in.skip(static_cast<uint64_t>(count - i - 1) * entry_size);
      break;
    }
  }
  (void)batch.save();
}

TRVActionReplaseString::TRVActionReplaseString(platform::FileSystem& files)
    : TRVAction("N5", &replace_string_record_kind(), files) {
  wLangList(replace_string_phrase_table());
  GetLinks();
}

void TRVActionReplaseString::GetLinks() { links = {kLinkUndo}; }

std::string TRVActionReplaseString::GetDiscriptionAction() {
  engine::TRVActionManager* manager = rActionManager();
  return manager ? rLangPhrase(kPhraseDescription, manager->rCurrentLanguage()) : std::string();
}

void TRVActionReplaseString::InstallMod() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return;
  engine::TRVActionManager& m = *manager;
  engine::PackageSource& in = m.RecordPayload();
  TextEditBatch batch(*this, m, links[0], [this] { ShowErrorMessageInstall(); });
  auto count = read_replace_count(in);
  if (!count) {
    (void)batch.fail();
    return;
  }
  const size_t earlier_records = undo_.size();
  run_text_edit_record(batch, in, *count, kReplaceEntrySize, [&]() -> std::optional<TextEditEnd> {
    auto entry = read_replace_entry(in);
    if (!entry) return std::nullopt;
    return install_entry(m, batch, *entry);
  });
  // Undo records come newest first; the entries stay in the order they were written, so
  // that BeforeInstall walks them back from the newest.
  std::rotate(undo_.begin(), undo_.begin() + static_cast<std::ptrdiff_t>(earlier_records), undo_.end());
}

TextEditEnd TRVActionReplaseString::install_entry(engine::TRVActionManager& m, TextEditBatch& batch,
                                                  const ReplaceEntry& entry) {
  if (is_undo_only(entry.replace_type)) {
    // Undo entries belong to an uninstall; an installer passes over them.
    if (!m.Installator && m.AutoInstall) undo_.push_back(entry);
    return TextEditEnd::kNext;
  }
  if (!m.AutoInstall) {
    record_for_readme(m, entry);
    return TextEditEnd::kNext;
  }
  return batch.edit(entry.path, [&](TextFile& lines) {
    return FindString(lines, entry.search, entry.replacement, entry.search_type, entry.replace_type, entry.inserting);
  });
}

TextEdit TRVActionReplaseString::FindString(TextFile& lines, const std::string& search, const std::string& replacement,
                                            uint32_t search_type, uint32_t replace_type, bool inserting) {
  TextEdit edit;
  // Only the lines there before the entry are searched. Lines inserted so far less lines
  // deleted: line i of those is line i + shift now, and still unchanged when it is reached.
  const size_t original = lines.size();
  std::ptrdiff_t shift = 0;
  for (size_t i = 0; i < original; ++i) {
    const size_t at = static_cast<size_t>(static_cast<std::ptrdiff_t>(i) + shift);
    const std::vector<size_t> positions = match_positions(lines.line(at), search, search_type);
    if (positions.empty()) continue;
    if (!inserting) {
      // Each in-line edit starts again from the line as it was: the last occurrence's stays.
      change_line(lines, edit, at, ReplaseString(lines.line(at), replacement, search.size(), positions.back(), replace_type));
      continue;
    }
    for (size_t match = 0; match < positions.size(); ++match) {
      const size_t live = static_cast<size_t>(static_cast<std::ptrdiff_t>(i) + shift);
      if (replace_type == rtReplace) {
        change_line(lines, edit, live, replacement);
      } else if (replace_type == rtInsertBefore) {
        // An insertion that is already there does not happen, and leaves nothing to undo.
        if (lines.line(live) == replacement) continue;
        insert_line(lines, edit, live, replacement);
        ++shift;
      } else if (replace_type == rtInsertAfter) {
        if (live + 1 < lines.size() && lines.line(live + 1) == replacement) continue;
        insert_line(lines, edit, live + 1, replacement);
        ++shift;
      } else if (replace_type == rtDelete) {
        erase_line(lines, edit, live);
        --shift;
        break;
      }
    }
  }
  return edit;
}

std::string TRVActionReplaseString::ReplaseString(const std::string& line, const std::string& replacement,
                                                  size_t length, size_t position, uint32_t replace_type) {
  const size_t before = std::min(position > 0 ? position - 1 : 0, line.size());
  switch (replace_type) {
    case rtReplace: return replacement;
    // The text before the match stays in front of the insertion.
    case rtInsertBefore: return line.substr(0, before) + replacement + line.substr(before);
    // Up to the end of the match, then the replacement; the rest of the line goes.
    case rtInsertAfter: return line.substr(0, std::min(before + length, line.size())) + replacement;
    default: return {};
  }
}

bool TRVActionReplaseString::ApplyUndo(TextFile& lines, const ReplaceEntry& entry) {
  const size_t near = entry.search_type;
  if (entry.replace_type == rtReinsert) {
    lines.insert_line(std::min(near, lines.size()), entry.replacement);
    return true;
  }
  if (entry.replace_type != rtRestore && entry.replace_type != rtRemove) return false;
  const std::optional<size_t> found = lines.nearest_equal(entry.search, near);
  if (!found) return false;
  if (entry.replace_type == rtRestore) {
    lines.set_line(*found, entry.replacement);
  } else if (entry.replace_type == rtRemove) {
    lines.erase_line(*found);
  }
  return true;
}

void TRVActionReplaseString::BeforeInstall() {
  engine::TRVActionManager* manager = rActionManager();
  std::vector<ReplaceEntry> undo = std::move(undo_);
  undo_.clear();
  if (manager == nullptr) return;
  // One load and one write for each run of entries on the same file.
  for (auto from = undo.crbegin(); from != undo.crend();) {
    auto to = std::find_if(from, undo.crend(), [&](const ReplaceEntry& entry) {
      return !base::equal_ignoring_case(entry.path, from->path);
    });
    undo_lines(*manager, from, to);
    from = to;
  }
}

void TRVActionReplaseString::undo_lines(engine::TRVActionManager& m,
                                        std::vector<ReplaceEntry>::const_reverse_iterator from,
                                        std::vector<ReplaceEntry>::const_reverse_iterator to) {
  platform::FileSystem& files = m.files();
  auto fail = [&] { (void)report_failure(*this, m, [this] { ShowErrorMessageInstall(); }); };
  auto target = target_in_game(m, from->path);
  if (!target) return fail();
  reset_attributes(files, *target);
  // A file that is gone has nothing to give back; an emptied one may get its lines again.
  auto lines = load_text_file(files, *target);
  if (!lines && !is_missing(lines.error())) return fail();
  if (!lines) return;
  const bool rollback = rolling_back(m);
  bool changed = false;
  bool saved = true;  // whether the record being put back was saved
  for (auto entry = from; entry != to; ++entry) {
    // Each record starts with its rtSaved entry, newest first.
    if (entry->replace_type == rtSaved) {
      saved = !rollback || lines->fingerprint() == entry->search;
      continue;
    }
    if (saved) changed = ApplyUndo(*lines, *entry) || changed;
  }
  if (changed && !save_text_file(files, *target, *lines)) fail();
}

void TRVActionReplaseString::record_for_readme(engine::TRVActionManager& m, const ReplaceEntry& entry) {
  inifiles::TSPMemIniFile& store = m.RunConfig();
  if (!store.ValueExists(kReadmeSection, rComponentID())) store.WriteString(kReadmeSection, rComponentID(), rComponentID());
  const int n = store.ValueExists(kStringsSection, kCountKey) ? store.ReadInteger(kStringsSection, kCountKey, 0) + 1 : 1;
  store.WriteString(kStringsSection, numbered(kSearchKey, n), entry.search);
  store.WriteString(kStringsSection, numbered(kReplacementKey, n), entry.replacement);
  store.WriteString(kStringsSection, numbered(kPathKey, n), entry.path);
  store.WriteString(kStringsSection, numbered(kSearchTypeKey, n), std::to_string(entry.search_type));
  store.WriteString(kStringsSection, numbered(kReplaceTypeKey, n), std::to_string(entry.replace_type));
  store.WriteString(kStringsSection, numbered(kInsertingKey, n), entry.inserting ? kTrue : kFalse);
  store.WriteString(kStringsSection, kCountKey, std::to_string(n));
}

bool TRVActionReplaseString::WriteToReadme() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return false;
  engine::TRVActionManager& m = *manager;
  const std::string language = m.rCurrentLanguage();
  auto phrase = [&](size_t n) { return rLangPhrase(n, language); };
  const inifiles::TSPMemIniFile& store = m.RunConfig();
  m.readme_lines.push_back(phrase(kPhraseReadmeHeading));
  bool described = false;
  const int count = store.ReadInteger(kStringsSection, kCountKey, 0);
  for (int n = 1; n <= count; ++n) {
    const std::string path = store.ReadString(kStringsSection, numbered(kPathKey, n), "");
    const std::string search = store.ReadString(kStringsSection, numbered(kSearchKey, n), "");
    const std::string replacement = store.ReadString(kStringsSection, numbered(kReplacementKey, n), "");
    if (path.empty() || search.empty() || replacement.empty()) continue;
    m.readme_lines.emplace_back();
    m.readme_lines.push_back(phrase(kPhraseInTheFile) + " - " + path);
    m.readme_lines.push_back(phrase(kPhraseFindTheLine));
    const int search_type = store.ReadInteger(kStringsSection, numbered(kSearchTypeKey, n), -1);
    if (search_type >= 0 && search_type < static_cast<int>(kSearchTypeCount)) {
      m.readme_lines.push_back(phrase(kPhraseFirstSearchType + static_cast<size_t>(search_type)) + " " + search + " " +
                               phrase(kPhraseAnd) + " ");
    }
    const int replace_type = store.ReadInteger(kStringsSection, numbered(kReplaceTypeKey, n), -1);
    if (replace_type >= 0 && replace_type < static_cast<int>(rtDelete)) {
      m.readme_lines.push_back(phrase(kPhraseFirstReplaceType + static_cast<size_t>(replace_type)) + " " + replacement);
    }
    described = true;
  }
  return described;
}

const std::vector<std::string>& replace_string_phrase_table() {
  static const std::vector<std::string> table = {
      "[ru]",
      "1=Редактирование текстовых файлов:",
      "2=Внесите изменения в текстовые файлы ",
      "3=в файле",
      "4=Найдите строку, которая",
      "5=начинается с:",
      "6=полностью совпадает со строкой:",
      "7=содержит:",
      "8=и",
      "9=замените её на:",
      "10=вставьте перед этой строкой:",
      "11=вставьте после этой строки:",
      "[en]",
      "1=Editing text files:",
      "2=Make changes to text files ",
      "3=in the file",
      "4=Find the line, which",
      "5=begins with:",
      "6=completely coincides with the line:",
      "7=contains:",
      "8=and",
      "9=replace it with:",
      "10=insert till this line:",
      "11=insert after this line:",
      "[de]",
      "1=Bearbeiten von Textdateien:",
      "2=Nehmen Sie Aenderungen an den Textdateien vor ",
      "3=in der Datei",
      "4=Suchen Sie die Zeile, die",
      "5=beginnt mit:",
      "6=vollstaendig uebereinstimmt mit der Zeile:",
      "7=enthaelt:",
      "8=und",
      "9=ersetzen Sie sie durch:",
      "10=fuegen Sie vor dieser Zeile ein:",
      "11=fuegen Sie nach dieser Zeile ein:",
  };
  return table;
}

}  // namespace varnel::actions
