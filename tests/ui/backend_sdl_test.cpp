// A light check of the SDL2 backend: with no display it runs on SDL's dummy video driver,
// and it is skipped when SDL cannot start at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "ui/application.h"
#include "ui/backend.h"
#include "ui/window.h"
#include "ui_fixtures.h"

namespace varnel::ui {
namespace {

// setenv with overwrite 0 keeps a driver the environment already names; the dummy driver is only
// asked for when neither an X11 nor a Wayland display is set.
std::unique_ptr<Application> sdl_application() {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  base::Result<std::unique_ptr<Backend>> backend = make_backend(BackendKind::kSdl);
  // A backend that cannot start gives a null application, which each test turns into a skip rather
  // than a failure.
  if (!backend) return nullptr;
  return std::make_unique<Application>(std::move(*backend), testing::shared_text_engine());
}

TEST(SdlBackend, OpensMovesAndPaintsABorderlessWindow) {
  std::unique_ptr<Application> app = sdl_application();
  if (!app) GTEST_SKIP() << "SDL video cannot start here";
  EXPECT_EQ(app->backend().kind(), BackendKind::kSdl);
  auto window = app->create_window({"Varnel", Rect::of_size(40, 30, 120, 80)});
  ASSERT_TRUE(window) << window.error().message;
  Window& w = **window;
  EXPECT_NE(w.native().id(), 0u);
  w.show();
  w.set_opacity(128);
  w.set_bounds(Rect::of_size(60, 50, 150, 90));
  EXPECT_EQ(w.bounds().width(), 150);
  EXPECT_EQ(w.bounds().height(), 90);
  EXPECT_EQ(w.client().width(), 150);
  // The frame size is checked only after pending events are handled, and by then no paint may be
  // left outstanding.
  app->process_pending_events();
  EXPECT_EQ(w.frame().width(), 150);
  EXPECT_FALSE(w.needs_paint());
}

TEST(SdlBackend, TaskPostedFromAnotherThreadWakesTheLoop) {
  std::unique_ptr<Application> app = sdl_application();
  if (!app) GTEST_SKIP() << "SDL video cannot start here";
  auto window = app->create_window({"Varnel", Rect::of_size(0, 0, 50, 50)});
  ASSERT_TRUE(window);
  bool ran = false;
  std::thread worker([&] {
    app->post([&] {
      ran = true;
      app->quit();
    });
  });
  // run() returns only once the posted task calls quit(), so the test hangs if a post from another
  // thread does not wake the loop; the worker is joined after run() returns.
  app->run();
  worker.join();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace varnel::ui
