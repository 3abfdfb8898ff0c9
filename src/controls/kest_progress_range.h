#pragma once
// What both picture progress bars share: the range, the position in it and the insets of
// the fill, with the clamping their setters do. Every setter repaints.
#include <cstdint>

#include "ui/control.h"

namespace varnel::controls {

// position / max of `span` pixels, the fraction dropped; a zero max fills nothing.
int progress_extent(int position, int span, int max);

class KestProgressRange : public ui::Control {
 public:
  int rPosition() const { return position_; }
  // Held at Max; below zero is kept (the bars draw no fill for it).
  void wPosition(int value);
  int rMax() const { return max_; }
  // 0 becomes 1, so that the position always divides.
  void wMax(int value);
  int rMin() const { return min_; }
  // Stored only; 0 or less becomes 0.
  void wMin(int value);
  int rLeftRightMargin() const { return left_right_margin_; }
  void wLeftRightMargin(int value);
  int rTopBottomMargin() const { return top_bottom_margin_; }

 protected:
  void store_top_bottom_margin(int value);

 private:
  int position_ = 0;
  int max_ = 100;
  int min_ = 0;
  int left_right_margin_ = 0;
  int top_bottom_margin_ = 0;
};

}  // namespace varnel::controls
