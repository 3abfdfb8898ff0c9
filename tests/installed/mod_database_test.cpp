/*
 * Checks where SaveModInfo puts an installed mod's record when a manager database is registered. A
 * usable database gets a game_description row for the game folder plus a mod_description row. Any
 * unusable registration leaves the record under the game's account key in the registry. Each test
 * builds the database with the manager_database helpers, writes the registration with Register,
 * calls SaveModInfo and reads the tables back as text rows. The fixture stores the sample mod and
 * sets the install folder before every test, so mod ID 15067 and its texts are already in the
 * manager's data store.
 */
#include <gtest/gtest.h>

#include <functional>

#include "inifiles/mem_ini_file.h"
#include "installed/manager_database.h"
#include "platform/testing/test_files.h"

namespace varnel::installed {
namespace {

using testing::read_rows;
using testing::Row;

class ModDatabase : public testing::DatabaseTest {
 protected:
  ModDatabase() {
    // The folder holds an apostrophe and ends with a separator, so the saved name and path must
    // keep both unchanged.
    game = temp.join("Games\\O'Brien SA\\");
    StoreMod({});
    SetInstall(game);
  }

  // The registry record is a subkey named by the mod ID, under the account key derived from the
  // game folder.
  bool RegistryRecordExists() { return KeyExists(AccountKey(game) + "\\15067"); }

  std::string game;
};

TEST_F(ModDatabase, first_mod_for_a_folder_adds_the_folder_and_the_row) {
  testing::create_manager_database(database);
  Register(database, library);
  auto saved = records.SaveModInfo();
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, RecordedIn::kDatabase);
  // A save that went to the database writes no registry record for the mod.
  EXPECT_FALSE(RegistryRecordExists());

