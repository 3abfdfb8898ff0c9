#pragma once
// ModRecords: what the installer records for the mod manager and for its own next start.
// Its saved settings (install type, last folders, language), the accounts (every game folder
// it has met, numbered), the installed mods of each account in the registry, and the row of
// the mod manager's database when the manager registered one. The main window calls these
// at start-up and at the end of a run; they fail silently towards the user, but each says
// what happened so that unattended runs can report it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "installed/mod_facts.h"
#include "platform/registry.h"

namespace varnel::engine {
class TRVActionManager;
}

namespace varnel::installed {

// What the records need from the rest of the application.
class RecordsHost {
 public:
  virtual ~RecordsHost() = default;
  // The archive install action's marker: adds "qtz.dff" to the archive and answers true
  // only when the archive existed without it and now carries it.
  virtual bool WriteMetka(const std::string& archive_path) = 0;
  // The all-users programs menu folder in Windows form; "" when there is none.
  virtual std::string CommonProgramsFolder() = 0;
  // Deletes the folder with all its contents, silently; links are removed, not followed.
  virtual void DeleteFolderTree(const std::string& folder) = 0;
};

// The saved settings as read; a missing value reads as "".
struct SavedSettings {
  std::string manual_path;
  std::string auto_path;
  std::string install_type;
  std::string language;
};

// Where the mod manager registered its database and its SQLite library.
struct ManagerDatabasePaths {
  std::string database;
  std::string library;
};

// Only when both values exist (and are texts).
std::optional<ManagerDatabasePaths> ReadManagerDatabasePaths(platform::Registry& registry);

enum class RecordedIn { kDatabase, kRegistry };

class ModRecords {
 public:
  ModRecords(platform::Registry& registry, engine::TRVActionManager& manager, RecordsHost& host);

  // The user's decimal separator (from the platform's locale), used in the "version" value.
  std::string decimal_separator = ".";

  // The account number of the current game folder (0 until one is known).
  uint32_t rAccountNumber() const { return account_number_; }

  // --- settings ---
  // Reads the settings; creates the game key and the language key when missing.
  SavedSettings LoadSettingToRegistry(std::string_view game);
  // InstallType := "1" for an automatic install, else "2".
  base::Status SaveSettingToRegistry(std::string_view game);
  // AutoPath (automatic install) or ManualPath := the folder box text.
  base::Status SaveGamePath(std::string_view game, std::string_view folder);
  base::Status SaveLang(std::string_view language_code);

  // --- accounts and installed mods ---
  // Writes the account of `game_folder` (numbering a new one) and the mod's values.
  base::Status SaveModInfoToRegisry(std::string_view base_name, std::string_view game, std::string_view game_folder,
                                    std::string_view mod_id);
  // AccountNum of the current game folder's account when it has one; else the number stays.
  uint32_t GetCurrentAccount(std::string_view game);
  // After a successful automatic uninstall: deletes the mod's key of the current folder.
  base::Status RemoveModRecords();
  base::Status DeleteModRecordKey(std::string_view base_name, std::string_view game, std::string_view game_folder,
                                  std::string_view mod_id);
  // The handler of the manager's OnSetAccount: resets the account when the game's archive
  // turns out not to be marked yet, and answers the key and value name of the replaced
  // models of the account.
  void kxActionManagerSetAccount(engine::TRVActionManager& sender, std::string& path, std::string& data);
  // Deletes the Start-menu folder of account `account_number`.
  void DeleteShortcutFolder(uint32_t account_number);

  // --- the mod manager's database ---
  // After a successful automatic install: the mod's row in the mod manager's database, or
  // its registry record when there is no usable database or the row cannot be written.
  base::Result<RecordedIn> SaveModInfo();

 private:
  // The key of the current mod below an account key; refused for names that are not one
  // key name.
  base::Result<std::string> ModKey(const std::string& account_key, const ModFacts& facts,
                                   std::string_view mod_id) const;
  std::string VersionText() const;
  base::Status WriteModValues(const std::string& key, std::string_view base_name, std::string_view mod_id,
                              const ModFacts& facts);
  void ResetAccount(const std::string& game_folder);
  bool WriteModRow(const ManagerDatabasePaths& paths, const ModFacts& facts);

  platform::Registry& registry_;
  engine::TRVActionManager& manager_;
  RecordsHost& host_;
  uint32_t account_number_ = 0;
};

}  // namespace varnel::installed
