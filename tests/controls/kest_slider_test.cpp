/*
 * Checks KestSlider as used in the main window, placed at kLeft, kTop in a Stage with a 3 x 1
 * track and a two-frame thumb strip. Each OnScroll is recorded in scrolled. The thumb's 78 pixels
 * of travel come from the 100-pixel height less the 22-pixel thumb. Position maps to thumb_top as
 * 78 * position / 100, truncated, and back again; the cases cover setting the position, pressing
 * the track, dragging, hover and a handler that rewrites the position.
 */
#include "controls/kest_slider.h"

#include <gtest/gtest.h>

#include <vector>

#include "kest_fixtures.h"

namespace varnel::controls {
namespace {

using testing::solid;
using ui::Color;
using ui::Point;
using ui::Rect;

constexpr Color kTrack{60, 60, 60, 255};
constexpr Color kThumb{150, 150, 150, 255};
// The colour of the thumb strip's second frame, which is shown while the pointer is over the
// thumb.
constexpr Color kThumbHover{0xF8, 0xB3, 0x34, 255};
constexpr int kLeft = 100;
constexpr int kTop = 20;

// The main window's slider: a 16 x 22 thumb (two 8 x 22 frames) on a 3 x 1 track.
class SliderTest : public ::testing::Test {
 protected:
  SliderTest() {
    slider.set_bounds(Rect::of_size(kLeft, kTop, 30, 100));
    slider.wSliderImage(solid(3, 1, kTrack));
    slider.wSliderButton(testing::strip_across(8, 22, {kThumb, kThumbHover}));
    // The handler gets the position by reference, so it can change it; the last test shows that
    // the slider clamps the result afterwards.
    slider.OnScroll = [this](KestSlider&, int& position) { scrolled.push_back(position); };
    stage.add(slider);
    stage.settle();
  }
  // A point in the slider's own coordinates, as the window sees it.
  static Point at(int x, int y) { return Point{kLeft + x, kTop + y}; }