  const std::vector<Row> games = read_rows(database, "game_description");
  ASSERT_EQ(games.size(), 1u);
  // Both NAME and PATH of the new game row hold the full folder text, trailing separator included.
  EXPECT_EQ(games[0].at("NAME"), game);
  EXPECT_EQ(games[0].at("PATH"), game);
  const std::vector<Row> mods = read_rows(database, "mod_description");
  ASSERT_EQ(mods.size(), 1u);
  // Every column is compared as text. The store's ID_MOD, MOD_NAME, PUBLISH, author and uploader
  // texts appear in their columns, and CATEGORY holds 2 like the sample's ID_GAME. Columns with no
  // counterpart in the store read as empty or 0, never as "<null>".
  const Row expected = {
      {"GAME_ID", games[0].at("ID")},
      {"PUBLISHED", "1"},
      {"ID", "15067"},
      {"NAME", "New Carcols"},
      {"DESCRIPTION", "Fresh colours for the cars of San Andreas."},
      {"MODEL_NAME", "0z"},
      {"AUTOR", "Ivan"},
      {"EMAIL", "ivan@example.org"},
      {"SITE", "ivan.example.org"},
      {"VERSION", "WT"},
      {"AUTOR_ID", "Uploader"},
      {"DATE", "0"},
      {"MARKA", ""},
      {"MODEL", "0z"},
      {"CONVERTER", ""},
      {"CLEO", "0"},
      {"CATEGORY", "2"},
      {"LINK_NEWS", ""},
  };
  EXPECT_EQ(mods[0], expected);
}

TEST_F(ModDatabase, a_second_mod_in_the_same_folder_gets_its_own_row_and_a_reinstall_updates_it) {
  testing::create_manager_database(database);
  Register(database, library);
  ASSERT_TRUE(records.SaveModInfo());
  testing::SampleMod second;
  second.id_mod = "20001";
  // The name mixes Cyrillic letters, guillemets and an apostrophe, so the insert path is exercised
  // with non-ASCII and quote characters.
  second.name = "Жигули «O'Brien»";
  StoreMod(second);
  ASSERT_TRUE(records.SaveModInfo());
  // Saving the same mod ID in the same folder again must update its row instead of appending a
  // third one.
  second.name = "Жигули, v2";
  StoreMod(second);
  ASSERT_TRUE(records.SaveModInfo());

  EXPECT_EQ(read_rows(database, "game_description").size(), 1u);
  const std::vector<Row> mods = read_rows(database, "mod_description");
  ASSERT_EQ(mods.size(), 2u);
  EXPECT_EQ(mods[0].at("ID"), "15067");
  EXPECT_EQ(mods[0].at("NAME"), "New Carcols");
  EXPECT_EQ(mods[1].at("ID"), "20001");
  EXPECT_EQ(mods[1].at("NAME"), "Жигули, v2");
  // Both mods hang off the single game row, so their GAME_ID values match.
  EXPECT_EQ(mods[1].at("GAME_ID"), mods[0].at("GAME_ID"));
}

TEST_F(ModDatabase, an_unusable_database_leaves_the_record_to_the_registry) {
  platform::FileSystem& files = platform::native_file_system();
  // Each case prepares one kind of unusable registration. The loop deletes the file and the whole
  // SOFTWARE key first, so no case sees another's leftovers.
  const struct {
    std::string_view what;
    std::function<void()> prepare;
  } cases[] = {
      {"no manager key", [] {}},
      {"no SQLite value", [this] { testing::create_manager_database(database); Register(database, ""); }},
      {"no data value", [this] { testing::create_manager_database(database); Register("", library); }},
      {"missing file", [this] { Register(database, library); }},
      {"not a database",
       [this, &files] {
         // A file that exists but does not hold a SQLite database.
         ASSERT_TRUE(platform::testing::write_file(files, database, std::string(2048, '\x7f')));
         Register(database, library);
       }},
      {"no mod table",
       [this] {
         // Only game_description is created, so mod_description is missing.
         testing::run_sql(database, "CREATE TABLE game_description (ID INTEGER PRIMARY KEY, NAME TEXT, PATH TEXT);");
         Register(database, library);
       }},
      {"no game table",
       [this] {
         testing::create_manager_database(database);
         testing::run_sql(database, "DROP TABLE game_description;");
         Register(database, library);
       }},
      {"mod table of other columns",
       [this] {
         testing::create_manager_database(database);
         // A mod_description with just two untyped columns, unlike the manager's column list.
         testing::run_sql(database, "DROP TABLE mod_description; CREATE TABLE mod_description (GAME_ID, ID);");
         Register(database, library);
       }},
      {"relative path", [this] { Register("mods.db", library); }},
  };
  for (const auto& c : cases) {
    (void)files.delete_file(database);
    (void)registry.delete_key(platform::RegistryRoot::kLocalMachine, "SOFTWARE");
    // Runs after the reset, so only this case's registration and file are present.
    c.prepare();
    auto saved = records.SaveModInfo();
    ASSERT_TRUE(saved) << c.what;
    EXPECT_EQ(*saved, RecordedIn::kRegistry) << c.what;
    EXPECT_TRUE(RegistryRecordExists()) << c.what;
    // The fallback record carries the stored mod name, not just an empty key.
    EXPECT_EQ(Text(AccountKey(game) + "\\15067", "name"), "New Carcols") << c.what;
  }
  // No case may leave a mods.db directly in the temporary folder.
  EXPECT_FALSE(files.file_exists(temp.join("mods.db")));
}

TEST_F(ModDatabase, a_key_with_data_but_without_sqlite_leaves_the_database_untouched) {
  testing::create_manager_database(database);
  // With a data value but no SQLite value the database is not written at all; both tables stay
  // empty although the save succeeds.
  Register(database, "");
  ASSERT_TRUE(records.SaveModInfo());
  EXPECT_TRUE(read_rows(database, "game_description").empty());
  EXPECT_TRUE(read_rows(database, "mod_description").empty());
}

TEST_F(ModDatabase, a_missing_store_number_sends_the_record_to_the_registry) {
  testing::create_manager_database(database);
  Register(database, library);
  // An empty PUBLISH entry leaves no number for the PUBLISHED column, so the save falls back to
  // the registry and no mod row is added.
  manager.ModData().WriteString("MOD_DESCRIPTION", "PUBLISH", "");
  auto saved = records.SaveModInfo();
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, RecordedIn::kRegistry);
  EXPECT_TRUE(read_rows(database, "mod_description").empty());
}

TEST_F(ModDatabase, uninstall_removes_no_row) {
  testing::create_manager_database(database);
  Register(database, library);
  ASSERT_TRUE(records.SaveModInfo());
  // Removing the mod's records leaves its database row in place.
  ASSERT_TRUE(records.RemoveModRecords());
  EXPECT_EQ(read_rows(database, "mod_description").size(), 1u);
}

}  // namespace
}  // namespace varnel::installed
