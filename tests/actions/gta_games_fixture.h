#pragma once
// Installs and uninstalls of the Vice City and GTA IV archive actions through the real run
// cycle, into a game folder whose archives (IMG versions 1 and 3, RPF versions 2 and 3,
// plain or enciphered) the test builds.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/archives/aes.h"
#include "actions/gta_games.h"
#include "gta_archive_fixture.h"

namespace varnel::actions::testing {

// The archive key of the tests' enciphered archives (the game's own is a setting).
archives::ArchiveKey test_archive_key();

// The installer program with the archive action pair of one game.
struct GameInstaller {
  GameInstaller(platform::FileSystem& files, GtaArchiveGame game, const std::optional<archives::ArchiveKey>& key);
  Installer base;
  std::vector<std::unique_ptr<engine::TRVAction>> archive_actions;
  engine::TRVActionManager& manager() { return base.manager; }
};

class GameArchiveRun : public ActionRun {
 protected:
  // IMG version 1: the data file at `relative` (".img") and its ".dir".
  void put_vc_archive(std::string_view relative, const std::vector<ArchiveFile>& entries);
  // IMG version 3; enciphered with the test key when asked.
  void put_iv_img(std::string_view relative, const std::vector<ArchiveFile>& entries, bool enciphered = false);
  void put_rpf(std::string_view relative, int version, const std::vector<ArchiveFile>& entries,
               bool enciphered = false);
  // Entries in table order with their data as stored (IMG: whole sectors; RPF: the bytes;
  // RPF directories as "<dir> name children=N"). An IMG file with a ".dir" beside it is
  // read as version 1. Enciphered tables are read with the test key.
  std::vector<ArchiveFile> archive_entries(std::string_view relative);
  // The game folder with every archive described by its entries (names and data hashes,
  // in table order) instead of its bytes, ".dir" files with their ".img".
  platform::testing::FolderHash contents();

  std::unique_ptr<GameInstaller> run_install(GtaArchiveGame game, const std::vector<Record>& records,
                                             const GtaRunOptions& options = {});
  std::unique_ptr<GameInstaller> run_uninstall(GtaArchiveGame game);
  // Records of the uninstall package, in order.
  std::vector<std::string> undo_ids();

  // The key the installers get; nullopt runs them without one.
  std::optional<archives::ArchiveKey> key_ = test_archive_key();
};

}  // namespace varnel::actions::testing
