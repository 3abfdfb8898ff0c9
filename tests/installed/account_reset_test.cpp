/*
 * Tests what ModRecords does when the action manager's game path is set. It asks the host about
 * the model archive in that folder. When the host answers true, it deletes the folder's account
 * key, the uninstaller folder inside the game folder and the Start-menu folder for that account's
 * number. The AccountReset fixture builds a temporary game folder and a programs folder with three
 * numbered shortcut folders. It routes the manager's OnSetAccount callback to
 * records.kxActionManagerSetAccount so the path and data it answers can be checked. The last tests
 * check that links and separators never carry a deletion out of its folder.
 */
#include <gtest/gtest.h>

#include "base/md5.h"
#include "installed/records_fixture.h"
#include "platform/paths.h"

namespace varnel::installed {
namespace {

using platform::RegistryRoot;
namespace pt = platform::testing;

class AccountReset : public testing::RecordsTest {
 protected:
  AccountReset() {
    // The game path ends in a separator, so the uninstaller folder and the archive path are
    // appended to it directly.
    game = temp.join("game\\");
    programs = temp.join("programs");
    host.programs = programs;
    platform::FileSystem& files = platform::native_file_system();
    EXPECT_TRUE(files.create_folders(game + "Torlane"));
    // Shortcut folders exist on disk for accounts 1 to 3: the plain game name for the first and a
    // numbered suffix for the others.
    for (std::string_view name : {"GTA San Andreas", "GTA San Andreas(2)", "GTA San Andreas(3)"}) {
      EXPECT_TRUE(files.create_folders(ShortcutFolder(name)));
    }
    StoreMod({});
  }

  std::string ShortcutFolder(std::string_view name) const { return programs + "\\Torlane\\" + std::string(name); }

  // Gives the game folder account `number`, as earlier installs would have.
  void MakeAccount(uint32_t number) {
    // Only AccountNum and one mod subkey are written, so a reset is seen to remove the whole
    // account key along with its subkeys.
    const std::string key = AccountKey(game);
    ASSERT_TRUE(registry.create_key(RegistryRoot::kLocalMachine, key + "\\15067"));
    ASSERT_TRUE(registry.write_dword(RegistryRoot::kLocalMachine, key, "AccountNum", number));
  }

  // What the manager does when GamePath is set.
  void SetGamePath(std::string_view folder) {
    // The handler lets records fill path and data first and then copies what records left in them,
    // so the tests see the answer records gave.
    manager.OnSetAccount = [this](engine::TRVActionManager& sender, std::string& path, std::string& data) {
      records.kxActionManagerSetAccount(sender, path, data);
      answered_path = path;
      answered_data = data;
    };
    // The tests read the answer right after this call, so the callback has run by the time
    // wGamePath returns.
    manager.wGamePath(folder);
  }

