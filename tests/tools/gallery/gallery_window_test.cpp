// varnel-gallery in a real window: on a private X server it shows the gallery as the
// headless backend draws it, and SIGTERM (what `timeout` and `kill` send) ends it cleanly.
// Skipped when Xvfb cannot be started.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include "tools/gallery/gallery.h"
#include "ui/ui_fixtures.h"
#include "ui/x_server.h"

namespace varnel::tools::gallery {
namespace {

using ui::testing::XServer;

constexpr std::string_view kTitle = "Varnel gallery";
// A live window may differ from the first headless frame where something moves (a control
// under the pointer, an animation); the rest must be the same.
constexpr int kChannelTolerance = 40;
constexpr double kAllowedDifferingShare = 0.005;
constexpr int kMargin = 100;

ui::Picture headless_gallery() {
  ui::testing::HeadlessApp harness;
  auto window = harness.app->create_window({"gallery", ui::Rect::of_size(0, 0, kGalleryWidth, kGalleryHeight)}).value();
  auto gallery = Gallery::make(*window).value();
  window->show();
  for (int i = 0; i < 8 && window->needs_paint(); ++i) window->paint();
  return window->frame();
}

TEST(GalleryWindow, ShowsTheGalleryAndEndsCleanlyOnSigterm) {
  std::string why;
  // A screen with room around the centred window, whatever size the gallery grows to.
  std::unique_ptr<XServer> server = XServer::start(why, kGalleryWidth + 2 * kMargin, kGalleryHeight + 2 * kMargin);
  if (!server) GTEST_SKIP() << "no X server: " << why;
  server->move_pointer(ui::Point{0, 0});  // outside the centred window
  const char* bin = std::getenv("VARNEL_BIN");
  ASSERT_NE(bin, nullptr);
  const pid_t gallery = server->launch({std::string(bin) + "/varnel-gallery"});
  ASSERT_GT(gallery, 0);

  const ui::Picture expected = headless_gallery();
  const int allowed = static_cast<int>(kAllowedDifferingShare * expected.width() * expected.height());
  std::optional<ui::Rect> placed;
  int differing = -1;
  const bool shown = ui::testing::poll_until([&] {
    placed = server->window_bounds(kTitle);
    if (!placed) return false;
    differing = ui::testing::differing_pixels(server->screen(*placed), expected, kChannelTolerance);
    return differing <= allowed;
  });
  const std::optional<int> status = ui::testing::end_child(gallery, SIGTERM, ui::testing::kXWaitLimit);
  EXPECT_TRUE(shown) << (placed ? std::to_string(differing) + " pixels differ from the headless gallery"
                                : std::string("no gallery window appeared"));
  if (placed) {
    EXPECT_EQ(placed->width(), kGalleryWidth);
    EXPECT_EQ(placed->height(), kGalleryHeight);
  }
  ASSERT_TRUE(status) << "varnel-gallery did not end on SIGTERM";
  EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

}  // namespace
}  // namespace varnel::tools::gallery
