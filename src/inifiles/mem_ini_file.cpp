/*
 * Holds the whole INI content in memory. sections_ lists section names, and section_lines_ holds
 * each section's lines at the same index. AddSection and EraseSection change both together so the
 * indices stay aligned. Content arrives through LoadValues, SetStrings or the SetData calls, all
 * parsed by SetLines, and leaves through GetStrings and UpdateFile. encoding_ keeps the encoding
 * found on load, and UpdateFile writes in it.
 */
#include "inifiles/mem_ini_file.h"

#include <utility>

namespace varnel::inifiles {
namespace {

// The value of a key line found under `key`: the text after its first "=".
std::string_view ValuePart(std::string_view line) { return line.substr(line.find('=') + 1); }

std::string KeyLine(std::string_view key, std::string_view value) {
  std::string line;
  line.reserve(key.size() + 1 + value.size());
  line.append(key).append("=").append(value);
  return line;
}

}  // namespace

TSPMemIniFile::TSPMemIniFile() : TSPMemIniFile(std::string(kDefaultFileName)) {}

TSPMemIniFile::TSPMemIniFile(std::string file_name, Load load, platform::FileSystem& files)
    : TSPCustomIniFile(std::move(file_name)), files_(files) {
  // A missing or unreadable file gives an empty store; there is no one to tell yet.
  if (load == Load::kFromFile) (void)LoadValues();
}

TSPMemIniFile::TSPMemIniFile(std::string file_name, Encoding encoding, Load load, platform::FileSystem& files)
    : TSPCustomIniFile(std::move(file_name)), files_(files), encoding_(encoding) {
  if (load == Load::kFromFile) (void)LoadValues();
}

base::Status TSPMemIniFile::LoadValues() {
  // Clearing first means a failed read leaves the store empty, not holding stale content. An empty
  // file name or a missing file is not an error.
  Clear();
  if (FileName().empty() || !files_.file_exists(FileName())) return {};
  auto bytes = ReadWholeFile(files_, FileName());
  if (!bytes) return bytes.error();
  DecodedText decoded = DecodeIniBytes(*bytes, encoding_.value_or(Encoding::kAnsi));
  // After a load the detected encoding is kept, so a file read as UTF-16LE is written back as
  // UTF-16LE.
  encoding_ = decoded.encoding;
  SetLines(SplitLines(decoded.text));
  return {};
}

base::Status TSPMemIniFile::UpdateFile() {
  StringList lines;
  GetStrings(lines);
  // With no encoding known, for example content set through SetStrings and never loaded, the file
  // is written as UTF-8.
  return WriteWholeFile(files_, FileName(), EncodeIniText(JoinLines(lines), encoding_.value_or(Encoding::kUtf8)));
}

// SetLines adds a repeated header as a second section. A look-up by name returns the index from
// sections_.IndexOf.
TSPHashedStringList* TSPMemIniFile::FindSection(std::string_view section) const {
  int index = sections_.IndexOf(section);
  return index == TSPHashedStringList::kNotFound ? nullptr : section_lines_[static_cast<size_t>(index)].get();
}

std::string TSPMemIniFile::ReadString(std::string_view section, std::string_view key,
                                      std::string_view default_value) const {
  const TSPHashedStringList* lines = FindSection(section);
  int index = lines ? lines->IndexOfName(key) : TSPHashedStringList::kNotFound;
  if (index == TSPHashedStringList::kNotFound) return std::string(default_value);
  return std::string(ValuePart((*lines)[index]));
}

void TSPMemIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  TSPHashedStringList* lines = FindSection(section);
  if (!lines) lines = &AddSection(section);
  int index = lines->IndexOfName(key);
  if (index == TSPHashedStringList::kNotFound) {
    // Keys and values are not checked for line breaks here, and a new key goes at the end of its
    // section.
    lines->Add(KeyLine(key, value));
  } else {
    // Replacing in place keeps the key's position in the section.
    lines->Put(index, KeyLine(key, value));
  }
}

void TSPMemIniFile::ReadSection(std::string_view section, StringList& list) const {
  list.clear();
  const TSPHashedStringList* lines = FindSection(section);
  if (!lines) return;
  // A line without "=" is listed as an empty name, so the list keeps one entry per line.
  for (const std::string& line : lines->Lines()) list.emplace_back(LineName(line).value_or(std::string_view()));
}

void TSPMemIniFile::ReadSections(StringList& list) const { list = sections_.Lines(); }