  testing::Stage stage;
  KestSlider slider;
  std::vector<int> scrolled;
};

TEST_F(SliderTest, is_as_wide_as_one_thumb_frame_when_the_track_is_narrower) {
  // The requested width of 30 shrinks to one 8-wide thumb frame because the 3-wide track is
  // narrower; the height is kept.
  EXPECT_EQ(slider.bounds(), Rect::of_size(kLeft, kTop, 8, 100));
  slider.set_bounds(Rect::of_size(kLeft, kTop, 40, 120));
  EXPECT_EQ(slider.bounds(), Rect::of_size(kLeft, kTop, 8, 120));
}

TEST_F(SliderTest, draws_the_centred_track_and_the_thumb) {
  slider.wPosition(100);
  EXPECT_EQ(stage.at(at(3, 10)), kTrack);  // 8 / 2 - 3 / 2 = 3
  EXPECT_EQ(stage.at(at(5, 10)), kTrack);
  // The centred track covers only x 3 to 5.
  EXPECT_EQ(stage.at(at(6, 10)), testing::kBackground);
  EXPECT_EQ(stage.at(at(2, 10)), testing::kBackground);
  // At position 100 the thumb's top is 78, so it fills rows 78 to 99.
  EXPECT_EQ(stage.at(at(0, 78)), kThumb);
  EXPECT_EQ(stage.at(at(7, 99)), kThumb);
}

struct PositionCase {
  int set;
  int position;
  int thumb_top;
};

class SliderPositionTest : public SliderTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(SliderPositionTest, clamps_the_position_and_places_the_thumb) {
  slider.wPosition(GetParam().set);
  EXPECT_EQ(slider.rPosition(), GetParam().position);
  EXPECT_EQ(slider.thumb_top(), GetParam().thumb_top);
  // Exactly one OnScroll is fired for each wPosition, and it carries the clamped value.
  EXPECT_EQ(scrolled, std::vector<int>{GetParam().position});
}

// The thumb tops are 78 * position / 100, truncated: 50 gives 39 and 1 gives 0.
INSTANTIATE_TEST_SUITE_P(Positions, SliderPositionTest,
                         ::testing::Values(PositionCase{50, 50, 39}, PositionCase{-5, 0, 0}, PositionCase{150, 100, 78},
                                           PositionCase{100, 100, 78}, PositionCase{1, 1, 0}));

TEST_F(SliderTest, a_max_of_zero_ignores_the_position) {
  slider.wPosition(30);
  scrolled.clear();
  // Max is written directly here; with it at 0, wPosition is ignored and fires no event.
  slider.Max = 0;
  slider.wPosition(50);
  EXPECT_EQ(slider.rPosition(), 30);
  EXPECT_TRUE(scrolled.empty());
}

struct TrackCase {
  int y;
  int thumb_top;
  int position;
};

class SliderTrackTest : public SliderTest, public ::testing::WithParamInterface<TrackCase> {};

TEST_P(SliderTrackTest, a_press_on_the_track_moves_the_thumb_there) {
  // x 4 falls on the track.
  stage.click(at(4, GetParam().y));
  EXPECT_EQ(slider.thumb_top(), GetParam().thumb_top);
  EXPECT_EQ(slider.rPosition(), GetParam().position);
  EXPECT_EQ(scrolled, std::vector<int>{GetParam().position});
}

// Within two thumb heights of the bottom the thumb goes all the way down.
INSTANTIATE_TEST_SUITE_P(Presses, SliderTrackTest,
                         ::testing::Values(TrackCase{70, 78, 100}, TrackCase{67, 56, 71}, TrackCase{30, 19, 24},
                                           TrackCase{99, 78, 100}));

TEST_F(SliderTest, a_press_beside_the_track_does_nothing) {
  slider.wPosition(50);
  scrolled.clear();
  // x 1 is left of the track, so the press is ignored.
  stage.click(at(1, 90));
  EXPECT_EQ(slider.rPosition(), 50);
  EXPECT_TRUE(scrolled.empty());
}

TEST_F(SliderTest, dragging_stops_at_both_ends_and_never_passes_max) {
  stage.move(at(4, 5));
  stage.down(at(4, 5));
  EXPECT_TRUE(slider.dragging());
  EXPECT_EQ(slider.thumb_top(), 0);  // grabbing does not move the thumb
  // The thumb follows the pointer's movement from the grab point: 44 - 5 = 39, and 39 * 100 / 78
  // gives position 50.
  stage.move(at(4, 44));
  EXPECT_EQ(slider.thumb_top(), 39);
  EXPECT_EQ(slider.rPosition(), 50);
  stage.move(at(4, 500));
  EXPECT_EQ(slider.thumb_top(), 78);
  EXPECT_EQ(slider.rPosition(), 100);
  stage.move(at(4, -100));
  EXPECT_EQ(slider.thumb_top(), 0);
  EXPECT_EQ(slider.rPosition(), 0);
  stage.up(at(4, -100));
  EXPECT_FALSE(slider.dragging());
  // The press fires no event; only the three moves do.
  EXPECT_EQ(scrolled, (std::vector<int>{50, 100, 0}));
}

TEST_F(SliderTest, the_thumb_shows_its_right_frame_under_the_pointer) {
  // At position 0 the thumb covers rows 0 to 21, so y 10 is over it and y 60 is not.
  stage.move(at(4, 10));
  EXPECT_TRUE(slider.thumb_hovered());
  EXPECT_EQ(stage.at(at(4, 10)), kThumbHover);
  stage.move(at(4, 60));
  EXPECT_FALSE(slider.thumb_hovered());
  EXPECT_EQ(stage.at(at(4, 10)), kThumb);
}

TEST_F(SliderTest, a_slider_no_taller_than_its_thumb_has_no_travel) {
  // The height of 20 is less than the 22-pixel thumb, so the thumb stays at 0 and a drag changes
  // nothing.
  slider.set_bounds(Rect::of_size(kLeft, kTop, 8, 20));
  slider.wPosition(50);
  EXPECT_EQ(slider.thumb_top(), 0);
  scrolled.clear();
  stage.move(at(4, 5));
  stage.down(at(4, 5));
  stage.move(at(4, 15));
  stage.up(at(4, 15));
  EXPECT_EQ(slider.rPosition(), 50);
  EXPECT_EQ(slider.thumb_top(), 0);
  EXPECT_TRUE(scrolled.empty());
}

TEST_F(SliderTest, a_handler_cannot_push_the_position_out_of_range) {
  slider.OnScroll = [](KestSlider&, int& position) { position = 1000; };
  slider.wPosition(10);
  EXPECT_EQ(slider.rPosition(), 100);
}

}  // namespace
}  // namespace varnel::controls
