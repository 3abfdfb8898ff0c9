/*
 * Installs "N6" settings entries. It reads them from the record payload, may replace each key with
 * a model key stored in the mod data, and then either edits the file through a TextEditBatch or,
 * in a manual install, stores the new lines in the run config for WriteToReadme. ReplaceStr
 * rewrites the matching lines and raises OnNewFindedString for each one; NewFindedString then
 * collects the change into edit_. found_ and edit_ are shared by the two, so the callback must
 * fire during ReplaceStr, after found_ has been set.
 */
#include "actions/settings_action.h"

#include <algorithm>
#include <optional>

#include "actions/action_steps.h"
#include "base/text.h"
#include "engine/action_manager.h"
#include "inifiles/mem_ini_file.h"

namespace varnel::actions {

namespace {

// Phrase numbers, matching the "n=" prefixes in settings_phrase_table.
constexpr size_t kPhraseDescription = 1;
constexpr size_t kPhraseDescriptionMore = 2;
constexpr size_t kPhraseInTheFile = 3;
constexpr size_t kPhraseReplaceLines = 4;
constexpr size_t kPhraseWith = 5;
constexpr size_t kPhraseGameFolder = 6;

// Values GetLinks stores as links[0] and links[1].
constexpr uint32_t kLinkKind = 6;
constexpr uint32_t kLinkUndo = 5;

// Each component that recorded readme lines is listed in this section.
constexpr std::string_view kReadmeSection = "ALL";
// The replacement model's keys, by key number (written by the model record).
constexpr std::string_view kModelSection = "N6";
// kFilesSection maps each path to its count of recorded lines. Each path also has its own section,
// named with kFileSectionPrefix plus the path, that holds SEARCH_KEYn and REPLACE_VALUEn counted
// from 1.
constexpr std::string_view kFilesSection = "IMG_SETTINGS";
constexpr std::string_view kFileSectionPrefix = "IMG_SETTINGS_";
constexpr std::string_view kSearchKey = "SEARCH_KEY";
constexpr std::string_view kReplaceKey = "REPLACE_VALUE";

// Only space and tab count as blanks, as in without_blanks.
bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

// Whether `line` without its spaces and tabs begins with `stripped_key`; most lines of a
// settings file differ within a few characters, so nothing is copied to tell.
bool begins_ignoring_blanks(std::string_view line, std::string_view stripped_key) {
  // "Admir al\t1" matches key "Admiral". A line that ends before the key is used up returns false,
  // and an empty key matches every line.
  size_t next = 0;
  for (char c : line) {
    if (next == stripped_key.size()) break;
    if (c == ' ' || c == '\t') continue;
    if (c != stripped_key[next]) return false;
    ++next;
  }
  return next == stripped_key.size();
}

// numbered("SEARCH_KEY", 3) gives "SEARCH_KEY3".
std::string numbered(std::string_view key, int n) { return std::string(key) + std::to_string(n); }

}  // namespace

TRVActionGTASettings::TRVActionGTASettings(platform::FileSystem& files)
    : TRVAction("N6", &settings_record_kind(), files) {
  wLangList(settings_phrase_table());
  OnNewFindedString = [this](TRVActionGTASettings& sender, const std::string& path, const std::string& data) {
    NewFindedString(sender, path, data);
  };
  GetLinks();
}

// links[1] is handed to TextEditBatch in InstallMod as the undo record's link.
void TRVActionGTASettings::GetLinks() { links = {kLinkKind, kLinkUndo}; }

// Without a manager there is no description; otherwise phrases 1 and 2 are joined directly.
std::string TRVActionGTASettings::GetDiscriptionAction() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return {};
  return rLangPhrase(kPhraseDescription, manager->rCurrentLanguage()) +
         rLangPhrase(kPhraseDescriptionMore, manager->rCurrentLanguage());
}

std::string TRVActionGTASettings::DeleteSpecSimbo(std::string_view text) { return without_blanks(text); }

// Counts blanks and key characters up to the first other character once the key is used up, or up
// to a mismatch, and stops before the last character. For "Admiral 1" and key "Admiral", the seven
// key characters and the space count, then '1' is the last character, which gives 8.
size_t TRVActionGTASettings::GetKeyCount(const std::string& line, const std::string& stripped_key) {
  // Counted in characters, as the line is read.
  const std::u16string text = base::utf8_to_utf16(line);
  const std::u16string key = base::utf8_to_utf16(stripped_key);
  size_t count = 0;
  size_t next = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (!is_blank(text[i])) {
      if (next >= key.size() || text[i] != key[next]) break;
      ++next;
    }
    ++count;
  }
  return count;
}

// Every matching line becomes the unstripped key, a space and the value. changed is set only if
// some line's text actually differed.
TextEdit TRVActionGTASettings::ReplaceStr(TextFile& lines, const std::string& key, const std::string& value) {
  edit_ = {};
  const std::string stripped_key = DeleteSpecSimbo(key);
  const std::string new_line = key + " " + value;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines.line(i);
    if (!begins_ignoring_blanks(line, stripped_key)) continue;
    // The remainder starts at character GetKeyCount (from 1; 0 counts as 1).
    const std::u16string text = base::utf8_to_utf16(line);
    // The count turns into a 0-based start: 8 gives 7, so "Admiral 1" passes " 1". A count of 0
    // gives 0, and the start never passes the end of the text.
    const size_t from = std::min(std::max<size_t>(GetKeyCount(line, stripped_key), 1) - 1, text.size());
    // Set before the callback, so that NewFindedString sees this line.
    found_ = {LineChange::Kind::kChanged, i, line, new_line};
    // The key goes in as the callback's path argument.
    if (OnNewFindedString) OnNewFindedString(*this, key, base::utf16_to_utf8(text.substr(from)));
    if (line != new_line) edit_.changed = true;
    lines.set_line(i, new_line);
  }
  return std::move(edit_);
}

