/*
 * Checks TkxAlphaShow, which fades a window's opacity in on show and out before close, advancing
 * on a timer. FadeTest creates a headless window with a fade speed of 20 and counts OnShow,
 * BeforeClose and close_window calls. close() sends a close input; run() advances the clock by
 * kTick, fires due timers and records the opacity until fading stops. The cases cover fade in and
 * out, a close during the fade-in, shutdown, each AfterClose answer, an inactive fade, speed
 * clamping and the hooks the fade sets on the window.
 */
#include "controls/kx_alpha_show.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/ui_fixtures.h"

namespace varnel::controls {
namespace {

// The main window's fade: 20 opacity steps a tick.
class FadeTest : public ::testing::Test {
 protected:
  FadeTest()
      : window(harness.app->create_window({"fading", ui::Rect::of_size(0, 0, 100, 80)}).value()),
        fade(window.get()) {
    fade.wAlphaSpeed(20);
    fade.OnShow = [this](TkxAlphaShow&) { ++shown_events; };
    fade.BeforeClose = [this](TkxAlphaShow&) { ++before_close; };
    // The close step is replaced so the test can count it; the window is only hidden, not
    // destroyed.
    fade.close_window = [this](ui::Window& closing) {
      ++closed;
      closing.hide();
    };
  }
  void close() { window->dispatch({.kind = ui::InputKind::kClose}); }
  // Ticks until the fade stops: the opacity after each.
  std::vector<int> run() {
    std::vector<int> seen;
    // The guard of 300 ends the loop even if fading never stops.
    for (int guard = 0; guard < 300 && fade.fading(); ++guard) {
      harness.clock->advance(TkxAlphaShow::kTick);
      harness.app->timers().fire_due();
      seen.push_back(window->opacity());
    }
    return seen;
  }

  ui::testing::HeadlessApp harness;
  std::unique_ptr<ui::Window> window;
  TkxAlphaShow fade;
  int shown_events = 0;
  int before_close = 0;
  int closed = 0;
};

TEST_F(FadeTest, fade_in_takes_13_ticks_and_ends_opaque) {
  window->show();
  EXPECT_EQ(window->opacity(), 0);
  const std::vector<int> seen = run();
  ASSERT_EQ(seen.size(), 13u);
  EXPECT_EQ(seen[0], 20);
  EXPECT_EQ(seen[11], 240);
  // Twelve steps of 20 give 240, and the thirteenth is capped at 255.
  EXPECT_EQ(seen[12], 255);
  EXPECT_EQ(shown_events, 1);
}

TEST_F(FadeTest, fade_out_takes_28_ticks_then_the_window_closes) {
  window->show();
  run();
  close();
  EXPECT_TRUE(window->shown()) << "the close waits for the fade";
  EXPECT_EQ(closed, 0);
  const std::vector<int> seen = run();
  ASSERT_EQ(seen.size(), 28u);
  EXPECT_EQ(seen[11], 15);  // twelve steps of 20 from 255
  EXPECT_EQ(seen[12], 14);  // then one at a time
  // The last two ticks follow opacity 0 before the window closes.
  EXPECT_EQ(seen[26], 0);
  EXPECT_FALSE(window->shown());
  EXPECT_EQ(before_close, 1);
  EXPECT_EQ(closed, 1);
}

TEST_F(FadeTest, a_close_while_fading_in_fades_out_from_opaque) {
  window->show();
  harness.clock->advance(TkxAlphaShow::kTick);
  harness.app->timers().fire_due();
  close();
  // The close jumps the opacity to 255 and turns the fade-in into a fade-out, so OnShow never
  // fires.
  EXPECT_EQ(window->opacity(), 255);
  EXPECT_FALSE(fade.fading_in());
  EXPECT_EQ(run().size(), 28u);
  EXPECT_EQ(shown_events, 0);
  EXPECT_EQ(closed, 1);
}

TEST_F(FadeTest, during_shutdown_a_close_goes_on_at_once) {
  window->show();
  run();
  // Once QueryEndSession has been called, a close skips the fade and leaves the opacity at 255.
  fade.QueryEndSession();
  close();
  EXPECT_FALSE(window->shown());
  EXPECT_FALSE(fade.fading());
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(window->opacity(), 255);
}

TEST_F(FadeTest, after_close_decides_without_a_fade) {
  struct Case {
    TCloseAction answer;
    bool closes;
    int minimised;
  };
  // With caHide and caMinimize the window is not closed, and caMinimize hides it through
  // minimize_window; caFree and caNone close it. In every case the window ends hidden without a
  // fade.
  const Case cases[] = {{caHide, false, 0}, {caMinimize, false, 1}, {caFree, true, 0}, {caNone, true, 0}};
  for (const Case& c : cases) {
    int minimised = 0;
    fade.minimize_window = [&](ui::Window& w) {
      ++minimised;
      w.hide();
    };
    fade.AfterClose = [&](TkxAlphaShow&, TCloseAction& action) { action = c.answer; };
    // The fixture is reused for each case, so the close count is reset first.
    closed = 0;
    window->show();
    run();
    close();
    EXPECT_FALSE(window->shown()) << c.answer;
    EXPECT_FALSE(fade.fading()) << c.answer;
    EXPECT_EQ(closed, c.closes ? 1 : 0) << c.answer;
    EXPECT_EQ(minimised, c.minimised) << c.answer;
  }
}

TEST_F(FadeTest, an_inactive_fade_leaves_the_window_alone) {
  // When inactive, the window shows at full opacity at once and closes without waiting.
  fade.wActive(false);
  window->show();
  EXPECT_EQ(window->opacity(), 255);
  EXPECT_FALSE(fade.fading());
  close();
  EXPECT_EQ(closed, 1);
}

TEST(FadeProperties, alpha_speed_is_clamped) {
  TkxAlphaShow fade(nullptr);
  EXPECT_EQ(fade.rAlphaSpeed(), TkxAlphaShow::kDefaultAlphaSpeed);
  EXPECT_TRUE(fade.rActive());
  // Speed is kept between 1 and 20: 0 and -3 become 1, and 50 becomes 20.
  for (auto [set, stored] : {std::pair{0, 1}, std::pair{-3, 1}, std::pair{50, 20}, std::pair{7, 7}}) {
    fade.wAlphaSpeed(set);
    EXPECT_EQ(fade.rAlphaSpeed(), stored) << set;
  }
  EXPECT_FALSE(fade.fading());
}

TEST(FadeOwnership, the_window_gets_its_hooks_back_when_the_fade_goes) {
  ui::testing::HeadlessApp harness;
  auto window = harness.app->create_window({"fading", ui::Rect::of_size(0, 0, 10, 10)}).value();
  {
    TkxAlphaShow fade(window.get());
    // The fade installs the window's on_close while it lives.
    EXPECT_TRUE(window->on_close);
  }
  // Its destruction clears on_close and on_show, so a later show leaves the opacity at 255.
  EXPECT_FALSE(window->on_close);
  EXPECT_FALSE(window->on_show);
  window->show();
  EXPECT_EQ(window->opacity(), 255);
}

}  // namespace
}  // namespace varnel::controls
