/*
 * Tests how ModRecords records installed mods in the registry. Each distinct spelling of a game
 * folder becomes an account under the game key, numbered from the game's Account count, and holds
 * its folder, display name and number. Each mod becomes a subkey of its account holding the
 * manager's mod description values in a fixed order. RemoveModRecords deletes only the key of the
 * mod the manager's data currently describes and leaves the account and the count. Most tests use
 * the in-memory registry of RecordsTest; the last one goes through FileRegistry on disk and reads
 * back with a second ModRecords.
 */
#include <gtest/gtest.h>

#include "inifiles/mem_ini_file.h"
#include "installed/records_fixture.h"
#include "platform/registry.h"
#include "platform/registry_file.h"
#include "platform/testing/faulty_file_system.h"

namespace varnel::installed {
namespace {

using Accounts = testing::RecordsTest;
using platform::RegistryRoot;

constexpr std::string_view kFolder = "C:\\Games\\SA\\";

TEST_F(Accounts, first_install_ever_numbers_the_account_one_and_writes_the_mod_values_in_order) {
  StoreMod({});
  SetInstall(kFolder);
  ASSERT_TRUE(records.SaveModInfoToRegisry("New Carcols", kGame, kFolder, "15067"));

  // The first folder ever saved raises the game's Account count to 1, and its account stores the
  // folder, the display name and that number.
  EXPECT_EQ(Number(kGameKey, "Account"), 1);
  const std::string account = AccountKey(kFolder);
  EXPECT_EQ(Text(account, "install"), kFolder);
  EXPECT_EQ(Text(account, "GameName"), "GTA San Andreas");
  EXPECT_EQ(Number(account, "AccountNum"), 1);
  EXPECT_EQ(records.rAccountNumber(), 1u);

  // The first value is named by the mod id and holds the mod name, ahead of the ID value.
  const std::string mod = account + "\\15067";
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"15067", "New Carcols"},
      {"ID", "15067"},
      {"name", "New Carcols"},
      {"autor", "Ivan"},
      {"email", "ivan@example.org"},
      {"category", "2"},
      {"uploader", "Uploader"},
      {"site", "ivan.example.org"},
      {"discription", "Fresh colours for the cars of San Andreas."},
      {"published", "1"},
      {"uninst", "Uninstall New Carcols.exe"},
      {"install", "New Carcols.exe"},
      {"version", "3.02"},
  };
  // Values are checked both by content and by the order ValueNames lists them, so reordering the
  // writes in SaveModInfoToRegisry breaks this test.
  std::vector<std::string> names;
  for (const auto& [name, text] : expected) {
    names.push_back(name);
    EXPECT_EQ(Text(mod, name), text) << name;
  }
  EXPECT_EQ(ValueNames(mod), names);
}

TEST_F(Accounts, each_new_folder_gets_the_next_number_and_spelling_counts) {
  StoreMod({});
  const struct {
    std::string_view folder;
    int64_t number;
    std::string_view name;
  } cases[] = {
      {"C:\\Games\\SA\\", 1, "GTA San Andreas"},
      {"D:\\SA\\", 2, "GTA San Andreas(2)"},
      {"c:\\games\\sa\\", 3, "GTA San Andreas(3)"},  // another spelling is another account
  };
  // From the second account on, the display name gains the account number in parentheses. The
  // game's count always equals the newest account number.
  for (const auto& c : cases) {
    SetInstall(c.folder);
    ASSERT_TRUE(records.SaveModInfoToRegisry("New Carcols", kGame, c.folder, "15067"));
    EXPECT_EQ(Number(kGameKey, "Account"), c.number);
    EXPECT_EQ(Text(AccountKey(c.folder), "GameName"), c.name);
    EXPECT_EQ(Number(AccountKey(c.folder), "AccountNum"), c.number);
    EXPECT_EQ(records.rAccountNumber(), static_cast<uint32_t>(c.number));
  }
}

TEST_F(Accounts, an_existing_account_keeps_its_number_and_a_second_mod_goes_beside_the_first) {
  StoreMod({});
  SetInstall(kFolder);
  ASSERT_TRUE(records.SaveModInfoToRegisry("New Carcols", kGame, kFolder, "15067"));
  SetInstall("D:\\SA\\");
  ASSERT_TRUE(records.SaveModInfoToRegisry("New Carcols", kGame, "D:\\SA\\", "15067"));

  testing::SampleMod second;
  second.id_mod = "20001";
  second.name = "Other";
  StoreMod(second);
  // A second mod in an existing account reuses that account's number and leaves the game's count
  // at 2. The two mod keys sit side by side under the account.
  ASSERT_TRUE(records.SaveModInfoToRegisry("Other", kGame, "D:\\SA\\", "20001"));
  EXPECT_EQ(Number(kGameKey, "Account"), 2);
  EXPECT_EQ(Text(AccountKey("D:\\SA\\"), "GameName"), "GTA San Andreas(2)");
  EXPECT_EQ(Number(AccountKey("D:\\SA\\"), "AccountNum"), 2);
  auto mods = registry.list_subkeys(RegistryRoot::kLocalMachine, AccountKey("D:\\SA\\"));
  ASSERT_TRUE(mods);
  EXPECT_EQ(*mods, (std::vector<std::string>{"15067", "20001"}));

  // The same mod again rewrites its values.
  second.name = "Other, fixed";
  StoreMod(second);
  ASSERT_TRUE(records.SaveModInfoToRegisry("Other", kGame, "D:\\SA\\", "20001"));
  EXPECT_EQ(Text(AccountKey("D:\\SA\\") + "\\20001", "name"), "Other, fixed");
}