void TSPMemIniFile::ReadSectionValues(std::string_view section, StringList& list) const {
  list.clear();
  // Lines are copied as stored ("name=value"), including lines without "=".
  if (const TSPHashedStringList* lines = FindSection(section)) list = lines->Lines();
}

void TSPMemIniFile::EraseSection(std::string_view section) {
  int index = sections_.IndexOf(section);
  if (index == TSPHashedStringList::kNotFound) return;
  sections_.Delete(index);
  // The same index is erased from both vectors so that names and line lists stay aligned.
  section_lines_.erase(section_lines_.begin() + index);
}

void TSPMemIniFile::DeleteKey(std::string_view section, std::string_view key) {
  TSPHashedStringList* lines = FindSection(section);
  if (!lines) return;
  int index = lines->IndexOfName(key);
  if (index != TSPHashedStringList::kNotFound) lines->Delete(index);
}

void TSPMemIniFile::WriteKeyList(std::string_view section, const StringList& list) {
  for (const std::string& line : list) {
    // Lines without "=" are skipped. Each line goes through WriteString, so a repeated name ends
    // with its last value.
    if (auto name = LineName(line)) WriteString(section, *name, ValuePart(line));
  }
}

void TSPMemIniFile::Clear() {
  sections_.Clear();
  section_lines_.clear();
}

TSPHashedStringList& TSPMemIniFile::AddSection(std::string_view section) {
  auto lines = std::make_unique<TSPHashedStringList>();
  // The new list takes the current case setting, so its look-ups match those of the other
  // sections.
  lines->SetCaseSensitive(CaseSensitive());
  sections_.Add(std::string(section));
  section_lines_.push_back(std::move(lines));
  // Each list lives on the heap behind its pointer, so the returned reference stays valid when
  // later AddSection calls grow the vector; SetLines depends on this.
  return *section_lines_.back();
}

void TSPMemIniFile::GetStrings(StringList& list) const {
  list.clear();
  for (int i = 0; i < sections_.Count(); ++i) {
    // Example: section "A" holding "x=1" becomes "[A]", "x=1" and "". Comments and blank lines are
    // not reproduced because SetLines never stored them.
    list.push_back("[" + sections_[i] + "]");
    const auto& lines = section_lines_[static_cast<size_t>(i)]->Lines();
    list.insert(list.end(), lines.begin(), lines.end());
    list.emplace_back();
  }
}

void TSPMemIniFile::SetStrings(const StringList& list) { SetLines(list); }

void TSPMemIniFile::SetLines(const std::vector<std::string>& lines) {
  Clear();
  TSPHashedStringList* current = nullptr;
  for (const std::string& raw : lines) {
    std::string_view line = StripBlanks(raw);
    // Blank lines and ";" comments are dropped, so they are lost on the next UpdateFile.
    if (line.empty() || line.front() == ';') continue;
    if (auto name = SectionHeaderName(line)) {
      current = &AddSection(*name);
    } else if (current) {
      auto key = LineName(line);
      // The name runs from the start of the stripped line, so "=" sits at key->size(). "  a = 1 "
      // is stored as "a=1"; a line without "=" is kept stripped.
      current->Add(key ? KeyLine(StripBlanks(*key), StripBlanks(line.substr(key->size() + 1))) : std::string(line));
    }
  }
}

void TSPMemIniFile::SetDataString(std::string_view text) { SetLines(SplitLines(text)); }

void TSPMemIniFile::SetDecoded(std::span<const uint8_t> bytes) {
  SetLines(SplitLines(DecodeIniBytes(bytes, encoding_.value_or(Encoding::kAnsi)).text));
}

void TSPMemIniFile::SetDataMemory(const void* data, size_t size) {
  // A null pointer is read as empty data whatever `size` is.
  SetDecoded(std::span<const uint8_t>(static_cast<const uint8_t*>(data), data ? size : 0));
}

void TSPMemIniFile::SetDataStream(const base::MemoryStream& stream) { SetDecoded(stream.bytes()); }

base::Status TSPMemIniFile::Rename(std::string file_name, bool reload) {
  SetFileName(std::move(file_name));
  // Without reload the content is kept, and the next UpdateFile writes it under the new name.
  return reload ? LoadValues() : base::Status();
}

void TSPMemIniFile::SetCaseSensitive(bool value) {
  if (value == CaseSensitive()) return;
  // The new setting reaches the name list and every section's list, and each rebuilds its hashes
  // at its next look-up.
  sections_.SetCaseSensitive(value);
  for (auto& lines : section_lines_) lines->SetCaseSensitive(value);
}

}  // namespace varnel::inifiles
