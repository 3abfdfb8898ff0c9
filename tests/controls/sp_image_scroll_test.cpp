/*
 * Tests the scrolling picture strip in the main window's layout. It covers where each picture
 * lands in its cell and how the setters clamp their values. It also covers how a scroll animates
 * one cell in ticks and then stops its timer, and when a scroll is refused. The rest covers
 * FindFirst and FindNext around a scroll, click reporting, clearing, update locking, the shadow
 * frame and the grid. StripTest spaces cells 137 apart (135 plus a gap of 2) and insets pictures
 * by 3; fill adds 200 x 100 pictures. run_scroll advances the stage clock one tick at a time while
 * a scroll runs and records how far picture 0 rose at each tick.
 */
#include "controls/sp_image_scroll.h"

#include <gtest/gtest.h>

#include <vector>

#include "kest_fixtures.h"

namespace varnel::controls {
namespace {

using testing::solid;
using ui::Color;
using ui::Point;
using ui::Rect;

constexpr Color kPicture{30, 90, 200, 255};
constexpr Color kShadow{20, 20, 20, 255};
constexpr int kTick = 15;

// The main window's strip: 135 x 547, cells of 135 two pixels apart, pictures 3 pixels
// inside their cells, a scroll tick every 15 ms; four cells show at once.
class StripTest : public ::testing::Test {
 protected:
  StripTest() {
    strip.wMaxImageHeight(135);
    strip.SpaceImages = 2;
    strip.Margin = 3;
    strip.wScrollSpeed(kTick);
    strip.set_bounds(Rect::of_size(0, 0, 135, 547));
    stage.add(strip);
  }
  void fill(int count) {
    for (int i = 0; i < count; ++i) strip.AddPicture(solid(200, 100, kPicture));
  }
  // Animation ticks until the scroll ends: how far the first picture moved at each.
  std::vector<int> run_scroll() {
    std::vector<int> moves;
    // The guard caps the loop at 100 ticks, so a scroll that never ends fails the comparison
    // instead of hanging.
    for (int guard = 0; guard < 100 && strip.scrolling(); ++guard) {
      const int before = strip.image_rect(0).top;
      stage.elapse(ui::Millis{kTick});
      moves.push_back(before - strip.image_rect(0).top);
    }
    return moves;
  }

