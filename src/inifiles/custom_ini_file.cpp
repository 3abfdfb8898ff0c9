/*
 * Builds typed values on top of ReadString and WriteString: numbers, bools, dates, times and
 * floats go through the value_text parsers and formatters, and binary streams are stored as text.
 * An empty or unparsable value reads as the caller's default. Section listing takes every section
 * name and filters it by a prefix compared in upper-cased UTF-16, returning either the full names
 * or the part below the prefix, one level deep or all levels. The existence checks list a
 * section's keys with ReadSection.
 */
#include "inifiles/custom_ini_file.h"

#include <algorithm>

#include "base/text.h"
#include "inifiles/value_text.h"

namespace varnel::inifiles {
namespace {

template <class T, class Parse>
T ReadTyped(const TSPCustomIniFile& ini, std::string_view section, std::string_view key, T default_value,
            Parse parse) {
  std::string text = ini.ReadString(section, key, "");
  // Empty text returns the default without calling the parser.
  if (text.empty()) return default_value;
  return parse(text).value_or(default_value);
}

}  // namespace

void TSPCustomIniFile::InternalReadSections(std::string_view section, StringList& list, bool sub_section_names_only,
                                            bool recurse) const {
  StringList all;
  ReadSections(all);
  list.clear();
  const std::u16string separator = base::utf8_to_utf16(kSectionNameSeparator);
  const std::u16string wanted = base::upper_utf16(base::utf8_to_utf16(section));
  // An empty prefix, or one that ends in the separator, already marks a level boundary, so the
  // rest of the name needs no leading separator.
  const bool wanted_ends_level = wanted.empty() || wanted.ends_with(separator);
  for (std::string& name : all) {
    std::u16string units = base::utf8_to_utf16(name);
    if (units.size() < wanted.size() || base::upper_utf16(std::u16string_view(units).substr(0, wanted.size())) != wanted) {
      continue;
    }
    std::u16string_view part = std::u16string_view(units).substr(wanted.size());
    if (part.empty()) {
      if (sub_section_names_only) continue;
    } else if (!wanted_ends_level) {
      // "AB" merely begins like "A"; only "A\..." lies below it.
      if (!part.starts_with(separator)) continue;
      part.remove_prefix(separator.size());
    }
    // For section A and the names A, A\B, A\B\C and AB: full names with recursion give A, A\B and
    // A\B\C; sub-sections without recursion give only B.
    if (!recurse && part.find(separator) != std::u16string_view::npos) continue;
    // name can be moved out because all is discarded afterwards.
    list.push_back(sub_section_names_only ? base::utf16_to_utf8(part) : std::move(name));
  }
}

int TSPCustomIniFile::ReadInteger(std::string_view section, std::string_view key, int default_value) const {
  return ParseInteger(ReadString(section, key, "")).value_or(default_value);
}

void TSPCustomIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

bool TSPCustomIniFile::ReadBool(std::string_view section, std::string_view key, bool default_value) const {
  // Any non-zero integer is true; text that is not an integer yields the default.
  return ReadInteger(section, key, default_value ? 1 : 0) != 0;
}

void TSPCustomIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

int TSPCustomIniFile::ReadBinaryStream(std::string_view section, std::string_view key,
                                       base::MemoryStream& stream) const {
  std::u16string text = base::utf8_to_utf16(ReadString(section, key, ""));
  if (text.empty()) return 0;
  // Two characters per byte; an odd final character is dropped.
  std::vector<uint8_t> decoded(text.size() / 2);
  ParseHex(text, decoded);
  const size_t start = stream.position();
  // Decoded bytes overwrite the stream from its position, growing it when they run past the end;
  // the stream never shrinks.
  if (stream.size() < start + decoded.size()) stream.resize(start + decoded.size());
  std::copy(decoded.begin(), decoded.end(), stream.bytes().begin() + static_cast<std::ptrdiff_t>(start));
  // Returns the bytes from the start position to the stream's end: a 10-byte stream at position 2
  // with 3 decoded bytes returns 8.
  return static_cast<int>(stream.size() - start);
}

Date TSPCustomIniFile::ReadDate(std::string_view section, std::string_view key, Date default_value) const {
  return ReadTyped(*this, section, key, default_value, ParseDate);
}

DateTime TSPCustomIniFile::ReadDateTime(std::string_view section, std::string_view key,
                                        DateTime default_value) const {
  return ReadTyped(*this, section, key, default_value, ParseDateTime);
}

double TSPCustomIniFile::ReadFloat(std::string_view section, std::string_view key, double default_value) const {
  return ReadTyped(*this, section, key, default_value, ParseFloat);
}

Time TSPCustomIniFile::ReadTime(std::string_view section, std::string_view key, Time default_value) const {
  return ReadTyped(*this, section, key, default_value, ParseTime);
}

void TSPCustomIniFile::WriteBinaryStream(std::string_view section, std::string_view key,
                                         const base::MemoryStream& stream) {
  std::span<const uint8_t> bytes = stream.bytes();
  // Only the bytes from the stream's position onward are written; a position past the end gives
  // empty text.
  WriteString(section, key, FormatHex(bytes.subspan(std::min(stream.position(), bytes.size()))));
}

void TSPCustomIniFile::WriteDate(std::string_view section, std::string_view key, Date value) {
  WriteString(section, key, FormatDate(value));
}

void TSPCustomIniFile::WriteDateTime(std::string_view section, std::string_view key, DateTime value) {
  WriteString(section, key, FormatDateTime(value));
}

void TSPCustomIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  WriteString(section, key, FormatFloat(value));
}

void TSPCustomIniFile::WriteTime(std::string_view section, std::string_view key, Time value) {
  WriteString(section, key, FormatTime(value));
}

void TSPCustomIniFile::ReadSections(std::string_view section, StringList& list) const {
  InternalReadSections(section, list, false, true);
}

void TSPCustomIniFile::ReadSubSections(std::string_view section, StringList& list, bool recurse) const {
  InternalReadSections(section, list, true, recurse);
}

bool TSPCustomIniFile::ValueExists(std::string_view section, std::string_view key) const {
  StringList names;
  ReadSection(section, names);
  // Key names match ignoring case.
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return base::equal_ignoring_case(name, key); });
}

bool TSPCustomIniFile::SectionExists(std::string_view section) const {
  StringList names;
  ReadSection(section, names);
  // A section with no keys counts as absent.
  return !names.empty();
}

base::Status TSPCustomIniFile::SaveToIniFile(std::string file_name) {
  // The new name is set first, so that UpdateFile writes to it.
  SetFileName(std::move(file_name));
  return UpdateFile();
}

}  // namespace varnel::inifiles
