// The readme of a manual install: the mod's name and description, the numbered
// instructions of the actions that did work, author and uploader, and the maker's notice;
// beside it an internet shortcut to the maker's site.
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/path_text.h"
#include "engine/action_manager.h"
#include "inifiles/ini_file.h"
#include "inifiles/mem_ini_file.h"

namespace varnel::engine {

namespace {

// These are the indices handed to rLangPhrase for the readme's fixed lines; phrases 11 through 14
// inclusive are written one after another.
constexpr size_t kPhraseInstructions = 1;
constexpr size_t kPhraseAuthor = 2;
constexpr size_t kPhraseAuthorSite = 3;
constexpr size_t kPhraseUploader = 4;
constexpr size_t kPhraseDownloadedFrom = 5;
constexpr size_t kPhraseFollowUs = 10;
constexpr size_t kFirstSocialPhrase = 11;
constexpr size_t kLastSocialPhrase = 14;

constexpr std::string_view kReadmeName = "readme.txt";
constexpr std::string_view kShortcutName = "Torlane.url";
// The UTF-8 byte order mark, written at the very start of the readme.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

// Appends `text` as lines: each line break starts a new line.
void add_lines(std::vector<std::string>& lines, std::string_view text) {
  // Splits on LF and drops one CR before it: "a\r\nb\n" gives "a", "b" and a final empty line, and
  // empty text gives one empty line.
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

base::Status write_text_file(platform::FileSystem& files, const std::string& path, std::string_view text) {
  // kCreateAlways replaces any earlier file of that name.
  auto file = files.open(path, platform::Access::kWrite, platform::share::kNone, platform::Disposition::kCreateAlways);
  if (!file) return file.error();
  return (*file)->write_all({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace

void TRVActionManager::PrepareReadme() {
  inifiles::TSPMemIniFile& data = ModData();
  readme_lines.push_back(data.ReadString("MOD_DESCRIPTION", "MOD_NAME", ""));
  readme_lines.emplace_back(kSeparatorLine);
  base::MemoryStream description;
  data.ReadBinaryStream("MOD_DESCRIPTION", "DESCRIPTION", description);
  const auto& bytes = description.bytes();
  std::string text(bytes.begin(), bytes.end());
  // Keeps the text before the first NUL; when there is none, find returns npos and substr keeps
  // all of it.
  text = text.substr(0, text.find('\0'));
  // An empty description adds neither lines nor its separator.
  if (!text.empty()) {
    add_lines(readme_lines, text);
    readme_lines.emplace_back(kSeparatorLine);
  }
  readme_lines.push_back(rLangPhrase(kPhraseInstructions, current_language_));
  readme_lines.emplace_back(kSeparatorLine);
}

void TRVActionManager::WriteInstructions() {
  inifiles::StringList keys;
  RunConfig().ReadSection("ALL", keys);
  size_t number = 0;
  for (const std::string& key : keys) {
    // Numbers follow the order of the keys in section ALL and advance for every key, even one that
    // no action matches. Several actions of one component share its number.
    ++number;
    // Loops over a copy of install_list_, so changes to the list during the loop do not disturb
    // the iteration.
    for (TRVAction* action : std::vector<TRVAction*>(install_list_)) {
      if (action->rComponentID() != key) continue;
      add_lines(readme_lines, std::to_string(number) + ") " + action->GetDiscriptionAction());
      // A separator follows only when WriteToReadme returns true.
      if (action->WriteToReadme()) readme_lines.emplace_back(kSeparatorLine);
    }
  }
}

void TRVActionManager::FinalizeReadme() {
  inifiles::TSPMemIniFile& data = ModData();
  const std::string& language = current_language_;
  const std::string author = data.ReadString("AUTOR_DESCRIPTION", "AUTOR_NAME", "");
  const std::string author_web = data.ReadString("AUTOR_DESCRIPTION", "AUTOR_WEB", "");
  const std::string uploader = data.ReadString("UPLOADER_DESCRIPTION", "UPLOADER_NAME", "");
  if (!author.empty()) readme_lines.push_back(rLangPhrase(kPhraseAuthor, language) + author);
  if (!author_web.empty()) readme_lines.push_back(rLangPhrase(kPhraseAuthorSite, language) + author_web);
  if (!uploader.empty()) readme_lines.push_back(rLangPhrase(kPhraseUploader, language) + uploader);
  // The separator closes the author block only when at least one of its lines was written.
  if (!author.empty() || !author_web.empty() || !uploader.empty()) readme_lines.emplace_back(kSeparatorLine);
  readme_lines.push_back(rLangPhrase(kPhraseDownloadedFrom, language));
  readme_lines.push_back(rLangPhrase(kPhraseFollowUs, language));
  for (size_t n = kFirstSocialPhrase; n <= kLastSocialPhrase; ++n) readme_lines.push_back(rLangPhrase(n, language));

  // Each line, the last one included, ends with CR LF.
  std::string readme(kByteOrderMark);
  for (const std::string& line : readme_lines) {
    readme += line;
    readme += kLineEnd;
  }
  (void)write_text_file(files_, base::join_path(game_path_, kReadmeName), readme);
  try {
    // Writes an ini file whose section InternetShortcut has the key URL set to site_address; any
    // EIniFileException is swallowed.
    inifiles::TSPIniFile shortcut(base::join_path(game_path_, kShortcutName), files_);
    shortcut.WriteString("InternetShortcut", "URL", site_address);
  } catch (const inifiles::EIniFileException&) {
    // The shortcut is a convenience; the readme beside it says everything.
  }
}

}  // namespace varnel::engine
