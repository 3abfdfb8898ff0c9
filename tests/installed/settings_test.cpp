/*
 * Tests how the records keep per-game settings in the registry. The game folder and install type
 * go under the game's key in the local machine root. The language goes in a Torlane key directly
 * under the current user root. Loading creates the missing keys and reads absent or mistyped
 * values as empty strings.
 */
#include <gtest/gtest.h>

#include "installed/records_fixture.h"

namespace varnel::installed {
namespace {

using Settings = testing::RecordsTest;
using platform::RegistryRoot;

TEST_F(Settings, first_start_reads_empty_values_and_creates_both_keys) {
  const SavedSettings settings = records.LoadSettingToRegistry(kGame);
  EXPECT_EQ(settings.manual_path, "");
  EXPECT_EQ(settings.auto_path, "");
  EXPECT_EQ(settings.install_type, "");
  EXPECT_EQ(settings.language, "");
  EXPECT_TRUE(registry.key_exists(RegistryRoot::kLocalMachine, kGameKey));
  EXPECT_TRUE(registry.key_exists(RegistryRoot::kCurrentUser, "Torlane"));
  // The current-user key is not placed below SOFTWARE.
  EXPECT_FALSE(registry.key_exists(RegistryRoot::kCurrentUser, "SOFTWARE\\Torlane"));
}

TEST_F(Settings, folder_and_install_type_go_to_the_values_of_the_install_type) {
  const struct {
    bool automatic;
    std::string_view type;
    std::string_view path_value;
    std::string_view other_value;
  } cases[] = {
      {true, "1", "AutoPath", "ManualPath"},
      {false, "2", "ManualPath", "AutoPath"},
  };
  for (const auto& c : cases) {
    // Each case gets its own registry and records, so a value written for one install type cannot
    // show up in the other case; the manager and host are shared.
    platform::testing::MemoryRegistry fresh;
    ModRecords subject(fresh, manager, host);
    // AutoInstall selects both the value the folder goes to and the saved type: automatic gives
    // AutoPath and type 1, manual gives ManualPath and type 2.
    manager.AutoInstall = c.automatic;
    // Cyrillic letters, an apostrophe, double quotes and a trailing separator must all come back
    // unchanged.
    const std::string folder = "C:\\Игры\\O'Brien \"SA\"\\";
    ASSERT_TRUE(subject.SaveGamePath(kGame, folder));
    ASSERT_TRUE(subject.SaveSettingToRegistry(kGame));
    EXPECT_EQ(*fresh.read_string(RegistryRoot::kLocalMachine, kGameKey, c.path_value), folder);
    // Only the current type's value is written; the other one is absent, not empty.
    EXPECT_FALSE(fresh.value_exists(RegistryRoot::kLocalMachine, kGameKey, c.other_value));

    const SavedSettings settings = subject.LoadSettingToRegistry(kGame);
    EXPECT_EQ(settings.install_type, c.type);
    EXPECT_EQ(c.automatic ? settings.auto_path : settings.manual_path, folder);
  }
}

TEST_F(Settings, language_is_kept_directly_below_the_current_user_root) {
  ASSERT_TRUE(records.SaveLang("DE"));
  EXPECT_EQ(Text("Torlane", "Language", false), "DE");
  ASSERT_TRUE(records.SaveLang("EN"));
  EXPECT_EQ(records.LoadSettingToRegistry(kGame).language, "EN");
}

TEST_F(Settings, a_value_of_another_type_reads_as_empty) {
  ASSERT_TRUE(registry.create_key(RegistryRoot::kLocalMachine, kGameKey));
  // A DWORD where a string is expected reads as empty rather than failing the load.
  ASSERT_TRUE(registry.write_dword(RegistryRoot::kLocalMachine, kGameKey, "AutoPath", 7));
  EXPECT_EQ(records.LoadSettingToRegistry(kGame).auto_path, "");
}

TEST_F(Settings, a_game_name_that_is_not_one_key_name_writes_nothing) {
  // The game name would put a separator and .. into the key path, so SaveGamePath refuses it and
  // creates no key along the way.
  EXPECT_FALSE(records.SaveGamePath("GTA\\..\\Other", "C:\\x\\"));
  EXPECT_FALSE(registry.key_exists(RegistryRoot::kLocalMachine, "SOFTWARE\\Torlane\\GTA"));
}

}  // namespace
}  // namespace varnel::installed
