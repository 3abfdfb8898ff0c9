/*
 * Tests KestLabelButton, which steps through a list of captions on each click and shows the change
 * by typing the old caption out and the new one in on a timer. The fixture gives it solid end
 * pictures, one colour for the plain pair and another for the hover pair, so a pixel at an end
 * shows which pair was drawn. tick() moves the clock by one step and expects exactly one timer to
 * fire. Expected sizes come from the test text engine's widths and line height, so they follow the
 * font in use.
 */
#include "controls/kest_label_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kest_fixtures.h"
#include "ui/text.h"
#include "ui/ui_fixtures.h"

namespace varnel::controls {
namespace {

using testing::solid;
using ui::Color;
using ui::Millis;
using ui::Point;
using ui::Rect;

constexpr Color kEnd{200, 0, 0, 255};
constexpr Color kEndHover{0, 200, 0, 255};
constexpr int kEndWidth = 10;
// Each tick() moves by this span and expects exactly one firing, so one tick is one typing step.
constexpr Millis kTick{10};

class LabelButtonTest : public ::testing::Test {
 protected:
  // end_height is 14 by default; ShortEndsTest passes 4 to make end pictures shorter than a text
  // line.
  explicit LabelButtonTest(int end_height = 14) {
    button.set_bounds(Rect::of_size(100, 100, 10, 10));
    button.wLeftSkinButton(solid(kEndWidth, end_height, kEnd));
    button.wRightSkinButton(solid(kEndWidth, end_height, kEnd));
    button.wLeftSkinButtonMouse(solid(kEndWidth, end_height, kEndHover));
    button.wRightSkinButtonMouse(solid(kEndWidth, end_height, kEndHover));
    stage.add(button);
  }
  int text_width(const std::string& text) { return ui::testing::text_engine().width(button.font(), text); }
  int line_height() { return ui::testing::text_engine().metrics(button.font()).line_height(); }
  // Fires the next tick and returns the caption shown after it.
  std::string tick() {
    EXPECT_EQ(stage.elapse(kTick), 1);
    return button.shown_caption();
  }

