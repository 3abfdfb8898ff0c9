// Accounts (game folders keyed by the MD5 of their text) and the installed mods below them.
#include "base/md5.h"
#include "base/path_text.h"
#include "engine/action_manager.h"
#include "inifiles/mem_ini_file.h"
#include "installed/mod_records.h"
#include "engine/registry_layout.h"
#include "platform/paths.h"

namespace varnel::installed {

using namespace engine::registry_layout;

namespace {

constexpr RegistryRoot kMachine = RegistryRoot::kLocalMachine;

base::Error refused(std::string what) { return base::make_error(base::error::kInvalidParameter, std::move(what)); }

// Keeps the first failure, goes on with the rest.
void keep_first(base::Status& first, base::Status next) {
  if (first && !next) first = std::move(next);
}

}  // namespace

base::Result<std::string> ModRecords::ModKey(const std::string& account_key, const ModFacts& facts,
                                             std::string_view mod_id) const {
  if (facts.replaces_model()) {
    if (!is_decimal_id(facts.replaced_model)) {
      return refused("model id \"" + facts.replaced_model + "\" is not a number");
    }
    return account_key + "\\" + std::string(kModelsSubkey) + "\\" + facts.replaced_model;
  }
  if (!is_decimal_id(mod_id)) return refused("mod id \"" + clean_text(mod_id) + "\" is not a number");
  return account_key + "\\" + std::string(mod_id);
}

std::string ModRecords::VersionText() const {
  return std::string(kRecordsVersionWhole) + decimal_separator + std::string(kRecordsVersionFraction);
}

base::Status ModRecords::SaveModInfoToRegisry(std::string_view base_name, std::string_view game,
                                              std::string_view game_folder, std::string_view mod_id) {
  if (!is_single_key_name(game)) return refused("game name \"" + clean_text(game) + "\" is not one key name");
  const std::string folder = clean_text(game_folder);
  if (folder.empty()) return refused("no game folder");
  const ModFacts facts = read_mod_facts(manager_.ModData());
  const std::string game_reg_key = game_key(game);
  const std::string account_reg_key = account_key(game, folder);
  // Checked before anything is written: a name from the package that is not an id
  // records nothing rather than something under the wrong key.
  base::Result<std::string> mod_key = ModKey(account_reg_key, facts, mod_id);
  if (!mod_key) return mod_key.error();

  // One scope for the whole record: the store is written once, and the account count is
  // read and raised without another installer's run coming in between.
  platform::RegistryChanges changes(registry_);
  uint32_t count = 0;
  if (auto stored = registry_.read_dword(kMachine, game_reg_key, kAccountCountValue)) count = *stored;
  const bool new_account = !registry_.key_exists(kMachine, account_reg_key);
  if (new_account) {
    ++count;
    // Counting is best effort: the account itself is what the manager lists.
    if (registry_.create_key(kMachine, game_reg_key)) {
      (void)registry_.write_dword(kMachine, game_reg_key, kAccountCountValue, count);
    }
  }

  base::Status status = registry_.create_key(kMachine, account_reg_key);
  if (!status) return status;
  keep_first(status, registry_.write_string(kMachine, account_reg_key, kAccountFolderValue, folder));
  if (count == 1 || new_account) {
    keep_first(status, registry_.write_string(kMachine, account_reg_key, kAccountNameValue, numbered_game_name(game, count)));
    keep_first(status, registry_.write_dword(kMachine, account_reg_key, kAccountNumberValue, count));
    account_number_ = count;
  }

  base::Status created = registry_.create_key(kMachine, *mod_key);
  if (!created) return created;
  keep_first(status, WriteModValues(*mod_key, base_name, mod_id, facts));
  keep_first(status, changes.commit());
  return status;
}

base::Status ModRecords::WriteModValues(const std::string& key, std::string_view base_name, std::string_view mod_id,
                                        const ModFacts& facts) {
  const std::pair<std::string_view, std::string> values[] = {
      {mod_id, clean_text(base_name)},
      {kModIdValue, std::string(mod_id)},
      {kModNameValue, facts.mod_name},
      {kModAuthorValue, facts.author_name},
      {kModEmailValue, facts.author_mail},
      {kModCategoryValue, facts.id_game},
      {kModUploaderValue, facts.uploader_name},
      {kModSiteValue, facts.author_web},
      {kModDescriptionValue, facts.description},
      {kModPublishedValue, facts.publish},
      {kModUninstallerValue, clean_text(base::file_name_part(manager_.uninstall_file_name))},
      {kModInstallerValue, clean_text(base::file_name_part(manager_.rFileName()))},
      {kModVersionValue, VersionText()},
  };
  base::Status status;
  for (const auto& [name, text] : values) keep_first(status, registry_.write_string(kMachine, key, name, text));
  return status;
}

uint32_t ModRecords::GetCurrentAccount(std::string_view game) {
  if (auto number = registry_.read_dword(kMachine, account_key(game, manager_.rGamePath()), kAccountNumberValue)) {
    account_number_ = *number;
  }
  return account_number_;
}

base::Status ModRecords::RemoveModRecords() {
  // Also when the mod manager's database is registered: a registry record exists only when
  // the install could not reach the database, and it must not outlive the mod.
  const ModFacts facts = read_mod_facts(manager_.ModData());
  return DeleteModRecordKey(installer_base_name(manager_.rFileName()), manager_.game_name, manager_.rGamePath(),
                            facts.id_mod);
}

base::Status ModRecords::DeleteModRecordKey(std::string_view, std::string_view game, std::string_view game_folder,
                                            std::string_view mod_id) {
  if (!registry_.key_exists(kMachine, game_key(game))) return base::Status();
  base::Result<std::string> mod_key = ModKey(account_key(game, game_folder), read_mod_facts(manager_.ModData()), mod_id);
  if (!mod_key) return mod_key.error();
  if (!registry_.key_exists(kMachine, *mod_key)) return base::Status();
  return registry_.delete_key(kMachine, *mod_key);
}

void ModRecords::kxActionManagerSetAccount(engine::TRVActionManager& sender, std::string& path, std::string& data) {
  const std::string folder = sender.rGamePath();
  if (folder.empty()) return;
  if (host_.WriteMetka(base::join_path(folder, kMarkedArchive))) ResetAccount(folder);
  data = account_key(sender.game_name, folder) + std::string(kAccountModelsSuffix);
  path = std::string(kAccountModelValue);
}

void ModRecords::ResetAccount(const std::string& game_folder) {
  const std::string account_reg_key = account_key(manager_.game_name, game_folder);
  // Only the account's own number names a Start-menu folder; a folder that never had an
  // account must not take another account's folder with it.
  std::optional<uint32_t> number;
  if (auto stored = registry_.read_dword(kMachine, account_reg_key, kAccountNumberValue)) {
    number = *stored;
    account_number_ = *stored;
  }
  if (registry_.key_exists(kMachine, account_reg_key)) (void)registry_.delete_key(kMachine, account_reg_key);

  platform::FileSystem& files = manager_.files();
  if (auto uninstallers = platform::join_inside(files, game_folder, kUninstallerFolder)) {
    if (files.folder_exists(*uninstallers)) host_.DeleteFolderTree(*uninstallers);
  }
  if (number) DeleteShortcutFolder(*number);
}

void ModRecords::DeleteShortcutFolder(uint32_t account_number) {
  const std::string programs = host_.CommonProgramsFolder();
  const std::string name = numbered_game_name(manager_.game_name, account_number);
  if (programs.empty() || !is_single_key_name(name)) return;
  // The folder must lie inside the programs menu once links are resolved: neither the
  // game name nor a link on the way may lead the deletion elsewhere.
  platform::FileSystem& files = manager_.files();
  auto folder = platform::join_inside(files, programs, base::join_path(kShortcutFolder, name));
  if (folder && files.folder_exists(*folder)) host_.DeleteFolderTree(*folder);
}

}  // namespace varnel::installed
