/*
 * Reads and writes the plain texts behind the Linux shell: the XDG user-dirs file and desktop
 * entries. xdg_user_dir scans the file line by line for one assignment. split_arguments turns a
 * command-line tail into words. desktop_entry_text quotes each word for the Exec line and then
 * escapes every field value. None of it touches the file system.
 */
#include "platform/shell_text.h"

#include "base/text.h"

namespace varnel::platform {

namespace {

// A quoted value that starts with this is taken relative to the home folder passed in.
constexpr std::string_view kHomePrefix = "$HOME";
constexpr char kQuote = '"';
constexpr char kEscape = '\\';
// Characters the launcher treats specially inside a quoted argument.
constexpr std::string_view kQuotedSpecials = "\"`$\\";
// A field code ("%f") starts with it; a literal one is written twice.
constexpr char kFieldCode = '%';

// A string value of a desktop entry: the backslash is its one escape.
std::string escaped_value(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == kEscape) out += kEscape;
    out += c;
  }
  return out;
}

// Escapes the launcher's specials with a backslash and doubles %, so the word a"b%c becomes
// "a\"b%%c".
std::string quoted_argument(std::string_view word) {
  std::string out(1, kQuote);
  for (char c : word) {
    if (kQuotedSpecials.find(c) != std::string_view::npos) out += kEscape;
    if (c == kFieldCode) out += kFieldCode;
    out += c;
  }
  out += kQuote;
  return out;
}

}  // namespace

// Bytes are taken unsigned, so UTF-8 bytes at 0x80 and above count as ordinary text.
bool has_control_character(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// Leading blanks are skipped, the line must start with exactly `name=`, and the value must be in
// double quotes. With home /home/u, "$HOME/Desktop" gives /home/u/Desktop. A value that is
// relative or unquoted is skipped, and a backslash keeps the character after it.
std::optional<std::string> xdg_user_dir(std::string_view file_text, std::string_view name, std::string_view home) {
  std::optional<std::string> found;
  size_t start = 0;
  // `<=` lets a last line without a newline be read; a final newline yields one empty line, which
  // matches nothing.
  while (start <= file_text.size()) {
    size_t end = file_text.find('\n', start);
    if (end == std::string_view::npos) end = file_text.size();
    std::string_view line = file_text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.substr(0, name.size()) != name || line.substr(name.size(), 1) != "=") continue;
    std::string_view value = line.substr(name.size() + 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.remove_suffix(1);
    if (value.size() < 2 || value.front() != kQuote || value.back() != kQuote) continue;
    value = value.substr(1, value.size() - 2);
    std::string path;
    if (value.substr(0, kHomePrefix.size()) == kHomePrefix) {
      path = std::string(home);
      value.remove_prefix(kHomePrefix.size());
    } else if (value.empty() || value.front() != '/') {
      continue;
    }
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == kEscape && i + 1 < value.size()) ++i;
      path += value[i];
    }
    // The last assignment counts, as when the shell reads the file.
    found = std::move(path);
  }
  return found;
}

bool is_web_address(std::string_view text) {
  for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (text.size() > scheme.size() && base::equal_ignoring_case(text.substr(0, scheme.size()), scheme)) {
      return text.find_first_of(" \t") == std::string_view::npos && !has_control_character(text);
    }
  }
  return false;
}

// Quotes toggle grouping and are dropped, and there is no escape for a quote. A pair of quotes
// alone still makes an empty word, since it sets in_word: a "" "b c" gives a, an empty word, and b
// c.
std::vector<std::string> split_arguments(std::string_view arguments) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (char c : arguments) {
    if (c == kQuote) {
      quoted = !quoted;
      in_word = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

// Every text is checked before any output is built, so a refused entry yields no partial text.
base::Result<std::string> desktop_entry_text(const DesktopEntry& entry) {
  std::vector<std::string_view> texts = {entry.name, entry.program, entry.working_folder, entry.icon};
  for (const std::string& argument : entry.arguments) texts.push_back(argument);
  for (std::string_view text : texts) {
    if (has_control_character(text)) {
      return base::make_error(base::error::kInvalidParameter, "a shortcut text holds a control character");
    }
  }
  if (entry.program.empty()) return base::make_error(base::error::kInvalidParameter, "a shortcut needs a program");
  std::string exec = quoted_argument(entry.program);
  for (const std::string& argument : entry.arguments) exec += " " + quoted_argument(argument);
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += "Name=" + escaped_value(entry.name) + "\n";
  // The Exec line is quoted first and then escaped as a value, so each backslash that quoting
  // added is doubled again in the file.
  text += "Exec=" + escaped_value(exec) + "\n";
  if (!entry.working_folder.empty()) text += "Path=" + escaped_value(entry.working_folder) + "\n";
  if (!entry.icon.empty()) text += "Icon=" + escaped_value(entry.icon) + "\n";
  text += "Terminal=false\n";
  return text;
}

}  // namespace varnel::platform