TEST_F(Accounts, version_is_written_with_the_users_decimal_separator) {
  StoreMod({});
  SetInstall(kFolder);
  for (std::string_view separator : {".", ","}) {
    // The version is written with whatever decimal_separator holds at save time, so each save
    // rewrites it with the new separator.
    records.decimal_separator = std::string(separator);
    ASSERT_TRUE(records.SaveModInfoToRegisry("New Carcols", kGame, kFolder, "15067"));
    EXPECT_EQ(Text(AccountKey(kFolder) + "\\15067", "version"), "3" + std::string(separator) + "02");
  }
}

TEST_F(Accounts, a_mod_with_a_replacement_model_is_recorded_and_removed_under_models) {
  testing::SampleMod mod;
  mod.replaced_model = "411";
  StoreMod(mod);
  SetInstall(kFolder);
  ASSERT_TRUE(records.SaveModInfoToRegisry("New Carcols", kGame, kFolder, "15067"));
  // A mod that replaces a model is recorded under Models with the model as key name, holding the
  // mod id, instead of under its own id.
  const std::string model = AccountKey(kFolder) + "\\Models\\411";
  EXPECT_EQ(Text(model, "ID"), "15067");
  EXPECT_FALSE(KeyExists(AccountKey(kFolder) + "\\15067"));

  // Removal takes the model key but keeps the Models key itself.
  ASSERT_TRUE(records.RemoveModRecords());
  EXPECT_FALSE(KeyExists(model));
  EXPECT_TRUE(KeyExists(AccountKey(kFolder) + "\\Models"));
}

TEST_F(Accounts, removal_takes_only_the_mods_key_and_leaves_account_and_count) {
  StoreMod({});
  SetInstall(kFolder);
  ASSERT_TRUE(records.SaveModInfoToRegisry("New Carcols", kGame, kFolder, "15067"));
  testing::SampleMod other;
  other.id_mod = "20001";
  StoreMod(other);
  ASSERT_TRUE(records.SaveModInfoToRegisry("Other", kGame, kFolder, "20001"));

  ASSERT_TRUE(records.RemoveModRecords());  // the store now describes mod 20001
  EXPECT_FALSE(KeyExists(AccountKey(kFolder) + "\\20001"));
  EXPECT_TRUE(KeyExists(AccountKey(kFolder) + "\\15067"));
  // Neither the account number nor the game's count goes down on removal.
  EXPECT_EQ(Number(AccountKey(kFolder), "AccountNum"), 1);
  EXPECT_EQ(Number(kGameKey, "Account"), 1);
  // Nothing left to remove is no failure.
  EXPECT_TRUE(records.RemoveModRecords());
}

TEST_F(Accounts, removal_happens_even_when_the_manager_database_is_registered) {
  StoreMod({});
  SetInstall(kFolder);
  ASSERT_TRUE(records.SaveModInfoToRegisry("New Carcols", kGame, kFolder, "15067"));
  // Registering a manager database under its own key does not stop the registry records from being
  // removed.
  ASSERT_TRUE(registry.create_key(RegistryRoot::kLocalMachine, "SOFTWARE\\Halden"));
  ASSERT_TRUE(registry.write_string(RegistryRoot::kLocalMachine, "SOFTWARE\\Halden", "data", "C:\\m\\mods.db"));
  ASSERT_TRUE(registry.write_string(RegistryRoot::kLocalMachine, "SOFTWARE\\Halden", "SQLite", "C:\\m\\sqlite3.dll"));
  ASSERT_TRUE(records.RemoveModRecords());
  EXPECT_FALSE(KeyExists(AccountKey(kFolder) + "\\15067"));
}

