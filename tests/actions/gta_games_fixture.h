#pragma once
// Installs and uninstalls of the Vice City and GTA IV archive actions through the real run
// cycle, into a game folder whose archives (IMG versions 1 and 3, RPF versions 2 and 3,
// plain or enciphered) the test builds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/archives/aes.h"
#include "actions/gta_games.h"
#include "game_archive_files.h"
#include "gta_archive_fixture.h"

namespace varnel::actions::testing {

// The installer program with the archive action pair of one game.
struct GameInstaller {
  GameInstaller(platform::FileSystem& files, GtaArchiveGame game, const std::optional<archives::ArchiveKey>& key);
  Installer base;
  std::vector<std::unique_ptr<engine::TRVAction>> archive_actions;
  engine::TRVActionManager& manager() { return base.manager; }
};

// A step that fails after the archive steps: the run rolls back.
Record failing_record();
// `size` bytes, different for each `seed`, that repeat only every 23 bytes.
std::string pattern(size_t size, char seed);

class GameArchiveRun : public ActionRun {
 protected:
  // Archives of the game folder (game_archive_files.h).
  void put_vc_archive(std::string_view relative, const std::vector<StoredEntry>& entries);
  void put_iv_img(std::string_view relative, const std::vector<StoredEntry>& entries, bool enciphered = false);
  void put_rpf(std::string_view relative, int version, const std::vector<StoredEntry>& entries,
               bool enciphered = false);
  std::vector<StoredEntry> archive_entries(std::string_view relative);
  platform::testing::FolderHash contents();

  std::unique_ptr<GameInstaller> run_install(GtaArchiveGame game, const std::vector<Record>& records,
                                             const GtaRunOptions& options = {});
  std::unique_ptr<GameInstaller> run_uninstall(GtaArchiveGame game);
  // Runs the undo records of the uninstall package one at a time, newest first, each as an
  // uninstaller of its own: the order of an uninstall whatever order the run cycle takes.
  void run_undo_records_newest_first(GtaArchiveGame game);
  // For writes, renames and opens on paths containing `path_part`, each nth such call in
  // turn: builds the archives, installs with that call failing (a write lets 40 bytes
  // through), and expects a rollback that gives every archive entry and file back. Ends
  // at the first nth no call reaches.
  void expect_rollback_at_every_fault(GtaArchiveGame game, const std::function<void()>& put_archives,
                                      std::string_view path_part, const std::vector<Record>& records);
  // Records of the uninstall package, in order.
  std::vector<std::string> undo_ids();

  // The key the installers get; nullopt runs them without one.
  std::optional<archives::ArchiveKey> key_ = test_archive_key();
};

}  // namespace varnel::actions::testing
