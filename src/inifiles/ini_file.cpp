/*
 * Keeps no content between calls; only the file name and file system persist. Every operation
 * reads the whole file into a Document holding its lines and the encoding found. FindSection then
 * gives the span of the first matching section, and FindKey gives the first matching key line
 * within it. Writers edit the line vector and write the whole file back in the encoding it was
 * read in, so each call sees what earlier writes left in the file.
 */
#include "inifiles/ini_file.h"

#include <optional>
#include <utility>
#include <vector>

#include "base/text.h"
#include "inifiles/hashed_string_list.h"
#include "inifiles/ini_text.h"

namespace varnel::inifiles {
namespace {

// A file the store has not created yet is written in the ANSI code page, as the system's
// INI routines write one.
constexpr Encoding kNewFileEncoding = Encoding::kAnsi;
// The length is given explicitly so that the zero character belongs to the set; without it the
// view would end before the zero.
constexpr std::string_view kLineBreakCharacters{"\r\n\0", 3};

struct Document {
  std::vector<std::string> lines;
  // A missing file reads as a Document with this default, so the first write creates the file in
  // ANSI.
  Encoding encoding = kNewFileEncoding;
};

// Lines [header, end) of a section: its header line and everything up to the next header.
struct SectionSpan {
  size_t header;
  size_t end;
};

// Blanks are stripped first, so "  [ Main ]  " names the section "Main".
std::optional<std::string_view> HeaderName(std::string_view line) { return SectionHeaderName(StripBlanks(line)); }

// The name of a key line, stripped; nothing for headers, comments and bare lines.
std::optional<std::string_view> KeyName(std::string_view line) {
  std::string_view stripped = StripBlanks(line);
  // " ;a=b" is a comment and gives nothing; " Key = 5 " gives "Key".
  if (stripped.empty() || stripped.front() == ';' || SectionHeaderName(stripped)) return std::nullopt;
  auto name = LineName(stripped);
  if (!name) return std::nullopt;
  return StripBlanks(*name);
}

// Callers pass only lines on which KeyName found an "=", so find never misses here. " a = b=c "
// gives "b=c".
std::string_view KeyValue(std::string_view line) { return StripBlanks(line.substr(line.find('=') + 1)); }

// Example: with lines "[A]", "x=1", "[B]", section "a" gives the span {0, 2}. Comments and blank
// lines before the next header belong to the span.
std::optional<SectionSpan> FindSection(const Document& document, std::string_view section) {
  const auto& lines = document.lines;
  for (size_t i = 0; i < lines.size(); ++i) {
    auto name = HeaderName(lines[i]);
    if (!name || !base::equal_ignoring_case(*name, section)) continue;
    size_t end = i + 1;
    while (end < lines.size() && !HeaderName(lines[end])) ++end;
    return SectionSpan{i, end};
  }
  return std::nullopt;
}

std::optional<size_t> FindKey(const Document& document, SectionSpan span, std::string_view key) {
  for (size_t i = span.header + 1; i < span.end; ++i) {
    auto name = KeyName(document.lines[i]);
    if (name && base::equal_ignoring_case(*name, key)) return i;
  }
  return std::nullopt;
}

// A missing file reads as an empty one.
base::Result<Document> ReadDocument(platform::FileSystem& files, const std::string& path) {
  if (!files.file_exists(path)) return Document{};
  auto bytes = ReadWholeFile(files, path);
  if (!bytes) return bytes.error();
  // Files without a byte-order mark are taken as ANSI.
  DecodedText decoded = DecodeIniBytes(*bytes, kNewFileEncoding);
  return Document{SplitLines(decoded.text), decoded.encoding};
}

base::Status WriteDocument(platform::FileSystem& files, const std::string& path, const Document& document) {
  // JoinLines puts CR LF after the last line too.
  return WriteWholeFile(files, path, EncodeIniText(JoinLines(document.lines), document.encoding));
}

[[noreturn]] void RaiseUnableToWrite(const std::string& path) {
  throw EIniFileException("Unable to write to " + path);
}

bool BreaksLines(std::string_view text) { return text.find_first_of(kLineBreakCharacters) != std::string_view::npos; }

// The length is counted in UTF-16 units, so a value of 3000 units comes back as its first 2047.
std::string TruncatedValue(std::string_view value) {
  std::u16string units = base::utf8_to_utf16(value);
  if (units.size() <= TSPIniFile::kMaxValueLength) return std::string(value);
  units.resize(TSPIniFile::kMaxValueLength);
  return base::utf16_to_utf8(units);
}

}  // namespace

TSPIniFile::TSPIniFile(std::string file_name, platform::FileSystem& files)
    : TSPCustomIniFile(std::move(file_name)), files_(files) {}

// UpdateFile has nothing to write here, so ignoring its status loses nothing.
TSPIniFile::~TSPIniFile() { (void)UpdateFile(); }

base::Status TSPIniFile::UpdateFile() { return {}; }

std::string TSPIniFile::ReadString(std::string_view section, std::string_view key,
                                   std::string_view default_value) const {
  auto document = ReadDocument(files_, FileName());
  // A file that exists but cannot be read gives the default, as a missing key does.
  if (!document) return std::string(default_value);
  auto span = FindSection(*document, section);
  auto line = span ? FindKey(*document, *span, key) : std::nullopt;
  if (!line) return std::string(default_value);
  return TruncatedValue(KeyValue(document->lines[*line]));
}

void TSPIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // These checks come before the read, so a refused write never touches the file.
  if (BreaksLines(section) || BreaksLines(key) || BreaksLines(value)) RaiseUnableToWrite(FileName());
  auto document = ReadDocument(files_, FileName());
  if (!document) RaiseUnableToWrite(FileName());
  auto& lines = document->lines;
  // Key and value are written as given. Replacing a line drops its old spacing, and the name is
  // now spelled as passed in this call.
  std::string key_line = std::string(key) + "=" + std::string(value);
  if (auto span = FindSection(*document, section)) {
    if (auto line = FindKey(*document, *span, key)) {
      lines[*line] = std::move(key_line);
    } else {
      // After the section's last non-blank line, so that a blank line before the next
      // section stays where it is.
      size_t at = span->end;
      while (at > span->header + 1 && StripBlanks(lines[at - 1]).empty()) --at;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(key_line));
    }
  } else {
    // A new section goes at the end of the file. Writing key "a" with value "1" to section "Main"
    // in an empty file gives "[Main]" and "a=1", each ending in CR LF.
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(std::move(key_line));
  }
  if (!WriteDocument(files_, FileName(), *document)) RaiseUnableToWrite(FileName());
}

