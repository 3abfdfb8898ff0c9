#include "controls/kest_stech_button.h"

#include <algorithm>

#include "controls/caption_text.h"

namespace varnel::controls {

void KestStechButton::wCaption(std::string caption) {
  caption_ = std::move(caption);
  invalidate();
}

void KestStechButton::wFontColorNormal(ui::Color color) {
  font_color_normal_ = color;
  invalidate();
}

void KestStechButton::wAutoSize(bool auto_size) {
  auto_size_ = auto_size;
  invalidate();
}

void KestStechButton::wTextMargin(int margin) {
  text_margin_ = std::max(0, margin);
  invalidate();
}

void KestStechButton::wRightMargin(int margin) {
  right_margin_ = margin;
  invalidate();
}

void KestStechButton::wTopMarginText(int margin) {
  top_margin_text_ = margin;
  invalidate();
}

void KestStechButton::wTransparent(bool transparent) {
  transparent_ = transparent;
  for (SkinPicture* part : {&left_, &center_, &right_, &left_mouse_, &center_mouse_, &right_mouse_}) {
    part->set_transparent(transparent);
  }
  invalidate();
}

void KestStechButton::assign(SkinPicture& part, const ui::Picture& picture) {
  part.assign(picture);
  part.set_transparent(transparent_);
  invalidate();
}

KestStechButton::Look KestStechButton::look() const {
  if (shows_hover_look()) return Look{left_mouse_, center_mouse_, right_mouse_};
  return Look{left_, center_, right_};
}

void KestStechButton::paint(ui::Canvas& canvas) {
  const int old_width = width();
  const Look parts = look();
  const bool drawn = !parts.left.empty() && !parts.center.empty();
  ui::Font font = this->font();
  if (drawn) font.color = shows_hover_look() ? FontColorMouse : font_color_normal_;

  // Geometry first, so that the pictures and the caption are placed in the final size.
  ui::Rect box = bounds();
  if (drawn) box.bottom = box.top + parts.center.height();
  const ui::Size text = caption_.empty() ? ui::Size{} : caption_size(*this, font, caption_);
  if (!caption_.empty() && auto_size_) box.right = box.left + text.width + text_margin_;
  set_bounds(box.moved(realigned_left(box.left, old_width, box.width(), AlignPosition) - box.left, 0));
  place_near_control();

  const int w = width(), h = height();
  if (drawn) {
    const int l = parts.left.width();
    const int r = has_right_end() ? parts.right.width() : 0;
    parts.left.draw(canvas, ui::Point{0, 0});
    parts.center.stretch(canvas, ui::Rect{l, 0, w - r, h});
    if (has_right_end()) parts.right.draw(canvas, ui::Point{w - r, 0});
  }
  if (caption_.empty()) return;
  const int x = has_right_end() ? w / 2 - text.width / 2 : w - text.width - right_margin_;
  const int y = h / 2 - text.height / 2 + top_margin_text_;
  draw_caption(canvas, *this, font, ui::Point{x, y}, caption_);
}

void KestStechButton::place_near_control() {
  if (!NearControl) return;
  const int near_left =
      NearMovedControl == TNearMovedControl::nmLeft ? left() - NearControl->width() : left() + width();
  NearControl->set_bounds(ui::Rect::of_size(near_left, top(), NearControl->width(), NearControl->height()));
}

bool KestStechButton::on_pointer_enter() {
  hover_ = true;
  invalidate();
  return true;
}

bool KestStechButton::on_pointer_leave() {
  hover_ = false;
  invalidate();
  return true;
}

bool KestStechButton::on_pointer_down(const ui::PointerEvent&) {
  pressed_ = true;
  invalidate();
  return true;
}

bool KestStechButton::on_pointer_up(const ui::PointerEvent&) {
  pressed_ = false;
  invalidate();
  return true;
}

}  // namespace varnel::controls
