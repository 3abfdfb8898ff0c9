// The installer as a player meets it: built by varnel-pack, started without arguments on a
// private X server; "Change" opens the model window, where a model is picked; a screenshot
// opens in its viewer, which is closed again; then Install is clicked through the server,
// then Finish; the game folder holds the mod and the window is gone. Skipped when Xvfb
// cannot be started.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/main_window.h"
#include "app/model_window.h"
#include "platform/paths.h"
#include "platform/registry_file.h"
#include "platform/testing/test_files.h"
#include "ui/blend.h"
#include "ui/x_server.h"

namespace varnel::app {
namespace {

using platform::testing::read_file;
using platform::testing::TempFolder;
using platform::testing::write_file;
using ui::testing::XServer;

constexpr std::string_view kTitle = "New Carcols";
// The model window and the screenshot viewer.
constexpr std::string_view kOwnTitle = "Varnel";

// A mod with one screenshot (800 x 600) and two models to choose from.
constexpr std::string_view kManifest = R"([[presentation]]
id = "V1"
mod_name = "New Carcols"
type_mod = 53
id_mod = 15067
id_game = 2

[[presentation]]
id = "V2"
screenshots = [ { source = "downtown_night.png" } ]

[[presentation]]
id = "V6"
changeable = 1

[[presentation.categories]]
kind = 1
text = "[1]\nen=All"

[[presentation.categories]]
kind = 2
text = "[2]\nen=Sports cars"
models = [
  { id = 411, picture = "infernus.png", data = "[411]\nen=Infernus\n[N3]\n0=infernus.dff" },
  { id = 415, picture = "cheetah.png", data = "[415]\nen=Cheetah\n[N3]\n0=cheetah.dff" },
]

[[install]]
id = "N1"
files = [ { path = "data\\carcols.dat", source = "carcols.dat" } ]
)";

// Waits for the window of that title to be up in that size; its place.
std::optional<ui::Rect> window_of_size(XServer& server, std::string_view title, int width, int height) {
  std::optional<ui::Rect> placed;
  const bool up = ui::testing::poll_until([&] {
    placed = server.window_bounds(title);
    return placed && placed->width() == width && placed->height() == height;
  });
  return up ? placed : std::nullopt;
}

// Clicks at `at` every half second until `done` holds, as a player clicks again when a
// window takes its time.
bool clicked_until(XServer& server, ui::Point at, const std::function<bool()>& done) {
  auto last_click = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  return ui::testing::poll_until([&] {
    if (std::chrono::steady_clock::now() - last_click >= std::chrono::milliseconds(500)) {
      server.click(at);
      last_click = std::chrono::steady_clock::now();
    }
    return done();
  });
}

TEST(MainWindowOnX, a_player_picks_a_model_looks_at_a_screenshot_installs_and_finishes) {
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
  ASSERT_TRUE(write_file(files, temp.join("manifest.toml"), std::string(kManifest)));
  const std::filesystem::path pictures = std::filesystem::path(VARNEL_SOURCE_DIR) / "examples/sample-mod/pictures";
  for (const char* picture : {"screens/downtown_night.png", "models/infernus.png", "models/cheetah.png"}) {
    std::filesystem::copy_file(pictures / picture, std::filesystem::path(temp.native()) /
                                                       std::filesystem::path(picture).filename());
  }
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
  EXPECT_EQ(placed->width(), kMainWidth);

  // "Change": the model window, centred on the main one and cut to its painting, so that the
  // main window shows through its corner. A click on the Cheetah (the first model of the "All"
  // page) picks it and closes the window; the model card shows its picture.
  const ui::Rect card = ui::Rect::of_size(placed->left + 536, placed->top + 140, 128, 115);
  const ui::Picture empty_card = server->screen(card);
  // A point above the model window's tabs, left of its splash, on the main window's banner.
  const ui::Point hole{placed->left + (kMainWidth - TfrmRPM::kWidth) / 2 + 300,
                       placed->top + (kMainHeight - TfrmRPM::kHeight) / 2 + 100};
  const auto screen_at = [&](ui::Point at) {
    return ui::load(server->screen(ui::Rect::of_size(at.x, at.y, 1, 1)).pixel(0, 0));
  };
  // And one where the model window's panel will be.
  const ui::Point panel{hole.x, hole.y + 300};
  std::optional<ui::Color> banner;
  ASSERT_TRUE(ui::testing::poll_until([&] { return !(banner = screen_at(hole))->same_rgb(ui::Color{0, 0, 0}); }))
      << "the main window was never drawn";
  const ui::Color under_panel = screen_at(panel);
  server->click(ui::Point{placed->left + 600, placed->top + 297 + 14});
  const std::optional<ui::Rect> picker = window_of_size(*server, kOwnTitle, TfrmRPM::kWidth, TfrmRPM::kHeight);
  ASSERT_TRUE(picker) << "no model window appeared";
  EXPECT_EQ(picker->left, placed->left + (placed->width() - TfrmRPM::kWidth) / 2);
  EXPECT_EQ(picker->top, placed->top + (kMainHeight - TfrmRPM::kHeight) / 2);
  ASSERT_TRUE(ui::testing::poll_until([&] { return !screen_at(panel).same_rgb(under_panel); }))
      << "the model window was never drawn";
  EXPECT_TRUE(screen_at(hole).same_rgb(*banner)) << "the model window was not cut to its painting";
  const auto own_window_gone = [&] { return !server->window_bounds(kOwnTitle).has_value(); };
  EXPECT_TRUE(clicked_until(*server, ui::Point{picker->left + 60 + 64, picker->top + 175 + 57}, own_window_gone))
      << "picking a model did not close the model window";
  EXPECT_TRUE(
      ui::testing::poll_until([&] { return ui::testing::differing_pixels(server->screen(card), empty_card) > 0; }))
      << "the model card did not change";

  // The screenshot in the strip opens in its viewer (800 x 600 in a frame of 820 x 618); its
  // close button closes it.
  server->click(ui::Point{placed->left + 860 + 67, placed->top + 60});
  const std::optional<ui::Rect> viewer = window_of_size(*server, kOwnTitle, 820, 618);
  ASSERT_TRUE(viewer) << "no screenshot viewer appeared";
  EXPECT_TRUE(clicked_until(*server, ui::Point{viewer->left + 800 - 30 + 17, viewer->top + 13 + 16}, own_window_gone))
      << "the viewer's close button did not close it";

  // Install, at the button's place on the window; the run is over when carcols.dat changed.
  const ui::Point install{placed->left + 619 + 88, placed->top + 528 + 24};
  const bool installed = clicked_until(*server, install, [&] {
    auto text = read_file(files, game + "data\\carcols.dat");
    return text && *text == "new colours\r\n";
  });
  EXPECT_TRUE(installed);
  // The uninstaller, named after the chosen model, takes its name once the run has succeeded.
  EXPECT_TRUE(ui::testing::poll_until(
      [&] { return files.file_exists(game + "Torlane\\Uninstall(Cheetah)New Carcols.exe"); }));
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
