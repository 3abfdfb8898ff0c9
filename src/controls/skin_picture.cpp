/*
 * Keeps a copied picture and decides, once per assign, whether any pixel is less than opaque.
 * style() uses that to give a colour key only to a transparent picture whose pixels are all
 * opaque.
 */
#include "controls/skin_picture.h"

#include <cstddef>

namespace varnel::controls {

namespace {

bool uses_alpha(const ui::Picture& picture) {
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (picture.pixel(x, y)[ui::kAlpha] != ui::kOpaque) return true;
    }
  }
  return false;
}

}  // namespace

void SkinPicture::assign(const ui::Picture& picture) {
  picture_ = picture;
  has_alpha_ = uses_alpha(picture_);
}

ui::DrawStyle SkinPicture::style() const {
  ui::DrawStyle style;
  if (transparent_ && !has_alpha_ && !picture_.empty()) {
    // x 0 of the last row; the key takes its colour with the alpha forced to opaque.
    const uint8_t* corner = picture_.pixel(0, picture_.height() - 1);
    style.key = ui::Color{corner[ui::kRed], corner[ui::kGreen], corner[ui::kBlue], ui::kOpaque};
  }
  return style;
}

void SkinPicture::draw(ui::Canvas& canvas, ui::Point at) const {
  if (picture_.empty()) return;
  canvas.draw(picture_, at, style());
}

void SkinPicture::stretch(ui::Canvas& canvas, ui::Rect to) const {
  if (picture_.empty()) return;
  canvas.draw(picture_, ui::Rect{0, 0, picture_.width(), picture_.height()}, to, style());
}

}  // namespace varnel::controls
