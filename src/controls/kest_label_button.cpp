/*
 * Implements a button that moves to the next caption on each click and types it in on a 10 ms
 * timer. on_click picks the next index and starts the timer. While the old text is still shown,
 * each tick removes its last character; once it is empty, the tick fills it with blanks and writes
 * one character of the new caption per tick. layout keeps the width at the widest caption plus the
 * end pictures and margins, so switching captions never resizes it.
 */
#include "controls/kest_label_button.h"

#include <algorithm>

#include "base/text.h"
#include "controls/caption_text.h"

namespace varnel::controls {

namespace {

constexpr ui::Millis kTypingInterval{10};
constexpr char16_t kBlank = u' ';

}  // namespace

KestLabelButton::KestLabelButton() {
  timer_.set_on_tick([this] { tick(); });
}

void KestLabelButton::wCaptionList(std::vector<std::string> captions) {
  caption_list_ = std::move(captions);
  // A shorter list resets an index past its end to 0; this also holds for an empty list.
  if (item_index_ > static_cast<int>(caption_list_.size()) - 1) item_index_ = 0;
  refresh();
}

void KestLabelButton::select(int index) {
  const int count = static_cast<int>(caption_list_.size());
  // Wraps around: with three captions, 3 becomes 0 and -1 becomes 2.
  item_index_ = index > count - 1 ? 0 : index < 0 ? count - 1 : index;
}

void KestLabelButton::wItemIndex(int index) {
  if (caption_list_.empty()) return;
  select(index);
  // Stopping the animation lets layout show the whole new caption at once.
  stop_typing();
  refresh();
}

void KestLabelButton::assign(SkinPicture& end, const ui::Picture& picture) {
  end.assign(picture);
  refresh();
}

void KestLabelButton::wFontColorNormal(ui::Color color) {
  font_color_normal_ = color;
  refresh();
}

void KestLabelButton::wFontColorMouse(ui::Color color) {
  font_color_mouse_ = color;
  refresh();
}

void KestLabelButton::wTextMargin(int margin) {
  text_margin_ = margin;
  refresh();
}

std::string KestLabelButton::shown_caption() const { return base::utf16_to_utf8(shown_); }

void KestLabelButton::start_typing() {
  ui::TimerService* service = timers();
  if (!service) {
    stop_typing();  // outside a window there is nothing to animate
    return;
  }
  timer_.start(*service, kTypingInterval);
}

void KestLabelButton::stop_typing() {
  timer_.stop();
  cycling_ = false;
  blanks_prepared_ = false;
  typing_position_ = 1;
}

void KestLabelButton::tick() {
  // A tick after the animation was stopped, or after the list was emptied, ends it and redraws the
  // full caption.
  if (!cycling_ || caption_list_.empty()) {
    stop_typing();
    refresh();
    return;
  }
  const std::u16string target = base::utf8_to_utf16(caption_list_[item_index_]);
  const int length = static_cast<int>(target.size());
  if (shown_.empty() && !blanks_prepared_) {
    blanks_prepared_ = true;
    shown_.assign(target.size(), kBlank);
  }
  // Typing stops one character short, and layout then fills in the whole caption: going from "Off"
  // to "On", three ticks erase, one makes "  ", one writes "O ", and the next stops and shows
  // "On".
  if (typing_position_ >= length) {
    stop_typing();
  } else if (blanks_prepared_) {
    const size_t at = static_cast<size_t>(typing_position_ - 1);
    if (shown_.size() <= at) shown_.resize(at + 1, kBlank);  // the list changed while typing
    shown_[at] = target[at];
    ++typing_position_;
  } else {
    shown_.pop_back();
  }
  refresh();
}

bool KestLabelButton::drawable() const { return !left_.empty() && !right_.empty() && !caption_list_.empty(); }

void KestLabelButton::layout() {
  if (!window() || !drawable()) return;  // captions are measured in the window's fonts
  const std::string& current = caption_list_[static_cast<size_t>(item_index_)];
  if (!cycling_) shown_ = base::utf8_to_utf16(current);
  widest_ = 0;
  for (const std::string& caption : caption_list_) widest_ = std::max(widest_, caption_width(*this, font(), caption));

  // Margins on both sides of the widest caption, between the two end pictures.
  const int new_width = left_.width() + right_.width() + widest_ + 2 * text_margin_;
  const int text_height = caption_size(*this, font(), current).height;
  // The pictures set the height when they are at least as tall as the text.
  pictures_set_height_ = left_.height() >= text_height;
  const int new_height = pictures_set_height_ ? left_.height() : text_height;
  const int new_left = realigned_left(left(), width(), new_width, AlignPosition);
  set_bounds(ui::Rect::of_size(new_left, top(), new_width, new_height));
}

void KestLabelButton::refresh() {
  layout();
  invalidate();
}

void KestLabelButton::paint(ui::Canvas& canvas) {
  if (!drawable()) return;
  layout();  // the font may have changed since the last layout
  // Pictures shorter than the text are centred vertically.
  const int picture_top = pictures_set_height_ ? 0 : height() / 2 - left_.height() / 2;
  const SkinPicture& left_end = hover_ ? left_mouse_ : left_;
  const SkinPicture& right_end = hover_ ? right_mouse_ : right_;
  ui::Font font = this->font();
  font.color = hover_ ? font_color_mouse_ : font_color_normal_;

  left_end.draw(canvas, ui::Point{0, picture_top});
  const std::string shown = shown_caption();
  const int text_width = caption_width(*this, font, shown);
  // Narrower captions are centred within the width of the widest one.
  const int centring = text_width < widest_ ? (widest_ - text_width) / 2 : 0;
  draw_caption(canvas, *this, font, ui::Point{left_end.width() + text_margin_ + centring, 0}, shown);
  // The right end is drawn flush with the right edge.
  right_end.draw(canvas, ui::Point{width() - right_end.width(), picture_top});
}

bool KestLabelButton::on_pointer_enter() {
  hover_ = true;
  refresh();
  return Control::on_pointer_enter();
}

bool KestLabelButton::on_pointer_leave() {
  hover_ = false;
  refresh();
  return Control::on_pointer_leave();
}

bool KestLabelButton::on_pointer_down(const ui::PointerEvent& event) {
  Control::on_pointer_down(event);
  return true;
}

bool KestLabelButton::on_pointer_up(const ui::PointerEvent& event) {
  Control::on_pointer_up(event);
  return true;
}

void KestLabelButton::on_click() {
  if (!caption_list_.empty()) {
    // Restarts typing from the first character and moves to the next caption; outside a window,
    // start_typing stops at once and the caption simply switches.
    typing_position_ = 1;
    cycling_ = true;
    select(item_index_ + 1);
    start_typing();
  }
  Control::on_click();
}

}  // namespace varnel::controls
