// The language at start-up: the saved one when it can be used, else the picker's choice,
// which is saved for the next start.
#include "app/startup_language.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/main_phrases.h"
#include "engine/action_manager.h"
#include "platform/testing/memory_registry.h"

namespace varnel::app {
namespace {

constexpr std::string_view kGame = "GTA San Andreas";

class NoHost final : public installed::RecordsHost {
 public:
  bool WriteMetka(const std::string&) override { return false; }
  std::string CommonProgramsFolder() override { return {}; }
  void DeleteFolderTree(const std::string&) override {}
};

// What one start of the installer saw.
struct Start {
  bool picker_shown = false;
  std::vector<PickerOwner> owners;
  std::string current;
};

class StartupLanguageTest : public ::testing::Test {
 protected:
  // One start: Russian first, then the saved language; the picker, when shown, chooses
  // `choice` (nothing for a picker closed without a choice).
  Start StartWith(std::optional<std::string> choice) {
    TkxLangManager manager;
    MainLanguages languages(manager);
    EXPECT_TRUE(manager.ChangeLanguage("RU"));
    Start start;
    const std::string saved = records.LoadSettingToRegistry(kGame).language;
    start.picker_shown = ChooseStartLanguage(
        manager, saved,
        [&](PickerOwner owner) {
          start.owners.push_back(owner);
          if (choice) {
            EXPECT_TRUE(manager.ChangeLanguage(*choice));
          }
        },
        records);
    start.current = manager.rDefaultLanguage();
    return start;
  }

  std::string Saved() { return records.LoadSettingToRegistry(kGame).language; }

  platform::testing::MemoryRegistry registry;
  engine::TRVActionManager action_manager;
  NoHost host;
  installed::ModRecords records{registry, action_manager, host};
};

TEST_F(StartupLanguageTest, without_a_saved_language_the_picker_is_shown_once_and_the_choice_is_kept) {
  const Start first = StartWith("DE");
  EXPECT_TRUE(first.picker_shown);
  EXPECT_EQ(first.owners, std::vector<PickerOwner>{PickerOwner::kNone});
  EXPECT_EQ(first.current, "DE");
  EXPECT_EQ(Saved(), "DE");

  const Start next = StartWith("EN");
  EXPECT_FALSE(next.picker_shown);
  EXPECT_TRUE(next.owners.empty());
  EXPECT_EQ(next.current, "DE");
}

TEST_F(StartupLanguageTest, a_saved_language_decides_or_the_picker_does_when_it_cannot_be_used) {
  struct Case {
    std::string saved;
    std::optional<std::string> choice;
    std::vector<PickerOwner> owners;
    std::string current;
    std::string saved_after;
  };
  const Case cases[] = {
      {"EN", "DE", {}, "EN", "EN"},
      {"de", "EN", {}, "DE", "de"},  // letter case is ignored and the value is not rewritten
      {"FR", "EN", {PickerOwner::kMainWindow}, "EN", "EN"},
      {"XX", std::nullopt, {PickerOwner::kMainWindow}, "RU", "RU"},
      {"", std::nullopt, {PickerOwner::kNone}, "RU", "RU"},  // closed without a choice
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(records.SaveLang(c.saved));
    const Start start = StartWith(c.choice);
    EXPECT_EQ(start.owners, c.owners) << c.saved;
    EXPECT_EQ(start.picker_shown, !c.owners.empty()) << c.saved;
    EXPECT_EQ(start.current, c.current) << c.saved;
    EXPECT_EQ(Saved(), c.saved_after) << c.saved;
  }
}

TEST_F(StartupLanguageTest, the_current_language_is_saved_by_its_code_and_nothing_while_none_is_current) {
  TkxLangManager manager;
  MainLanguages languages(manager);
  ASSERT_TRUE(records.SaveLang("EN"));
  SaveCurrentLanguage(manager, records);
  EXPECT_EQ(Saved(), "EN");
  ASSERT_TRUE(manager.ChangeLanguage("de"));
  SaveCurrentLanguage(manager, records);
  EXPECT_EQ(Saved(), "DE");
}

}  // namespace
}  // namespace varnel::app
