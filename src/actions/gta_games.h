#pragma once
// The games whose archives the archive actions ("N3" adds or replaces entries, "N4" removes
// them) serve, told apart by the game number of the package's "V1" record. This is the one
// table of those numbers: the installer picks the action pair by it, varnel-pack checks a
// package's archive records against it. A number not in the table gets San Andreas.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/action.h"
#include "platform/files.h"

namespace varnel::actions {

enum class GtaArchiveGame { kSanAndreas, kViceCity, kGta4 };

inline constexpr uint32_t kGameSanAndreas = 2;
inline constexpr uint32_t kGameViceCity = 3;
inline constexpr uint32_t kGameGta4 = 5;

struct GtaGameInfo {
  uint32_t number;
  GtaArchiveGame game;
  // The record kinds' variant of the game's archive records ("sa", "vc", "iv").
  std::string_view variant;
  std::string_view title;
  // The game's program: its folder must hold it, and it must not run during an install.
  std::string_view executable;
};

std::span<const GtaGameInfo> gta_archive_games();
// The game whose archive actions serve a package of this game number.
const GtaGameInfo& gta_archive_game(uint32_t game_number);
// Null for a variant no game has.
const GtaGameInfo* gta_archive_game_by_variant(std::string_view variant);

// The archive actions of a game, "N3" first, then "N4"; the second may depend on the first.
std::vector<std::unique_ptr<engine::TRVAction>> make_gta_archive_actions(GtaArchiveGame game,
                                                                          platform::FileSystem& files);

}  // namespace varnel::actions
