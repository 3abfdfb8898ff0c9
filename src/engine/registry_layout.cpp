/*
 * Builds registry key and account names. A game name is appended to kProductKey only when
 * split_key_path yields exactly that one component, and an account key adds the MD5 hex of the
 * folder text.
 */
#include "engine/registry_layout.h"

#include "base/md5.h"

namespace varnel::engine::registry_layout {

bool is_single_key_name(std::string_view name) {
  auto components = platform::split_key_path(name);
  return components.ok() && components->size() == 1 && components->front() == name;
}

std::string game_key(std::string_view game) {
  if (!is_single_key_name(game)) return std::string(kProductKey) + "\\";
  return std::string(kProductKey) + std::string(game);
}

std::string account_key(std::string_view game, std::string_view game_folder) {
  return game_key(game) + "\\" + base::MD5Hex(game_folder);
}

std::string numbered_game_name(std::string_view game, uint32_t number) {
  std::string name(game);
  // Numbers 0 and 1 keep the plain name.
  if (number >= 2) name += "(" + std::to_string(number) + ")";
  return name;
}

}  // namespace varnel::engine::registry_layout
