/*
 * Draws the picture button either from a four-frame strip or from separate bitmaps, and sizes it
 * to the current look before each paint. Pointer enter and press set hover_ and pressed_ and
 * repaint. The paint functions draw the matching look and then clear those flags. The caption, if
 * there is one, is centred over the picture.
 */
#include "controls/kest_image_button.h"

#include <algorithm>

#include "controls/caption_text.h"

namespace varnel::controls {

namespace {

// Side of the outlined placeholder and of the starting bounds.
constexpr int kPlaceholderSide = 30;
constexpr int kStripFrames = 4;
// Frame order within the strip, from left to right.
enum Frame { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };
constexpr ui::Color kPlaceholderOutline{0, 0, 0, 255};

}  // namespace

KestImageButton::KestImageButton() { set_bounds(ui::Rect{0, 0, kPlaceholderSide, kPlaceholderSide}); }

void KestImageButton::wBitmapDisable(const ui::Picture& picture) {
  normal_.assign(picture);
  set_visible(true);
  // The button is resized only to a non-empty bitmap.
  if (!normal_.empty()) set_bounds(ui::Rect::of_size(left(), top(), normal_.width(), normal_.height()));
  invalidate();
}

void KestImageButton::wCaption(std::string caption) {
  caption_ = std::move(caption);
  invalidate();
}

void KestImageButton::wAlpha(bool alpha) {
  alpha_ = alpha;
  invalidate();
}

void KestImageButton::wAlphaBlendValue(int value) {
  alpha_blend_value_ = std::clamp(value, 0, 255);
  invalidate();
}

ui::Size KestImageButton::look_size() const {
  const ui::Size placeholder{kPlaceholderSide, kPlaceholderSide};
  if (SkinEnable) {
    if (skin_.empty()) return placeholder;
    // A disabled strip button keeps its current size. Otherwise one frame is a quarter of the
    // strip, so a 200 x 50 strip gives a 50 x 50 button.
    if (!enabled()) return ui::Size{width(), height()};
    return ui::Size{skin_.width() / kStripFrames, skin_.height()};
  }
  if (!enabled()) return ui::Size{disabled_look_.width(), disabled_look_.height()};
  if (normal_.empty()) return placeholder;
  // The pressed look wins over the hover look, and the hover look over the one at rest.
  const SkinPicture& shown = pressed_ ? down_look_ : hover_ ? hover_look_ : normal_;
  return ui::Size{shown.width(), shown.height()};
}

void KestImageButton::layout() {
  const ui::Size size = look_size();
  // A look without a picture (or a strip too narrow for four frames) keeps the size, so
  // that the button does not shrink to nothing and never paint again.
  if (size.width <= 0 || size.height <= 0) return;
  set_bounds(ui::Rect::of_size(left(), top(), size.width, size.height));
}

void KestImageButton::refresh() {
  layout();
  invalidate();
}

void KestImageButton::paint(ui::Canvas& canvas) {
  layout();
  if (SkinEnable) {
    paint_strip(canvas);
  } else {
    paint_bitmaps(canvas);
  }
  if (caption_.empty()) return;
  const ui::Size text = caption_size(*this, font(), caption_);
  // The caption's top-left corner is placed so that its centre meets the button's centre.
  draw_caption(canvas, *this, font(), ui::Point{width() / 2 - text.width / 2, height() / 2 - text.height / 2},
               caption_);
}

// Each paint that shows the hover or the pressed look clears its flag.
void KestImageButton::paint_strip(ui::Canvas& canvas) {
  if (skin_.empty()) {
    canvas.frame(client_rect(), kPlaceholderOutline);
    return;
  }
  const int frame_width = skin_.width() / kStripFrames;
  // Draws the whole strip shifted left so that the chosen frame lands at the origin; kPressed with
  // 50-pixel frames draws at x -100.
  const auto show = [&](Frame frame) { skin_.draw(canvas, ui::Point{-frame * frame_width, 0}); };
  if (!enabled()) {
    show(kDisabled);
    return;
  }
  show(hover_ ? kHover : kNormal);
  hover_ = false;
  // The pressed frame is drawn over the hover or normal frame already shown.
  if (pressed_) show(kPressed);
  pressed_ = false;
}

void KestImageButton::paint_bitmaps(ui::Canvas& canvas) {
  if (!enabled()) {
    disabled_look_.draw(canvas, ui::Point{0, 0});
    return;
  }
  if (normal_.empty()) {
    canvas.frame(client_rect(), kPlaceholderOutline);
    return;
  }
  (hover_ ? hover_look_ : normal_).draw(canvas, ui::Point{0, 0});
  hover_ = false;
  if (pressed_) down_look_.draw(canvas, ui::Point{0, 0});
  pressed_ = false;
}

bool KestImageButton::on_pointer_enter() {
  hover_ = true;
  refresh();
  return true;
}

bool KestImageButton::on_pointer_leave() {
  hover_ = false;
  // Leaving also drops the pressed look.
  pressed_ = false;
  refresh();
  return true;
}

bool KestImageButton::on_pointer_down(const ui::PointerEvent&) {
  pressed_ = true;
  refresh();
  return true;
}

// Release is taken but changes nothing; the pressed look ends at the next paint.
bool KestImageButton::on_pointer_up(const ui::PointerEvent&) { return true; }

}  // namespace varnel::controls
