#pragma once
// Counter-Strike mods name their files below "cstrike"; the games that load add-ons from
// elsewhere get those paths moved while installing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::actions {

// Game numbers of the two Counter-Strike layouts.
inline constexpr uint32_t kGameCounterStrikeAddon = 4;   // "cstrike" -> "cstrike_addon"
inline constexpr uint32_t kGameCounterStrikeCustom = 9;  // "cstrike" -> "cstrike\custom\<installer name>"

struct CounterStrikePath {
  std::string path;
  // Game 9: the mod's own folder ("cstrike\custom\MyMod"), which the install creates.
  std::string mod_folder;
};

struct CounterStrikeContext {
  uint32_t game_number = 0;
  bool automatic = true;      // automatic install; a manual one rewrites by the path alone
  std::string_view game_path;
  std::string_view installer_file;  // the file the package is read from
};

// The rewritten path, or nothing when the entry stays as it is. "cstrike" is found and
// replaced ignoring letter case; an automatic install rewrites only below a "\steamapps\"
// game folder.
std::optional<CounterStrikePath> counter_strike_path(std::string_view path, const CounterStrikeContext& context);

// "MyMod.exe" -> "MyMod": the file name up to its last ".".
std::string installer_stem(std::string_view installer_file);

}  // namespace varnel::actions
