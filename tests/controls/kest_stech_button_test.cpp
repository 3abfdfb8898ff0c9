/*
 * Checks KestStechButton, a button drawn from left, middle and right pictures with a second set
 * for the hover look, placed in a Stage at 100, 50. In the fixture the right hover picture is left
 * out on purpose. The tests cover when the right end is drawn, which look sets the height and
 * shows under press, auto-size from the caption and margin, caption placement and repositioning
 * beside a neighbour control. They also cover keying out a colour when transparent, and that a
 * button outside a window measures nothing until it is added.
 */
#include "controls/kest_stech_button.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kest_fixtures.h"
#include "ui/text.h"
#include "ui/ui_fixtures.h"

namespace varnel::controls {
namespace {

using testing::solid;
using ui::Color;
using ui::Point;
using ui::Rect;

constexpr Color kLeft{200, 0, 0, 255};
constexpr Color kCenter{0, 200, 0, 255};
constexpr Color kRight{0, 0, 200, 255};
constexpr Color kLeftHover{250, 100, 100, 255};
constexpr Color kCenterHover{100, 250, 100, 255};
constexpr Color kRightHover{100, 100, 250, 255};
constexpr int kPartHeight = 20;
constexpr int kEnd = 4;

class StechButtonTest : public ::testing::Test {
 protected:
  StechButtonTest() {
    // The height of 30 asked for here gives way to the 20-pixel part pictures once the button is
    // shown.
    button.set_bounds(Rect::of_size(100, 50, 60, 30));
    button.wLeftPartButton(solid(kEnd, kPartHeight, kLeft));
    button.wCenterPartButton(solid(2, kPartHeight, kCenter));
    button.wRightPartButton(solid(kEnd, kPartHeight, kRight));
    button.wLeftPartButtonMouse(solid(kEnd, kPartHeight, kLeftHover));
    button.wCenterPartButtonMouse(solid(2, kPartHeight, kCenterHover));
    stage.add(button);
  }
  // The width is measured with the button's own font through the test text engine, the same
  // measure used for the auto-size width.
  int text_width(const std::string& text) {
    ui::Font font = button.font();
    return ui::testing::text_engine().width(font, text);
  }

