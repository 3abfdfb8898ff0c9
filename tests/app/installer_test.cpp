// The installer links the archive actions of the game its package names, in the place of
// the San Andreas pair, and hands GTA IV's install the archive key.
#include "app/installer.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "actions/gta_delete_sa.h"
#include "actions/gta_delete_vc.h"
#include "actions/gta_install_iv.h"
#include "actions/gta_install_sa.h"
#include "actions/gta_install_vc.h"
#include "platform/testing/test_files.h"
#include "records/mod_package.h"

namespace varnel::app {
namespace {

using records::testing::build_package;
using records::testing::installer_header;
using records::testing::mod_description;

// The game number written into the package header, the archive game it should give, and the action
// types expected at components N3 and N4.
struct GameCase {
  uint32_t game;
  actions::GtaArchiveGame archive_game;
  const std::type_info& install;
  const std::type_info& remove;
};

TEST(InstallerTest, LinksTheArchiveActionsOfThePackagesGameWhereTheSanAndreasPairStood) {
  // Game numbers 2 and 9 both get the same archive game and pair.
  const std::vector<GameCase> cases = {
      {2, actions::GtaArchiveGame::kSanAndreas, typeid(actions::TRVActionGTAInstallSA), typeid(actions::TRVActionGTADeleteSA)},
      {3, actions::GtaArchiveGame::kViceCity, typeid(actions::TRVActionGTAInstallVC), typeid(actions::TRVActionGTADeleteVC)},
      {5, actions::GtaArchiveGame::kGta4, typeid(actions::TRVActionGTAInstallIV), typeid(actions::TRVActionGTARemoveAddedIV)},
      {9, actions::GtaArchiveGame::kSanAndreas, typeid(actions::TRVActionGTAInstallSA), typeid(actions::TRVActionGTADeleteSA)},
  };
  platform::testing::TempFolder temp;
  std::vector<std::string> order_for_san_andreas;
  for (const GameCase& c : cases) {
    SCOPED_TRACE(c.game);
    // A package with one component, V1, holding a description with this game's header, and no
    // files.
    const std::vector<uint8_t> package = build_package({{"V1", mod_description(installer_header(c.game))}}, {});
    const std::string path = temp.join("Mod" + std::to_string(c.game) + ".exe");
    // The package is written as an .exe because load takes a path on disk.
    ASSERT_TRUE(platform::testing::write_file(platform::native_file_system(), path, std::string(package.begin(), package.end())));
    Installer installer;
    ASSERT_TRUE(installer.load(path));
    EXPECT_EQ(installer.archive_game(), c.archive_game);
    std::vector<std::string> order;
    // Components N3 and N4 are where the install and removal pair stands in the install list.
    for (engine::TRVAction* action : installer.manager().rInstallList()) {
      order.push_back(action->rComponentID());
      const std::type_info& type = typeid(*action);
      if (action->rComponentID() == "N3") {
        EXPECT_EQ(type, c.install);
      }
      if (action->rComponentID() == "N4") {
        EXPECT_EQ(type, c.remove);
      }
    }
    // The components keep their order whichever pair stands in it.
    if (order_for_san_andreas.empty()) order_for_san_andreas = order;
    EXPECT_EQ(order, order_for_san_andreas);
  }
}

TEST(InstallerTest, HandsTheArchiveKeyToTheGta4Install) {
  platform::testing::TempFolder temp;
  const std::vector<uint8_t> package = build_package({{"V1", mod_description(installer_header(5))}}, {});
  const std::string path = temp.join("Mod.exe");
  ASSERT_TRUE(platform::testing::write_file(platform::native_file_system(), path, std::string(package.begin(), package.end())));
  archives::ArchiveKey key{};
  key[0] = 0x42;
  Installer installer;
  // The key is set before load, the order this test uses.
  installer.set_archive_key(key);
  ASSERT_TRUE(installer.load(path));
  for (engine::TRVAction* action : installer.manager().rInstallList()) {
    // The first install of that type ends the test; if the loop finds none, ADD_FAILURE reports
    // it.
    if (auto* install = dynamic_cast<actions::TRVActionGTAInstallIV*>(action)) {
      EXPECT_EQ(install->rArchiveKey(), key);
      return;
    }
  }
  ADD_FAILURE() << "no GTA IV install linked";
}

}  // namespace
}  // namespace varnel::app
