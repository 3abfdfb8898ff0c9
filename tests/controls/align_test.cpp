/*
 * Checks realigned_left, which gives a control's new left coordinate when its width changes from
 * old_width to new_width. For apLeft it returns left + old - new, keeping the right edge. For
 * apCenter it returns left - (new - old) / 2, with the division truncating toward zero. For
 * apRight it keeps the left coordinate.
 */
#include "controls/align.h"

#include <gtest/gtest.h>

namespace varnel::controls {
namespace {

using enum TAligmentPosition;

// An alignment, the old and new widths, and the left expected for a control that starts at 100.
struct RealignCase {
  TAligmentPosition align;
  int old_width;
  int new_width;
  int expected_left;  // starting from left 100
};

class RealignTest : public ::testing::TestWithParam<RealignCase> {};

TEST_P(RealignTest, keeps_the_edge_the_alignment_names) {
  const RealignCase& c = GetParam();
  EXPECT_EQ(realigned_left(100, c.old_width, c.new_width, c.align), c.expected_left);
}

// Tracing the rows: apLeft 50 to 80 gives 100 + 50 - 80 = 70, and apCenter 50 to 80 gives 100 - 15
// = 85. Equal widths leave the left at 100.
INSTANTIATE_TEST_SUITE_P(Realign, RealignTest,
                         ::testing::Values(RealignCase{apLeft, 50, 80, 70},     // right edge stays at 150
                                           RealignCase{apLeft, 80, 50, 130},    // shrinking too
                                           RealignCase{apCenter, 50, 80, 85},   // centre stays at 125
                                           RealignCase{apCenter, 50, 55, 98},   // -5 / 2 truncates to -2
                                           RealignCase{apCenter, 55, 50, 102},  // 5 / 2 truncates to 2
                                           RealignCase{apRight, 50, 80, 100},   // left edge stays
                                           RealignCase{apCenter, 60, 60, 100}));

}  // namespace
}  // namespace varnel::controls
