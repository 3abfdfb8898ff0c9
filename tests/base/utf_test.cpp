#include <gtest/gtest.h>

#include <string>

#include "base/text.h"

namespace varnel::base {
namespace {

struct ValidCase {
  std::string utf8;
  std::u16string utf16;
};

const ValidCase kValidCases[] = {
    {"", u""},
    {"Models\\gta3.img", u"Models\\gta3.img"},
    {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
    {"Привет, ёж", u"\u041F\u0440\u0438\u0432\u0435\u0442, \u0451\u0436"},
    {"\xE2\x82\xAC \xE6\x97\xA5", u"\u20AC \u65E5"},
    {"\xEF\xBF\xBD", u"\uFFFD"},
    {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},            // U+1F600: a surrogate pair
    {"\xF0\x90\x80\x80", u"\xD800\xDC00"},            // first code point past the BMP
    {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},            // U+10FFFF, the last one
    {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
};

TEST(Utf, ValidTextConvertsBothWays) {
  for (const ValidCase& c : kValidCases) {
    EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(utf16_to_utf8(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(Utf, CodePointsJoinWhatUtf16SplitsAndReplaceBrokenSequences) {
  const struct {
    std::string utf8;
    std::u32string code_points;
  } cases[] = {
      {"", U""},
      {"a\xC3\xA9", U"a\u00E9"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      {"a\x80z", U"a\uFFFDz"},
      {"\xF0\x9F\x98", U"\uFFFD"},
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_to_utf32(c.utf8), c.code_points) << c.utf8;
}

TEST(Utf, EachBrokenUtf8SequenceBecomesOneReplacementCharacter) {
  const ValidCase cases[] = {
      {"\xFF", u"\uFFFD"},
      {"a\x80z", u"a\uFFFDz"},                      // lone continuation byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                // overlong "/"
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},      // overlong three-byte form
      {"\xE2\x82z", u"\uFFFDz"},                    // truncated, then a new character
      {"\xF0\x9F\x98", u"\uFFFD"},                  // truncated at the end of the text
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},      // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xC3\xC3\xA9", u"\uFFFD\u00E9"},            // a broken sequence does not eat the next lead
  };
  for (const ValidCase& c : cases) EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16) << c.utf8;
}

TEST(Utf, LoneSurrogatesBecomeReplacementCharacter) {
  const ValidCase cases[] = {
      {"\xEF\xBF\xBD" "a", std::u16string(u"\xD800" u"a")},
      {"a\xEF\xBF\xBD", std::u16string(u"a\xDC00")},
      {"\xEF\xBF\xBD\xEF\xBF\xBD", std::u16string(u"\xDC00\xD800")},  // wrong order
      {"\xEF\xBF\xBD", std::u16string(u"\xDBFF")},                      // high at the end
  };
  for (const ValidCase& c : cases) EXPECT_EQ(utf16_to_utf8(c.utf16), c.utf8);
}

TEST(Utf, Utf16LeBytesAreLowByteFirstWithoutMark) {
  EXPECT_EQ(utf16le_bytes(u"A\u0416\xD83D\xDE00"), std::string("A\0\x16\x04\x3D\xD8\x00\xDE", 8));
  EXPECT_EQ(utf16le_bytes(u""), "");
}

}  // namespace
}  // namespace varnel::base
