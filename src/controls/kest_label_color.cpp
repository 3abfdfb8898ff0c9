/*
 * Carries out the hover-colour label: each setter stores its value and repaints, and the setters
 * that change the text's extent (caption, auto size, word wrap, accelerators) run fit first.
 * Entering the pointer applies FontColorMouse, and leaving reapplies the stored FontColor.
 */
#include "controls/kest_label_color.h"

#include "ui/text.h"

namespace varnel::controls {

void KestLabelColor::wCaption(std::string caption) {
  caption_ = std::move(caption);
  fit();
  invalidate();
}

void KestLabelColor::wAlignment(ui::HAlign alignment) {
  alignment_ = alignment;
  invalidate();
}

void KestLabelColor::wAutoSize(bool auto_size) {
  auto_size_ = auto_size;
  fit();
  invalidate();
}

void KestLabelColor::wWordWrap(bool word_wrap) {
  word_wrap_ = word_wrap;
  fit();
  invalidate();
}

void KestLabelColor::wTransparent(bool transparent) {
  transparent_ = transparent;
  invalidate();
}

void KestLabelColor::wColor(ui::Color color) {
  color_ = color;
  invalidate();
}

void KestLabelColor::wShowAccelChar(bool show) {
  show_accel_char_ = show;
  fit();
  invalidate();
}

// Applied at once, even while the pointer is over the label, and kept for on_pointer_leave.
void KestLabelColor::wFontColor(ui::Color color) {
  font_color_ = color;
  set_font_color(color);
}

ui::TextFormat KestLabelColor::format() const {
  ui::TextFormat format;
  format.align = alignment_;
  format.word_wrap = word_wrap_;
  format.accelerators = show_accel_char_;
  return format;
}

// Measures with the current width as the wrap width. E.g. a right-aligned label at left 10 and
// width 100 whose text is 60 wide moves to left 50, so its right edge stays at 110. With word wrap
// only the height changes.
void KestLabelColor::fit() {
  ui::TextEngine* engine = text_engine();
  if (!auto_size_ || !engine) return;
  const ui::Size text = ui::measure_text(*engine, font(), caption_, format(), width());
  const int new_width = word_wrap_ ? width() : text.width;
  const int new_left = alignment_ == ui::HAlign::kRight ? left() + width() - new_width : left();
  set_bounds(ui::Rect::of_size(new_left, top(), new_width, text.height));
}

void KestLabelColor::paint(ui::Canvas& canvas) {
  fit();  // the font may have changed since the last paint
  if (!transparent_) canvas.fill(client_rect(), color_);
  if (ui::TextEngine* engine = text_engine()) {
    ui::draw_text(canvas, *engine, font(), caption_, client_rect(), format());
  }
}

bool KestLabelColor::on_pointer_enter() {
  set_font_color(FontColorMouse);
  return Control::on_pointer_enter();
}

bool KestLabelColor::on_pointer_leave() {
  set_font_color(font_color_);
  return Control::on_pointer_leave();
}

// Returns true whatever the base returns, so the press counts as handled.
bool KestLabelColor::on_pointer_down(const ui::PointerEvent& event) {
  Control::on_pointer_down(event);
  return true;
}

bool KestLabelColor::on_pointer_up(const ui::PointerEvent& event) {
  Control::on_pointer_up(event);
  return true;
}

}  // namespace varnel::controls
