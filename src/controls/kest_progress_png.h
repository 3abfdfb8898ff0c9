#pragma once
// The progress bar of the main window: a background, a fill growing from the left in
// proportion to Position / Max, end pictures over the fill and an optional decoration at the
// moving end. Each frame is composed in a buffer of the control's size and put on the screen
// in one copy, so that a position changing many times a second does not flicker.
#include "controls/kest_progress_range.h"
#include "ui/picture.h"

namespace varnel::controls {

class KestProgressPng : public KestProgressRange {
 public:
  enum TDrawStyle {
    dsStretch = 0,  // an opaque copy of the fill picture stretched to the filled width
    dsCopy = 1,     // whole fill pictures side by side, as many as the position covers
    dsMove = 2,     // the fill picture itself, with its transparency, stretched
  };

  const ui::Picture& rBackgroundImage() const { return background_; }
  // An empty picture is ignored. Otherwise the control takes the picture's width (and, on
  // the resize that follows, its height).
  void wBackgroundImage(const ui::Picture& picture);
  const ui::Picture& rProgressImage() const { return progress_; }
  void wProgressImage(const ui::Picture& picture);
  const ui::Picture& rLeftImage() const { return left_; }
  void wLeftImage(const ui::Picture& picture);
  const ui::Picture& rRightImage() const { return right_; }
  void wRightImage(const ui::Picture& picture);
  const ui::Picture& rDecorImage() const { return decor_; }
  // Stored without a repaint.
  void wDecorImage(const ui::Picture& picture) { decor_ = picture; }
  TDrawStyle rDrawStyle() const { return draw_style_; }
  void wDrawStyle(TDrawStyle style);
  // Stored as given, negative included.
  void wTopBottomMargin(int value) { store_top_bottom_margin(value); }

  // Once the window has set every property: sizes the control to its background and
  // refreshes the opaque copy of the fill picture.
  void Loaded();

  // The filled rectangle of the last stretched or moving paint (empty before any).
  ui::Rect rFillRect() const { return fill_rect_; }

  void paint(ui::Canvas& canvas) override;

 protected:
  void resized() override;

 private:
  void fit_to_background();
  void refresh_progress_bitmap();
  void draw_fill(ui::Canvas& buffer);

  ui::Picture background_;
  ui::Picture progress_;
  ui::Picture progress_bitmap_;  // progress_ flattened onto black, every pixel opaque
  ui::Picture left_;
  ui::Picture right_;
  ui::Picture decor_;
  TDrawStyle draw_style_ = dsStretch;
  ui::Picture buffer_;
  ui::Rect fill_rect_{};
};

}  // namespace varnel::controls
