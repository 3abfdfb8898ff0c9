// The installer's own settings: install type, last folders, interface language.
#include "engine/action_manager.h"
#include "installed/mod_records.h"
#include "engine/registry_layout.h"

namespace varnel::installed {

using namespace engine::registry_layout;

namespace {

// Game settings live under the local machine; the interface language lives under the current user.
constexpr RegistryRoot kMachine = RegistryRoot::kLocalMachine;
constexpr RegistryRoot kUser = RegistryRoot::kCurrentUser;

// A missing value reads as an empty string, so absent settings never make a load fail.
std::string read_text_or_empty(platform::Registry& registry, RegistryRoot root, std::string_view key,
                               std::string_view name) {
  auto text = registry.read_string(root, key, name);
  return text ? std::move(*text) : std::string();
}

// The key is created before writing, so the first save for a new game works. A create failure is
// returned without attempting the write. The text passes through clean_text before it is stored.
base::Status write_text(platform::Registry& registry, RegistryRoot root, const std::string& key,
                        std::string_view name, std::string_view text) {
  base::Status created = registry.create_key(root, key);
  if (!created) return created;
  return registry.write_string(root, key, name, clean_text(text));
}

}  // namespace

ModRecords::ModRecords(platform::Registry& registry, engine::TRVActionManager& manager, RecordsHost& host)
    : registry_(registry), manager_(manager), host_(host) {}

SavedSettings ModRecords::LoadSettingToRegistry(std::string_view game) {
  SavedSettings settings;
  const std::string key = game_key(game);
  (void)registry_.create_key(kMachine, key);
  settings.manual_path = read_text_or_empty(registry_, kMachine, key, kManualPathValue);
  settings.auto_path = read_text_or_empty(registry_, kMachine, key, kAutoPathValue);
  settings.install_type = read_text_or_empty(registry_, kMachine, key, kInstallTypeValue);
  (void)registry_.create_key(kUser, kLanguageKey);
  settings.language = read_text_or_empty(registry_, kUser, kLanguageKey, kLanguageValue);
  return settings;
}

// AutoInstall true stores kInstallTypeAutomatic, otherwise kInstallTypeManual, under the game's
// key.
base::Status ModRecords::SaveSettingToRegistry(std::string_view game) {
  return write_text(registry_, kMachine, game_key(game), kInstallTypeValue,
                    manager_.AutoInstall ? kInstallTypeAutomatic : kInstallTypeManual);
}

// Automatic and manual installs each remember their own last folder. LoadSettingToRegistry reads
// both back.
base::Status ModRecords::SaveGamePath(std::string_view game, std::string_view folder) {
  return write_text(registry_, kMachine, game_key(game), manager_.AutoInstall ? kAutoPathValue : kManualPathValue,
                    folder);
}

base::Status ModRecords::SaveLang(std::string_view language_code) {
  // The language is stored under the current user, so each user keeps their own choice.
  return write_text(registry_, kUser, std::string(kLanguageKey), kLanguageValue, language_code);
}

}  // namespace varnel::installed
