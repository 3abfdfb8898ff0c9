/*
 * Draws the older bar straight onto the canvas: the background at the origin, then the fill, but
 * only for a horizontal bar with a fill picture. Every setter stores its value and repaints, and
 * resizing snaps the width to the background.
 */
#include "controls/kest_progress_bar.h"

namespace varnel::controls {

using ui::Picture;
using ui::Point;
using ui::Rect;

void KestProgressBar::wBackgroundImage(const Picture& picture) {
  if (!picture.empty()) {
    background_ = picture;
    set_width(background_.width());
  }
  invalidate();
}

void KestProgressBar::set_picture(Picture& slot, const Picture& picture) {
  slot = picture;
  invalidate();
}

void KestProgressBar::wProgressImage(const Picture& picture) { set_picture(progress_, picture); }
void KestProgressBar::wCenterImage(const Picture& picture) { set_picture(center_, picture); }
void KestProgressBar::wLeftImage(const Picture& picture) { set_picture(left_, picture); }
void KestProgressBar::wRightImage(const Picture& picture) { set_picture(right_, picture); }

void KestProgressBar::wDrawStyle(TDrawStyle style) {
  draw_style_ = style;
  invalidate();
}

void KestProgressBar::wDrawOrientation(TDrawOrientation orientation) {
  orientation_ = orientation;
  invalidate();
}

void KestProgressBar::resized() {
  if (background_.empty()) return;
  // A vertical bar keeps its own height, while a horizontal one takes the background's height, so
  // the fill's bottom inset is measured from the picture's edge.
  const int height = orientation_ == pdoHorizontal ? background_.height() : this->height();
  set_bounds(Rect::of_size(left(), top(), background_.width(), height));
}

void KestProgressBar::paint(ui::Canvas& canvas) {
  canvas.draw(background_, Point{0, 0});
  if (progress_.empty() || orientation_ == pdoVertical) return;
  const int margin = rLeftRightMargin();
  // Example: width 200, margin 20, Position 50, Max 100 gives 180*50/100 = 90, so the stretched
  // fill spans x 10 to 80, half the margin in from each side.
  const int filled = std::max(progress_extent(rPosition(), width() - margin, rMax()), 0);
  const int top = rTopBottomMargin();
  const int bottom = height() - top;
  if (draw_style_ == dsStretch) {
    canvas.draw(progress_, Rect::of_size(0, 0, progress_.width(), progress_.height()),
                Rect{margin / 2, top, filled - margin / 2, bottom});
    return;
  }
  // The move style needs progress_ only as a switch: it stretches the centre picture, kept
  // kMoveEndInset more pixels in at each side, and puts both end pictures at the background's
  // fixed edges rather than at the fill's end.
  canvas.draw(center_, Rect::of_size(0, 0, center_.width(), center_.height()),
              Rect{margin / 2 + kMoveEndInset, top, filled - margin / 2 - kMoveEndInset, bottom});
  canvas.draw(left_, Point{0, 0});
  canvas.draw(right_, Point{background_.width() - right_.width(), 0});
}

}  // namespace varnel::controls
