/*
 * Tests conversion between UTF-8 and the single-byte code pages Windows-1251 and Windows-1252, in
 * both directions, and the process-wide page that the one-argument forms use. Characters a page
 * lacks and broken UTF-8 become '?'. CodePageGuard saves the process setting when a test starts
 * and puts it back when the test ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/text.h"

namespace varnel::base {
namespace {

// Puts the process-wide setting back, so that tests do not leak it into each other.
class CodePageGuard {
 public:
  // Saved at construction and restored in the destructor, so the setting is restored even when an
  // assertion leaves the test early.
  CodePageGuard() : saved_(ansi_code_page()) {}
  ~CodePageGuard() { set_ansi_code_page(saved_); }

 private:
  CodePage saved_;
};

struct AnsiCase {
  CodePage page;
  std::string utf8;
  std::string ansi;
};

// Each row is checked in both directions, so each mapping must be one to one.
TEST(CodePage, TextConvertsBothWays) {
  const AnsiCase cases[] = {
      {CodePage::kWindows1251, "Привет, мир!", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!"},
      {CodePage::kWindows1251, "Ёлка ёж АЯая", "\xA8\xEB\xEA\xE0 \xB8\xE6 \xC0\xDF\xE0\xFF"},
      {CodePage::kWindows1251, "№ € Ґґ Її Єє Ўў «»", "\xB9 \x88 \xA5\xB4 \xAF\xBF \xAA\xBA \xA1\xA2 \xAB\xBB"},
      {CodePage::kWindows1252, "Straße äöü ÿŸ €", "Stra\xDF" "e \xE4\xF6\xFC \xFF\x9F \x80"},
      {CodePage::kWindows1252, "Œœ Šš Žž ƒ ˆ ˜ ™", "\x8C\x9C \x8A\x9A \x8E\x9E \x83 \x88 \x98 \x99"},
      {CodePage::kWindows1251, "plain ASCII\t~", "plain ASCII\t~"},
  };
  for (const AnsiCase& c : cases) {
    EXPECT_EQ(utf8_to_ansi(c.utf8, c.page), c.ansi) << c.utf8;
    EXPECT_EQ(ansi_to_utf8(c.ansi, c.page), c.utf8) << c.utf8;
  }
}

// All 256 byte values go to UTF-8 and back unchanged, so in both pages each byte maps to its own
// character.
TEST(CodePage, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  for (CodePage page : {CodePage::kWindows1251, CodePage::kWindows1252}) {
    EXPECT_EQ(utf8_to_ansi(ansi_to_utf8(all, page), page), all);
  }
}

// Each character the page lacks gives one '?', including one outside 16 bits, and each invalid
// byte sequence also gives one '?'.
TEST(CodePage, UnmappableAndBrokenCharactersBecomeQuestionMarks) {
  const AnsiCase cases[] = {
      {CodePage::kWindows1251, "Straße", "Stra?e"},
      {CodePage::kWindows1251, "日本 😀", "?? ?"},
      {CodePage::kWindows1252, "Привет", "??????"},
      {CodePage::kWindows1252, "a\xFF" "b\xE2\x82", "a?b?"},
  };
  for (const AnsiCase& c : cases) EXPECT_EQ(utf8_to_ansi(c.utf8, c.page), c.ansi) << c.utf8;
}

// With no change the page is 1251. After set_ansi_code_page the short forms follow the new page,
// and a Cyrillic letter that 1251 could encode becomes '?' under 1252.
TEST(CodePage, ProcessSettingDefaultsTo1251AndDrivesTheShortForms) {
  CodePageGuard guard;
  EXPECT_EQ(ansi_code_page(), CodePage::kWindows1251);
  EXPECT_EQ(ansi_to_utf8("\xE4"), "д");
  EXPECT_EQ(utf8_to_ansi("д"), "\xE4");

  set_ansi_code_page(CodePage::kWindows1252);
  EXPECT_EQ(ansi_code_page(), CodePage::kWindows1252);
  EXPECT_EQ(ansi_to_utf8("\xE4"), "ä");
  EXPECT_EQ(utf8_to_ansi("ä"), "\xE4");
  EXPECT_EQ(utf8_to_ansi("д"), "?");
}

}  // namespace
}  // namespace varnel::base
