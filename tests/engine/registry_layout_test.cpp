#include "engine/registry_layout.h"

#include <gtest/gtest.h>

#include "base/md5.h"

namespace varnel::engine::registry_layout {
namespace {

TEST(RegistryLayout, a_key_name_is_exactly_one_component) {
  EXPECT_TRUE(is_single_key_name("GTA San Andreas"));
  EXPECT_FALSE(is_single_key_name("GTA\\San"));
  EXPECT_FALSE(is_single_key_name("\\GTA"));
  EXPECT_FALSE(is_single_key_name(""));
}

// A game name that would reach other keys gets a key with an empty component, which every
// registry call refuses; the account key below it stays just as unusable.
TEST(RegistryLayout, game_and_account_keys) {
  EXPECT_EQ(game_key("GTA San Andreas"), "SOFTWARE\\Torlane\\GTA San Andreas");
  EXPECT_EQ(account_key("GTA San Andreas", "C:\\Games\\SA"),
            "SOFTWARE\\Torlane\\GTA San Andreas\\" + base::MD5Hex("C:\\Games\\SA"));
  for (std::string_view bad : {"GTA\\..\\Halden", "", "a\\b"}) {
    EXPECT_FALSE(platform::split_key_path(game_key(bad)).ok()) << bad;
    EXPECT_FALSE(platform::split_key_path(account_key(bad, "C:\\Games")).ok()) << bad;
  }
}

TEST(RegistryLayout, accounts_from_the_second_on_carry_their_number) {
  EXPECT_EQ(numbered_game_name("GTA San Andreas", 0), "GTA San Andreas");
  EXPECT_EQ(numbered_game_name("GTA San Andreas", 1), "GTA San Andreas");
  EXPECT_EQ(numbered_game_name("GTA San Andreas", 2), "GTA San Andreas(2)");
  EXPECT_EQ(numbered_game_name("GTA San Andreas", 12), "GTA San Andreas(12)");
}

}  // namespace
}  // namespace varnel::engine::registry_layout
