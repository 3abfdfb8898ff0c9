#pragma once
// What the skinned-control tests share: a shown headless window on a manual clock that
// input is dispatched to directly, and solid pictures and frame strips made in the test.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "controls/align.h"
#include "ui/color.h"
#include "ui/control.h"
#include "ui/picture.h"
#include "ui/ui_fixtures.h"
#include "ui/window.h"

namespace varnel::controls::testing {

inline constexpr ui::Color kBackground{255, 255, 255, 255};

ui::Picture solid(int width, int height, ui::Color color);
// Frames of the given colours, side by side (across) or stacked (down).
ui::Picture strip_across(int frame_width, int height, const std::vector<ui::Color>& frames);
ui::Picture strip_down(int width, int frame_height, const std::vector<ui::Color>& frames);

// Whether a control that changed its width kept the place its alignment anchors: the
// right edge for apLeft, the centre for apCenter, the left edge for apRight.
::testing::AssertionResult kept_alignment(TAligmentPosition align, const ui::Rect& before, const ui::Rect& after);

// A 400 x 300 window with a white background; controls are added to its client.
struct Stage {
  Stage();
  ui::testing::HeadlessApp harness;
  std::unique_ptr<ui::Window> window;

  void add(ui::Control& control) { window->client().add(control); }
  // Paints until no control asks for another paint (a control that resizes itself while
  // painting asks for one more).
  void settle();
  ui::Color at(ui::Point p);

  // Input at window points.
  void move(ui::Point p);
  void down(ui::Point p, ui::MouseButton button = ui::MouseButton::kLeft);
  void up(ui::Point p, ui::MouseButton button = ui::MouseButton::kLeft);
  void click(ui::Point p);
  // Moves the clock on and fires the timers that are due; returns how many fired.
  int elapse(ui::Millis span);
};

}  // namespace varnel::controls::testing
