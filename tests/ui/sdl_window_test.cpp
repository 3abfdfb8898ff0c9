// Real SDL2 windows. On a private X server (skipped when Xvfb cannot be started): what a
// window paints must reach the screen, clipboard text goes through the server, and a close
// from the system closes it once. On SDL's dummy video driver: SIGTERM and SIGINT, which
// SDL turns into a quit, close every window.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ui/application.h"
#include "ui/backend.h"
#include "ui/blend.h"
#include "ui/window.h"
#include "ui_fixtures.h"
#include "x_server.h"

namespace varnel::ui {
namespace {

using testing::poll_until;
using testing::ScopedEnv;
using testing::XServer;

constexpr Color kBackground{0x20, 0x30, 0x40, 255};
constexpr Color kRed{0xE0, 0x10, 0x10, 255};
constexpr Color kBlue{0x10, 0x20, 0xD0, 255};
constexpr Color kGreen{0x10, 0xC0, 0x20, 255};
constexpr Color kYellow{0xF0, 0xE0, 0x10, 255};

// A control that fills itself with one colour.
class Swatch final : public Control {
 public:
  Swatch(Color color, Rect bounds) : color_(color) { set_bounds(bounds); }
  void set_color(Color color) {
    color_ = color;
    invalidate();
  }
  void paint(Canvas& canvas) override { canvas.fill(client_rect(), color_); }

 private:
  Color color_;
};

Color screen_pixel(const Picture& shot, Point at) { return load(shot.pixel(at.x, at.y)); }

// An application on SDL's X11 driver, talking to its own Xvfb.
class SdlWindowOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server = XServer::start(why);
    if (!server) GTEST_SKIP() << "no X server: " << why;
    environment = std::make_unique<ScopedEnv>(server->environment());
    base::Result<std::unique_ptr<Backend>> backend = make_backend(BackendKind::kSdl);
    ASSERT_TRUE(backend) << "SDL cannot use the X server: " << backend.error().message;
    app = std::make_unique<Application>(std::move(*backend), testing::shared_text_engine());
  }
  // What the server shows where the window is, once it equals the window's last frame.
  std::optional<Picture> shown(std::string_view title, Window& window) {
    std::optional<Picture> shot;
    const bool same = poll_until(
        [&] {
          const std::optional<Rect> at = server->window_bounds(title);
          if (!at) return false;
          shot = server->screen(*at);
          return !shot->empty() && testing::differing_pixels(*shot, window.frame()) == 0;
        },
        [&] { app->process_pending_events(); });
    return same ? shot : std::nullopt;
  }

  // Declared first, so that the server goes last.
  std::unique_ptr<XServer> server;
  std::unique_ptr<ScopedEnv> environment;
  std::unique_ptr<Application> app;
};

TEST_F(SdlWindowOnX, WhatTheControlsPaintReachesTheScreen) {
  const std::string title = "Varnel smoke";
  const Rect placed = Rect::of_size(40, 30, 200, 120);
  auto made = app->create_window({title, placed});
  ASSERT_TRUE(made) << made.error().message;
  Window& window = **made;
  window.set_background(kBackground);
  Swatch red(kRed, Rect::of_size(10, 10, 60, 40));
  Swatch blue(kBlue, Rect::of_size(50, 30, 60, 40));  // added later: over the red one
  Swatch hidden(kGreen, Rect::of_size(130, 60, 40, 40));
  hidden.set_visible(false);
  for (Swatch* s : {&red, &blue, &hidden}) window.client().add(*s);
  server->move_pointer(Point{1000, 1000});  // away from the window, so that nothing hovers
  window.show();

  const std::optional<Picture> shot = shown(title, window);
  ASSERT_TRUE(shot) << "the window's frame never reached the screen";
  EXPECT_EQ(server->window_bounds(title), placed);  // no window manager moves it
  struct Case {
    Point at;
    Color color;
    const char* what;
  };
  const std::vector<Case> cases{
      {{2, 2}, kBackground, "background"},        {{15, 15}, kRed, "red swatch"},
      {{69, 35}, kBlue, "blue over red"},         {{105, 65}, kBlue, "blue alone"},
      {{140, 70}, kBackground, "hidden swatch"},  {{199, 119}, kBackground, "last pixel"},
  };
  for (const Case& c : cases) EXPECT_EQ(screen_pixel(*shot, c.at), c.color) << c.what;

  red.set_color(kYellow);
  const std::optional<Picture> repainted = shown(title, window);
  ASSERT_TRUE(repainted) << "a repaint never reached the screen";
  EXPECT_EQ(screen_pixel(*repainted, {15, 15}), kYellow);
  EXPECT_EQ(screen_pixel(*repainted, {69, 35}), kBlue);

  made->reset();
  EXPECT_TRUE(poll_until([&] { return !server->window_bounds(title); }, [&] { app->process_pending_events(); }))
      << "the window stayed on the screen";
}

