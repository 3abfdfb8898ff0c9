// Languages: registration, changing the current language, phrase look-up by position.
#include "app/lang.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace varnel::app {
namespace {

// Each test starts with RU then EN registered on one manager, and no current language; the handler
// checks the sender and records each code raised.
class LangTest : public ::testing::Test {
 protected:
  LangTest() {
    describe(russian, "RU", "flag_ru", {"1=один", "2=два"});
    describe(english, "EN", "flag_en", {"1=one", "2=two"});
    // Registration order here is the order codes() reports.
    russian.wLangManager(&manager);
    english.wLangManager(&manager);
    manager.OnLangChange = [this](TkxLangManager& sender, const std::string& language) {
      EXPECT_EQ(&sender, &manager);
      raised.push_back(language);
    };
  }

  // Lines take the form number=phrase.
  static void describe(TkxLang& language, std::string code, std::string flag, std::vector<std::string> lines) {
    language.LangName = std::move(code);
    language.LangImage = std::move(flag);
    language.LanguageList = std::move(lines);
  }

  // Reads the codes stored on registration, not the languages' present names.
  std::vector<std::string> codes() const {
    std::vector<std::string> out;
    for (const auto& registered : manager.rLanguages()) out.push_back(registered.code);
    return out;
  }

  // Declared before the languages, so it is destroyed after them and they leave it first.
  TkxLangManager manager;
  TkxLang russian;
  TkxLang english;
  std::vector<std::string> raised;
};

TEST_F(LangTest, nothing_is_current_until_the_first_change) {
  EXPECT_EQ(manager.rCurrent(), nullptr);
  EXPECT_EQ(manager.rDefaultLanguage(), "");
  EXPECT_EQ(manager.LangPicture(), "");
  // With no current language any position gives "".
  EXPECT_EQ(manager.rLng(0), "");
}

TEST_F(LangTest, a_change_ignores_letter_case_and_raises_the_code_as_it_was_passed) {
  // Lower-case "en" finds EN; rDefaultLanguage then gives the registered spelling, while the event
  // gets the text as passed.
  ASSERT_TRUE(manager.ChangeLanguage("en"));
  EXPECT_EQ(manager.rCurrent(), &english);
  EXPECT_EQ(manager.rDefaultLanguage(), "EN");
  EXPECT_EQ(manager.LangPicture(), "flag_en");
  // Position 1 is the second line.
  EXPECT_EQ(manager.rLng(1), "two");
  EXPECT_EQ(raised, std::vector<std::string>{"en"});

  ASSERT_TRUE(manager.ChangeLanguage("EN"));
  EXPECT_EQ(raised, (std::vector<std::string>{"en", "EN"})) << "a change to the current language is raised too";
}

TEST_F(LangTest, an_unregistered_code_changes_nothing) {
  ASSERT_TRUE(manager.ChangeLanguage("RU"));
  raised.clear();
  // Only whole codes match: no prefix such as "R", no longer "RUS", and not the empty code.
  for (const char* code : {"FR", "", "R", "RUS"}) {
    EXPECT_FALSE(manager.ChangeLanguage(code)) << code;
    EXPECT_EQ(manager.rCurrent(), &russian) << code;
    EXPECT_EQ(manager.rDefaultLanguage(), "RU") << code;
  }
  EXPECT_TRUE(raised.empty());
}

TEST_F(LangTest, writing_the_default_language_changes_it_or_clears_it_keeping_the_current_one) {
  // Writing a known code changes the language just as ChangeLanguage does.
  manager.wDefaultLanguage("en");
  EXPECT_EQ(manager.rCurrent(), &english);
  EXPECT_EQ(manager.rDefaultLanguage(), "EN");
  EXPECT_EQ(raised, std::vector<std::string>{"en"});

  // An unknown code clears the default name but keeps the current language and raises nothing.
  manager.wDefaultLanguage("FR");
  EXPECT_EQ(manager.rDefaultLanguage(), "");
  EXPECT_EQ(manager.rCurrent(), &english);
  EXPECT_EQ(manager.rLng(0), "one");
  EXPECT_EQ(raised.size(), 1u);
}

// rLng counts lines from 0, whatever number stands before the '='. Only "\n" becomes a line feed:
// in "\\n" the first backslash is kept and the second with n becomes a line feed, giving backslash
// then LF.
TEST_F(LangTest, a_phrase_is_what_follows_the_last_equals_sign_with_backslash_n_as_line_feed) {
  TkxLang lines;
  describe(lines, "XX", "", {
      "1=plain",
      "5=a\\nb",
      "7=x=y",
      "no equals sign",
      "9=",
      "10=\\N and \\t stay, so does a last \\",
      "11=\\\\n",
      "12=\\n\\n",
  });
  lines.wLangManager(&manager);
  ASSERT_TRUE(manager.ChangeLanguage("xx"));
  const std::pair<int, std::string> cases[] = {
      {0, "plain"},
      {1, "a\nb"},
      {2, "y"},
      {3, "no equals sign"},
      {4, ""},
      {5, "\\N and \\t stay, so does a last \\"},
      {6, "\\\n"},
      {7, "\n\n"},
      {8, ""},  // the number of lines
      {9, ""},
      {-1, ""},
  };
  for (const auto& [position, text] : cases) EXPECT_EQ(manager.rLng(position), text) << position;
}

TEST_F(LangTest, languages_register_in_order_under_the_code_they_had_then) {
  EXPECT_EQ(codes(), (std::vector<std::string>{"RU", "EN"}));
  // Setting the same manager again does not register the language twice.
  english.wLangManager(&manager);
  EXPECT_EQ(codes(), (std::vector<std::string>{"RU", "EN"})) << "setting the same manager again adds nothing";

  TkxLang german;
  describe(german, "DE", "flag_de", {"1=eins"});
  german.wLangManager(&manager);
  // Renamed after registration: "de" still finds it under the stored code, "AT" does not, yet
  // rDefaultLanguage reads the present name.
  german.LangName = "AT";
  EXPECT_EQ(codes(), (std::vector<std::string>{"RU", "EN", "DE"}));
  EXPECT_TRUE(manager.ChangeLanguage("de"));
  EXPECT_FALSE(manager.ChangeLanguage("AT"));
  EXPECT_EQ(manager.rDefaultLanguage(), "AT") << "the code read is the language's name now";
}

TEST_F(LangTest, a_language_leaves_its_manager_when_it_goes_and_the_manager_lets_go_of_its_languages) {
  auto german = std::make_unique<TkxLang>();
  describe(*german, "DE", "flag_de", {"1=eins"});
  german->wLangManager(&manager);
  ASSERT_TRUE(manager.ChangeLanguage("DE"));
  // Destroying the current language unregisters it and leaves no current language.
  german.reset();
  EXPECT_EQ(manager.rCurrent(), nullptr);
  EXPECT_EQ(manager.rDefaultLanguage(), "");
  EXPECT_EQ(manager.rLng(0), "");
  EXPECT_FALSE(manager.ChangeLanguage("DE"));
  EXPECT_EQ(codes(), (std::vector<std::string>{"RU", "EN"}));

  // A null manager takes the language out of the list.
  english.wLangManager(nullptr);
  EXPECT_EQ(codes(), std::vector<std::string>{"RU"});

  auto other = std::make_unique<TkxLangManager>();
  russian.wLangManager(other.get());
  EXPECT_TRUE(manager.rLanguages().empty()) << "moving to another manager leaves the first";
  // Destroying a manager clears the manager of each language it held.
  other.reset();
  EXPECT_EQ(russian.rLangManager(), nullptr);
}

}  // namespace
}  // namespace varnel::app