TEST_F(Accounts, ids_that_are_not_numbers_record_and_remove_nothing) {
  const struct {
    std::string_view mod_id;
    std::string_view model;
  } cases[] = {
      {"", ""}, {"Models", ""}, {"1\\2", ""}, {"15067", "..\\x"}, {"15067", "Models"}, {"15067", " "},
  };
  // Mod ids and models must be numbers. An empty id, a key name such as Models, a path separator,
  // a parent reference or a space is refused with kInvalidParameter before the account key is
  // created. Each case uses a fresh registry so an account left by an earlier case cannot hide a
  // failure.
  for (const auto& c : cases) {
    platform::testing::MemoryRegistry fresh;
    ModRecords subject(fresh, manager, host);
    testing::SampleMod mod;
    mod.id_mod = std::string(c.mod_id);
    mod.replaced_model = std::string(c.model);
    StoreMod(mod);
    SetInstall(kFolder);
    base::Status saved = subject.SaveModInfoToRegisry("New Carcols", kGame, kFolder, c.mod_id);
    EXPECT_EQ(saved.code(), base::error::kInvalidParameter) << c.mod_id << " / " << c.model;
    EXPECT_FALSE(fresh.key_exists(RegistryRoot::kLocalMachine, AccountKey(kFolder)));
    // Clears the manager's mod data so the values of one case do not carry into the next.
    manager.ModData().Clear();
  }
}

TEST_F(Accounts, an_empty_mod_id_in_an_uninstaller_never_takes_the_account_away) {
  StoreMod({});
  SetInstall(kFolder);
  ASSERT_TRUE(records.SaveModInfoToRegisry("New Carcols", kGame, kFolder, "15067"));
  // An empty ID_MOD in the stored description makes removal fail and leaves the mod key in place.
  manager.ModData().WriteString("MOD_DESCRIPTION", "ID_MOD", "");
  EXPECT_FALSE(records.RemoveModRecords());
  EXPECT_TRUE(KeyExists(AccountKey(kFolder) + "\\15067"));
}

TEST_F(Accounts, texts_that_are_not_valid_utf8_are_recorded_with_replacement_characters) {
  testing::SampleMod mod;
  mod.name = "Bad \xC3 name";
  StoreMod(mod);
  SetInstall(kFolder);
  ASSERT_TRUE(records.SaveModInfoToRegisry("New Carcols", kGame, kFolder, "15067"));
  // The invalid byte in the name does not fail the save; the value is recorded with a replacement
  // character instead.
  EXPECT_EQ(Text(AccountKey(kFolder) + "\\15067", "name"), "Bad \xEF\xBF\xBD name");
}

TEST_F(Accounts, current_account_comes_from_the_folder_and_stays_when_there_is_none) {
  StoreMod({});
  SetInstall("D:\\Other\\");
  ASSERT_TRUE(records.SaveModInfoToRegisry("New Carcols", kGame, "D:\\Other\\", "15067"));
  SetInstall(kFolder);
  ASSERT_TRUE(records.SaveModInfoToRegisry("New Carcols", kGame, kFolder, "15067"));
  // GetCurrentAccount looks up the folder set by SetInstall. A folder with no account keeps the
  // number found last, here 1 from the first folder saved.
  SetInstall("D:\\Other\\");
  EXPECT_EQ(records.GetCurrentAccount(kGame), 1u);
  SetInstall("E:\\Never\\");
  EXPECT_EQ(records.GetCurrentAccount(kGame), 1u);
  SetInstall(kFolder);
  EXPECT_EQ(records.GetCurrentAccount(kGame), 2u);
}

TEST_F(Accounts, records_survive_the_file_store_and_are_seen_by_the_next_process) {
  testing::SampleMod mod;
  // Cyrillic letters, both quote marks and a backslash check that the file store writes and reads
  // back text exactly.
  mod.name = "Жигули \"O'Brien\" \\ 2107";
  StoreMod(mod);
  SetInstall(kFolder);
  const std::string folder = temp.join("registry");
  {
    // The native file system is wrapped only so its operations can be counted.
    platform::testing::FaultyFileSystem counting(platform::native_file_system());
    platform::FileRegistry files(counting, folder);
    ModRecords writer(files, manager, host);
    ASSERT_TRUE(writer.SaveModInfoToRegisry("New Carcols", kGame, kFolder, "15067"));
    // The account and every value of the mod reach the file in one rewrite of it.
    EXPECT_EQ(counting.calls(platform::testing::Operation::kRename), 1u);
  }
  // A new FileRegistry on the same folder and a new ModRecords see only what reached the disk.
  platform::FileRegistry files(platform::native_file_system(), folder);
  ModRecords reader(files, manager, host);
  EXPECT_EQ(reader.GetCurrentAccount(kGame), 1u);
  EXPECT_EQ(*files.read_string(RegistryRoot::kLocalMachine, AccountKey(kFolder) + "\\15067", "name"), mod.name);
  // Removal through the file store also keeps the account key.
  ASSERT_TRUE(reader.RemoveModRecords());
  EXPECT_FALSE(files.key_exists(RegistryRoot::kLocalMachine, AccountKey(kFolder) + "\\15067"));
  EXPECT_TRUE(files.key_exists(RegistryRoot::kLocalMachine, AccountKey(kFolder)));
}

}  // namespace
}  // namespace varnel::installed
