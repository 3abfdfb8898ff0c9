/*
 * Draws a two-sided switch from sliced pictures: pieces picks five pictures by enabled side and
 * hover, layout sizes the control to them plus both captions and records left_side_, and paint
 * lays them out left to right with the captions over them. Every setter runs refresh, which lays
 * out and repaints; nothing is laid out or drawn until the nine base pieces are set and the
 * control is in a window. A left press picks the side under the pointer, and on_click passes the
 * click on only when that press switched sides.
 */
#include "controls/kest_check_slider.h"

#include <algorithm>

#include "controls/caption_text.h"

namespace varnel::controls {

using Piece = CheckSliderPiece;

void KestCheckSlider::wEnabledPosition(TEnabledPosition position) {
  enabled_position_ = position;
  refresh();
}

void KestCheckSlider::wCaptionLeft(std::string caption) {
  caption_left_ = std::move(caption);
  refresh();
}

void KestCheckSlider::wCaptionRight(std::string caption) {
  caption_right_ = std::move(caption);
  refresh();
}

void KestCheckSlider::wTextMargin(int margin) {
  // A negative margin is treated as 0.
  text_margin_ = std::max(0, margin);
  refresh();
}

void KestCheckSlider::wPiece(CheckSliderPiece piece, const ui::Picture& picture) {
  pieces_[static_cast<size_t>(piece)].assign(picture);
  refresh();
}

bool KestCheckSlider::complete() const {
  // These nine pieces must all be set before layout or paint do anything.
  for (Piece piece : {Piece::REnabled1, Piece::REnabled2, Piece::REnabledCenter, Piece::LEnabledCenter,
                      Piece::LEnabled1, Piece::LEnabled2, Piece::DisableCenter, Piece::LDisable2, Piece::RDisable1}) {
    if (part(piece).empty()) return false;
  }
  return true;
}

KestCheckSlider::Pieces KestCheckSlider::pieces() const {
  // epLeft builds from the LEnabled pieces with the disabled pieces on the right, epRight from the
  // disabled pieces on the left with the REnabled pieces; while hovered, three of the five are
  // swapped for their Mouse variants.
  if (enabled_position_ == TEnabledPosition::epLeft) {
    if (hover_) {
      return Pieces{part(Piece::LEnabled1), part(Piece::LEnabled2), part(Piece::LEnabledCenterMouse),
                    part(Piece::DisableCenterMouse), part(Piece::RDisableMouse1)};
    }
    return Pieces{part(Piece::LEnabled1), part(Piece::LEnabled2), part(Piece::LEnabledCenter),
                  part(Piece::DisableCenter), part(Piece::RDisable1)};
  }
  if (hover_) {
    return Pieces{part(Piece::LDisableMouse2), part(Piece::DisableCenterMouse), part(Piece::REnabledCenterMouse),
                  part(Piece::REnabled1), part(Piece::REnabled2)};
  }
  return Pieces{part(Piece::LDisable2), part(Piece::DisableCenter), part(Piece::REnabledCenter),
                part(Piece::REnabled1), part(Piece::REnabled2)};
}

KestCheckSlider::Extents KestCheckSlider::extents() const {
  // The right caption needs only its width; the left caption's height also sets where both
  // captions sit vertically.
  return Extents{caption_size(*this, font(), caption_left_), caption_width(*this, font(), caption_right_)};
}

void KestCheckSlider::layout() {
  if (!window() || !complete()) return;  // captions are measured in the window's fonts
  const Pieces p = pieces();
  const Extents text = extents();
  const int margin = text_margin_;
  // The height comes from REnabledCenter whichever side is enabled.
  const int h = part(Piece::REnabledCenter).height();
  // e.g. end pieces 10 wide, a 40-pixel left caption, margin 6, a 20-pixel knob and a 30-pixel
  // right caption give 10+40+6+20+30+6+10 = 122.
  const int w = p.left_end.width() + text.left.width + margin + p.knob.width() + text.right_width + margin +
                p.right_end.width();
  // realigned_left keeps the edge AlignPosition names, so a caption change grows or shrinks the
  // control from the other side.
  set_bounds(ui::Rect::of_size(realigned_left(left(), width(), w, AlignPosition), top(), w, h));
  // left_side_ is the press and hover area of the left half and ends mid-knob: with the numbers
  // above it is 10+40+6+10 = 66 wide, and an odd margin loses one pixel to the halving.
  left_side_ = ui::Rect{0, 0, p.left_end.width() + text.left.width + 2 * (margin / 2) + p.knob.width() / 2, h};
}

void KestCheckSlider::refresh() {
  layout();
  invalidate();
}

void KestCheckSlider::paint(ui::Canvas& canvas) {
  if (!complete()) return;
  layout();  // the font may have changed since the last layout
  const Pieces p = pieces();
  const Extents text = extents();
  const int margin = text_margin_;
  // height() is read after layout has set the bounds.
  const int h = height();
  const int left_area = text.left.width + margin;
  const int right_area = text.right_width + margin;

  int x = 0;
  p.left_end.draw(canvas, ui::Point{x, 0});
  x += p.left_end.width();
  // The two area pictures are stretched to their caption's width plus the margin; the end pieces
  // and the knob are drawn at their own width.
  p.left_area.stretch(canvas, ui::Rect{x, 0, x + left_area, h});
  x += left_area;
  p.knob.draw(canvas, ui::Point{x, 0});
  x += p.knob.width();
  p.right_area.stretch(canvas, ui::Rect{x, 0, x + right_area, h});
  x += right_area;
  p.right_end.draw(canvas, ui::Point{x, 0});

  // Both captions share the top that centres the left caption's line box.
  const int text_top = h / 2 - text.left.height / 2;
  const int left_end = part(Piece::LEnabled1).width();
  // The left caption starts half a margin past the LEnabled1 end piece.
  draw_caption(canvas, *this, font(), ui::Point{left_end + margin / 2, text_top}, caption_left_);
  // With the numbers above and LEnabledCenter as wide as the knob this is 10+40+20+3*3 = 79, half
  // a margin past the knob's right edge at 76.
  const int right_x = left_end + text.left.width + part(Piece::LEnabledCenter).width() + 3 * (margin / 2);
  draw_caption(canvas, *this, font(), ui::Point{right_x, text_top}, caption_right_);
}

bool KestCheckSlider::over_off_side(ui::Point at) const {
  const bool on_left = holds(left_side_, at);
  // True when the point is over the side that is not enabled, the side a press would switch to.
  return enabled_position_ == TEnabledPosition::epRight ? on_left : !on_left;
}

bool KestCheckSlider::on_pointer_enter() {
  // The move that follows an entry tells which side the pointer is over.
  refresh();
  return Control::on_pointer_enter();
}

bool KestCheckSlider::on_pointer_move(const ui::PointerEvent& event) {
  // The hand cursor and the Mouse pieces show only over the side a press would switch to.
  hover_ = over_off_side(event.at);
  set_cursor(hover_ ? ui::Cursor::kHand : ui::Cursor::kDefault);
  refresh();
  return Control::on_pointer_move(event);
}

bool KestCheckSlider::on_pointer_down(const ui::PointerEvent& event) {
  if (event.button == ui::MouseButton::kLeft) {
    // A left press enables the side under it; changed_ remembers whether that was a switch, for
    // on_click.
    const TEnabledPosition side = holds(left_side_, event.at) ? TEnabledPosition::epLeft : TEnabledPosition::epRight;
    changed_ = side != enabled_position_;
    enabled_position_ = side;
    // Hover is cleared because the pressed side is now the enabled one.
    hover_ = false;
    refresh();
  }
  Control::on_pointer_down(event);
  // Returning true reports the press as handled by this control.
  return true;
}

bool KestCheckSlider::on_pointer_up(const ui::PointerEvent& event) {
  if (event.button == ui::MouseButton::kLeft) {
    // After a switching press the point lies on the enabled side, so the cursor goes back to the
    // default.
    set_cursor(over_off_side(event.at) ? ui::Cursor::kHand : ui::Cursor::kDefault);
  }
  Control::on_pointer_up(event);
  return true;
}

bool KestCheckSlider::on_pointer_leave() {
  // Leaving clears hover so the pieces without Mouse are drawn again.
  hover_ = false;
  refresh();
  return Control::on_pointer_leave();
}

void KestCheckSlider::on_click() {
  // A click on the side already enabled does not reach the click handler.
  if (changed_) Control::on_click();
}

}  // namespace varnel::controls