  testing::Stage stage;
  KestLabelButton button;
};

TEST_F(LabelButtonTest, a_click_steps_to_the_next_caption_and_wraps) {
  button.wCaptionList({"automatic", "manual"});
  // Starting at the last index, the first click wraps to 0 and the second goes back to 1. The
  // handler sees the index after it has already advanced.
  button.wItemIndex(1);
  std::vector<int> seen;
  button.handlers.click = [&](ui::Control&) { seen.push_back(button.rItemIndex()); };
  stage.settle();
  stage.click(Point{105, 105});
  stage.click(Point{105, 105});
  EXPECT_EQ(seen, (std::vector<int>{0, 1}));
}

struct IndexCase {
  int set;
  int expected;
};

class LabelButtonIndexTest : public LabelButtonTest, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(LabelButtonIndexTest, out_of_range_indexes_wrap_to_the_other_end) {
  button.wCaptionList({"one", "two", "three"});
  button.wItemIndex(1);
  button.wItemIndex(GetParam().set);
  EXPECT_EQ(button.rItemIndex(), GetParam().expected);
}

// With three captions, any index below zero goes to the last (-1 and -7 give 2), any index past
// the end goes to the first (3 and 99 give 0), and in-range indexes stay as set.
INSTANTIATE_TEST_SUITE_P(Indexes, LabelButtonIndexTest,
                         ::testing::Values(IndexCase{-1, 2}, IndexCase{-7, 2}, IndexCase{3, 0}, IndexCase{99, 0},
                                           IndexCase{2, 2}, IndexCase{0, 0}));

TEST_F(LabelButtonTest, an_empty_list_draws_nothing_and_ignores_the_index) {
  // With no captions the index stays 0, nothing is drawn, the bounds stay as set and a click
  // starts no typing.
  button.wItemIndex(2);
  EXPECT_EQ(button.rItemIndex(), 0);
  EXPECT_EQ(stage.at(Point{101, 101}), testing::kBackground);
  EXPECT_EQ(button.bounds(), Rect::of_size(100, 100, 10, 10));
  stage.click(Point{105, 105});
  EXPECT_FALSE(button.typing());
}

TEST_F(LabelButtonTest, is_as_wide_as_its_widest_caption_between_the_end_pictures) {
  button.wTextMargin(3);
  button.wCaptionList({"ab", "a much wider one", "cd"});
  stage.settle();
  const int widest = text_width("a much wider one");
  // Width is the two end pictures plus the widest caption plus the margin on each side: 2 * 10 +
  // widest + 2 * 3.
  EXPECT_EQ(button.width(), 2 * kEndWidth + widest + 2 * 3);
  EXPECT_EQ(stage.at(Point{100, 100}), kEnd);
  EXPECT_EQ(stage.at(Point{button.bounds().right - 1, 100}), kEnd);
  // Hovering swaps the plain end pictures for the hover ones.
  stage.move(Point{101, 101});
  EXPECT_EQ(stage.at(Point{100, 100}), kEndHover);
}

TEST_F(LabelButtonTest, an_empty_button_in_a_window_sizes_itself_when_given_captions) {
  // At zero size with no margin set, the captions grow the button to 2 * 10 plus the text width.
  button.set_bounds(Rect::of_size(100, 100, 0, 0));
  button.AlignPosition = TAligmentPosition::apRight;  // the left edge stays
  button.wCaptionList({"manual"});
  EXPECT_EQ(button.width(), 2 * kEndWidth + text_width("manual"));
  EXPECT_EQ(stage.at(Point{100, 100}), kEnd);
}

TEST_F(LabelButtonTest, end_pictures_taller_than_the_text_set_the_height) {
  button.wLeftSkinButton(solid(kEndWidth, line_height() + 6, kEnd));
  button.wCaptionList({"x"});
  stage.settle();
  // Height is the larger of the end-picture height and the text line, so line_height() + 6 sets
  // it.
  EXPECT_EQ(button.height(), line_height() + 6);
}

class ShortEndsTest : public LabelButtonTest {
 protected:
  ShortEndsTest() : LabelButtonTest(4) {}
};

TEST_F(ShortEndsTest, a_taller_text_sets_the_height_and_centres_the_end_pictures) {
  button.wCaptionList({"x"});
  stage.settle();
  const int height = line_height();
  ASSERT_EQ(button.height(), height);
  // The 4-row end pictures are centred: top = height / 2 - 4 / 2. The four rows from there show
  // the end colour, and the rows just above and below do not.
  const int top = height / 2 - 4 / 2;
  EXPECT_EQ(stage.at(Point{100, 100 + top}), kEnd);
  EXPECT_EQ(stage.at(Point{100, 100 + top + 3}), kEnd);
  EXPECT_NE(stage.at(Point{100, 100 + top - 1}), kEnd);
  EXPECT_NE(stage.at(Point{100, 100 + top + 4}), kEnd);
}

TEST_F(LabelButtonTest, a_click_types_the_old_caption_out_and_the_new_one_in) {
  button.wCaptionList({"ab", "wxyz"});
  stage.settle();
  ASSERT_EQ(button.shown_caption(), "ab");
  const int width = button.width();
  stage.click(Point{105, 105});
  EXPECT_TRUE(button.typing());
  EXPECT_EQ(button.rItemIndex(), 1);
  // One character is erased per tick, then an empty caption is shown, then the new caption is
  // typed left to right and padded with spaces to its full length. "ab" to "wxyz" gives a, empty,
  // then w, wx and wxy, each padded to four.
  const std::vector<std::string> expected{"a", "", "w   ", "wx  ", "wxy "};
  for (const std::string& shown : expected) {
    EXPECT_EQ(tick(), shown);
    stage.settle();
    EXPECT_EQ(button.width(), width);  // the size stays put while typing
  }
  EXPECT_EQ(tick(), "wxyz");  // this tick reaches the end, stops and shows the whole caption
  EXPECT_FALSE(button.typing());
  // Once typing ends no timer is left, so 100 ms fires nothing.
  EXPECT_EQ(stage.elapse(Millis{100}), 0);
}

TEST_F(LabelButtonTest, typing_counts_characters_not_bytes) {
  // Steps and padding count UTF-8 characters, not bytes; each letter of the second caption takes
  // more than one byte.
  button.wCaptionList({"ab", "Руч"});
  stage.settle();
  stage.click(Point{105, 105});
  // These two ticks erase "ab" and show the empty caption.
  tick();
  tick();
  EXPECT_EQ(tick(), "Р  ");
  EXPECT_EQ(tick(), "Ру ");
  tick();
  EXPECT_FALSE(button.typing());
}

TEST_F(LabelButtonTest, setting_the_index_from_code_shows_the_caption_at_once_and_stops_the_timer) {
  button.wCaptionList({"automatic", "manual"});
  stage.settle();
  stage.click(Point{105, 105});
  tick();
  ASSERT_TRUE(button.typing());

  // Setting the index from code stops the typing timer at once, and one paint shows the whole
  // caption.
  button.wItemIndex(0);
  EXPECT_FALSE(button.typing());
  stage.settle();
  EXPECT_EQ(button.shown_caption(), "automatic");
  EXPECT_EQ(stage.elapse(Millis{100}), 0);

  button.wItemIndex(1);
  EXPECT_FALSE(button.typing());
  stage.settle();
  EXPECT_EQ(button.shown_caption(), "manual");
  EXPECT_FALSE(stage.window->needs_paint());
}

TEST_F(LabelButtonTest, a_shorter_list_while_typing_neither_crashes_nor_keeps_typing) {
  button.wCaptionList({"ab", "wxyz", "long caption"});
  button.wItemIndex(1);
  stage.settle();
  stage.click(Point{105, 105});
  for (int i = 0; i < 6; ++i) tick();
  // A shorter list clamps the index to 0. The loop allows the typing up to 20 ticks to stop by
  // itself before the checks.
  button.wCaptionList({"q"});
  EXPECT_EQ(button.rItemIndex(), 0);
  for (int i = 0; i < 20 && button.typing(); ++i) stage.elapse(kTick);
  EXPECT_FALSE(button.typing());
  stage.settle();
  EXPECT_EQ(button.shown_caption(), "q");
}

TEST_F(LabelButtonTest, apright_keeps_the_left_edge_and_apleft_the_right_edge) {
  button.wCaptionList({"ab"});
  stage.settle();
  const Rect before = button.bounds();
  // With apRight the button grows and keeps its left edge; with apLeft it then shrinks and keeps
  // its right edge.
  button.AlignPosition = TAligmentPosition::apRight;
  button.wCaptionList({"ab", "a much wider caption"});
  stage.settle();
  EXPECT_EQ(button.left(), before.left);
  EXPECT_GT(button.width(), before.width());

  const Rect wide = button.bounds();
  button.AlignPosition = TAligmentPosition::apLeft;
  button.wCaptionList({"ab"});
  stage.settle();
  EXPECT_EQ(button.bounds().right, wide.right);
}

}  // namespace
}  // namespace varnel::controls
