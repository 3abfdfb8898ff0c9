/*
 * Tests the case mapping used for case-insensitive names. upper_char maps one UTF-16 unit to one
 * unit, and the tests expect letters whose capital is two letters, or would fold into ASCII, to
 * stay as they are. upper_utf16 and upper_utf8 apply the same rule over text, and
 * equal_ignoring_case compares by it. An exhaustive pass over all 65536 units checks that mapping
 * twice changes nothing and that surrogates are neither changed nor produced.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/text.h"

namespace varnel::base {
namespace {

// A lower-case unit and the capital upper_char must return for it.
struct CharCase {
  char16_t lower;
  char16_t upper;
};

TEST(UpperCase, LettersOfEachScriptMapToTheirCapitals) {
  // Several rows are not a plain offset. ÿ leaves Latin-1 for U+0178, the micro sign becomes Greek
  // capital mu, and final sigma gives the same Σ as σ. Both ǆ and its title-case form ǅ map to Ǆ.
  const CharCase cases[] = {
      {u'a', u'A'},       {u'z', u'Z'},           {u'\u00E0', u'\u00C0'},  // à
      {u'\u00E4', u'\u00C4'},                     {u'\u00FE', u'\u00DE'},  // þ
      {u'\u00FF', u'\u0178'},                     // ÿ -> Ÿ, outside Latin-1 but one unit
      {u'\u00B5', u'\u039C'},                     // micro sign -> Greek capital mu
      {u'\u0101', u'\u0100'},  {u'\u0107', u'\u0106'}, {u'\u0142', u'\u0141'},  // ā ć ł
      {u'\u0151', u'\u0150'},  {u'\u017E', u'\u017D'}, {u'\u0177', u'\u0176'},  // ő ž ŷ
      {u'\u01C6', u'\u01C4'},  {u'\u01C5', u'\u01C4'},                          // ǆ ǅ
      {u'\u03B1', u'\u0391'},  {u'\u03C9', u'\u03A9'}, {u'\u03C2', u'\u03A3'},  // α ω ς
      {u'\u03AC', u'\u0386'},  {u'\u03CA', u'\u03AA'},                          // ά ϊ
      {u'\u0430', u'\u0410'},  {u'\u044F', u'\u042F'}, {u'\u0451', u'\u0401'},  // а я ё
      {u'\u0452', u'\u0402'},  {u'\u045F', u'\u040F'}, {u'\u0491', u'\u0490'},  // ђ џ ґ
      {u'\u0561', u'\u0531'},  {u'\u1E01', u'\u1E00'}, {u'\u1EF9', u'\u1EF8'},  // Armenian, Vietnamese
      {u'\u1F00', u'\u1F08'},  {u'\u1F80', u'\u1F88'}, {u'\u1FB3', u'\u1FBC'},  // Greek extended
      {u'\uFF41', u'\uFF21'},  {u'\u24D0', u'\u24B6'},                          // full-width, circled
  };
  for (const CharCase& c : cases) {
    EXPECT_EQ(upper_char(c.lower), c.upper) << std::hex << static_cast<int>(c.lower);
  }
}

TEST(UpperCase, NonLettersCapitalsAndLongerUpperCasesStayUnchanged) {
  // The list mixes symbols and digits, letters that are already capitals, letters whose capital
  // needs more than one unit or would land in ASCII, a combining mark, Georgian, CJK, both
  // surrogate halves and the last two BMP units. Each must come back unchanged.
  const char16_t unchanged[] = {
      u'A', u'Z', u'0', u'@', u'[', u'`', u'{', u'\\', u'\u00D7', u'\u00F7',  // × ÷
      u'\u00DF',                      // ß: upper case is two letters
      u'\u0149',                      // ŉ: likewise
      u'\u0131', u'\u017F',           // dotless i and long s would fold into ASCII
      u'\u0345',                      // a combining mark, not a letter
      u'\u0410', u'\u0401', u'\u0391', u'\u00C0',
      u'\u10D0',                      // Georgian: left as it is
      u'\u4E00', u'\xD83D', u'\xDE00', u'\uFFFD', u'\uFFFF',
  };
  for (char16_t c : unchanged) EXPECT_EQ(upper_char(c), c) << std::hex << static_cast<int>(c);
}

TEST(UpperCase, WholeAlphabetsMapOntoTheirCapitalRanges) {
  struct Range {
    char16_t first_lower;
    char16_t last_lower;
    char16_t first_upper;
    int step;
  };
  // Each row is an arithmetic run in which first_lower + k maps to first_upper + k, visiting every
  // step-th unit. A step of 2 covers blocks where lower and upper letters alternate. For example,
  // in the Extended-A row 0x0103 maps to 0x0100 + 2 = 0x0102. The rows leave out ÷ at 0x00F7 and
  // final sigma at 0x03C2.
  const Range ranges[] = {
      {u'a', u'z', u'A', 1},
      {u'\u00E0', u'\u00F6', u'\u00C0', 1},
      {u'\u00F8', u'\u00FE', u'\u00D8', 1},
      {u'\u0101', u'\u012F', u'\u0100', 2},  // Latin Extended-A pairs
      {u'\u014B', u'\u0177', u'\u014A', 2},
      {u'\u03B1', u'\u03C1', u'\u0391', 1},  // Greek
      {u'\u03C3', u'\u03C9', u'\u03A3', 1},
      {u'\u0430', u'\u044F', u'\u0410', 1},  // Cyrillic
      {u'\u0450', u'\u045F', u'\u0400', 1},
      {u'\u0461', u'\u0481', u'\u0460', 2},
  };
  for (const Range& r : ranges) {
    for (int c = r.first_lower; c <= r.last_lower; c += r.step) {
      EXPECT_EQ(upper_char(static_cast<char16_t>(c)), r.first_upper + (c - r.first_lower)) << std::hex << c;
    }
  }
}

TEST(UpperCase, UpperCaseIsStableAndNeverTouchesSurrogates) {
  // Every BMP unit is tried, so the stability and surrogate rules hold for all input, not just
  // sampled letters. ASSERT ends the test at the first bad unit instead of flooding the log.
  for (int c = 0; c <= 0xFFFF; ++c) {
    char16_t once = upper_char(static_cast<char16_t>(c));
    ASSERT_EQ(upper_char(once), once) << std::hex << c;
    bool is_surrogate = c >= 0xD800 && c <= 0xDFFF;
    bool maps_to_surrogate = once >= 0xD800 && once <= 0xDFFF;
    // A surrogate must map to itself, and nothing else may map into the surrogate range; otherwise
    // upper-casing could split a pair or forge one.
    ASSERT_FALSE(is_surrogate && once != c) << std::hex << c;
    ASSERT_FALSE(!is_surrogate && maps_to_surrogate) << std::hex << c;
  }
}

TEST(UpperCase, Utf8AndUtf16FormsAgreeAndKeepTheUtf16Length) {
  const std::string texts[] = {
      "straße ёлка Ωmega ÿ",
      "c:\\игры\\gta san andreas\\models\\gta3.img",
      "\xC9\x90 \xE1\xBE\x80 \xF0\x9F\x98\x80 \xEF\xBD\x81",  // ɐ grows from 2 to 3 UTF-8 bytes
  };
  for (const std::string& text : texts) {
    std::u16string wide = utf8_to_utf16(text);
    std::u16string upper = upper_utf16(wide);
    // Each unit maps to exactly one unit, so the UTF-16 length is kept even where the UTF-8 byte
    // count changes. upper_utf8 must agree with upper_utf16 once its result is converted.
    EXPECT_EQ(upper.size(), wide.size());
    EXPECT_EQ(utf8_to_utf16(upper_utf8(text)), upper) << text;
  }
  // ß is left alone because its capital is two letters, while ÿ becomes Ÿ.
  EXPECT_EQ(upper_utf8("straße ёлка Ωmega ÿ"), "STRAßE ЁЛКА ΩMEGA Ÿ");
  // The surrogate pair passes through whole, while the ASCII letter after it is still capitalised.
  EXPECT_EQ(upper_utf16(u"\xD83D\xDE00x"), u"\xD83D\xDE00X");
}

TEST(UpperCase, Utf8KeepsBrokenBytesAsTheyAre) {
  // Invalid bytes are copied unchanged rather than replaced, including a truncated lead byte at
  // the very end, while valid letters around them are capitalised.
  EXPECT_EQ(upper_utf8("a\xFF" "b\xC3"), "A\xFF" "B\xC3");
}

TEST(UpperCase, EqualIgnoringCaseComparesByTheSameRule) {
  struct Case {
    std::string a;
    std::string b;
    bool equal;
  };
  // ё and е stay different, ß does not match SS, and texts of different length are never equal.
  // Broken bytes compare as raw bytes, so one invalid byte matches neither a different invalid
  // byte nor an encoded replacement character.
  const Case cases[] = {
      {"Models\\GTA3.IMG", "models\\gta3.img", true},
      {"Ёлка", "ёЛКА", true},
      {"Σοφία", "ΣΟΦΊΑ", true},
      {"σ", "ς", true},              // both capitalise to Σ
      {"Łódź", "ŁÓDŹ", true},
      {"ÿ", "Ÿ", true},
      {"", "", true},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", true},
      {"a\xFF", "A\xFF", true},
      {"ёлка", "елка", false},
      {"straße", "STRASSE", false},
      {"abc", "abcd", false},
      {"abcd", "abc", false},
      {"i", "\xC4\xB1", false},       // dotless i is another letter
      {"a\xFF", "a\xFE", false},     // different broken bytes are different names
      {"a\xFF", "a\xEF\xBF\xBD", false},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equal_ignoring_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
    // Each pair is also checked the other way round, so the comparison must be symmetric,
    // including when one side is a prefix of the other.
    EXPECT_EQ(equal_ignoring_case(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace varnel::base