  std::string game;
  std::string programs;
  std::string answered_path;
  std::string answered_data;
};

TEST_F(AccountReset, the_answer_names_the_replaced_models_of_the_account) {
  SetGamePath(game);
  // The archive under models is checked exactly once. The answer names the key of the account's
  // replaced models, built from the MD5 of the game path exactly as spelled.
  ASSERT_EQ(host.metka_calls.size(), 1u);
  EXPECT_EQ(host.metka_calls[0], game + "models\\gta3.img");
  EXPECT_EQ(answered_path, "name");
  EXPECT_EQ(answered_data, "SOFTWARE\\Torlane\\GTA San Andreas\\" + base::MD5Hex(game) + "\\models");
}

TEST_F(AccountReset, a_marked_archive_keeps_every_record) {
  MakeAccount(3);
  // A false answer leaves the account and its mod key in place and deletes nothing.
  host.metka_answer = false;
  SetGamePath(game);
  EXPECT_TRUE(KeyExists(AccountKey(game) + "\\15067"));
  EXPECT_TRUE(host.deleted.empty());
}

TEST_F(AccountReset, a_new_archive_removes_the_account_its_uninstallers_and_only_its_start_menu_folder) {
  MakeAccount(3);
  host.metka_answer = true;
  SetGamePath(game);
  // The account key goes, but its parent game key stays. Deletions come in order: the uninstaller
  // folder first, then only the Start-menu folder of account 3. The records' account number is
  // then 3.
  EXPECT_FALSE(KeyExists(AccountKey(game)));
  EXPECT_TRUE(KeyExists(std::string(kGameKey)));
  EXPECT_EQ(host.deleted, (std::vector<std::string>{game + "Torlane", ShortcutFolder("GTA San Andreas(3)")}));
  EXPECT_EQ(records.rAccountNumber(), 3u);
  // The answer is given after a reset as well.
  EXPECT_EQ(answered_path, "name");
}

TEST_F(AccountReset, a_folder_that_never_had_an_account_takes_no_start_menu_folder_with_it) {
  // The window still knows account 2 from the folder it showed before.
  const std::string other = temp.join("other\\");
  SetInstall(other);
  ASSERT_TRUE(records.SaveModInfoToRegisry("New Carcols", kGame, other, "15067"));
  ASSERT_TRUE(records.SaveModInfoToRegisry("New Carcols", kGame, "D:\\SA\\", "15067"));
  ASSERT_EQ(records.rAccountNumber(), 2u);

  // The records hold account 2 from the other folder, but the reset folder has no account of its
  // own, so only its uninstaller folder is deleted and the account 2 shortcut folder stays.
  host.metka_answer = true;
  SetGamePath(game);
  EXPECT_EQ(host.deleted, (std::vector<std::string>{game + "Torlane"}));
}

TEST_F(AccountReset, start_menu_folder_by_account_number) {
  const struct {
    uint32_t number;
    std::string_view folder;
  } cases[] = {
      {0, "GTA San Andreas"}, {1, "GTA San Andreas"}, {2, "GTA San Andreas(2)"}, {3, "GTA San Andreas(3)"},
  };
  // Numbers 0 and 1 both map to the unsuffixed folder. Higher numbers add the number in
  // parentheses.
  for (const auto& c : cases) {
    host.deleted.clear();
    records.DeleteShortcutFolder(c.number);
    EXPECT_EQ(host.deleted, (std::vector<std::string>{ShortcutFolder(c.folder)})) << c.number;
  }
  host.deleted.clear();
  records.DeleteShortcutFolder(4);  // no such folder
  host.programs.clear();            // no programs menu known
  records.DeleteShortcutFolder(1);
  EXPECT_TRUE(host.deleted.empty());
}

TEST_F(AccountReset, links_never_lead_a_deletion_outside_its_folder) {
  const std::string outside = temp.join("outside");
  ASSERT_TRUE(platform::native_file_system().create_folders(outside + "\\GTA San Andreas"));
  ASSERT_TRUE(platform::native_file_system().create_folders(outside + "\\Torlane"));

  // The Start-menu folder's parent and the game's uninstaller folder are links elsewhere.
  const std::string linked_programs = temp.join("linked_programs");
  ASSERT_TRUE(platform::native_file_system().create_folders(linked_programs));
  ASSERT_TRUE(pt::create_link(linked_programs + "\\Torlane", platform::native_path_from_windows(outside)));
  host.programs = linked_programs;
  const std::string linked_game = temp.join("linked_game\\");
  ASSERT_TRUE(platform::native_file_system().create_folders(linked_game));
  ASSERT_TRUE(pt::create_link(linked_game + "Torlane", platform::native_path_from_windows(outside + "\\Torlane")));

  // Both targets resolve through links into the outside folder, so neither the shortcut folder nor
  // the uninstaller folder may be deleted.
  records.DeleteShortcutFolder(1);
  host.metka_answer = true;
  SetGamePath(linked_game);
  EXPECT_TRUE(host.deleted.empty());
}

TEST_F(AccountReset, a_game_name_with_separators_deletes_nothing) {
  // A game name that climbs out of the programs folder is refused before any deletion, whether the
  // parent references come before or after the real name.
  manager.game_name = "..\\..\\Everything";
  records.DeleteShortcutFolder(1);
  manager.game_name = "GTA San Andreas\\..\\..";
  records.DeleteShortcutFolder(1);
  EXPECT_TRUE(host.deleted.empty());
}

}  // namespace
}  // namespace varnel::installed
