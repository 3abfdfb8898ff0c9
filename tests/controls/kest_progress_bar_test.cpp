/*
 * Checks where KestProgressBar paints its progress picture inside a solid background, reading the
 * result back through a Shown capture with run_of(colour, row), which gives the first and
 * one-past-last x of that colour on the row, or -1 as first when the colour is absent. The cases
 * cover the stretched fill with margins, the move style that lays a centre picture between end
 * pictures, and the vertical or fill-less bars that show nothing but the background.
 */
#include "controls/kest_progress_bar.h"

#include <gtest/gtest.h>

#include "progress_fixtures.h"

namespace varnel::controls {
namespace {

using testing::kDecor;
using testing::kEnd;
using testing::kFill;
using testing::kWell;
using testing::Shown;
using testing::solid;
using ui::Point;

TEST(KestProgressBar, FillsFromHalfTheMargin) {
  KestProgressBar bar;
  Shown shown(bar);
  bar.wBackgroundImage(solid(100, 20, kWell));
  bar.set_height(5);
  // The bar keeps the background picture's height of 20, so the height of 5 asked for above does
  // not hold.
  EXPECT_EQ(bar.height(), 20);
  bar.wProgressImage(solid(10, 10, kFill));
  bar.wLeftRightMargin(10);
  bar.wTopBottomMargin(3);
  bar.wPosition(50);  // d = (100 - 10) * 50 / 100 = 45: x 5..40, y 3..17
  // Rows 3 to 16 carry the fill and rows 2 and 17 do not: the fill runs from the top-bottom margin
  // of 3 to the height of 20 less that margin, which ends before row 17.
  EXPECT_EQ(shown.run_of(kFill, 3), std::make_pair(5, 40));
  EXPECT_EQ(shown.run_of(kFill, 16), std::make_pair(5, 40));
  EXPECT_EQ(shown.run_of(kFill, 17).first, -1);
  EXPECT_EQ(shown.run_of(kFill, 2).first, -1);
}

TEST(KestProgressBar, MovingStyleStretchesTheCentreBetweenTheEnds) {
  KestProgressBar bar;
  Shown shown(bar);
  bar.wBackgroundImage(solid(100, 20, kWell));
  bar.wProgressImage(solid(1, 1, kFill));
  bar.wCenterImage(solid(1, 1, kDecor));
  bar.wLeftImage(solid(4, 20, kEnd));
  bar.wRightImage(solid(4, 20, kEnd));
  bar.wDrawStyle(KestProgressBar::dsMove);
  bar.wPosition(100);  // d = 100: centre x 6..94
  EXPECT_EQ(shown.run_of(kDecor, 10), std::make_pair(6, 94));
  // In move style the progress picture itself is not painted; only the centre and end pictures
  // show.
  EXPECT_EQ(shown.run_of(kFill, 10).first, -1);
  EXPECT_EQ(shown.at(Point{3, 10}), kEnd);
  EXPECT_EQ(shown.at(Point{96, 10}), kEnd);
}

TEST(KestProgressBar, VerticalOrMissingFillShowsOnlyTheBackground) {
  // One pass is vertical with a fill picture and the other has no fill picture at all; in both,
  // row 10 must be background across the whole width of 100 even at full position.
  for (const bool vertical : {true, false}) {
    KestProgressBar bar;
    Shown shown(bar);
    bar.wBackgroundImage(solid(100, 20, kWell));
    if (vertical) {
      bar.wDrawOrientation(KestProgressBar::pdoVertical);
      bar.wProgressImage(solid(10, 10, kFill));
    }
    bar.wCenterImage(solid(10, 10, kDecor));
    bar.wPosition(100);
    EXPECT_EQ(shown.run_of(kWell, 10), std::make_pair(0, 100)) << "vertical " << vertical;
  }
}

}  // namespace
}  // namespace varnel::controls