  testing::Stage stage;
  KestStechButton button;
};

TEST_F(StechButtonTest, the_right_end_exists_only_when_the_hover_look_has_one) {
  // RightPartButton is set but RightPartButtonMouse is not: the middle runs to the right edge.
  EXPECT_EQ(stage.at(Point{159, 55}), kCenter);
  EXPECT_EQ(stage.at(Point{100, 55}), kLeft);
  EXPECT_EQ(button.height(), kPartHeight);

  button.wRightPartButtonMouse(solid(kEnd, kPartHeight, kRightHover));
  // Once both right pictures exist, the last 4 columns, 156 to 159, show the right end and x 155
  // is still middle.
  EXPECT_EQ(stage.at(Point{159, 55}), kRight);
  EXPECT_EQ(stage.at(Point{155, 55}), kCenter);
}

TEST_F(StechButtonTest, the_height_follows_the_middle_picture_of_the_look) {
  button.wCenterPartButtonMouse(solid(2, kPartHeight + 6, kCenterHover));
  stage.settle();
  EXPECT_EQ(button.height(), kPartHeight);
  stage.move(Point{130, 55});
  stage.settle();
  // The hover middle picture is 26 high, so the height changes only while the pointer is over the
  // button.
  EXPECT_EQ(button.height(), kPartHeight + 6);
}

TEST_F(StechButtonTest, held_down_under_the_pointer_it_shows_the_normal_look) {
  stage.move(Point{130, 55});
  EXPECT_EQ(stage.at(Point{130, 55}), kCenterHover);
  stage.down(Point{130, 55});
  EXPECT_TRUE(button.pressed());
  EXPECT_EQ(stage.at(Point{130, 55}), kCenter);
  stage.up(Point{130, 55});
  EXPECT_EQ(stage.at(Point{130, 55}), kCenterHover);
  stage.move(Point{300, 200});
  // After release the hover look returns while the pointer stays; moving away restores the normal
  // look.
  EXPECT_EQ(stage.at(Point{130, 55}), kCenter);
}

TEST_F(StechButtonTest, without_its_left_or_middle_picture_no_look_is_drawn) {
  button.set_height(30);
  button.wCenterPartButton(ui::Picture{});
  EXPECT_EQ(stage.at(Point{100, 55}), testing::kBackground);
  // With no middle picture nothing is drawn and the height is left at the 30 that was set.
  EXPECT_EQ(button.height(), 30);  // no middle picture sets it
}

TEST_F(StechButtonTest, a_press_is_not_passed_to_the_parent) {
  bool parent_pressed = false;
  stage.window->client().handlers.pointer_down = [&](ui::Control&, const ui::PointerEvent&) { parent_pressed = true; };
  int clicks = 0;
  button.handlers.click = [&](ui::Control&) { ++clicks; };
  stage.click(Point{130, 55});
  // The parent's pointer_down handler never runs, yet the click still fires once.
  EXPECT_FALSE(parent_pressed);
  EXPECT_EQ(clicks, 1);
}

TEST(StechButtonOutsideAWindow, takes_its_geometry_when_it_enters_one) {
  KestStechButton button;
  button.set_bounds(Rect::of_size(100, 50, 0, 0));
  button.wLeftPartButton(solid(kEnd, kPartHeight, kLeft));
  button.wCenterPartButton(solid(2, kPartHeight, kCenter));
  button.AlignPosition = TAligmentPosition::apRight;
  button.wTextMargin(10);
  button.wAutoSize(true);
  button.wCaption("Browse");
  // Outside a window the bounds are not changed, even with auto-size and a caption.
  EXPECT_EQ(button.bounds(), Rect::of_size(100, 50, 0, 0));  // nothing measured yet
  testing::Stage stage;
  stage.add(button);
  EXPECT_EQ(button.height(), kPartHeight);
  // Once added, the width is the caption's width plus the text margin of 10, and the left picture
  // is drawn at the original corner.
  EXPECT_EQ(button.width(), ui::testing::text_engine().width(button.font(), "Browse") + 10);
  EXPECT_EQ(stage.at(Point{100, 50}), kLeft);
}

TEST_F(StechButtonTest, auto_size_with_an_empty_caption_keeps_the_width) {
  button.wAutoSize(true);
  button.wTextMargin(10);
  stage.settle();
  // With an empty caption, auto-size leaves the width at 60.
  EXPECT_EQ(button.width(), 60);
}

TEST_F(StechButtonTest, auto_size_takes_the_caption_width_and_the_margin) {
  button.wTextMargin(-3);
  // A negative text margin is stored as 0.
  EXPECT_EQ(button.rTextMargin(), 0);
  button.wTextMargin(32);
  button.wAutoSize(true);
  button.wCaption("Install");
  stage.settle();
  EXPECT_EQ(button.width(), text_width("Install") + 32);
}

TEST_F(StechButtonTest, without_a_right_end_the_caption_stands_right_margin_from_the_edge) {
  button.wRightMargin(10);
  button.wFontColorNormal(Color{0, 0, 0, 255});
  button.wCaption("III");
  stage.settle();
  // The ink of the caption ends near x = Width - RightMargin.
  int ink_right = 0;
  for (int x = 100; x < 160; ++x) {
    for (int y = 50; y < 70; ++y) {
      const Color c = stage.at(Point{x, y});
      if (c.r < 100 && c.g < 100 && c.b < 100) ink_right = x + 1;
    }
  }
  EXPECT_LE(ink_right, 150);
  EXPECT_GE(ink_right, 146);
}

struct RealignCase {
  TAligmentPosition align;
  TNearMovedControl near_side;
};

class StechRealignTest : public StechButtonTest, public ::testing::WithParamInterface<RealignCase> {};

TEST_P(StechRealignTest, a_growing_caption_keeps_the_named_edge_and_drags_the_neighbour) {
  ui::Control near;
  // A 25 x 10 neighbour that the button moves when its width changes.
  near.set_bounds(Rect::of_size(0, 0, 25, 10));
  stage.add(near);
  button.AlignPosition = GetParam().align;
  button.NearControl = &near;
  button.NearMovedControl = GetParam().near_side;
  button.wAutoSize(true);
  button.wCaption("A");
  stage.settle();
  const Rect before = button.bounds();

  button.wCaption("A much longer caption");
  stage.settle();
  const Rect after = button.bounds();
  ASSERT_GT(after.width(), before.width());
  EXPECT_TRUE(testing::kept_alignment(GetParam().align, before, after));
  EXPECT_EQ(near.top(), after.top);
  // With nmLeft the neighbour's right edge must meet the button's left edge; in every case its top
  // is set to the button's top.
  if (GetParam().near_side == TNearMovedControl::nmLeft) {
    EXPECT_EQ(near.bounds().right, after.left);
  } else {
    EXPECT_EQ(near.left(), after.right);
  }
}

INSTANTIATE_TEST_SUITE_P(Alignments, StechRealignTest,
                         ::testing::Values(RealignCase{TAligmentPosition::apLeft, TNearMovedControl::nmLeft},
                                           RealignCase{TAligmentPosition::apCenter, TNearMovedControl::nmNone},
                                           RealignCase{TAligmentPosition::apRight, TNearMovedControl::nmRight}));

TEST(StechButtonTransparent, keys_out_the_bottom_left_colour_of_opaque_parts) {
  testing::Stage stage;
  KestStechButton button;
  button.set_bounds(Rect::of_size(10, 10, 20, 10));
  ui::Picture left = solid(4, 10, kLeft);
  // Clearing the red channel of pixel 0, 0 leaves it 0, 0, 0, while the bottom-left pixel, which
  // sets the key colour, keeps kLeft.
  left.pixel(0, 0)[ui::kRed] = 0;  // one pixel of another colour stays
  button.wLeftPartButton(left);
  button.wCenterPartButton(solid(2, 10, kLeft));
  stage.add(button);
  EXPECT_EQ(stage.at(Point{12, 15}), kLeft);

  button.wTransparent(true);
  EXPECT_EQ(stage.at(Point{12, 15}), testing::kBackground);
  // The key colour turns the left pictures' kLeft pixels into background, but the altered pixel at
  // 10, 10 still shows.
  EXPECT_EQ(stage.at(Point{10, 10}), (Color{0, 0, 0, 255}));
}

}  // namespace
}  // namespace varnel::controls
