/*
 * Builds the helpers the control tests share: pictures filled with solid frames, a check on which
 * edge a resized control kept, and a Stage that owns a headless app with one shown window. Stage
 * turns points into pointer events sent straight to that window. It paints on demand before
 * reading a pixel back, and it drives timers by moving the harness clock and firing what is due.
 * Tests therefore decide when painting and time happen.
 */
#include "kest_fixtures.h"

#include <gtest/gtest.h>

#include "ui/blend.h"
#include "ui/canvas.h"

namespace varnel::controls::testing {

namespace {

// Cap on paints in settle, so a control that keeps asking for paints fails the expectation instead
// of looping without end.
constexpr int kMaxPaints = 8;

}  // namespace

ui::Picture solid(int width, int height, ui::Color color) {
  ui::Picture picture = ui::make_picture(width, height).value();
  ui::Canvas(picture).fill(ui::Rect{0, 0, width, height}, color, ui::Blend::kCopy);
  return picture;
}

ui::Picture strip_across(int frame_width, int height, const std::vector<ui::Color>& frames) {
  const int count = static_cast<int>(frames.size());
  // Frame i covers x from i * frame_width; four 34-wide frames give a 136-wide picture, with the
  // second frame at x 34 to 67.
  ui::Picture picture = ui::make_picture(frame_width * count, height).value();
  ui::Canvas canvas(picture);
  for (int i = 0; i < count; ++i) {
    canvas.fill(ui::Rect::of_size(i * frame_width, 0, frame_width, height), frames[i], ui::Blend::kCopy);
  }
  return picture;
}

ui::Picture strip_down(int width, int frame_height, const std::vector<ui::Color>& frames) {
  const int count = static_cast<int>(frames.size());
  // Frame i starts at row i * frame_height, so the frames stack from the top.
  ui::Picture picture = ui::make_picture(width, frame_height * count).value();
  ui::Canvas canvas(picture);
  for (int i = 0; i < count; ++i) {
    canvas.fill(ui::Rect::of_size(0, i * frame_height, width, frame_height), frames[i], ui::Blend::kCopy);
  }
  return picture;
}

::testing::AssertionResult kept_alignment(TAligmentPosition align, const ui::Rect& before, const ui::Rect& after) {
  int expected = 0;
  int actual = 0;
  // For apCenter the new left should be before.left plus half the width change; a 100-wide rect at
  // 40 that shrinks to 60 should sit at 40 + (100 - 60) / 2 = 60. The integer division truncates
  // toward zero.
  switch (align) {
    case TAligmentPosition::apLeft:
      expected = before.right;
      actual = after.right;
      break;
    case TAligmentPosition::apCenter:
      expected = before.left + (before.width() - after.width()) / 2;
      actual = after.left;
      break;
    case TAligmentPosition::apRight:
      expected = before.left;
      actual = after.left;
      break;
  }
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the anchored edge moved from " << expected << " to " << actual;
}

// harness is declared before window, so it is built first and the app exists when the window is
// created.
Stage::Stage() : window(harness.app->create_window({"controls", ui::Rect::of_size(0, 0, 400, 300)}).value()) {
  window->set_background(kBackground);
  window->show();
}

void Stage::settle() {
  // At most kMaxPaints paints; EXPECT_FALSE then reports a control still asking and lets the test
  // go on.
  for (int i = 0; i < kMaxPaints && window->needs_paint(); ++i) window->paint();
  EXPECT_FALSE(window->needs_paint()) << "the controls keep asking for paints";
}

ui::Color Stage::at(ui::Point p) {
  settle();
  // Settling first makes the pixel show every pending change.
  return ui::load(window->frame().pixel(p.x, p.y));
}

void Stage::move(ui::Point p) { window->dispatch({.kind = ui::InputKind::kPointerMove, .at = p}); }

void Stage::down(ui::Point p, ui::MouseButton button) {
  window->dispatch({.kind = ui::InputKind::kPointerDown, .at = p, .button = button});
}

void Stage::up(ui::Point p, ui::MouseButton button) {
  window->dispatch({.kind = ui::InputKind::kPointerUp, .at = p, .button = button});
}

// Moves first so the control is hovered before the press arrives.
void Stage::click(ui::Point p) {
  move(p);
  down(p);
  up(p);
}

int Stage::elapse(ui::Millis span) {
  harness.clock->advance(span);
  // Tests compare this count with 1 or 0 to check whether a timer was armed.
  return harness.app->timers().fire_due();
}

}  // namespace varnel::controls::testing
