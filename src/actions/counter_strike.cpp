/*
 * Moves Counter-Strike package paths for games 4 and 9. counter_strike_path replaces each
 * "cstrike", ignoring case, with "cstrike_addon" or with "cstrike\custom\" plus the installer
 * stem. For game 9 it also gives the mod folder, which ends at the first replacement.
 */
#include "actions/counter_strike.h"

#include "base/path_text.h"
#include "base/text.h"

namespace varnel::actions {

namespace {

constexpr std::string_view kCounterStrikeFolder = "cstrike";
constexpr std::string_view kAddonFolder = "cstrike_addon";
constexpr std::string_view kCustomFolder = "cstrike\\custom\\";
constexpr std::string_view kSteamFolder = "\\steamapps\\";

// Byte offset of `needle` (ASCII) in `text`, ignoring ASCII letter case; npos when absent.
// UTF-8 bytes of other characters never equal an ASCII letter, so byte search is sound.
size_t find_ignoring_case(std::string_view text, std::string_view needle, size_t from = 0) {
  // The bound keeps every compared byte inside text, so a needle longer than the rest of text ends
  // the loop at once and gives npos.
  for (size_t at = from; at + needle.size() <= text.size(); ++at) {
    size_t i = 0;
    while (i < needle.size() && base::ascii_upper(text[at + i]) == base::ascii_upper(needle[i])) ++i;
    if (i == needle.size()) return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::string installer_stem(std::string_view installer_file) {
  const std::string name = base::file_name_part(installer_file);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::optional<CounterStrikePath> counter_strike_path(std::string_view path, const CounterStrikeContext& context) {
  const bool addon = context.game_number == kGameCounterStrikeAddon;
  const bool custom = context.game_number == kGameCounterStrikeCustom;
  if ((!addon && !custom) || path.empty()) return std::nullopt;
  if (find_ignoring_case(path, kCounterStrikeFolder) == std::string_view::npos) return std::nullopt;
  if (context.automatic && find_ignoring_case(context.game_path, kSteamFolder) == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string replacement =
      addon ? std::string(kAddonFolder) : std::string(kCustomFolder) + installer_stem(context.installer_file);
  CounterStrikePath result;
  size_t first_end = std::string::npos;
  size_t at = 0;
  // Every match is replaced, and the search goes on in the original path from just past the last
  // match. In game 4, "cstrike\cstrike\a.wad" becomes "cstrike_addon\cstrike_addon\a.wad".
  for (size_t found; (found = find_ignoring_case(path, kCounterStrikeFolder, at)) != std::string_view::npos;) {
    result.path.append(path.substr(at, found - at));
    result.path.append(replacement);
    // first_end marks where the first replacement ends. In game 9 with installer "MyMod.exe",
    // "valve\cstrike\x.bsp" becomes "valve\cstrike\custom\MyMod\x.bsp" and mod_folder becomes
    // "valve\cstrike\custom\MyMod".
    if (first_end == std::string::npos) first_end = result.path.size();
    at = found + kCounterStrikeFolder.size();
  }
  result.path.append(path.substr(at));
  if (custom) result.mod_folder = result.path.substr(0, first_end);
  return result;
}

}  // namespace varnel::actions
