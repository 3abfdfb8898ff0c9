/*
 * Tests KestCheckBox, a check box drawn from a skin strip of four frames. Its size follows one
 * frame of the skin, and it draws the frame picked by its checked and hover state. The fixture
 * puts the box on a testing Stage, so pointer moves and clicks reach it through a window and the
 * drawn pixels can be read back.
 */
#include "controls/kest_check_box.h"

#include <gtest/gtest.h>

#include <vector>

#include "kest_fixtures.h"

namespace varnel::controls {
namespace {

using ui::Color;
using ui::Point;
using ui::Rect;

// One solid colour per frame, so the pixel under the box tells which frame is drawn.
constexpr Color kUnchecked{200, 0, 0, 255};
constexpr Color kChecked{0, 200, 0, 255};
constexpr Color kUncheckedHover{0, 0, 200, 255};
constexpr Color kCheckedHover{200, 200, 0, 255};

class CheckBoxTest : public ::testing::Test {
 protected:
  CheckBoxTest() {
    // Four 12-by-12 frames stacked downward, in the order unchecked, checked, unchecked hover,
    // checked hover; the test name calls this a 12 by 48 skin.
    box.wSkin(testing::strip_down(12, 12, {kUnchecked, kChecked, kUncheckedHover, kCheckedHover}));
    // The requested 13-by-12 size is replaced by the 12-by-12 frame size, while the position is
    // kept.
    box.set_bounds(Rect::of_size(20, 20, 13, 12));
    stage.add(box);
  }
  testing::Stage stage;
  KestCheckBox box;
};

TEST_F(CheckBoxTest, a_12_by_48_skin_makes_a_12_by_12_box) {
  EXPECT_EQ(box.bounds(), Rect::of_size(20, 20, 12, 12));
  // A larger size is overridden in the same way.
  box.set_bounds(Rect::of_size(30, 20, 40, 40));
  EXPECT_EQ(box.bounds(), Rect::of_size(30, 20, 12, 12));
}

TEST(CheckBoxWithoutSkin, keeps_the_size_it_is_given_until_the_skin_comes) {
  KestCheckBox box;
  // With no skin there is no frame size to enforce, so the given size stands until wSkin replaces
  // it.
  box.set_bounds(Rect::of_size(5, 5, 20, 30));
  EXPECT_EQ(box.bounds(), Rect::of_size(5, 5, 20, 30));
  box.wSkin(testing::strip_down(12, 12, {kUnchecked, kChecked, kUncheckedHover, kCheckedHover}));
  EXPECT_EQ(box.bounds(), Rect::of_size(5, 5, 12, 12));
}

struct FrameCase {
  bool checked;
  bool hover;
  Color shown;
};

class CheckBoxFrameTest : public CheckBoxTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(CheckBoxFrameTest, shows_the_frame_of_its_state) {
  box.wChecked(GetParam().checked);
  if (GetParam().hover) stage.move(Point{25, 25});
  // The box covers x and y from 20 to 31, so 31 is its last pixel and 32 lies just outside, where
  // the stage background must show.
  EXPECT_EQ(stage.at(Point{20, 20}), GetParam().shown);
  EXPECT_EQ(stage.at(Point{31, 31}), GetParam().shown);
  EXPECT_EQ(stage.at(Point{32, 32}), testing::kBackground);
}

INSTANTIATE_TEST_SUITE_P(Frames, CheckBoxFrameTest,
                         ::testing::Values(FrameCase{false, false, kUnchecked}, FrameCase{true, false, kChecked},
                                           FrameCase{false, true, kUncheckedHover},
                                           FrameCase{true, true, kCheckedHover}));

TEST_F(CheckBoxTest, leaving_ends_the_hover_look) {
  stage.move(Point{25, 25});
  EXPECT_TRUE(box.hovered());
  stage.move(Point{200, 200});
  EXPECT_FALSE(box.hovered());
  // Once the pointer has left, the plain unchecked frame is drawn again.
  EXPECT_EQ(stage.at(Point{25, 25}), kUnchecked);
}

TEST_F(CheckBoxTest, on_click_reads_the_flipped_state) {
  std::vector<bool> seen;
  // The handler runs after the state flips, so the first click records true and the second records
  // false.
  box.handlers.click = [&](ui::Control&) { seen.push_back(box.rChecked()); };
  stage.click(Point{25, 25});
  stage.click(Point{25, 25});
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  stage.click(Point{25, 25});
  // The third click checks the box while the pointer is still over it, so the checked hover frame
  // shows.
  EXPECT_EQ(stage.at(Point{25, 25}), kCheckedHover);
}

}  // namespace
}  // namespace varnel::controls