void TRVActionGTASettings::NewFindedString(TRVActionGTASettings& sender, const std::string& wPath,
                                           const std::string& wData) {
  (void)sender;
  (void)wPath;
  (void)wData;
  // The whole former line comes back, whatever its spacing; a line that already read so
  // was not changed and has nothing to undo.
  if (found_.former != found_.now) edit_.changes.push_back(found_);
}

// Without a manager nothing happens. A missing count fails the batch; otherwise
// run_text_edit_record calls the lambda once per entry, and a failed entry read returns nullopt.
void TRVActionGTASettings::InstallMod() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return;
  engine::TRVActionManager& m = *manager;
  engine::PackageSource& in = m.RecordPayload();
  TextEditBatch batch(*this, m, links[1], [this] { ShowErrorMessageInstall(); });
  auto count = read_settings_count(in);
  if (!count) {
    (void)batch.fail();
    return;
  }
  run_text_edit_record(batch, in, *count, kSettingsEntrySize, [&]() -> std::optional<TextEditEnd> {
    auto entry = read_settings_entry(in);
    if (!entry) return std::nullopt;
    return install_entry(m, batch, std::move(*entry));
  });
}

TextEditEnd TRVActionGTASettings::install_entry(engine::TRVActionManager& m, TextEditBatch& batch, SettingsEntry entry) {
  // The model key is looked up by the entry's key number; an empty result keeps the entry's own
  // key.
  const std::string model_key = m.ModData().ReadString(kModelSection, std::to_string(entry.key_number), "");
  if (!model_key.empty()) entry.key = model_key;
  // A manual install only records the entry for the readme and goes on to the next one.
  if (!m.AutoInstall) {
    record_for_readme(m, entry);
    return TextEditEnd::kNext;
  }
  return batch.edit(entry.path, [&](TextFile& lines) { return ReplaceStr(lines, entry.key, entry.value); });
}

void TRVActionGTASettings::record_for_readme(engine::TRVActionManager& m, const SettingsEntry& entry) {
  inifiles::TSPMemIniFile& store = m.RunConfig();
  if (!store.ValueExists(kReadmeSection, rComponentID())) store.WriteString(kReadmeSection, rComponentID(), rComponentID());
  // Entries on the same path number 1, 2, 3 and so on: a second entry on one file writes
  // SEARCH_KEY2 and REPLACE_VALUE2 and sets that file's count to 2.
  const int n = store.ValueExists(kFilesSection, entry.path) ? store.ReadInteger(kFilesSection, entry.path, 0) + 1 : 1;
  const std::string section = std::string(kFileSectionPrefix) + entry.path;
  store.WriteString(section, numbered(kSearchKey, n), entry.key);
  store.WriteString(section, numbered(kReplaceKey, n), entry.key + " " + entry.value);
  store.WriteString(kFilesSection, entry.path, std::to_string(n));
}

// For each recorded path, adds a blank line, a file heading and the replace phrase, then every
// line whose search key and replacement are both set. Returns true only if at least one line was
// listed.
bool TRVActionGTASettings::WriteToReadme() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return false;
  engine::TRVActionManager& m = *manager;
  const std::string language = m.rCurrentLanguage();
  auto phrase = [&](size_t n) { return rLangPhrase(n, language); };
  const inifiles::TSPMemIniFile& store = m.RunConfig();
  inifiles::StringList paths;
  store.ReadSection(kFilesSection, paths);
  bool listed = false;
  for (const std::string& path : paths) {
    m.readme_lines.emplace_back();
    m.readme_lines.push_back(phrase(kPhraseInTheFile) + " - [" + phrase(kPhraseGameFolder) + "]\\" + path);
    m.readme_lines.push_back(phrase(kPhraseReplaceLines) + phrase(kPhraseWith));
    const std::string section = std::string(kFileSectionPrefix) + path;
    const int count = store.ReadInteger(kFilesSection, path, 0);
    for (int n = 1; n <= count; ++n) {
      const std::string line = store.ReadString(section, numbered(kReplaceKey, n), "");
      if (store.ReadString(section, numbered(kSearchKey, n), "").empty() || line.empty()) continue;
      m.readme_lines.push_back(line);
      listed = true;
    }
  }
  return listed;
}

const std::vector<std::string>& settings_phrase_table() {
  // Built once; "[xx]" lines open a language and "n=" lines give phrase n.
  static const std::vector<std::string> table = {
      "[ru]",
      "1=Замена настроек транспорта",
      "2=(Внесите изменения в текстовые файлы)",
      "3=В файле",
      "4=Замените строки с настройками",
      "5= на:",
      "6=Папка игры",
      "[en]",
      "1=Replacement options for transport",
      "2=(Make changes to text files)",
      "3=In the file",
      "4=Replace the lines with the settings",
      "5=with:",
      "6=Game folder",
      "[de]",
      "1=Ersetzen der Fahrzeugeinstellungen",
      "2=(Aenderungen an Textdateien vornehmen)",
      "3=In der Datei",
      "4=Ersetzen Sie die Zeilen mit den Einstellungen",
      "5= durch:",
      "6=Spielordner",
  };
  return table;
}

}  // namespace varnel::actions
