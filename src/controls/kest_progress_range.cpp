/*
 * Keeps the range, the position and the insets with their clamping, and progress_extent turns a
 * position into pixels for both bars.
 */
#include "controls/kest_progress_range.h"

#include <algorithm>

namespace varnel::controls {

int progress_extent(int position, int span, int max) {
  if (max == 0) return 0;
  // The 64-bit product keeps position times span from overflowing: 50 of 100 over 180 pixels is
  // 9000 / 100 = 90.
  return static_cast<int>(int64_t{position} * span / max);
}

void KestProgressRange::wPosition(int value) {
  position_ = std::min(value, max_);
  invalidate();
}

void KestProgressRange::wMax(int value) {
  max_ = value == 0 ? 1 : value;
  invalidate();
}

void KestProgressRange::wMin(int value) {
  min_ = std::max(value, 0);
  invalidate();
}

void KestProgressRange::wLeftRightMargin(int value) {
  left_right_margin_ = std::max(value, 0);
  invalidate();
}

void KestProgressRange::store_top_bottom_margin(int value) {
  top_bottom_margin_ = value;
  invalidate();
}

}  // namespace varnel::controls
