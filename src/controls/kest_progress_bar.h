#pragma once
// The older picture progress bar, drawn straight onto its parent: a background, and a
// fill from the left in proportion to Position / Max, either one stretched picture or a
// stretched centre between two end pictures. Only the horizontal bar is drawn.
#include <algorithm>

#include "controls/kest_progress_range.h"
#include "ui/picture.h"

namespace varnel::controls {

class KestProgressBar : public KestProgressRange {
 public:
  enum TDrawStyle { dsStretch = 0, dsMove = 1 };
  enum TDrawOrientation { pdoVertical = 0, pdoHorizontal = 1 };

  // Each pixel a moving-style centre keeps clear of either end picture.
  static constexpr int kMoveEndInset = 6;

  const ui::Picture& rBackgroundImage() const { return background_; }
  // An empty picture is ignored; otherwise the control takes the picture's width.
  void wBackgroundImage(const ui::Picture& picture);
  const ui::Picture& rProgressImage() const { return progress_; }
  // Needed for any fill to be drawn, in either style.
  void wProgressImage(const ui::Picture& picture);
  const ui::Picture& rCenterImage() const { return center_; }
  void wCenterImage(const ui::Picture& picture);
  const ui::Picture& rLeftImage() const { return left_; }
  void wLeftImage(const ui::Picture& picture);
  const ui::Picture& rRightImage() const { return right_; }
  void wRightImage(const ui::Picture& picture);
  TDrawStyle rDrawStyle() const { return draw_style_; }
  void wDrawStyle(TDrawStyle style);
  TDrawOrientation rDrawOrientation() const { return orientation_; }
  void wDrawOrientation(TDrawOrientation orientation);
  // 0 when negative.
  void wTopBottomMargin(int value) { store_top_bottom_margin(std::max(value, 0)); }

  void paint(ui::Canvas& canvas) override;

 protected:
  void resized() override;

 private:
  void set_picture(ui::Picture& slot, const ui::Picture& picture);

  ui::Picture background_;
  ui::Picture progress_;
  ui::Picture center_;
  ui::Picture left_;
  ui::Picture right_;
  TDrawStyle draw_style_ = dsStretch;
  TDrawOrientation orientation_ = pdoHorizontal;
};

}  // namespace varnel::controls
