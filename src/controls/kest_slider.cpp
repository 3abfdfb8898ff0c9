/*
 * Keeps the thumb's top and the position in step. wPosition, presses on the track and drags each
 * set both values, then raise OnScroll through scroll, which re-clamps whatever the handler
 * leaves. The thumb picture holds two frames, and hovering draws it one frame to the left so the
 * second frame shows.
 */
#include "controls/kest_slider.h"

#include <algorithm>
#include <cstdint>

namespace varnel::controls {

void KestSlider::wSliderImage(const ui::Picture& picture) {
  track_.assign(picture);
  fit_width();
  invalidate();
}

void KestSlider::wSliderButton(const ui::Picture& picture) {
  thumb_.assign(picture);
  fit_width();
  invalidate();
}

void KestSlider::fit_width() {
  if (track_.empty() && thumb_.empty()) return;
  // The thumb picture's width covers both frames, so a track narrower than the thumb gives the
  // control the width of one frame.
  const int fitted = track_.width() < thumb_.width() ? frame_width() : track_.width();
  set_bounds(ui::Rect::of_size(left(), top(), fitted, height()));
}

int KestSlider::position_at(int top) const {
  if (travel() <= 0 || Max <= 0) return 0;
  // Example: height 200, thumb 20, travel 180: a top of 90 with Max 100 gives 50. The cap holds a
  // top past the travel at Max.
  return static_cast<int>(std::min<int64_t>(Max, int64_t{top} * Max / travel()));
}

void KestSlider::scroll() {
  if (OnScroll) {
    // The handler gets position_ by reference, and a copy is called so that the handler can
    // replace OnScroll while it runs.
    const auto handler = OnScroll;  // the handler may replace itself
    handler(*this, position_);
    // A negative Max is clamped as 0, which keeps std::clamp's bounds in order.
    position_ = std::clamp(position_, 0, std::max(Max, 0));
  }
}

void KestSlider::wPosition(int position) {
  if (Max <= 0) return;
  position_ = std::clamp(position, 0, Max);
  // The reverse of position_at: with travel 180 and Max 100, position 50 puts the thumb's top at
  // 90.
  thumb_top_ = travel() > 0 ? static_cast<int>(int64_t{position_} * travel() / Max) : 0;
  scroll();
  invalidate();
}

ui::Rect KestSlider::thumb_rect() const {
  return ui::Rect{draw_offset(), thumb_top_, frame_width(), thumb_top_ + thumb_height()};
}

std::optional<ui::Rect> KestSlider::track_rect() const {
  if (track_.empty() || thumb_.empty()) return std::nullopt;
  const int left = track_.width() < thumb_.width() ? width() / 2 - track_.width() / 2 : 0;
  return ui::Rect{left, 0, left + track_.width(), height()};
}

void KestSlider::paint(ui::Canvas& canvas) {
  const std::optional<ui::Rect> track = track_rect();
  if (!track) return;
  track_.stretch(canvas, *track);
  thumb_.draw(canvas, ui::Point{draw_offset(), thumb_top_});
}

bool KestSlider::on_pointer_down(const ui::PointerEvent& event) {
  if (event.button == ui::MouseButton::kLeft) {
    const std::optional<ui::Rect> track = track_rect();
    if (holds(thumb_rect(), event.at)) {
      // The grab offset keeps the thumb at the same distance from the pointer for the whole drag.
      grab_offset_ = thumb_top_ - event.at.y;
      dragging_ = true;
    } else if (track && holds(*track, event.at) && travel() > 0) {
      // A press near the bottom sends the thumb all the way down.
      int top = std::max(0, event.at.y - thumb_height() / 2);
      // Example: height 200, thumb 20: a press at y 175 gives top 165, past 160, so the thumb goes
      // to 180 and the position to Max. A press at y 100 gives top 90 and position 50.
      if (top > track->bottom - 2 * thumb_height()) top = track->bottom - thumb_height();
      thumb_top_ = top;
      position_ = position_at(top);
      scroll();
      invalidate();
    }
  }
  Control::on_pointer_down(event);
  return true;
}

bool KestSlider::on_pointer_move(const ui::PointerEvent& event) {
  if (dragging_ && travel() > 0) {
    thumb_top_ = std::clamp(event.at.y + grab_offset_, 0, height() - thumb_height());
    position_ = position_at(thumb_top_);
    invalidate();
    scroll();
  }
  if (holds(thumb_rect(), event.at)) {
    thumb_hover_ = true;
  } else if (!dragging_) {
    thumb_hover_ = false;
    invalidate();
  }
  return Control::on_pointer_move(event);
}

bool KestSlider::on_pointer_up(const ui::PointerEvent& event) {
  dragging_ = false;
  thumb_hover_ = false;
  // With Max 0 no position can be shown, so releasing the pointer returns the thumb to the top.
  if (Max == 0) thumb_top_ = 0;
  invalidate();
  Control::on_pointer_up(event);
  return true;
}

bool KestSlider::on_pointer_enter() {
  // The move that follows an entry tells whether the pointer is over the thumb.
  invalidate();
  return Control::on_pointer_enter();
}

bool KestSlider::on_pointer_leave() {
  // During a drag the thumb keeps its hover frame even with the pointer outside.
  if (!dragging_) thumb_hover_ = false;
  invalidate();
  return Control::on_pointer_leave();
}

}  // namespace varnel::controls
