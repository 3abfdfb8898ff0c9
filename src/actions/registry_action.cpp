#include "actions/registry_action.h"

#include <limits>

#include "actions/action_steps.h"
#include "base/md5.h"
#include "base/path_text.h"
#include "base/text.h"
#include "engine/action_manager.h"
#include "engine/registry_layout.h"

namespace varnel::actions {

namespace {

namespace layout = engine::registry_layout;
using layout::kProductKey;
constexpr platform::RegistryRoot kMachine = platform::RegistryRoot::kLocalMachine;

constexpr uint32_t kLinkRemove = 7;
// The values of a model key besides the one named by the identifier.
constexpr std::string_view kModelIdValue = "ID";
constexpr std::string_view kModelNameValue = "Name";

// The manager's phrases for a step that cannot go on (the undo record could not be written).
constexpr size_t kManagerPhraseCaption = 6;
constexpr size_t kManagerPhraseCannotContinue = 7;
constexpr size_t kManagerPhraseErrorCode = 9;

// The key below the product key that belongs to the mod manager and is never a game.
std::string manager_subkey() { return base::file_name_part(layout::kManagerKey); }

std::string product_key(std::string_view below) { return std::string(kProductKey) + std::string(below); }

std::string models_key(std::string_view account) {
  return product_key(account) + "\\" + std::string(layout::kModelsSubkey);
}

std::string model_key(std::string_view account, const TData& data) {
  return models_key(account) + "\\" + std::to_string(data.model_number);
}

}  // namespace

TRVRegistry::TRVRegistry(platform::Registry& registry, platform::FileSystem& files)
    : TRVAction("N7", &registry_record_kind(), files), registry_(registry) {
  GetLinks();
}

void TRVRegistry::GetLinks() { links = {kLinkRemove}; }

void TRVRegistry::InstallMod() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return;
  engine::TRVActionManager& m = *manager;
  // The package was checked when it was loaded; a read that fails now fails the step
  // through the manager, which sees the payload's failure.
  engine::PackageSource& in = m.RecordPayload();
  auto count = read_registry_count(in);
  if (!count) return;
  std::string account = GetAccountName(m.rGamePath());
  for (uint32_t i = 0; i < *count; ++i) {
    auto data = read_registry_entry(in);
    if (!data) return;
    if (!m.AutoInstall) continue;
    if (!m.Installator) {
      RemoveRegInfo(account, *data);
      continue;
    }
    if (!InstallEntry(m, account, *data)) return;
  }
}

bool TRVRegistry::InstallEntry(engine::TRVActionManager& m, std::string& account, const TData& data) {
  if (account.empty()) account = CreateAccount(m.rGamePath());
  // Without an account nothing is written, so nothing needs undoing: an undo record
  // would remove a key of the same number that another mod writes later.
  if (account.empty()) return true;
  if (m.WritingUninstaller()) {
    base::Status saved = m.WriteUndoRecord(rIdSimbo(), links[0], [&](base::ByteSink& out) {
      return write_registry_payload_one(out, data);
    });
    if (!saved) {
      // A key the uninstaller would not know of is never written.
      const auto response = report_failure(*this, m, [&] {
        const std::string& language = m.rCurrentLanguage();
        m.ShowErrorBox(m.rLangPhrase(kManagerPhraseCaption, language),
                       m.rLangPhrase(kManagerPhraseCannotContinue, language) + " " +
                           m.rLangPhrase(kManagerPhraseErrorCode, language) + " " + std::to_string(saved.code()));
      });
      return response != FailureResponse::kRollback;
    }
  }
  (void)AddRegInfo(account, data);
  return true;
}

std::string TRVRegistry::GetAccountName(std::string_view game_path) {
  if (game_path.empty()) return {};
  const std::string root = product_key("");
  (void)registry_.create_key(kMachine, root);
  auto games = registry_.list_subkeys(kMachine, root);
  if (!games) return {};
  for (const std::string& game : *games) {
    if (base::equal_ignoring_case(game, manager_subkey())) continue;
    auto accounts = registry_.list_subkeys(kMachine, product_key(game));
    if (!accounts) continue;
    for (const std::string& account : *accounts) {
      const std::string name = game + "\\" + account;
      auto folder = registry_.read_string(kMachine, product_key(name), layout::kAccountFolderValue);
      if (folder && base::equal_ignoring_case(*folder, game_path)) return name;
    }
  }
  return {};
}

std::string TRVRegistry::CreateAccount(std::string_view game_path) {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr || game_path.empty()) return {};
  const std::string& game = manager->game_name;
  if (!layout::is_single_key_name(game)) return {};
  const std::string game_key = layout::game_key(game);

  uint32_t number = 1;
  if (auto count = registry_.read_dword(kMachine, game_key, layout::kAccountCountValue)) {
    // A count that cannot grow any more numbers no new account.
    if (*count == std::numeric_limits<uint32_t>::max()) return {};
    number = *count + 1;
  } else {
    if (!registry_.create_key(kMachine, game_key)) return {};
    (void)registry_.write_dword(kMachine, game_key, layout::kAccountCountValue, number);
  }

  const std::string account = game + "\\" + base::MD5Hex(game_path);
  const std::string account_key = product_key(account);
  if (registry_.key_exists(kMachine, account_key)) return {};
  if (!registry_.create_key(kMachine, account_key)) return {};
  (void)registry_.write_dword(kMachine, account_key, layout::kAccountNumberValue, number);
  (void)registry_.write_string(kMachine, account_key, layout::kAccountNameValue, layout::numbered_game_name(game, number));
  (void)registry_.write_string(kMachine, account_key, layout::kAccountFolderValue, game_path);
  if (number > 1) (void)registry_.write_dword(kMachine, game_key, layout::kAccountCountValue, number);
  return account;
}

bool TRVRegistry::AddRegInfo(std::string_view account, const TData& data) {
  if (account.empty()) return false;
  if (!registry_.create_key(kMachine, models_key(account))) return false;
  RemoveRegInfo(account, data);
  const std::string key = model_key(account, data);
  if (!registry_.create_key(kMachine, key)) return false;
  const std::string identifier = std::to_string(data.identifier);
  bool written = registry_.write_string(kMachine, key, identifier, "").ok();
  written = registry_.write_string(kMachine, key, kModelIdValue, identifier).ok() && written;
  written = registry_.write_string(kMachine, key, kModelNameValue, data.name).ok() && written;
  return written;
}

void TRVRegistry::RemoveRegInfo(std::string_view account, const TData& data) {
  if (account.empty()) return;
  const std::string key = model_key(account, data);
  if (registry_.key_exists(kMachine, key)) (void)registry_.delete_key(kMachine, key);
}

}  // namespace varnel::actions
