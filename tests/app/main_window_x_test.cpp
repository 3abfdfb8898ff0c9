// The installer as a player meets it: built by varnel-pack, started without arguments on a
// private X server, Install clicked through the server, then Finish; the game folder holds
// the mod and the window is gone. Skipped when Xvfb cannot be started.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/main_window.h"
#include "platform/paths.h"
#include "platform/registry_file.h"
#include "platform/testing/test_files.h"
#include "ui/x_server.h"

namespace varnel::app {
namespace {

using platform::testing::read_file;
using platform::testing::TempFolder;
using platform::testing::write_file;
using ui::testing::XServer;

constexpr std::string_view kTitle = "New Carcols";

TEST(MainWindowOnX, a_click_on_install_then_finish_installs_the_mod_and_closes_the_window) {
  std::string why;
  std::unique_ptr<XServer> server = XServer::start(why, kMainWidth + 200, kMainHeight + 200);
  if (!server) GTEST_SKIP() << "no X server: " << why;
  const char* bin = std::getenv("VARNEL_BIN");
  ASSERT_NE(bin, nullptr);

  TempFolder temp;
  platform::FileSystem& files = platform::native_file_system();
  const std::string game = temp.join("game\\");
  ASSERT_TRUE(files.create_folders(game + "data"));
  ASSERT_TRUE(write_file(files, game + "gta_sa.exe", "the game"));
  ASSERT_TRUE(write_file(files, game + "data\\carcols.dat", "old colours\r\n"));
  ASSERT_TRUE(write_file(files, temp.join("carcols.dat"), "new colours\r\n"));
  ASSERT_TRUE(write_file(files, temp.join("manifest.toml"),
                         "[[presentation]]\nid = \"V1\"\nmod_name = \"New Carcols\"\ntype_mod = 53\nid_mod = 15067\n"
                         "id_game = 2\n\n[[install]]\nid = \"N1\"\n"
                         "files = [ { path = \"data\\\\carcols.dat\", source = \"carcols.dat\" } ]\n"));
  const std::string installer = temp.native() + "/New Carcols.exe";
  const std::string build = std::string(bin) + "/varnel-pack build '" + temp.native() + "/manifest.toml' -o '" +
                            installer + "' >/dev/null";
  ASSERT_EQ(std::system(build.c_str()), 0);

  // The player's saved folder and language, as a first run would have left them.
  const std::string registry_folder = temp.native() + "/registry";
  {
    platform::FileRegistry registry(files, platform::windows_path_from_native(registry_folder));
    ASSERT_TRUE(registry.create_key(platform::RegistryRoot::kLocalMachine, "SOFTWARE\\Torlane\\GTA San Andreas"));
    ASSERT_TRUE(registry.write_string(platform::RegistryRoot::kLocalMachine, "SOFTWARE\\Torlane\\GTA San Andreas",
                                      "AutoPath", game));
    ASSERT_TRUE(registry.create_key(platform::RegistryRoot::kCurrentUser, "Torlane"));
    ASSERT_TRUE(registry.write_string(platform::RegistryRoot::kCurrentUser, "Torlane", "Language", "EN"));
  }
  ui::testing::ScopedEnv environment({"VARNEL_REGISTRY=" + registry_folder, "HOME=" + temp.native(),
                                      "XDG_DATA_HOME=" + temp.native() + "/share"});
  const pid_t pid = server->launch({installer});
  ASSERT_GT(pid, 0);

  std::optional<ui::Rect> placed;
  ASSERT_TRUE(ui::testing::poll_until([&] { return (placed = server->window_bounds(kTitle)).has_value(); }))
      << "no installer window appeared";
  EXPECT_EQ(placed->width(), kMainWidthWithoutScreenshots);
  // Install, at the button's place on the window; the run is over when carcols.dat changed.
  const ui::Point install{placed->left + 619 + 88, placed->top + 528 + 24};
  server->click(install);
  const bool installed = ui::testing::poll_until([&] {
    auto text = read_file(files, game + "data\\carcols.dat");
    return text && *text == "new colours\r\n";
  });
  EXPECT_TRUE(installed);
  EXPECT_TRUE(files.file_exists(game + "Torlane\\Uninstall New Carcols.exe"));
  // "Finish" stands where Install stood once the run is over (a click before that is
  // ignored); the window fades out and the process ends. A click every half second.
  std::optional<int> status;
  auto last_click = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  const bool ended = ui::testing::poll_until([&] {
    if (std::chrono::steady_clock::now() - last_click >= std::chrono::milliseconds(500)) {
      server->click(install);
      last_click = std::chrono::steady_clock::now();
    }
    int wait_status = 0;
    if (::waitpid(pid, &wait_status, WNOHANG) == pid) status = wait_status;
    return status.has_value();
  });
  if (!ended) status = ui::testing::end_child(pid, SIGKILL, ui::testing::kXWaitLimit);
  ASSERT_TRUE(ended) << "the window did not close after Finish";
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_FALSE(server->window_bounds(kTitle).has_value());
}

}  // namespace
}  // namespace varnel::app
