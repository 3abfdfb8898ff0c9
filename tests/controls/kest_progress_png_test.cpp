/*
 * Checks KestProgressPng, the bar used in the main window: after Loaded it takes its background's
 * size, its setters clamp their values, and its fill rectangle grows with the position. The
 * remaining cases check what the Shown capture sees: end pictures painted over both edges, a
 * repaint on each new position, alpha handling per draw style, a decoration at the fill's end and
 * whole-copy tiling. Most cases start from dress_as_main_bar, which sets the pictures and margin
 * before Loaded.
 */
#include "controls/kest_progress_png.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "progress_fixtures.h"

namespace varnel::controls {
namespace {

using testing::kDecor;
using testing::kEnd;
using testing::kFill;
using testing::kWell;
using testing::kWindow;
using testing::Shown;
using testing::solid;
using ui::Color;
using ui::Picture;
using ui::Point;
using ui::Rect;

// The main window's bar: background 241 x 28, fill 243 x 26 one pixel down, ends 9 x 28.
void dress_as_main_bar(KestProgressPng& bar) {
  bar.wBackgroundImage(solid(241, 28, kWell));
  bar.wProgressImage(solid(243, 26, kFill));
  bar.wLeftImage(solid(9, 28, kEnd));
  bar.wRightImage(solid(9, 28, kEnd));
  bar.wTopBottomMargin(1);
  // Loaded comes after the pictures are set; the size test below shows that this is when the
  // bounds take the background's 241 x 28.
  bar.Loaded();
}

TEST(KestProgressPng, TakesTheSizeOfItsBackground) {
  KestProgressPng bar;
  bar.set_bounds(Rect::of_size(5, 6, 10, 10));
  dress_as_main_bar(bar);
  // The origin 5, 6 is kept while the size becomes the background's.
  EXPECT_EQ(bar.bounds(), Rect::of_size(5, 6, 241, 28));
  bar.set_height(50);
  // Once the bar is loaded, later height changes are overridden by the background's 28.
  EXPECT_EQ(bar.height(), 28);
}

TEST(KestProgressPng, SettersClampAsTheBarNeeds) {
  KestProgressPng bar;
  // Max is stored as at least 1, so a later position is never divided by zero.
  bar.wMax(0);
  EXPECT_EQ(bar.rMax(), 1);
  bar.wMax(100);
  bar.wPosition(150);
  EXPECT_EQ(bar.rPosition(), 100);
  bar.wPosition(-5);
  // Position is capped at Max but not raised to Min, so -5 is stored as given.
  EXPECT_EQ(bar.rPosition(), -5);
  bar.wMin(-3);
  EXPECT_EQ(bar.rMin(), 0);
  bar.wLeftRightMargin(-2);
  EXPECT_EQ(bar.rLeftRightMargin(), 0);
  bar.wTopBottomMargin(-2);
  // Left-right margin is floored at 0 but the top-bottom margin keeps a negative value.
  EXPECT_EQ(bar.rTopBottomMargin(), -2);
}

// Each case gives the fill rectangle as left, top, right, bottom. Top 1 and bottom 27 come from
// the one-pixel top-bottom margin in a 28-high bar. Right is margin + (241 - 2 * margin) *
// position / max, truncated: 50 of 100 gives 120, 1 of 3 gives 80, and a margin of 10 at 50 gives
// 10 + 221 * 50 / 100 = 120. Max 0 is stored as 1, so position 7 is capped to 1 and fills all 241;
// a negative position gives right 0.
struct FillCase {
  int position;
  int max;
  int margin;
  Rect fill;
};

class StretchedFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(StretchedFill, CoversItsShareOfTheInnerWidth) {
  const FillCase& c = GetParam();
  KestProgressPng bar;
  Shown shown(bar);
  dress_as_main_bar(bar);
  bar.wMax(c.max);
  bar.wLeftRightMargin(c.margin);
  bar.wPosition(c.position);
  shown.settle();
  EXPECT_EQ(bar.rFillRect(), c.fill);
  // The fill shows between the end pictures, one row below the top, over its whole height.
  if (c.fill.right > 9) {
    EXPECT_EQ(shown.run_of(kFill, 1), std::make_pair(std::max(9, c.fill.left), std::min(c.fill.right, 232)));
    EXPECT_EQ(shown.run_of(kFill, 26).second, std::min(c.fill.right, 232));
  } else {
    EXPECT_EQ(shown.run_of(kFill, 1).first, -1);
  }
  // Rows 0 and 27 lie outside the one-pixel top-bottom margin, so the background shows there.
  EXPECT_EQ(shown.at(Point{100, 0}), kWell);
  EXPECT_EQ(shown.at(Point{100, 27}), kWell);
}

INSTANTIATE_TEST_SUITE_P(
    MainBar, StretchedFill,
    ::testing::Values(FillCase{50, 100, 0, Rect{0, 1, 120, 27}}, FillCase{100, 100, 0, Rect{0, 1, 241, 27}},
                      FillCase{0, 100, 0, Rect{0, 1, 0, 27}}, FillCase{1, 3, 0, Rect{0, 1, 80, 27}},
                      FillCase{50, 100, 10, Rect{10, 1, 120, 27}}, FillCase{-20, 100, 0, Rect{0, 1, 0, 27}},
                      FillCase{7, 0, 0, Rect{0, 1, 241, 27}}));

TEST(KestProgressPng, EndPicturesCoverBothEdges) {
  KestProgressPng bar;
  Shown shown(bar);
  dress_as_main_bar(bar);
  bar.wPosition(50);
  // The end colour spans 0 to 241 on row 10 because both 9-wide ends are drawn over the edges.
  EXPECT_EQ(shown.run_of(kEnd, 10), std::make_pair(0, 241));
  EXPECT_EQ(shown.at(Point{8, 10}), kEnd);
  EXPECT_EQ(shown.at(Point{9, 10}), kFill);
  // At position 50 the fill ends at 120, so x 231 lies in bare background just before the right
  // end.
  EXPECT_EQ(shown.at(Point{231, 10}), kWell);
  EXPECT_EQ(shown.at(Point{232, 10}), kEnd);
  // x 241 is past the bar, so the window colour shows.
  EXPECT_EQ(shown.at(Point{241, 10}), kWindow);
}

TEST(KestProgressPng, WithoutAFillPictureOnlyTheBackgroundShows) {
  KestProgressPng bar;
  Shown shown(bar);
  bar.wBackgroundImage(solid(241, 28, kWell));
  bar.wLeftImage(solid(9, 28, kEnd));
  bar.wRightImage(solid(9, 28, kEnd));
  bar.Loaded();
  bar.wPosition(50);
  // With no fill picture, the end pictures are not drawn either.
  EXPECT_EQ(shown.run_of(kEnd, 10).first, -1);
  EXPECT_EQ(shown.run_of(kWell, 10), std::make_pair(0, 241));
}

TEST(KestProgressPng, ANewPositionRepaintsFromTheBackground) {
  KestProgressPng bar;
  Shown shown(bar);
  dress_as_main_bar(bar);
  bar.wPosition(80);
  EXPECT_EQ(shown.at(Point{150, 10}), kFill);
  // At 80 the fill reaches 192, covering x 150; at 20 it ends at 48, so x 150 must go back to
  // background.
  bar.wPosition(20);
  EXPECT_EQ(shown.at(Point{150, 10}), kWell);
}

TEST(KestProgressPng, StretchedFillIsOpaqueAndMovingFillKeepsItsTransparency) {
  for (const auto style : {KestProgressPng::dsStretch, KestProgressPng::dsMove}) {
    KestProgressPng bar;
    Shown shown(bar);
    dress_as_main_bar(bar);
    // A fill whose alpha is 0: in stretch style the pixel comes out opaque black, while move style
    // lets the background through.
    bar.wProgressImage(solid(243, 26, Color{200, 0, 0, 0}));
    bar.wDrawStyle(style);
    bar.wPosition(100);
    const Color expected = style == KestProgressPng::dsStretch ? Color{0, 0, 0, 255} : kWell;
    EXPECT_EQ(shown.at(Point{100, 10}), expected) << "style " << style;
  }
}

TEST(KestProgressPng, DecorationSitsAtTheMovingEnd) {
  KestProgressPng bar;
  Shown shown(bar);
  dress_as_main_bar(bar);
  bar.wDecorImage(solid(4, 4, kDecor));
  bar.wPosition(50);
  // In stretch style the 4-wide decoration starts at the fill's right edge, 120 at position 50. In
  // move style it is not drawn.
  EXPECT_EQ(shown.run_of(kDecor, 1), std::make_pair(120, 124));
  bar.wDrawStyle(KestProgressPng::dsMove);
  EXPECT_EQ(shown.run_of(kDecor, 1).first, -1);
}

TEST(KestProgressPng, CopiedFillDrawsWholePicturesOnly) {
  struct Case {
    int position;
    int copies;
  };
  // A 60-pixel fill in a 241-pixel bar: n = ((60 + 241) * position / 100) / 60.
  for (const Case c : {Case{0, 0}, Case{19, 0}, Case{20, 1}, Case{50, 2}, Case{100, 5}}) {
    KestProgressPng bar;
    Shown shown(bar);
    dress_as_main_bar(bar);
    // The ends are cleared so that they do not cover the copies at the edges.
    bar.wLeftImage(Picture{});
    bar.wRightImage(Picture{});
    bar.wProgressImage(solid(60, 26, kFill));
    bar.wDrawStyle(KestProgressPng::dsCopy);
    // Worked through the formula above: 50 gives 301 * 50 / 100 = 150, then 150 / 60 = 2 copies;
    // 19 gives 57, which is no whole copy; 100 gives 301 / 60 = 5, and those 300 pixels are
    // clipped to 241.
    bar.wPosition(c.position);
    // The last copy may run past the bar's edge, which clips it.
    const int expected_end = c.copies == 0 ? 0 : std::min(c.copies * 60, 241);
    EXPECT_EQ(shown.run_of(kFill, 10).second, expected_end) << "position " << c.position;
  }
}

}  // namespace
}  // namespace varnel::controls
