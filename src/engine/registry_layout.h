#pragma once
// Where the installer keeps its settings, the accounts (game folders it has met) and the
// installed mods in the registry. The mod manager reads the same keys, so every name here
// is part of the interface with it.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace varnel::engine::registry_layout {

using platform::RegistryRoot;

// The game key is kProductKey + game name, below HKEY_LOCAL_MACHINE.
inline constexpr std::string_view kProductKey = "SOFTWARE\\Torlane\\";
inline constexpr std::string_view kManualPathValue = "ManualPath";
inline constexpr std::string_view kAutoPathValue = "AutoPath";
inline constexpr std::string_view kInstallTypeValue = "InstallType";
inline constexpr std::string_view kAccountCountValue = "Account";  // 32-bit number
inline constexpr std::string_view kInstallTypeAutomatic = "1";
inline constexpr std::string_view kInstallTypeManual = "2";

// The account key is the game key + "\" + MD5Hex of the game folder.
inline constexpr std::string_view kAccountFolderValue = "install";
inline constexpr std::string_view kAccountNameValue = "GameName";
inline constexpr std::string_view kAccountNumberValue = "AccountNum";  // 32-bit number
// A mod that replaces a model is recorded below the account key + "\Models\" + model id;
// any other mod below the account key + "\" + mod id.
inline constexpr std::string_view kModelsSubkey = "Models";
// What the replacement-model record hands to the presentation records as the account.
inline constexpr std::string_view kAccountModelsSuffix = "\\models";
inline constexpr std::string_view kAccountModelValue = "name";

// Mod values, written in this order after the value named by the mod id itself.
inline constexpr std::string_view kModIdValue = "ID";
inline constexpr std::string_view kModNameValue = "name";
inline constexpr std::string_view kModAuthorValue = "autor";
inline constexpr std::string_view kModEmailValue = "email";
inline constexpr std::string_view kModCategoryValue = "category";
inline constexpr std::string_view kModUploaderValue = "uploader";
inline constexpr std::string_view kModSiteValue = "site";
inline constexpr std::string_view kModDescriptionValue = "discription";
inline constexpr std::string_view kModPublishedValue = "published";
inline constexpr std::string_view kModUninstallerValue = "uninst";
inline constexpr std::string_view kModInstallerValue = "install";
inline constexpr std::string_view kModVersionValue = "version";
// The version of the records' layout, written with the user's decimal separator.
inline constexpr std::string_view kRecordsVersionWhole = "3";
inline constexpr std::string_view kRecordsVersionFraction = "02";

// Below HKEY_CURRENT_USER, directly below the root.
inline constexpr std::string_view kLanguageKey = "Torlane";
inline constexpr std::string_view kLanguageValue = "Language";

// The mod manager's registration of its database, below HKEY_LOCAL_MACHINE; read only.
inline constexpr std::string_view kManagerKey = "SOFTWARE\\Halden";
inline constexpr std::string_view kManagerDatabaseValue = "data";
inline constexpr std::string_view kManagerLibraryValue = "SQLite";

// The Start-menu folder of an account: below the common programs folder, kShortcutFolder +
// game name, with "(N)" appended for account N of 2 and more.
inline constexpr std::string_view kShortcutFolder = "Torlane";
// The uninstallers of a game folder live in its folder of this name.
inline constexpr std::string_view kUninstallerFolder = "Torlane";
// The archive whose marker tells whether the game's files were seen before.
inline constexpr std::string_view kMarkedArchive = "models\\gta3.img";

// One key name from outside (a game name from the package): exactly one component, so that it
// cannot lead to other keys.
bool is_single_key_name(std::string_view name);

// kProductKey + game. A game name that is not one key name gets a key that cannot exist (an
// empty component), so every call on it fails.
std::string game_key(std::string_view game);

// The account key of a game folder: game_key + "\" + MD5Hex of the folder's text.
std::string account_key(std::string_view game, std::string_view game_folder);

// "GTA San Andreas" for the first account of a game, "GTA San Andreas(N)" for account N.
std::string numbered_game_name(std::string_view game, uint32_t number);

}  // namespace varnel::engine::registry_layout