void TSPIniFile::ReadSection(std::string_view section, StringList& list) const {
  // The list is cleared first, so a read failure or a missing section leaves it empty.
  list.clear();
  auto document = ReadDocument(files_, FileName());
  if (!document) return;
  auto span = FindSection(*document, section);
  if (!span) return;
  for (size_t i = span->header + 1; i < span->end; ++i) {
    // Names come in file order and stripped; duplicate names are listed each time.
    if (auto name = KeyName(document->lines[i])) list.emplace_back(*name);
  }
}

void TSPIniFile::ReadSections(StringList& list) const {
  list.clear();
  auto document = ReadDocument(files_, FileName());
  if (!document) return;
  for (const std::string& line : document->lines) {
    // Every header line is listed, including repeated names.
    if (auto name = HeaderName(line)) list.emplace_back(*name);
  }
}

void TSPIniFile::ReadSectionValues(std::string_view section, StringList& list) const {
  list.clear();
  auto document = ReadDocument(files_, FileName());
  if (!document) return;
  auto span = FindSection(*document, section);
  if (!span) return;
  for (size_t i = span->header + 1; i < span->end; ++i) {
    const std::string& line = document->lines[i];
    if (auto name = KeyName(line)) list.push_back(std::string(*name) + "=" + TruncatedValue(KeyValue(line)));
  }
}

// Only the first section with that name is removed, together with its comments and blank lines up
// to the next header. An unreadable file raises; a missing section leaves the file unwritten.
void TSPIniFile::EraseSection(std::string_view section) {
  auto document = ReadDocument(files_, FileName());
  if (!document) RaiseUnableToWrite(FileName());
  auto span = FindSection(*document, section);
  if (!span) return;
  auto& lines = document->lines;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(span->header),
              lines.begin() + static_cast<std::ptrdiff_t>(span->end));
  if (!WriteDocument(files_, FileName(), *document)) RaiseUnableToWrite(FileName());
}

// Only the first matching key line is removed, and the write's status is discarded.
void TSPIniFile::DeleteKey(std::string_view section, std::string_view key) {
  auto document = ReadDocument(files_, FileName());
  if (!document) return;
  auto span = FindSection(*document, section);
  auto line = span ? FindKey(*document, *span, key) : std::nullopt;
  if (!line) return;
  document->lines.erase(document->lines.begin() + static_cast<std::ptrdiff_t>(*line));
  (void)WriteDocument(files_, FileName(), *document);
}

}  // namespace varnel::inifiles
