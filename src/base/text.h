#pragma once
// Text conversions. Text inside the core is UTF-8; rules that count in UTF-16 units
// (INI hashing, MD5 of folder names, field limits) convert explicitly.
#include <cstdint>
#include <string>
#include <string_view>

namespace varnel::base {

// Invalid UTF-8 sequences become U+FFFD; lone surrogates in UTF-16 become U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);
// The code points of a text, as font engines take them.
std::u32string utf8_to_utf32(std::string_view text);
// UTF-16LE bytes (two per unit, low byte first, no byte-order mark).
std::string utf16le_bytes(std::u16string_view text);

// The single-byte ANSI code page of settings files and string-replacement texts.
enum class CodePage { kWindows1251, kWindows1252 };
// Process-wide setting (Windows-1251 unless changed); one place, read by the converters below.
void set_ansi_code_page(CodePage page);
CodePage ansi_code_page();
std::string ansi_to_utf8(std::string_view bytes, CodePage page);
std::string ansi_to_utf8(std::string_view bytes);
// Characters the code page cannot hold become '?'.
std::string utf8_to_ansi(std::string_view text, CodePage page);
std::string utf8_to_ansi(std::string_view text);

// ASCII text: every byte below 0x80. Its case rule is the plain one of the 26 letters,
// which every rule below agrees with.
inline bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }
inline bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (!is_ascii(c)) return false;
  }
  return true;
}
inline char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Upper-casing of all letters that keeps the UTF-16 length (Latin, Latin-1, Latin
// Extended-A, Greek, Cyrillic); identical on every platform, independent of the locale.
char16_t upper_char(char16_t c);
std::u16string upper_utf16(std::u16string_view text);
std::string upper_utf8(std::string_view text);
// Case-insensitive comparison by the same rule.
bool equal_ignoring_case(std::string_view a, std::string_view b);

}  // namespace varnel::base
