#pragma once
// A throwaway game folder and installers built in the test: install, uninstall and
// rollback runs of the copy and delete actions through the real run cycle, over the
// fault-injecting file system.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "actions/copy_action.h"
#include "actions/delete_action.h"
#include "engine/action_manager.h"
#include "engine/record_kind.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/testing/folder_hash.h"
#include "platform/testing/test_files.h"
#include "records/mod_description_data.h"
#include "records/mod_package.h"

namespace varnel::actions::testing {

// Loads the uninstall package at `uninstaller` into `m` (it must load as an uninstaller) and
// runs it automatically against `game`.
void run_uninstaller(engine::TRVActionManager& m, const std::string& uninstaller, const std::string& game);

// The identifiers of the undo records in the uninstall package at `path` (or its journal,
// after a rollback), in order, after a full walk with these record kinds; bytes of a cut
// record left behind fail the test.
std::vector<std::string> undo_record_ids(const std::string& path,
                                         std::initializer_list<const engine::RecordKind*> kinds);

using records::testing::Record;

struct PackedFile {
  std::string path;
  std::string data;
};

std::vector<uint8_t> copy_payload(const std::vector<PackedFile>& files);
std::vector<uint8_t> delete_payload(const std::vector<std::string>& paths);
Record copy_record(const std::vector<PackedFile>& files);
Record delete_record(const std::vector<std::string>& paths);

// What one run of the installer program holds: the manager and its linked actions.
struct Installer {
  explicit Installer(platform::FileSystem& files);
  engine::TRVActionManager manager;
  records::TRVModDescriptionData description;
  TRVCopyAction copy;
  TRVActionDelete remove;
  std::vector<std::string> boxes;  // caption + "|" + text of every error box
  int errors = 0;                  // OnError raised
};

struct RunOptions {
  bool automatic = true;
  std::string language = "EN";
  uint32_t game = 2;
  std::string installer_name = "Mod.exe";
  // Empty: the game folder of the fixture.
  std::string game_path;
  // Set when no uninstall package exists yet, as the application does.
  bool reinstall = false;
  bool silent = false;
};

class ActionRun : public ::testing::Test {
 protected:
  ActionRun();

  // Writes a file of the game folder (creating folders).
  void put(std::string_view relative, std::string_view bytes);
  // A file of the game folder, or "<missing>".
  std::string get(std::string_view relative);
  std::string game_file(std::string_view relative) const;
  platform::testing::FolderHash snapshot();

  // Builds the installer with a "V1" record and these install records, loads it and runs
  // Start into the game folder (or the unpack folder of a manual install).
  std::unique_ptr<Installer> install(const std::vector<Record>& records, const RunOptions& options = {});
  // Loads the uninstall package the last automatic install left and runs it.
  std::unique_ptr<Installer> uninstall();
  // The records of the uninstall package: identifiers in order, after a full walk.
  std::vector<std::string> undo_records();

  platform::testing::TempFolder temp_;
  platform::testing::FaultyFileSystem files_;
  std::string game_;
  std::string uninstaller_;
};

}  // namespace varnel::actions::testing
