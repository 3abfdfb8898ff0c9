/*
 * Composes each frame off screen. fit_to_background keeps buffer_ the size of the control, paint
 * draws the background, fill, end pictures and decoration into it, and paint then copies the
 * buffer to the canvas in one draw. The stretch and copy styles draw progress_bitmap_, an opaque
 * copy of the fill picture that wProgressImage and Loaded rebuild.
 */
#include "controls/kest_progress_png.h"

#include <algorithm>

#include "ui/blend.h"

namespace varnel::controls {

using ui::Picture;
using ui::Point;
using ui::Rect;

void KestProgressPng::wBackgroundImage(const Picture& picture) {
  if (!picture.empty()) {
    background_ = picture;
    set_width(background_.width());
  }
  invalidate();
}

void KestProgressPng::wProgressImage(const Picture& picture) {
  progress_ = picture;
  refresh_progress_bitmap();
  invalidate();
}

void KestProgressPng::wLeftImage(const Picture& picture) {
  left_ = picture;
  invalidate();
}

void KestProgressPng::wRightImage(const Picture& picture) {
  right_ = picture;
  invalidate();
}

void KestProgressPng::wDrawStyle(TDrawStyle style) {
  draw_style_ = style;
  invalidate();
}

void KestProgressPng::Loaded() {
  refresh_progress_bitmap();
  fit_to_background();
}

void KestProgressPng::resized() { fit_to_background(); }

void KestProgressPng::fit_to_background() {
  if (!background_.empty()) {
    set_bounds(Rect::of_size(left(), top(), background_.width(), background_.height()));
  }
  // The buffer is reallocated only when the size has changed, so resizes to the same size keep it.
  if (buffer_.width() == width() && buffer_.height() == height()) return;
  if (width() == 0 || height() == 0) {
    buffer_ = Picture{};
    return;
  }
  // A size that cannot be had leaves the control without a buffer: it paints nothing.
  base::Result<Picture> made = ui::make_picture(width(), height());
  buffer_ = made ? std::move(*made) : Picture{};
}

// Each colour channel is scaled by its pixel's alpha and the alpha is then set opaque, which
// composes the picture over black.
void KestProgressPng::refresh_progress_bitmap() {
  progress_bitmap_ = progress_;
  for (int y = 0; y < progress_bitmap_.height(); ++y) {
    for (int x = 0; x < progress_bitmap_.width(); ++x) {
      uint8_t* p = progress_bitmap_.pixel(x, y);
      const uint8_t alpha = p[ui::kAlpha];
      p[ui::kRed] = ui::scale255(p[ui::kRed], alpha);
      p[ui::kGreen] = ui::scale255(p[ui::kGreen], alpha);
      p[ui::kBlue] = ui::scale255(p[ui::kBlue], alpha);
      p[ui::kAlpha] = ui::kOpaque;
    }
  }
}

void KestProgressPng::paint(ui::Canvas& canvas) {
  if (buffer_.empty()) return;
  ui::Canvas buffer(buffer_);
  // Copy blending replaces the buffer's pixels, so the previous frame does not show through a
  // transparent background.
  if (!background_.empty()) buffer.draw(background_, Point{0, 0}, ui::DrawStyle{.blend = ui::Blend::kCopy});
  if (!progress_.empty()) {
    draw_fill(buffer);
    buffer.draw(left_, Point{0, 0});
    buffer.draw(right_, Point{width() - right_.width(), 0});
  }
  canvas.draw(buffer_, Point{0, 0});
}

void KestProgressPng::draw_fill(ui::Canvas& buffer) {
  const int margin = rLeftRightMargin();
  const int inner = width() - 2 * margin;
  const int top_margin = rTopBottomMargin();
  const Rect whole = Rect::of_size(0, 0, progress_.width(), progress_.height());
  if (draw_style_ == dsCopy) {
    // Whole pictures only: a copy is drawn once the position covers all of it.
    const int copies = progress_extent(rPosition(), progress_.width() + inner, rMax()) / progress_.width();
    for (int i = 0; i < copies; ++i) buffer.draw(progress_bitmap_, Point{i * progress_.width(), top_margin});
  } else {
    // A negative position fills nothing rather than reaching left of the margin.
    const int right = std::max(progress_extent(rPosition(), inner, rMax()), 0) + margin;
    fill_rect_ = Rect{margin, top_margin, right, top_margin + progress_.height()};
    buffer.draw(draw_style_ == dsMove ? progress_ : progress_bitmap_, whole, fill_rect_);
    if (draw_style_ == dsMove) return;
  }
  // The copy style does not update fill_rect_, so here the decoration sits at the right of the
  // last stretched fill.
  if (!decor_.empty()) buffer.draw(decor_, Point{fill_rect_.right, top_margin});
}

}  // namespace varnel::controls