TEST_F(SdlWindowOnX, TheTransparentColourShowsTheWindowBehind) {
  constexpr Color kKey{255, 0, 255, 255};
  auto behind = app->create_window({"Varnel behind", Rect::of_size(20, 20, 240, 160)});
  ASSERT_TRUE(behind) << behind.error().message;
  (*behind)->set_background(kYellow);
  const Rect placed = Rect::of_size(60, 50, 120, 80);
  auto made = app->create_window(
      {.title = "Varnel shaped", .bounds = placed.moved(30, 30), .transparent_color = kKey});
  ASSERT_TRUE(made) << made.error().message;
  Window& shaped = **made;
  shaped.set_background(kKey);
  Swatch red(kRed, Rect::of_size(60, 0, 60, 80));  // the right half; the left stays keyed
  shaped.client().add(red);
  server->move_pointer(Point{1000, 1000});
  (*behind)->show();
  shown("Varnel behind", **behind);
  shaped.move_to(Point{placed.left, placed.top});
  shaped.show();
  std::optional<Picture> shot;
  const bool cut = poll_until(
      [&] {
        shot = server->screen(placed);
        return !shot->empty() && screen_pixel(*shot, {10, 40}) == kYellow && screen_pixel(*shot, {100, 40}) == kRed;
      },
      [&] { app->process_pending_events(); });
  ASSERT_TRUE(cut) << "the keyed half did not show the window behind";
  EXPECT_EQ(server->window_bounds("Varnel shaped"), placed) << "the shape did not move the window";
  EXPECT_EQ(screen_pixel(*shot, {59, 79}), kYellow);
  EXPECT_EQ(screen_pixel(*shot, {60, 0}), kRed);
  // What the window behind paints later shows through too.
  (*behind)->set_background(kBlue);
  EXPECT_TRUE(poll_until([&] { return screen_pixel(server->screen(placed), {10, 40}) == kBlue; },
                         [&] { app->process_pending_events(); }))
      << "a repaint of the window behind did not reach the cut-out part";
  // Moved (as a drag moves it), it goes where it was moved, cut as before.
  const Rect moved = placed.moved(15, 10);
  shaped.move_to(Point{moved.left, moved.top});
  EXPECT_TRUE(poll_until([&] { return server->window_bounds("Varnel shaped") == moved; },
                         [&] { app->process_pending_events(); }))
      << "the moved window is not where it was moved";
  EXPECT_TRUE(poll_until([&] { return screen_pixel(server->screen(moved), {10, 40}) == kBlue; },
                         [&] { app->process_pending_events(); }));
}

TEST_F(SdlWindowOnX, ClipboardTextGoesThroughTheServer) {
  auto made = app->create_window({"Varnel clipboard", Rect::of_size(0, 0, 50, 50)});
  ASSERT_TRUE(made) << made.error().message;
  const std::string text = "Z:\\Games\\\xD0\x93\xD0\xA2\xD0\x90\\";
  app->backend().set_clipboard_text(text);
  EXPECT_EQ(app->backend().clipboard_text(), text);
  app->backend().set_clipboard_text("second");
  EXPECT_EQ(app->backend().clipboard_text(), "second");
}

TEST_F(SdlWindowOnX, CloseFromTheSystemReachesTheLastWindowOnce) {
  const std::string title = "Varnel close";
  auto made = app->create_window({title, Rect::of_size(0, 0, 80, 60)});
  ASSERT_TRUE(made) << made.error().message;
  Window& window = **made;
  int closes = 0;
  window.on_close = [&](Window&) { ++closes; };
  window.show();
  ASSERT_TRUE(shown(title, window));
  ASSERT_TRUE(server->request_close(title));
  EXPECT_TRUE(poll_until([&] { return closes > 0; }, [&] { app->process_pending_events(); }));
  // SDL would follow the close of its last window with a quit, which would close it again.
  app->process_pending_events();
  EXPECT_EQ(closes, 1);
}

// The loop of a window with nothing to do sleeps in the backend's wait without a time
// limit; SIGTERM must still end it.
TEST_F(SdlWindowOnX, TerminationEndsARunThatWaitsForInput) {
  const std::string title = "Varnel run";
  auto made = app->create_window({title, Rect::of_size(0, 0, 80, 60)});
  ASSERT_TRUE(made) << made.error().message;
  Window& window = **made;
  window.on_close = [&](Window&) { app->quit(); };
  window.show();
  ASSERT_TRUE(shown(title, window));
  std::mutex mutex;
  std::condition_variable ended;
  bool returned = false;
  bool rescued = false;
  std::thread terminator([&] {
    ::kill(::getpid(), SIGTERM);
    std::unique_lock lock(mutex);
    if (!ended.wait_for(lock, testing::kXWaitLimit, [&] { return returned; })) {
      rescued = true;
      app->post([&] { app->quit(); });
    }
  });
  app->run();
  {
    std::lock_guard lock(mutex);
    returned = true;
  }
  ended.notify_one();
  terminator.join();
  EXPECT_FALSE(rescued) << "SIGTERM did not end the run";
}

// SDL's signal handlers turn these into a quit; without them the test process would end.
class SdlQuitSignal : public ::testing::TestWithParam<int> {};

TEST_P(SdlQuitSignal, ClosesEveryWindow) {
  ScopedEnv driver({"SDL_VIDEODRIVER=dummy"});
  base::Result<std::unique_ptr<Backend>> backend = make_backend(BackendKind::kSdl);
  if (!backend) GTEST_SKIP() << "SDL's dummy video cannot start: " << backend.error().message;
  Application app(std::move(*backend), testing::shared_text_engine());
  auto first = app.create_window({"main", Rect::of_size(0, 0, 60, 40)});
  auto second = app.create_window({"second", Rect::of_size(0, 0, 60, 40)});
  ASSERT_TRUE(first && second);
  int first_closes = 0;
  (*first)->on_close = [&](Window&) {
    ++first_closes;
    app.quit();
  };
  (*first)->show();
  (*second)->show();  // no close handler: a close hides it
  app.process_pending_events();
  ASSERT_EQ(std::raise(GetParam()), 0);
  EXPECT_TRUE(poll_until([&] { return app.quitting(); }, [&] { app.process_pending_events(); }));
  EXPECT_EQ(first_closes, 1);
  EXPECT_FALSE((*second)->shown());
}

INSTANTIATE_TEST_SUITE_P(Signals, SdlQuitSignal, ::testing::Values(SIGTERM, SIGINT));

}  // namespace
}  // namespace varnel::ui
