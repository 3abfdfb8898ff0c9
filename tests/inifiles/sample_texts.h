#pragma once
// One small INI text in each encoding the stores read and write.
#include <string>
#include <string_view>
#include <utility>

namespace varnel::inifiles {

// "[Мод]\r\nИмя=Привет\r\n" in each encoding.
inline const std::string kCp1251 = "[\xCC\xEE\xE4]\r\n\xC8\xEC\xFF=\xCF\xF0\xE8\xE2\xE5\xF2\r\n";
inline const std::string kUtf8 = "[Мод]\r\nИмя=Привет\r\n";

inline std::string Utf16LE(std::u16string_view units) {
  std::string bytes;
  for (char16_t unit : units) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

inline const std::string kUtf16LE = Utf16LE(u"[Мод]\r\nИмя=Привет\r\n");
inline const std::string kUtf8Mark = "\xEF\xBB\xBF";
inline const std::string kUtf16LEMark = "\xFF\xFE";
inline const std::string kUtf16BEMark = "\xFE\xFF";

inline std::string Swapped(std::string units) {
  for (size_t i = 0; i + 1 < units.size(); i += 2) std::swap(units[i], units[i + 1]);
  return units;
}

}  // namespace varnel::inifiles