  testing::Stage stage;
  TSPImageScroll strip;
};

struct FitCase {
  int width;
  int height;
  int cell;
  Rect rect;
};

TEST_F(StripTest, pictures_fit_their_cells_keeping_their_proportions) {
  // Portrait and landscape pictures both sit 34 pixels in from their cell's edge on the centred
  // axis. Cells are added in order, so each case's picture becomes the cell it names.
  const FitCase cases[] = {
      {100, 200, 0, Rect{34, 3, 98, 132}},    // portrait: full inner height, centred across
      {200, 100, 1, Rect{3, 171, 132, 235}},  // landscape: full inner width, centred down
      {50, 50, 2, Rect{3, 276, 132, 405}},    // square: as landscape
      {0, 0, 3, Rect{3, 414, 3, 414}},        // nothing to fit: an empty rectangle
  };
  for (const FitCase& c : cases) {
    ASSERT_EQ(strip.rImagesCount(), c.cell);
    strip.AddPicture(c.width > 0 ? solid(c.width, c.height, kPicture) : ui::Picture{});
    EXPECT_EQ(strip.image_rect(c.cell), c.rect) << c.width << " x " << c.height;
  }
}

TEST(StripProperties, setters_clamp_their_values) {
  TSPImageScroll strip;
  strip.wMaxImageHeight(20);
  // Heights below 32 are raised to 32, and the strip's width follows the height.
  EXPECT_EQ(strip.rMaxImageHeight(), 32);
  EXPECT_EQ(strip.width(), 32);
  // Scroll speed is held between 1 and 1000.
  for (auto [set, stored] : {std::pair{0, 1}, std::pair{-5, 1}, std::pair{5000, 1000}, std::pair{15, 15}}) {
    strip.wScrollSpeed(set);
    EXPECT_EQ(strip.rScrollSpeed(), stored) << set;
  }
  strip.wShowGrid(true);
  strip.wGridLineWidth(7);
  // A grid line width of 7 becomes 4, and the strip widens by one line on each side, giving 2 * 4
  // + 32.
  EXPECT_EQ(strip.rGridLineWidth(), 4);
  EXPECT_EQ(strip.width(), 2 * 4 + 32);
  strip.wGridLineWidth(0);
  // A width of 0 leaves 4 in place but switches the grid off.
  EXPECT_EQ(strip.rGridLineWidth(), 4);
  EXPECT_FALSE(strip.rShowGrid());
}

TEST_F(StripTest, a_scroll_takes_five_ticks_of_25_and_one_of_12) {
  fill(6);
  strip.Scroll(25);
  EXPECT_EQ(strip.first_visible(), 1);
  // Ticks of 25, 25, 25, 25, 25 and 12 add up to 137, exactly one cell including its gap, so
  // picture 1 ends 137 higher.
  EXPECT_EQ(run_scroll(), (std::vector<int>{25, 25, 25, 25, 25, 12}));
  EXPECT_EQ(strip.image_rect(1), (Rect{3, 171 - 137, 132, 235 - 137}));
  // elapse returns how many timer events fired, and 0 shows the timer ended with the scroll.
  EXPECT_EQ(stage.elapse(ui::Millis{kTick}), 0) << "the timer stops with the scroll";
  strip.Scroll(-25);
  EXPECT_EQ(strip.first_visible(), 0);
  run_scroll();
  EXPECT_EQ(strip.image_rect(0), (Rect{3, 34, 132, 98}));
}

TEST_F(StripTest, scroll_does_nothing_at_either_end_or_while_one_runs) {
  fill(4);
  // Four pictures all fit at once, so there is nothing to scroll down to, and at the top there is
  // nothing to scroll up to.
  strip.Scroll(25);  // all four show
  strip.Scroll(-25);  // at the top
  EXPECT_FALSE(strip.scrolling());
  EXPECT_EQ(strip.first_visible(), 0);
  fill(3);
  strip.Scroll(25);
  // These two calls arrive while the first scroll runs and are dropped, leaving one scroll of six
  // ticks.
  strip.Scroll(25);
  strip.Scroll(-25);
  EXPECT_EQ(strip.first_visible(), 1);
  EXPECT_EQ(run_scroll().size(), 6u);
}

TEST_F(StripTest, find_first_turns_false_as_the_last_scroll_starts) {
  // Five pictures leave exactly one scroll possible, and starting it flips what FindFirst and
  // FindNext return.
  fill(5);
  EXPECT_TRUE(strip.FindFirst());
  EXPECT_FALSE(strip.FindNext());
  strip.Scroll(25);
  EXPECT_TRUE(strip.scrolling());
  EXPECT_FALSE(strip.FindFirst());
  EXPECT_TRUE(strip.FindNext());
}

TEST_F(StripTest, a_click_reports_only_a_picture_pressed_and_released_on) {
  fill(3);
  std::vector<int> clicked;
  strip.OnImageClick = [&](TSPImageScroll&, const ui::Picture& image, int& index) {
    EXPECT_EQ(image.width(), 200);
    clicked.push_back(index);
  };
  stage.settle();
  // first lies on picture 0 (rows 34 to 98), second on picture 1 (rows 171 to 235), and gap
  // between them.
  const Point first{60, 60}, second{60, 200}, gap{60, 150};
  stage.click(second);
  stage.down(first);
  stage.up(second);  // from one picture to another
  stage.down(gap);
  stage.up(second);  // from between two pictures
  stage.click(Point{132, 235});  // the right and bottom edges count as inside
  // Only the plain click on second and the corner click at 132, 235 report picture 1; presses and
  // releases on different spots report nothing.
  EXPECT_EQ(clicked, (std::vector<int>{1, 1}));
  EXPECT_EQ(strip.current_index(), 1);
  // fPicture also makes its index the current one, and an index past the three pictures gives
  // nullptr.
  ASSERT_NE(strip.fPicture(2), nullptr);
  EXPECT_EQ(strip.current_index(), 2);
  EXPECT_EQ(strip.fPicture(3), nullptr);
}

TEST_F(StripTest, clear_removes_the_pictures_and_returns_to_the_top) {
  fill(6);
  strip.Scroll(25);
  stage.elapse(ui::Millis{kTick});
  // Clearing in the middle of a scroll stops it, stops the timer and returns to the top, so the
  // next picture lands in cell 0.
  strip.Clear();
  EXPECT_EQ(strip.rImagesCount(), 0);
  EXPECT_FALSE(strip.scrolling());
  EXPECT_EQ(strip.first_visible(), 0);
  EXPECT_FALSE(strip.FindNext());
  EXPECT_EQ(stage.elapse(ui::Millis{kTick}), 0);
  strip.AddPicture(solid(100, 200, kPicture));
  EXPECT_EQ(strip.image_rect(0), (Rect{34, 3, 98, 132}));
}

TEST_F(StripTest, a_picture_added_after_a_scroll_lands_in_its_own_cell) {
  fill(6);
  strip.Scroll(25);
  run_scroll();
  strip.AddPicture(solid(100, 200, kPicture));
  // Picture 6's cell starts at 6 * 137, shifted up one cell because picture 1 is now the first
  // visible.
  EXPECT_EQ(strip.image_rect(6), (Rect{34, 6 * 137 + 3 - 137, 98, 6 * 137 + 132 - 137}));
}

TEST_F(StripTest, a_locked_strip_draws_nothing_until_unlocked) {
  strip.LockUpdate();
  fill(1);
  // The point 60, 44 lies inside picture 0, which stays undrawn until the strip is unlocked.
  EXPECT_EQ(stage.at(Point{60, 44}), testing::kBackground);
  strip.UnlockUpdate();
  EXPECT_EQ(stage.at(Point{60, 44}), kPicture);
}

TEST_F(StripTest, the_shadow_frame_surrounds_the_picture) {
  // Every shadow piece is the same 4 x 4 block, so each probe only has to tell shadow from picture
  // from background.
  for (int n = 1; n <= TSPImageScroll::kShadowPieceCount; ++n) strip.wShadowPiece(n, solid(4, 4, kShadow));
  strip.DrawShadow = true;
  strip.AddPicture(solid(100, 200, kPicture));  // at 34, 3 to 98, 132
  struct Probe {
    Point at;
    Color color;
  };
  const Probe probes[] = {
      {{31, 0}, kShadow},                   // top left corner, a margin out
      {{31, 60}, kShadow},                  // left side
      {{34, 60}, kShadow},                  // one pixel over the picture's left edge
      {{35, 60}, kPicture},                 //
      {{30, 60}, testing::kBackground},     //
      {{101, 60}, kShadow},                 // right side, four pixels wide
      {{102, 60}, testing::kBackground},    //
      {{60, 135}, kShadow},                 // bottom, four pixels below
      {{60, 136}, testing::kBackground},    //
  };
  for (const Probe& probe : probes) {
    EXPECT_EQ(stage.at(probe.at), probe.color) << probe.at.x << ", " << probe.at.y;
  }
}

TEST_F(StripTest, the_grid_outlines_each_cell_where_it_stands) {
  strip.wGridLineWidth(1);
  strip.wShowGrid(true);
  // A 1-pixel grid widens the 135-pixel strip by one line on each side.
  EXPECT_EQ(strip.width(), 137);
  // Grid colour shows at rows 0 and 137, the top edges of the first two cells, but not in column
  // 0.
  EXPECT_EQ(stage.at(Point{1, 0}), strip.GridColor);
  EXPECT_EQ(stage.at(Point{1, 137}), strip.GridColor);
  EXPECT_EQ(stage.at(Point{0, 0}), testing::kBackground);
}

}  // namespace
}  // namespace varnel::controls
