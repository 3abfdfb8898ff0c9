#pragma once
// The installed-mod records over an in-memory registry, a manager whose mod data store the
// test fills, a fake host that records what it is asked to do, and a fresh temporary folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/action_manager.h"
#include "installed/mod_records.h"
#include "platform/testing/memory_registry.h"
#include "platform/testing/test_files.h"

namespace varnel::installed::testing {

class FakeHost : public RecordsHost {
 public:
  bool WriteMetka(const std::string& archive_path) override;
  std::string CommonProgramsFolder() override { return programs; }
  void DeleteFolderTree(const std::string& folder) override { deleted.push_back(folder); }

  bool metka_answer = false;
  std::string programs;
  std::vector<std::string> metka_calls;
  std::vector<std::string> deleted;
};

// The texts of the sample mod in the store.
struct SampleMod {
  std::string name = "New Carcols";
  std::string id_mod = "15067";
  std::string id_game = "2";
  std::string publish = "1";
  std::string description = "Fresh colours for the cars of San Andreas.";
  std::string author = "Ivan";
  std::string mail = "ivan@example.org";
  std::string web = "ivan.example.org";
  std::string uploader = "Uploader";
  std::string replaced_model;  // "" leaves the entry out
};

class RecordsTest : public ::testing::Test {
 protected:
  static constexpr std::string_view kGame = "GTA San Andreas";
  static constexpr std::string_view kGameKey = "SOFTWARE\\Torlane\\GTA San Andreas";

  RecordsTest();

  void StoreMod(const SampleMod& mod);
  // Sets GamePath and the installer and uninstaller names the way a finished install has them.
  void SetInstall(std::string_view game_folder, std::string_view installer = "C:\\Downloads\\New Carcols.exe");

  static std::string AccountKey(std::string_view folder);
  // A string value, or "<missing>".
  std::string Text(std::string_view key, std::string_view name, bool machine = true);
  // A 32-bit value, or -1 when missing.
  int64_t Number(std::string_view key, std::string_view name);
  bool KeyExists(std::string_view key) { return registry.key_exists(platform::RegistryRoot::kLocalMachine, key); }
  std::vector<std::string> ValueNames(std::string_view key);

  platform::testing::TempFolder temp;
  platform::testing::MemoryRegistry registry;
  engine::TRVActionManager manager;
  FakeHost host;
  ModRecords records{registry, manager, host};
};

}  // namespace varnel::installed::testing
