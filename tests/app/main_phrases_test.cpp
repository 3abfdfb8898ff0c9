// The main window's languages: which can be chosen, in which order, and their phrases.
#include "app/main_phrases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::app {
namespace {

// Each language's table numbers its phrases from 1 to 29.
constexpr int kPhraseCount = 29;

class MainPhrasesTest : public ::testing::Test {
 protected:
  TkxLangManager manager;
  // Registers its languages into `manager` on construction, which is why it is declared after it.
  MainLanguages languages{manager};
};

TEST_F(MainPhrasesTest, russian_english_and_german_register_in_this_order_and_french_never) {
  const std::vector<TkxLangManager::Registered>& registered = manager.rLanguages();
  ASSERT_EQ(registered.size(), 3u);
  // The expected order of the registered list: Russian, English, German.
  const TkxLang* expected[] = {&languages.LangRUS, &languages.LangENG, &languages.LangDE};
  const char* codes[] = {"RU", "EN", "DE"};
  for (size_t i = 0; i < registered.size(); ++i) {
    EXPECT_EQ(registered[i].language, expected[i]) << i;
    EXPECT_EQ(registered[i].code, codes[i]) << i;
  }
  // The French object exists but never joins a manager, and ChangeLanguage rejects both "FR" and
  // "fr".
  EXPECT_EQ(languages.LangFR.LangName, "FR");
  EXPECT_EQ(languages.LangFR.rLangManager(), nullptr);
  EXPECT_FALSE(manager.ChangeLanguage("FR"));
  EXPECT_FALSE(manager.ChangeLanguage("fr"));
}

TEST_F(MainPhrasesTest, each_language_shows_its_name_and_flag) {
  struct Case {
    const TkxLang& language;
    std::string label;
    std::string flag;
  };
  const Case cases[] = {
      {languages.LangRUS, "Русский", "flag_ru"},
      {languages.LangENG, "English", "flag_en"},
      {languages.LangDE, "Deutsch", "flag_de"},
      {languages.LangFR, "Française", ""},
  };
  for (const Case& c : cases) {
    // The language's name, here its code, labels any failure.
    EXPECT_EQ(c.language.LangLabel, c.label) << c.language.LangName;
    EXPECT_EQ(c.language.LangImage, c.flag) << c.language.LangName;
  }
}

TEST_F(MainPhrasesTest, every_table_numbers_its_29_phrases_in_order) {
  for (const char* code : {"RU", "EN", "DE"}) {
    // Line index n - 1 must start with "n=": index 0 with "1=", index 28 with "29=".
    const std::vector<std::string>& lines = manager.Find(code)->LanguageList;
    ASSERT_EQ(lines.size(), static_cast<size_t>(kPhraseCount)) << code;
    for (int n = 1; n <= kPhraseCount; ++n) {
      EXPECT_EQ(lines[static_cast<size_t>(n - 1)].rfind(std::to_string(n) + "=", 0), 0u) << code << " " << n;
    }
    ASSERT_TRUE(manager.ChangeLanguage(code));
    // rLng counts from zero, so rLng(28) is phrase 29 and must not be empty. rLng(29) is past the
    // end and reads as "".
    EXPECT_NE(manager.rLng(kPhraseCount - 1), "") << code;
    EXPECT_EQ(manager.rLng(kPhraseCount), "") << code;
  }
}

TEST_F(MainPhrasesTest, phrases_read_exactly_as_written) {
  struct Case {
    const char* code;
    MainPhrase number;
    std::string text;
  };
  const Case cases[] = {
      {"EN", MainPhrase::kSelectFolder, "Select folder with the installed game:"},
      {"EN", MainPhrase::kRemovalFailed, "Uninstalling failed!"},
      {"EN", MainPhrase::kError, "Error!"},
      {"RU", MainPhrase::kInstall, "установить"},
      {"RU", MainPhrase::kFavoriteOffer, "Добавить Torlane  в Избранное"},
      {"RU", MainPhrase::kAttention, "Внимание!"},
      {"DE", MainPhrase::kRemember, "Merken?"},
      {"DE", MainPhrase::kModerationWarning,
       " Diese Modifikation ist nicht von Moderatoren der Website Torlane durchgepruft. Sicherheit und "
       "Leistungsfahigkeit der Modifikationen kann nicht garantiert werden!"},
      {"DE", MainPhrase::kToolbarNeedsInternet,
       "Um die Toolbar zu installieren, brauchen Sie eine aktive Internetverbindung"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(manager.ChangeLanguage(c.code));
    // Reads each phrase by its MainPhrase number in the current language.
    EXPECT_EQ(phrase(manager, c.number), c.text) << c.code << " " << static_cast<int>(c.number);
  }
}

// Phrases 4 and 25 are shown nowhere, so they are read by position.
TEST_F(MainPhrasesTest, the_waiting_and_rollback_phrases_keep_their_exact_characters) {
  // Phrase 4 is read as rLng(3) and phrase 25 as rLng(24). The escapes pin the ellipsis and the
  // non-breaking spaces character for character.
  const std::pair<const char*, std::string> waiting[] = {
      {"EN", "Installing, please wait\u2026"},
      {"RU", "Пожалуйста подождите, идет установка..."},
      {"DE", "Bitte warten Sie, der\u00A0Mod\u00A0wird installiert\u2026"},
  };
  for (const auto& [code, text] : waiting) {
    ASSERT_TRUE(manager.ChangeLanguage(code));
    EXPECT_EQ(manager.rLng(3), text) << code;
  }
  ASSERT_TRUE(manager.ChangeLanguage("RU"));
  const std::string russian_rollback = manager.rLng(24);
  EXPECT_EQ(russian_rollback, "Откат предыдущих действий...");
  ASSERT_TRUE(manager.ChangeLanguage("DE"));
  // German's phrase 25 holds the same text as the Russian table.
  EXPECT_EQ(manager.rLng(24), russian_rollback);
}

}  // namespace
}  // namespace varnel::app
