/*
 * Tests the helpers that turn a mod's stored entries into clean texts: the installer base name,
 * text cleaning, the decimal ID check, and read_mod_facts over the manager's data store. The
 * table-driven cases stream their input on failure, so each failing row names itself.
 */
#include "installed/mod_facts.h"

#include <gtest/gtest.h>

#include "inifiles/mem_ini_file.h"
#include "installed/records_fixture.h"

namespace varnel::installed {
namespace {

// Four characters are dropped, not four bytes. In the Cyrillic case a byte cut would split a
// two-byte character, and names of four or fewer characters give an empty base.
TEST(InstallerBaseName, drops_the_last_four_characters_of_the_file_name) {
  const struct {
    std::string_view path;
    std::string_view base;
  } cases[] = {
      {"C:\\Downloads\\New Carcols.exe", "New Carcols"},
      {"Z:\\home\\u\\Мод Жигули.exe", "Мод Жигули"},
      {"C:\\a\\Машина", "Ма"},  // characters, not bytes: the text stays valid
      {"C:\\a\\.exe", ""},
      {"C:\\a\\abc", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(installer_base_name(c.path), c.base) << c.path;
}

TEST(CleanText, cuts_at_the_first_zero_and_replaces_invalid_sequences) {
  // The explicit length keeps the embedded zero in the input; the zero and everything after it are
  // dropped.
  EXPECT_EQ(clean_text(std::string_view("ab\0cd", 5)), "ab");
  // The lone 0xFF byte is not valid UTF-8 and becomes the three-byte UTF-8 replacement character,
  // while the bytes around it stay.
  EXPECT_EQ(clean_text("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(clean_text("Жигули 'x'"), "Жигули 'x'");
}

TEST(IdChecks, only_decimal_ids_may_name_a_mod_or_model_key) {
  const struct {
    std::string_view id;
    bool accepted;
  } cases[] = {
      {"15067", true},  {"411", true},   {"4294967295", true}, {"", false},         {"Models", false},
      {"1\\2", false},  {"..", false},   {" 12", false},       {"12345678901", false}, {"-1", false},
  };
  // The accepted cases go up to 4294967295, the largest 32-bit unsigned value. Empty text,
  // letters, a backslash, dots, a leading space, a minus sign and an 11-digit value are refused.
  for (const auto& c : cases) EXPECT_EQ(is_decimal_id(c.id), c.accepted) << c.id;
}

using ModFactsTest = testing::RecordsTest;

TEST_F(ModFactsTest, missing_entries_read_as_empty_and_no_replaced_model) {
  const ModFacts facts = read_mod_facts(manager.ModData());
  EXPECT_EQ(facts.mod_name, "");
  EXPECT_EQ(facts.description, "");
  // A missing replacement entry reads as the text "null", which replaces_model treats as no
  // replacement.
  EXPECT_EQ(facts.replaced_model, "null");
  EXPECT_FALSE(facts.replaces_model());
}

TEST_F(ModFactsTest, facts_come_from_the_store_entries_of_the_presentation_records) {
  testing::SampleMod mod;
  mod.replaced_model = "411";
  StoreMod(mod);
  const ModFacts facts = read_mod_facts(manager.ModData());
  EXPECT_EQ(facts.mod_name, mod.name);
  EXPECT_EQ(facts.id_mod, mod.id_mod);
  EXPECT_EQ(facts.id_game, mod.id_game);
  EXPECT_EQ(facts.publish, mod.publish);
  EXPECT_EQ(facts.description, mod.description);  // without the terminating zero
  EXPECT_EQ(facts.author_name, mod.author);
  EXPECT_EQ(facts.author_mail, mod.mail);
  EXPECT_EQ(facts.author_web, mod.web);
  EXPECT_EQ(facts.uploader_name, mod.uploader);
  // A REPLASE_MODEL entry of 411 counts as replacing a model.
  EXPECT_TRUE(facts.replaces_model());
}

}  // namespace
}  // namespace varnel::installed
