/*
 * Draws a button from a left picture, a stretched centre and a right picture, with a second set
 * for the hover look, and a caption over them. Every setter and pointer change goes through
 * refresh, which lays the button out again before repainting. In that layout the height follows
 * the centre picture, the width follows the caption when AutoSize is on, the left edge follows the
 * alignment, and NearControl moves along.
 */
#include "controls/kest_stech_button.h"

#include <algorithm>

#include "controls/caption_text.h"

namespace varnel::controls {

void KestStechButton::wCaption(std::string caption) {
  caption_ = std::move(caption);
  refresh();
}

void KestStechButton::wFontColorNormal(ui::Color color) {
  font_color_normal_ = color;
  refresh();
}

void KestStechButton::wAutoSize(bool auto_size) {
  auto_size_ = auto_size;
  refresh();
}

void KestStechButton::wTextMargin(int margin) {
  text_margin_ = std::max(0, margin);
  refresh();
}

void KestStechButton::wRightMargin(int margin) {
  right_margin_ = margin;
  refresh();
}

void KestStechButton::wTopMarginText(int margin) {
  top_margin_text_ = margin;
  refresh();
}

void KestStechButton::wTransparent(bool transparent) {
  transparent_ = transparent;
  for (SkinPicture* part : {&left_, &center_, &right_, &left_mouse_, &center_mouse_, &right_mouse_}) {
    part->set_transparent(transparent);
  }
  refresh();
}

void KestStechButton::assign(SkinPicture& part, const ui::Picture& picture) {
  part.assign(picture);
  // A part assigned after Transparent was set still takes that value.
  part.set_transparent(transparent_);
  refresh();
}

KestStechButton::Look KestStechButton::look() const {
  if (shows_hover_look()) return Look{left_mouse_, center_mouse_, right_mouse_};
  return Look{left_, center_, right_};
}

ui::Font KestStechButton::caption_font() const {
  ui::Font font = this->font();
  const Look parts = look();
  if (!parts.left.empty() && !parts.center.empty()) {
    // Without a left and a centre picture, the control's own font colour is kept.
    font.color = shows_hover_look() ? FontColorMouse : font_color_normal_;
  }
  return font;
}

void KestStechButton::layout() {
  if (!window()) return;  // captions are measured in the window's fonts
  const Look parts = look();
  ui::Rect box = bounds();
  // Only a skinned button's height follows its centre picture, so switching to the hover set can
  // change the height.
  if (!parts.left.empty() && !parts.center.empty()) box.bottom = box.top + parts.center.height();
  if (!caption_.empty() && auto_size_) {
    box.right = box.left + caption_width(*this, caption_font(), caption_) + text_margin_;
  }
  // realigned_left gets both the old width and the new one, and the box moves by its result less
  // the current left, with its size unchanged.
  set_bounds(box.moved(realigned_left(box.left, width(), box.width(), AlignPosition) - box.left, 0));
  // NearControl is placed after the bounds are set, so it follows the new left and width.
  place_near_control();
}

void KestStechButton::refresh() {
  layout();
  invalidate();
}

void KestStechButton::paint(ui::Canvas& canvas) {
  layout();  // the font may have changed since the last layout
  const Look parts = look();
  const int w = width(), h = height();
  if (!parts.left.empty() && !parts.center.empty()) {
    const int l = parts.left.width();
    const int r = has_right_end() ? parts.right.width() : 0;
    parts.left.draw(canvas, ui::Point{0, 0});
    parts.center.stretch(canvas, ui::Rect{l, 0, w - r, h});
    if (has_right_end()) parts.right.draw(canvas, ui::Point{w - r, 0});
  }
  if (caption_.empty()) return;
  const ui::Font font = caption_font();
  const ui::Size text = caption_size(*this, font, caption_);
  // Example: width 100 and a caption 40 wide gives x 30 when centred with a right end. Without a
  // right end and with RightMargin 5, the caption is right-aligned at x 55.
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
  refresh();
  return true;
}

bool KestStechButton::on_pointer_leave() {
  hover_ = false;
  refresh();
  return true;
}

bool KestStechButton::on_pointer_down(const ui::PointerEvent&) {
  pressed_ = true;
  refresh();
  return true;
}

bool KestStechButton::on_pointer_up(const ui::PointerEvent&) {
  pressed_ = false;
  refresh();
  return true;
}

}  // namespace varnel::controls
