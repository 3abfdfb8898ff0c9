#include "controls/kest_image_button.h"

#include <algorithm>

#include "controls/caption_text.h"

namespace varnel::controls {

namespace {

constexpr int kPlaceholderSide = 30;
constexpr int kStripFrames = 4;
enum Frame { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };
constexpr ui::Color kPlaceholderOutline{0, 0, 0, 255};

}  // namespace

KestImageButton::KestImageButton() { set_bounds(ui::Rect{0, 0, kPlaceholderSide, kPlaceholderSide}); }

void KestImageButton::wBitmapDisable(const ui::Picture& picture) {
  normal_.assign(picture);
  set_visible(true);
  resize_to(normal_.width(), normal_.height());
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

bool KestImageButton::resize_to(int width, int height) {
  const ui::Rect before = bounds();
  set_bounds(ui::Rect::of_size(left(), top(), width, height));
  return bounds() != before;
}

void KestImageButton::paint(ui::Canvas& canvas) {
  if (SkinEnable) {
    paint_strip(canvas);
  } else {
    paint_bitmaps(canvas);
  }
  if (caption_.empty()) return;
  const ui::Size text = caption_size(*this, font(), caption_);
  draw_caption(canvas, *this, font(), ui::Point{width() / 2 - text.width / 2, height() / 2 - text.height / 2},
               caption_);
}

void KestImageButton::paint_placeholder(ui::Canvas& canvas) {
  resize_to(kPlaceholderSide, kPlaceholderSide);
  canvas.frame(client_rect(), kPlaceholderOutline);
}

// A paint that resizes the button leaves the hover and pressed flags set: the paint that
// the new size brings shows their looks in full and clears them.
void KestImageButton::paint_strip(ui::Canvas& canvas) {
  if (skin_.empty()) {
    paint_placeholder(canvas);
    return;
  }
  const int frame_width = skin_.width() / kStripFrames;
  const auto show = [&](Frame frame) { skin_.draw(canvas, ui::Point{-frame * frame_width, 0}); };
  if (!enabled()) {
    show(kDisabled);
    return;
  }
  if (resize_to(frame_width, skin_.height())) return;
  show(hover_ ? kHover : kNormal);
  hover_ = false;
  if (pressed_) show(kPressed);
  pressed_ = false;
}

void KestImageButton::paint_bitmaps(ui::Canvas& canvas) {
  if (!enabled()) {
    resize_to(disabled_look_.width(), disabled_look_.height());
    disabled_look_.draw(canvas, ui::Point{0, 0});
    return;
  }
  if (normal_.empty()) {
    paint_placeholder(canvas);
    return;
  }
  const SkinPicture& rest = hover_ ? hover_look_ : normal_;
  const SkinPicture& shown = pressed_ ? down_look_ : rest;
  if (resize_to(shown.width(), shown.height())) return;
  rest.draw(canvas, ui::Point{0, 0});
  hover_ = false;
  if (pressed_) down_look_.draw(canvas, ui::Point{0, 0});
  pressed_ = false;
}

bool KestImageButton::on_pointer_enter() {
  hover_ = true;
  invalidate();
  return true;
}

bool KestImageButton::on_pointer_leave() {
  hover_ = false;
  pressed_ = false;
  invalidate();
  return true;
}

bool KestImageButton::on_pointer_down(const ui::PointerEvent&) {
  pressed_ = true;
  invalidate();
  return true;
}

bool KestImageButton::on_pointer_up(const ui::PointerEvent&) { return true; }

}  // namespace varnel::controls
