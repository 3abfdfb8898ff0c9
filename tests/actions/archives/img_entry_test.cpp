#include "actions/archives/img_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace varnel::archives {
namespace {

struct NameCase {
  std::string stored;
  std::string wanted;
  NameMatch match;
  bool equal;
};

TEST(ImgNameTest, NamesCompareByTheirRuleWhateverLetterTheyStartWith) {
  const std::string upper_u_umlaut = "\xC3\x9C";
  const std::string lower_u_umlaut = "\xC3\xBC";
  const std::vector<NameCase> cases = {
      {"bmyri.dff", "BMYRI.DFF", NameMatch::kIgnoreCase, true},
      {"bmyri.dff", "BMYRI.DFF", NameMatch::kExact, false},
      {"bmyri.dff", "bmyri.dff", NameMatch::kExact, true},
      {"amyri.dff", "BMYRI.DFF", NameMatch::kIgnoreCase, false},
      {"bmyri.dff", "bmyri.dfg", NameMatch::kIgnoreCase, false},
      {"bmyri.dff", "bmyri.dff2", NameMatch::kIgnoreCase, false},
      {"", "", NameMatch::kIgnoreCase, true},
      {"", "a", NameMatch::kIgnoreCase, false},
      {"a", "", NameMatch::kIgnoreCase, false},
      // Beyond ASCII the first letters fold as UTF-8, on either side.
      {upper_u_umlaut + "ber.dff", lower_u_umlaut + "BER.DFF", NameMatch::kIgnoreCase, true},
      {lower_u_umlaut + "ber.dff", upper_u_umlaut + "BER.DFF", NameMatch::kIgnoreCase, true},
      {lower_u_umlaut + "ber.dff", "uber.dff", NameMatch::kIgnoreCase, false},
      {"uber.dff", lower_u_umlaut + "ber.dff", NameMatch::kIgnoreCase, false},
      {"a" + lower_u_umlaut + ".dff", "A" + upper_u_umlaut + ".DFF", NameMatch::kIgnoreCase, true},
      // Names that are not UTF-8 fold in their ASCII letters only.
      {"\xFF" "a.dff", "\xFF" "A.DFF", NameMatch::kIgnoreCase, true},
      {"\xFE" "a.dff", "\xFF" "a.dff", NameMatch::kIgnoreCase, false},
      // Every letter, in pieces of any length.
      {"abcdefghijklmnopqrstuvwx", "ABCDEFGHIJKLMNOPQRSTUVWX", NameMatch::kIgnoreCase, true},
      {"yz.d", "YZ.D", NameMatch::kIgnoreCase, true},
      {"mixed_Case_over_3_words", "MIXED_case_OVER_3_WORDS", NameMatch::kIgnoreCase, true},
      // The characters next to the letters do not fold.
      {"@[", "`{", NameMatch::kIgnoreCase, false},
      // One byte longer or shorter, at the end of the first word and past it.
      {"abcdefg", "ABCDEFGH", NameMatch::kIgnoreCase, false},
      {"abcdefgh", "ABCDEFG", NameMatch::kIgnoreCase, false},
      {"abcdefgh", "ABCDEFGH", NameMatch::kIgnoreCase, true},
      {"abcdefgh", "abcdefgh", NameMatch::kExact, true},
      {"abcdefghi", "abcdefgh", NameMatch::kExact, false},
      {"abcdefgh" + lower_u_umlaut, "ABCDEFGH" + upper_u_umlaut, NameMatch::kIgnoreCase, true},
      {lower_u_umlaut, lower_u_umlaut, NameMatch::kExact, true},
      {lower_u_umlaut, upper_u_umlaut, NameMatch::kExact, false},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(img_names_equal(c.stored, c.wanted, c.match), c.equal) << c.stored << " / " << c.wanted;
    // A directory search finds the name in its field whatever follows the terminator there.
    ImgEntryBytes field = encode_img_entry({1, 1, c.stored});
    std::fill(field.begin() + img_entry::kNameAt +
                  static_cast<std::ptrdiff_t>(std::min(c.stored.size() + 1, img_entry::kNameWidth)),
              field.end(), uint8_t{'q'});
    const std::vector<ImgEntry> directory = decode_img_directory(field, 1);
    EXPECT_EQ(find_first_img_entry(directory, c.wanted, c.match).has_value(), c.equal) << c.stored << " / " << c.wanted;
    if (c.equal && c.match == NameMatch::kIgnoreCase) {
      EXPECT_EQ(img_name_key(c.stored), img_name_key(c.wanted)) << c.stored << " / " << c.wanted;
    }
  }
  // Characters next to the letters keep their own key, so that they meet no other name.
  for (auto [a, b] : {std::pair{"x@.dff", "x`.dff"}, std::pair{"x[.dff", "x{.dff"}}) {
    EXPECT_NE(img_name_key(a), img_name_key(b)) << a << " / " << b;
  }
}

TEST(ImgNameTest, ANameEndsAtItsTerminatorOrFillsItsField) {
  const std::vector<std::string> names = {"",
                                          "a",
                                          "bmyri.dff",
                                          "eight.bb",
                                          "sixteen_bytes.ab",
                                          "twenty_four_bytes_name.d",  // the whole field, no terminator
                                          "\xC3\xBC" "ber.dff",
                                          "\xFF" "a.dff"};
  std::vector<uint8_t> bytes;
  for (const std::string& name : names) {
    ImgEntryBytes raw = encode_img_entry({1, 1, name});
    // Bytes after the terminator are not part of the name.
    std::fill(raw.begin() + img_entry::kNameAt + static_cast<std::ptrdiff_t>(std::min(name.size() + 1, img_entry::kNameWidth)),
              raw.end(), uint8_t{'Q'});
    bytes.insert(bytes.end(), raw.begin(), raw.end());
  }
  const std::vector<ImgEntry> directory = decode_img_directory(bytes, names.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(directory[i].name, names[i]);
}

}  // namespace
}  // namespace varnel::archives
