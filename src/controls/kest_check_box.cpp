#include "controls/kest_check_box.h"

namespace varnel::controls {

namespace {

constexpr int kFrames = 4;
enum Frame { kUnchecked = 0, kChecked = 1, kUncheckedHover = 2, kCheckedHover = 3 };

}  // namespace

int KestCheckBox::frame_height() const { return skin_.height() / kFrames; }

void KestCheckBox::wSkin(const ui::Picture& picture) {
  skin_.assign(picture);
  resized();  // a box made before its skin would otherwise keep a size of nothing
  invalidate();
}

void KestCheckBox::wChecked(bool checked) {
  checked_ = checked;
  invalidate();
}

void KestCheckBox::resized() {
  if (skin_.empty()) return;  // a box without its skin keeps the size it is given
  set_bounds(ui::Rect::of_size(left(), top(), skin_.width(), frame_height()));
  invalidate();
}

void KestCheckBox::paint(ui::Canvas& canvas) {
  Frame frame = checked_ ? kChecked : kUnchecked;
  if (hover_) frame = checked_ ? kCheckedHover : kUncheckedHover;
  skin_.draw(canvas, ui::Point{0, -frame * frame_height()});
}

void KestCheckBox::set_hover(bool hover) {
  hover_ = hover;
  invalidate();
}

bool KestCheckBox::on_pointer_enter() {
  // Hover counts only over the first frame's rectangle. The window does not say where the
  // pointer entered, so entering sets it when the whole box lies inside that rectangle; a
  // move follows every entry by moving and settles it by the point.
  const ui::Rect frame{0, 0, skin_.width(), frame_height()};
  if (frame.intersect(client_rect()) == client_rect()) set_hover(true);
  return Control::on_pointer_enter();
}

bool KestCheckBox::on_pointer_leave() {
  set_hover(false);
  return Control::on_pointer_leave();
}

bool KestCheckBox::on_pointer_move(const ui::PointerEvent& event) {
  set_hover(holds(ui::Rect{0, 0, skin_.width(), skin_.width()}, event.at));
  return Control::on_pointer_move(event);
}

bool KestCheckBox::on_pointer_down(const ui::PointerEvent& event) {
  Control::on_pointer_down(event);
  return true;
}

bool KestCheckBox::on_pointer_up(const ui::PointerEvent& event) {
  Control::on_pointer_up(event);
  return true;
}

void KestCheckBox::on_click() {
  checked_ = !checked_;
  Control::on_click();
  invalidate();
}

}  // namespace varnel::controls
