// Accounts as the registry action makes them, and as the installed-mod records of the
// window see them in the same registry: both number, name and find one game folder alike.
#include <gtest/gtest.h>

#include "actions/registry_action.h"
#include "base/md5.h"
#include "engine/action_manager.h"
#include "inifiles/mem_ini_file.h"
#include "installed/mod_records.h"
#include "platform/testing/memory_registry.h"

namespace varnel::actions {
namespace {

using platform::RegistryRoot;

// The game's key under the local-machine root; every account is a subkey of it whose name
// AccountKey builds.
constexpr std::string_view kGameKey = "SOFTWARE\\Torlane\\GTA San Andreas";

// A stub host for the records: every WriteMetka call returns archive_is_new, which the kReset step
// sets to true for one call only, and the other two hooks do nothing.
class AnswerHost : public installed::RecordsHost {
 public:
  bool WriteMetka(const std::string&) override { return archive_is_new; }
  std::string CommonProgramsFolder() override { return {}; }
  void DeleteFolderTree(const std::string&) override {}
  bool archive_is_new = false;
};

class RegistryAccounts : public ::testing::Test {
 protected:
  // The action is bound to the manager before any test runs, and the mod data gives the records a
  // model, an ID_MOD and a MOD_NAME to write for the installed mod.
  RegistryAccounts() {
    action.wActionManager(&manager);
    manager.ModData().WriteString("RPM", "REPLASE_MODEL", "411");
    manager.ModData().WriteString("MOD_DESCRIPTION", "ID_MOD", "15067");
    manager.ModData().WriteString("MOD_DESCRIPTION", "MOD_NAME", "New Carcols");
  }
  // This body runs before any member is destroyed, so the action's manager pointer is cleared
  // while the manager still exists.
  ~RegistryAccounts() override { action.wActionManager(nullptr); }

  // The subkey name is the MD5 hex of the folder text exactly as given, so "C:\\Games\\SA\\" and
  // "c:\\games\\sa\\" give two different keys, as the third table row shows.
  static std::string AccountKey(std::string_view folder) {
    return std::string(kGameKey) + "\\" + base::MD5Hex(folder);
  }
  // Returns -1 when the value is absent; no dword can be -1, so the table can use -1 to mean that
  // no account exists.
  int64_t Number(std::string_view key, std::string_view name) {
    auto number = registry.read_dword(RegistryRoot::kLocalMachine, key, name);
    return number ? int64_t{*number} : -1;
  }
  // An absent string comes back as "<missing>", which the kReset row expects for GameName.
  std::string Text(std::string_view key, std::string_view name) {
    auto text = registry.read_string(RegistryRoot::kLocalMachine, key, name);
    return text ? *text : "<missing>";
  }

