/*
 * Tests KestImageButton on a Stage by giving each look (normal, hover, pressed, disabled) its own
 * solid colour. Reading one pixel then shows which look was painted, and the bounds show which
 * size the button took. Looks come either from one skin strip of four frames side by side, or from
 * separate bitmaps whose bottom-left pixel holds the key colour. The fixture places the button at
 * 40,40 at 10 x 10, so each test sees the button resize itself.
 */
#include "controls/kest_image_button.h"

#include <gtest/gtest.h>

#include "kest_fixtures.h"

namespace varnel::controls {
namespace {

using testing::solid;
using ui::Color;
using ui::Point;
using ui::Rect;

constexpr Color kNormal{200, 0, 0, 255};
constexpr Color kHover{0, 200, 0, 255};
constexpr Color kPressed{0, 0, 200, 255};
constexpr Color kDisabled{90, 90, 90, 255};
constexpr Color kBlack{0, 0, 0, 255};
// Magenta key; bitmap() writes it into one corner, and the pixel checks expect drawing to leave
// that pixel out.
constexpr Color kKey{255, 0, 255, 255};

// A bitmap whose bottom-left pixel holds the key colour, which drawing leaves out.
ui::Picture bitmap(int width, int height, Color color) {
  ui::Picture picture = solid(width, height, color);
  // Only red, green and blue are written, so the corner keeps the alpha that solid gave it.
  uint8_t* corner = picture.pixel(0, height - 1);
  corner[ui::kRed] = kKey.r;
  corner[ui::kGreen] = kKey.g;
  corner[ui::kBlue] = kKey.b;
  return picture;
}

class ImageButtonTest : public ::testing::Test {
 protected:
  ImageButtonTest() {
    button.set_bounds(Rect::of_size(40, 40, 10, 10));
    stage.add(button);
  }
  void use_strip() {
    button.SkinEnable = true;
    // Four 34 x 32 frames make a 136 x 32 strip. Later tests read the frames in the order normal,
    // hover, pressed, disabled.
    button.wSkinImage(testing::strip_across(34, 32, {kNormal, kHover, kPressed, kDisabled}));
  }
  testing::Stage stage;
  KestImageButton button;
};

TEST(ImageButtonCreation, is_30_by_30) {
  KestImageButton button;
  // Before it is given any picture, the button is 30 x 30 at the origin.
  EXPECT_EQ(button.bounds(), (Rect{0, 0, 30, 30}));
}

TEST_F(ImageButtonTest, an_empty_skin_shows_a_30_by_30_outline) {
  // Both skin modes fall back to the same 30 x 30 outline: black corners at 40,40 and 69,69 and
  // background in the middle.
  for (bool skin_mode : {true, false}) {
    button.SkinEnable = skin_mode;
    // Reset on each round, because the previous round's paint already grew the bounds to 30 x 30.
    button.set_bounds(Rect::of_size(40, 40, 10, 10));
    button.invalidate();
    stage.settle();
    EXPECT_EQ(button.bounds(), Rect::of_size(40, 40, 30, 30));
    EXPECT_EQ(stage.at(Point{40, 40}), kBlack);
    EXPECT_EQ(stage.at(Point{69, 69}), kBlack);
    EXPECT_EQ(stage.at(Point{55, 55}), testing::kBackground);
  }
}

TEST_F(ImageButtonTest, a_136_by_32_strip_makes_a_34_by_32_button) {
  use_strip();
  // Reading the pixel paints first, and the paint sizes the button to one frame: 136 / 4 = 34 by
  // 32.
  EXPECT_EQ(stage.at(Point{50, 50}), kNormal);
  EXPECT_EQ(button.bounds(), Rect::of_size(40, 40, 34, 32));
}

TEST_F(ImageButtonTest, hover_and_pressed_frames_last_until_the_next_paint) {
  use_strip();
  stage.settle();
  stage.move(Point{50, 50});
  EXPECT_EQ(stage.at(Point{50, 50}), kHover);
  EXPECT_FALSE(button.hovered());  // the paint that showed it cleared it
  stage.down(Point{50, 50});
  EXPECT_EQ(stage.at(Point{50, 50}), kPressed);
  stage.up(Point{50, 50});
  EXPECT_FALSE(stage.window->needs_paint());  // the release asks for no paint
  // No paint was asked for, so the last painted frame, pressed, stays on screen.
  EXPECT_EQ(stage.at(Point{50, 50}), kPressed);
  // Only an explicit invalidate repaints, and by then the press is over, so the normal frame
  // shows.
  button.invalidate();
  EXPECT_EQ(stage.at(Point{50, 50}), kNormal);
}

TEST_F(ImageButtonTest, leaving_clears_a_press_not_yet_painted) {
  use_strip();
  stage.settle();
  stage.move(Point{50, 50});
  stage.down(Point{50, 50});
  EXPECT_TRUE(button.pressed());
  // Leave is called directly, so the press is cleared before any paint has shown it.
  button.on_pointer_leave();
  EXPECT_FALSE(button.pressed());
  EXPECT_EQ(stage.at(Point{50, 50}), kNormal);
}

TEST_F(ImageButtonTest, a_disabled_button_shows_the_fourth_frame) {
  use_strip();
  stage.settle();
  button.set_enabled(false);
  EXPECT_EQ(stage.at(Point{50, 50}), kDisabled);
}

TEST_F(ImageButtonTest, bitmaps_give_each_look_its_own_size) {
  // Hidden first to check that setting the bitmap makes the button visible again. The pixel checks
  // show that the bitmap given to wBitmapDisable is the one drawn in the normal state.
  button.set_visible(false);
  button.wBitmapDisable(bitmap(20, 16, kNormal));
  EXPECT_TRUE(button.visible());
  EXPECT_EQ(button.bounds(), Rect::of_size(40, 40, 20, 16));
  button.wBitmapMove(bitmap(24, 18, kHover));
  button.wBitmapDown(bitmap(22, 17, kPressed));
  button.wBitmapEnabledFalse(bitmap(10, 10, kDisabled));
  // 45,45 lies inside the 20 x 16 bitmap. 40,55 is its bottom-left pixel (40 + 16 - 1), where
  // bitmap() wrote the key colour.
  EXPECT_EQ(stage.at(Point{45, 45}), kNormal);
  EXPECT_EQ(stage.at(Point{40, 55}), testing::kBackground);  // the key colour is left out

  stage.move(Point{45, 45});
  EXPECT_EQ(stage.at(Point{45, 45}), kHover);
  // Each look resizes the button to its own bitmap: hover 24 x 18, pressed 22 x 17, disabled 10 x
  // 10.
  EXPECT_EQ(button.bounds(), Rect::of_size(40, 40, 24, 18));
  stage.down(Point{45, 45});
  EXPECT_EQ(stage.at(Point{45, 45}), kPressed);
  EXPECT_EQ(button.bounds(), Rect::of_size(40, 40, 22, 17));
  stage.up(Point{45, 45});
  button.set_enabled(false);
  EXPECT_EQ(stage.at(Point{45, 45}), kDisabled);
  EXPECT_EQ(button.bounds(), Rect::of_size(40, 40, 10, 10));
}

TEST_F(ImageButtonTest, a_disabled_look_without_a_bitmap_keeps_the_size) {
  // Only the normal bitmap is given, so disabling keeps its 20 x 16 size, and enabling shows it
  // again.
  button.wBitmapDisable(bitmap(20, 16, kNormal));
  button.set_enabled(false);
  stage.settle();
  EXPECT_EQ(button.bounds(), Rect::of_size(40, 40, 20, 16));
  button.set_enabled(true);
  EXPECT_EQ(stage.at(Point{45, 45}), kNormal);
}

TEST_F(ImageButtonTest, click_reaches_the_window_and_press_stays_with_the_button) {
  use_strip();
  stage.settle();
  int clicks = 0, parent_presses = 0;
  button.handlers.click = [&](ui::Control&) { ++clicks; };
  // Counts presses that reach the window's client. The button keeps the press, so this stays 0
  // while the click handler runs once.
  stage.window->client().handlers.pointer_down = [&](ui::Control&, const ui::PointerEvent&) { ++parent_presses; };
  stage.click(Point{50, 50});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(parent_presses, 0);
}

TEST_F(ImageButtonTest, alpha_blend_value_is_kept_within_a_byte) {
  // Values outside 0 to 255 are clamped: 300 reads back as 255 and -1 as 0.
  button.wAlphaBlendValue(300);
  EXPECT_EQ(button.rAlphaBlendValue(), 255);
  button.wAlphaBlendValue(-1);
  EXPECT_EQ(button.rAlphaBlendValue(), 0);
}

}  // namespace
}  // namespace varnel::controls
