/*
 * Holds the table of the three GTA games with an archive format, their lookups by number and by
 * variant, and builds each game's install and removal actions. An unknown game number falls back
 * to San Andreas, while an unknown variant gives nullptr. For GTA IV the removal action refers to
 * the install action, so the install is built first.
 */
#include "actions/gta_games.h"

#include <array>

#include "actions/archive_payload.h"
#include "actions/gta_delete_sa.h"
#include "actions/gta_delete_vc.h"
#include "actions/gta_install_iv.h"
#include "actions/gta_install_sa.h"
#include "actions/gta_install_vc.h"

namespace varnel::actions {

namespace {

constexpr std::array<GtaGameInfo, 3> kGames = {{
    {kGameSanAndreas, GtaArchiveGame::kSanAndreas, kSanAndreasVariant, "GTA San Andreas", "gta_sa.exe"},
    {kGameViceCity, GtaArchiveGame::kViceCity, kViceCityVariant, "GTA Vice City", "gta-vc.exe"},
    {kGameGta4, GtaArchiveGame::kGta4, kGta4Variant, "GTA IV", "GTAIV.exe"},
}};

}  // namespace

std::span<const GtaGameInfo> gta_archive_games() { return kGames; }

const GtaGameInfo& gta_archive_game(uint32_t game_number) {
  for (const GtaGameInfo& game : kGames) {
    if (game.number == game_number) return game;
  }
  // Any number missing from the table gives the first game, San Andreas.
  return kGames[0];
}

const GtaGameInfo* gta_archive_game_by_variant(std::string_view variant) {
  for (const GtaGameInfo& game : kGames) {
    if (game.variant == variant) return &game;
  }
  // Unlike the lookup by number, an unknown variant has no fallback.
  return nullptr;
}

std::vector<std::unique_ptr<engine::TRVAction>> make_gta_archive_actions(GtaArchiveGame game,
                                                                          platform::FileSystem& files) {
  std::vector<std::unique_ptr<engine::TRVAction>> actions;
  switch (game) {
    case GtaArchiveGame::kSanAndreas:
      actions.push_back(std::make_unique<TRVActionGTAInstallSA>(files));
      actions.push_back(std::make_unique<TRVActionGTADeleteSA>(files));
      break;
    case GtaArchiveGame::kViceCity:
      actions.push_back(std::make_unique<TRVActionGTAInstallVC>(files));
      actions.push_back(std::make_unique<TRVActionGTADeleteVC>(files));
      break;
    case GtaArchiveGame::kGta4: {
      auto install = std::make_unique<TRVActionGTAInstallIV>(files);
      // The removal action takes the install action by reference; moving the unique_ptr into the
      // vector does not move the object, so that reference stays valid while the vector holds
      // both.
      auto removal = std::make_unique<TRVActionGTARemoveAddedIV>(*install, files);
      actions.push_back(std::move(install));
      actions.push_back(std::move(removal));
      break;
    }
  }
  return actions;
}

}  // namespace varnel::actions