  platform::testing::MemoryRegistry registry;
  engine::TRVActionManager manager;
  TRVRegistry action{registry};
  AnswerHost host;
  // Members are built in declaration order, so registry, manager and host all exist before records
  // takes references to them.
  installed::ModRecords records{registry, manager, host};
};

// The rows run in order, and each row depends on the registry the rows before it left. Trace: C
// gets 1 with the plain name; D gets 2 with "(2)"; the lower-case C gets 3. The records keep C's 1
// and leave the count at 3, then give E 4. The reset removes C's account but leaves the count at
// 4, so the next CreateAccount for C gets 5.
TEST_F(RegistryAccounts, numbering_naming_and_finding_agree_between_the_action_and_the_records) {
  enum class Step {
    kCreate,   // the action's CreateAccount
    kRecords,  // the window's records after an install (SaveModInfoToRegisry)
    kReset,    // the window meets the folder with an archive it has not marked yet
  };
  struct Case {
    Step step;
    std::string_view folder;
    // The account made or kept: its number (-1: none) and GameName; then the game's count.
    int64_t number;
    std::string_view name;
    int64_t count;
  };
  const Case cases[] = {
      {Step::kCreate, "C:\\Games\\SA\\", 1, "GTA San Andreas", 1},
      {Step::kCreate, "D:\\SA\\", 2, "GTA San Andreas(2)", 2},
      {Step::kCreate, "c:\\games\\sa\\", 3, "GTA San Andreas(3)", 3},  // another spelling, another key
      {Step::kRecords, "C:\\Games\\SA\\", 1, "GTA San Andreas", 3},     // known: keeps its number
      {Step::kRecords, "E:\\SA\\", 4, "GTA San Andreas(4)", 4},
      {Step::kReset, "C:\\Games\\SA\\", -1, "<missing>", 4},            // the count never goes down
      {Step::kCreate, "C:\\Games\\SA\\", 5, "GTA San Andreas(5)", 5},
  };
  for (const Case& c : cases) {
    // The trace names the folder and the step's enum index, so a failure points to one row.
    SCOPED_TRACE(std::string(c.folder) + " step " + std::to_string(static_cast<int>(c.step)));
    // Every step sees the row's folder as the manager's game path.
    manager.wGamePath(c.folder);
    switch (c.step) {
      case Step::kCreate:
        EXPECT_EQ(action.CreateAccount(c.folder), "GTA San Andreas\\" + base::MD5Hex(c.folder));
        break;
      case Step::kRecords:
        ASSERT_TRUE(records.SaveModInfoToRegisry("New Carcols", "GTA San Andreas", c.folder, "15067"));
        break;
      case Step::kReset: {
        // The host reports a new archive only for this one call, and the flag is reset afterwards
        // so no later row sees it.
        host.archive_is_new = true;
        std::string path, data;
        records.kxActionManagerSetAccount(manager, path, data);
        host.archive_is_new = false;
        break;
      }
    }
    EXPECT_EQ(Number(AccountKey(c.folder), "AccountNum"), c.number);
    EXPECT_EQ(Text(AccountKey(c.folder), "GameName"), c.name);
    EXPECT_EQ(Number(kGameKey, "Account"), c.count);
    // The install folder and the current account are checked only for rows that leave an account
    // behind.
    if (c.number > 0) {
      EXPECT_EQ(Text(AccountKey(c.folder), "install"), c.folder);
      // The records must find the same number the action or the records wrote for the manager's
      // current game path.
      EXPECT_EQ(records.GetCurrentAccount("GTA San Andreas"), static_cast<uint32_t>(c.number));
    }
  }
}

// A second CreateAccount for a folder that already has a key returns an empty name and does not
// raise the game's Account count.
TEST_F(RegistryAccounts, an_existing_account_key_is_not_made_again) {
  ASSERT_NE(action.CreateAccount("C:\\Games\\SA\\"), "");
  EXPECT_EQ(action.CreateAccount("C:\\Games\\SA\\"), "");
  EXPECT_EQ(Number(kGameKey, "Account"), 1);
}

// GetAccountName searches the install values of the subkeys under the parent key and compares
// folders ignoring case. The Halden key holds the same folder, but it must never be the answer.
// The text must otherwise match in full: a missing final backslash or an empty folder finds
// nothing.
TEST_F(RegistryAccounts, the_folder_is_found_ignoring_case_under_any_game_but_never_under_the_managers_key) {
  const std::string vice_city = "SOFTWARE\\Torlane\\GTA Vice City\\ABC";
  ASSERT_TRUE(registry.create_key(RegistryRoot::kLocalMachine, vice_city));
  ASSERT_TRUE(registry.write_string(RegistryRoot::kLocalMachine, vice_city, "install", "C:\\Games\\VC\\"));
  const std::string halden = "SOFTWARE\\Torlane\\Halden\\DEF";
  ASSERT_TRUE(registry.create_key(RegistryRoot::kLocalMachine, halden));
  ASSERT_TRUE(registry.write_string(RegistryRoot::kLocalMachine, halden, "install", "C:\\Games\\SA\\"));
  const std::string made = action.CreateAccount("C:\\Games\\SA\\");
  ASSERT_NE(made, "");

  EXPECT_EQ(action.GetAccountName("c:\\GAMES\\vc\\"), "GTA Vice City\\ABC");
  EXPECT_EQ(action.GetAccountName("c:\\games\\sa\\"), made);
  EXPECT_EQ(action.GetAccountName("C:\\Games\\SA"), "") << "without the final backslash it is another text";
  EXPECT_EQ(action.GetAccountName(""), "");
}

// AddRegInfo writes model 411 first. SaveModInfoToRegisry then writes into that same key, once
// with each decimal separator. The second pass overwrites the first, so "version" follows the
// separator set just before the call: "3.02", then "3,02".
TEST_F(RegistryAccounts, version_of_the_records_beside_the_actions_model_key_uses_the_users_separator) {
  // The model key "N7" writes and the record the window writes for the same model are one key.
  manager.wGamePath("C:\\Games\\SA\\");
  const std::string account = action.CreateAccount("C:\\Games\\SA\\");
  ASSERT_TRUE(action.AddRegInfo(account, {411, 15067, "Infernus"}));
  for (std::string_view separator : {".", ","}) {
    records.decimal_separator = std::string(separator);
    ASSERT_TRUE(records.SaveModInfoToRegisry("New Carcols", "GTA San Andreas", "C:\\Games\\SA\\", "15067"));
    const std::string model = AccountKey("C:\\Games\\SA\\") + "\\Models\\411";
    EXPECT_EQ(Text(model, "version"), "3" + std::string(separator) + "02");
    EXPECT_EQ(Text(model, "Name"), "New Carcols") << "value names compare ignoring case";
    EXPECT_EQ(Text(model, "ID"), "15067");
  }
}

}  // namespace
}  // namespace varnel::actions
