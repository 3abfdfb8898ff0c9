/*
 * Tests TRVLangSource phrase lookup. rLangPhrase(n, language) finds the block headed [language],
 * ignoring letter case in both, and returns its n-th line counting from 1, whatever number the
 * line carries. It keeps the text after the first '=', turns only a lower-case \n into a line
 * feed, and gives an empty string for an unknown language or a position past the table. The
 * parameter cases pin each of these rules. The ManagerPhrases tests run the lookup over
 * manager_phrase_table() and check selected entries.
 */
#include "engine/lang_source.h"

#include <gtest/gtest.h>

#include "engine/action_manager.h"

namespace varnel::engine {
namespace {

struct PhraseCase {
  const char* name;
  std::vector<std::string> table;
  size_t number;
  const char* language;
  const char* expected;
};

class PhraseLookup : public ::testing::TestWithParam<PhraseCase> {};

TEST_P(PhraseLookup, finds_the_phrase_by_position) {
  TRVLangSource source;
  source.wLangList(GetParam().table);
  EXPECT_EQ(source.rLangPhrase(GetParam().number, GetParam().language), GetParam().expected);
}

// For position_not_number, [EN] then 1=one then 3=three asked for 2 gives "three", because the
// second line counts and not the label 2. With two [EN] blocks, the first one found answers.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhraseLookup,
    ::testing::Values(
        PhraseCase{"position_not_number", {"[EN]", "1=one", "3=three"}, 2, "EN", "three"},
        PhraseCase{"header_ignores_case", {"[ru]", "1=odin", "[en]", "1=one"}, 1, "EN", "one"},
        PhraseCase{"language_ignores_case", {"[EN]", "1=one"}, 1, "en", "one"},
        PhraseCase{"text_after_first_equals", {"[EN]", "1=a=b"}, 1, "EN", "a=b"},
        PhraseCase{"line_without_equals_taken_whole", {"[EN]", "plain text"}, 1, "EN", "plain text"},
        PhraseCase{"backslash_n_becomes_line_feed", {"[EN]", "1=first\\nsecond"}, 1, "EN", "first\nsecond"},
        PhraseCase{"other_backslash_stays", {"[EN]", "1=C:\\Games\\tools"}, 1, "EN", "C:\\Games\\tools"},
        PhraseCase{"upper_case_N_stays", {"[EN]", "1=a\\Nb"}, 1, "EN", "a\\Nb"},
        PhraseCase{"missing_language_is_empty", {"[EN]", "1=one"}, 1, "DE", ""},
        PhraseCase{"past_the_table_is_empty", {"[EN]", "1=one"}, 2, "EN", ""},
        PhraseCase{"first_header_wins", {"[EN]", "1=first", "[EN]", "1=second"}, 1, "EN", "first"}),
    [](const auto& info) { return std::string(info.param.name); });

// Leading and trailing blanks in a phrase are returned as stored.
TEST(ManagerPhrases, english_and_russian_keep_their_trailing_blanks) {
  TRVLangSource source;
  source.wLangList(manager_phrase_table());
  EXPECT_EQ(source.rLangPhrase(1, "EN"), "Installation instructions:");
  EXPECT_EQ(source.rLangPhrase(2, "EN"), "Author:");
  EXPECT_EQ(source.rLangPhrase(10, "EN"), "Follow us in social networks! ");
  EXPECT_EQ(source.rLangPhrase(2, "RU"), "Автор: ");
  EXPECT_EQ(source.rLangPhrase(9, "RU"), " Код ошибки -");
  EXPECT_EQ(source.rLangPhrase(7, "DE"), "Setup kann nicht fortgesetzt werden.");
}

TEST(ManagerPhrases, french_runs_into_the_german_block) {
  TRVLangSource source;
  source.wLangList(manager_phrase_table());
  EXPECT_EQ(source.rLangPhrase(1, "FR"), "Guide d’installation:");
  EXPECT_EQ(source.rLangPhrase(7, "FR"), "");
  EXPECT_EQ(source.rLangPhrase(10, "FR"), "[DE]");
  EXPECT_EQ(source.rLangPhrase(11, "FR"), "Installation Anleitung:");
}

// Phrases 11 to 14 are identical in English, Russian and German, are not empty and end in a blank.
TEST(ManagerPhrases, social_addresses_are_the_same_in_every_language) {
  TRVLangSource source;
  source.wLangList(manager_phrase_table());
  for (size_t n = 11; n <= 14; ++n) {
    const std::string english = source.rLangPhrase(n, "EN");
    EXPECT_FALSE(english.empty());
    EXPECT_EQ(english.back(), ' ');
    EXPECT_EQ(source.rLangPhrase(n, "RU"), english);
    EXPECT_EQ(source.rLangPhrase(n, "DE"), english);
  }
}

}  // namespace
}  // namespace varnel::engine
