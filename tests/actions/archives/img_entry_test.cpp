#include "actions/archives/img_entry.h"

#include <gtest/gtest.h>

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
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(img_names_equal(c.stored, c.wanted, c.match), c.equal) << c.stored << " / " << c.wanted;
    EXPECT_EQ(ImgNameMatcher(c.wanted, c.match)(c.stored), c.equal) << c.stored << " / " << c.wanted;
    if (c.equal && c.match == NameMatch::kIgnoreCase) {
      EXPECT_EQ(img_name_hash(c.stored), img_name_hash(c.wanted)) << c.stored << " / " << c.wanted;
    }
  }
}

}  // namespace
}  // namespace varnel::archives
