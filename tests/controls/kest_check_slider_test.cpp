/*
 * Tests KestCheckSlider, a two-sided switch built from pieces that are set one by one. The pieces
 * are end caps, caption areas stretched from one-pixel slices, and a knob, each with on, off and
 * hover variants. The fixture gives every piece a solid colour and a known width, so the layout
 * can be checked by reading pixels at computed offsets. The tests cover the width derived from the
 * captions and margin, hover shown only over the off side, clicks that switch sides only from the
 * off side, keeping an alignment edge as the control widens, drawing nothing while pieces are
 * missing, and clamping the margin.
 */
#include "controls/kest_check_slider.h"

#include <gtest/gtest.h>

#include "kest_fixtures.h"
#include "ui/ui_fixtures.h"

namespace varnel::controls {
namespace {

using testing::solid;
using ui::Color;
using ui::Point;
using ui::Rect;
using Piece = CheckSliderPiece;

// A distinct colour per piece, so reading one pixel names the piece drawn there.
constexpr Color kOnEnd{200, 0, 0, 255};
constexpr Color kOnArea{0, 200, 0, 255};
constexpr Color kKnob{0, 0, 200, 255};
constexpr Color kOffArea{90, 90, 90, 255};
constexpr Color kOffEnd{40, 40, 40, 255};
constexpr Color kKnobHover{0, 200, 200, 255};
constexpr Color kOffAreaHover{200, 200, 0, 255};
constexpr Color kOffEndHover{200, 0, 200, 255};
// Known sizes make the layout offsets computable: ends are 6 wide, the knob is 16, areas are 1
// wide and stretched, and every piece is 20 high.
constexpr int kHeight = 20;
constexpr int kEndWidth = 6;
constexpr int kKnobWidth = 16;
constexpr int kMargin = 9;

class CheckSliderTest : public ::testing::Test {
 protected:
  CheckSliderTest() {
    // Both sides' variants of each role get the same colour, so the same checks hold whichever
    // side is on.
    for (Piece end : {Piece::LEnabled1, Piece::REnabled2}) toggle.wPiece(end, solid(kEndWidth, kHeight, kOnEnd));
    // The caption areas are one pixel wide, so their drawn width comes from the caption text and
    // margin rather than from the image.
    for (Piece area : {Piece::LEnabled2, Piece::REnabled1}) toggle.wPiece(area, solid(1, kHeight, kOnArea));
    for (Piece knob : {Piece::LEnabledCenter, Piece::REnabledCenter}) {
      toggle.wPiece(knob, solid(kKnobWidth, kHeight, kKnob));
    }
    for (Piece knob : {Piece::LEnabledCenterMouse, Piece::REnabledCenterMouse}) {
      toggle.wPiece(knob, solid(kKnobWidth, kHeight, kKnobHover));
    }
    toggle.wPiece(Piece::DisableCenter, solid(1, kHeight, kOffArea));
    toggle.wPiece(Piece::DisableCenterMouse, solid(1, kHeight, kOffAreaHover));
    for (Piece end : {Piece::LDisable2, Piece::RDisable1}) toggle.wPiece(end, solid(kEndWidth, kHeight, kOffEnd));
    for (Piece end : {Piece::LDisableMouse2, Piece::RDisableMouse1}) {
      toggle.wPiece(end, solid(kEndWidth, kHeight, kOffEndHover));
    }
    // The 10-by-10 bounds are replaced by the size computed from the pieces and captions, as the
    // layout test checks.
    toggle.set_bounds(Rect::of_size(100, 100, 10, 10));
    toggle.wTextMargin(kMargin);
    toggle.wCaptionLeft("On");
    toggle.wCaptionRight("Off");
    stage.add(toggle);
    stage.settle();
  }
  // Measures text in the toggle's own font with the test text engine, so the expected widths
  // follow whatever that engine reports.
  int text_width(const std::string& text) { return ui::testing::text_engine().width(toggle.font(), text); }
  // A point in the control's own coordinates, as the window sees it.
  Point at(int x, int y) const { return Point{toggle.left() + x, toggle.top() + y}; }
  int left_caption() { return text_width("On"); }
  int right_caption() { return text_width("Off"); }

  testing::Stage stage;
  KestCheckSlider toggle;
};

TEST_F(CheckSliderTest, lays_out_ends_caption_areas_and_knob) {
  const int left_area = left_caption() + kMargin;
  const int right_area = right_caption() + kMargin;
  // The width is two ends, plus each caption area (text width plus margin), plus the knob.
  EXPECT_EQ(toggle.width(), 2 * kEndWidth + left_area + kKnobWidth + right_area);
  EXPECT_EQ(toggle.height(), kHeight);
  EXPECT_EQ(stage.at(at(0, 0)), kOnEnd);
  // With the left side on, the knob follows the left caption area, and the off area starts right
  // after the knob.
  EXPECT_EQ(stage.at(at(kEndWidth + left_area, 0)), kKnob);
  EXPECT_EQ(stage.at(at(kEndWidth + left_area + kKnobWidth, 0)), kOffArea);
  EXPECT_EQ(stage.at(at(toggle.width() - 1, 0)), kOffEnd);
  // The left side runs to the middle of the knob; 2 x (9 / 2) = 8 of the margin count.
  EXPECT_EQ(toggle.left_side(), (Rect{0, 0, kEndWidth + left_caption() + 8 + kKnobWidth / 2, kHeight}));
}

TEST_F(CheckSliderTest, the_pointer_over_the_off_side_shows_the_hover_pieces) {
  // Two pixels in from the right edge lies over the off side. That side shows its hover end and
  // the hover knob, with the hand cursor.
  stage.move(at(toggle.width() - 2, 5));
  EXPECT_TRUE(toggle.hovered());
  EXPECT_EQ(toggle.cursor(), ui::Cursor::kHand);
  EXPECT_EQ(stage.at(at(toggle.width() - 1, 0)), kOffEndHover);
  EXPECT_EQ(stage.at(at(kEndWidth + left_caption() + kMargin, 0)), kKnobHover);
  // Over the side that is already on there is no hover and the cursor is the default.
  stage.move(at(1, 5));
  EXPECT_FALSE(toggle.hovered());
  EXPECT_EQ(toggle.cursor(), ui::Cursor::kDefault);
  stage.move(at(toggle.width() - 2, 5));
  // Moving off the control entirely also ends the hover.
  stage.move(Point{390, 290});
  EXPECT_FALSE(toggle.hovered());
}

TEST_F(CheckSliderTest, a_press_on_the_side_already_on_raises_no_click) {
  int clicks = 0;
  toggle.handlers.click = [&](ui::Control&) { ++clicks; };
  // Pressing the side that is already on neither changes the position nor raises a click.
  stage.click(at(1, 5));
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(toggle.rEnabledPosition(), TEnabledPosition::epLeft);

  // Pressing the off side switches to epRight and raises one click. The pointer now lies over the
  // side that is on, so the hover ends and the ends swap colours.
  stage.click(at(toggle.width() - 2, 5));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(toggle.rEnabledPosition(), TEnabledPosition::epRight);
  EXPECT_FALSE(toggle.hovered());
  EXPECT_EQ(toggle.cursor(), ui::Cursor::kDefault);  // now over the side that is on
  EXPECT_EQ(stage.at(at(0, 0)), kOffEnd);
  EXPECT_EQ(stage.at(at(toggle.width() - 1, 0)), kOnEnd);

  // The same spot is now the on side, so a second press raises nothing.
  stage.click(at(toggle.width() - 2, 5));
  EXPECT_EQ(clicks, 1);
}

class CheckSliderAlignTest : public CheckSliderTest, public ::testing::WithParamInterface<TAligmentPosition> {};

TEST_P(CheckSliderAlignTest, a_longer_caption_keeps_the_named_edge) {
  // AlignPosition is set before the caption grows, so the resize follows it.
  toggle.AlignPosition = GetParam();
  const Rect before = toggle.bounds();
  toggle.wCaptionRight("Switched off entirely");
  stage.settle();
  const Rect after = toggle.bounds();
  ASSERT_GT(after.width(), before.width());
  EXPECT_TRUE(testing::kept_alignment(GetParam(), before, after));
}

INSTANTIATE_TEST_SUITE_P(Alignments, CheckSliderAlignTest,
                         ::testing::Values(TAligmentPosition::apLeft, TAligmentPosition::apCenter,
                                           TAligmentPosition::apRight));

TEST_F(CheckSliderTest, draws_nothing_until_its_nine_pieces_are_there) {
  // bare has a single piece. It keeps the bounds it was given and paints nothing where its left
  // end would be.
  KestCheckSlider bare;
  bare.set_bounds(Rect::of_size(10, 200, 30, 20));
  bare.wPiece(Piece::LEnabled1, solid(kEndWidth, kHeight, kOnEnd));
  stage.add(bare);
  EXPECT_EQ(stage.at(Point{10, 200}), testing::kBackground);
  EXPECT_EQ(bare.bounds(), Rect::of_size(10, 200, 30, 20));
}

TEST_F(CheckSliderTest, a_negative_margin_is_stored_as_zero) {
  // A negative margin reads back as 0, so a caption area is never narrower than its text.
  toggle.wTextMargin(-4);
  EXPECT_EQ(toggle.rTextMargin(), 0);
}

}  // namespace
}  // namespace varnel::controls
