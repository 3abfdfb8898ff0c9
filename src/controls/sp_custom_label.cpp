/*
 * Turns the label's settings into a ui::TextFormat used both for measuring and drawing, and fits
 * the bounds to the text under AutoSize. An enabled paint lays out the caption through
 * count_lines, which overwrites caption_ with CR LF-ended lines. It then reports the overflow
 * through OnCaptionChange and draws from the line that scroll_offset picks. A disabled paint draws
 * the caption twice, one pixel apart, in two fixed colours and skips all of that. DialogChar
 * matches a key against the caption's accelerator to move focus.
 */
#include "controls/sp_custom_label.h"

#include <algorithm>
#include <cctype>

#include "ui/text.h"
#include "ui/window.h"

namespace varnel::controls {

using ui::Rect;

namespace {

constexpr std::string_view kLineEnd = "\r\n";

ui::VAlign valign_of(TTextLayout layout) {
  switch (layout) {
    case tlCenter:
      return ui::VAlign::kCenter;
    case tlBottom:
      return ui::VAlign::kBottom;
    case tlTop:
      break;
  }
  return ui::VAlign::kTop;
}

ui::Ellipsis ellipsis_of(TEllipsisPosition position) {
  switch (position) {
    case epPathEllipsis:
      return ui::Ellipsis::kPath;
    case epEndEllipsis:
      return ui::Ellipsis::kEnd;
    case epWordEllipsis:
      return ui::Ellipsis::kWord;
    case epNone:
      break;
  }
  return ui::Ellipsis::kNone;
}

}  // namespace

TSPCustomLabel::TSPCustomLabel() { set_bounds(Rect::of_size(0, 0, kDefaultWidth, kDefaultHeight)); }

void TSPCustomLabel::wCaption(std::string caption) {
  if (caption == caption_) return;
  caption_ = std::move(caption);
  adjust_bounds();
  invalidate();
}

void TSPCustomLabel::wScrollPos(int value) {
  scroll_pos_ = value;
  invalidate();
}

void TSPCustomLabel::wAlignment(ui::HAlign alignment) {
  alignment_ = alignment;
  invalidate();
}

void TSPCustomLabel::wLayout(TTextLayout layout) {
  layout_ = layout;
  invalidate();
}

void TSPCustomLabel::wWordWrap(bool word_wrap) {
  if (word_wrap == word_wrap_) return;
  word_wrap_ = word_wrap;
  adjust_bounds();
  invalidate();
}

void TSPCustomLabel::wAutoSize(bool auto_size) {
  auto_size_ = auto_size;
  // AutoSize and an ellipsis exclude each other: turning AutoSize on clears the ellipsis.
  if (auto_size) ellipsis_ = epNone;
  adjust_bounds();
  invalidate();
}

void TSPCustomLabel::wEllipsisPosition(TEllipsisPosition ellipsis) {
  ellipsis_ = ellipsis;
  if (ellipsis != epNone) auto_size_ = false;
  invalidate();
}

void TSPCustomLabel::wShowAccelChar(bool show) {
  show_accel_char_ = show;
  adjust_bounds();
  invalidate();
}

void TSPCustomLabel::wTransparent(bool transparent) {
  transparent_ = transparent;
  invalidate();
}

void TSPCustomLabel::wColor(ui::Color color) {
  color_ = color;
  invalidate();
}

ui::TextFormat TSPCustomLabel::text_format() const {
  ui::TextFormat format;
  format.align = alignment_;
  format.layout = valign_of(layout_);
  format.word_wrap = word_wrap_;
  // Even a set ellipsis is ignored while AutoSize is on.
  format.ellipsis = auto_size_ ? ui::Ellipsis::kNone : ellipsis_of(ellipsis_);
  format.accelerators = show_accel_char_;
  return format;
}

void TSPCustomLabel::adjust_bounds() {
  ui::TextEngine* engine = text_engine();
  if (!auto_size_ || !engine) return;
  // An empty caption still takes one line, as a single space would.
  const std::string_view text = caption_.empty() ? std::string_view(" ") : std::string_view(caption_);
  // The current width is the measuring limit, so under word wrap the text breaks at the present
  // width.
  const ui::Size size = ui::measure_text(*engine, font(), text, text_format(), width());
  const int right = this->left() + width();
  // A right-aligned label keeps its right edge. With left 100, width 60 and a measured width of
  // 40, right is 160 and the new left is 120.
  const int left = alignment_ == ui::HAlign::kRight ? right - size.width : this->left();
  set_bounds(Rect::of_size(left, top(), size.width, size.height));
}

int TSPCustomLabel::count_lines(ui::TextEngine& engine) {
  const std::vector<std::string> lines =
      word_wrap_ ? ui::wrap_text(engine, font(), caption_, width()) : ui::split_lines(caption_);
  std::string laid_out;
  for (const std::string& line : lines) {
    laid_out += line;
    laid_out += kLineEnd;
  }
  caption_ = std::move(laid_out);
  return static_cast<int>(lines.size());
}

int TSPCustomLabel::scroll_offset(int lines, int line_height) {
  // Text that fits the height is not scrolled, whatever ScrollPos says.
  if (lines * line_height <= height()) return 0;
  // A negative position would push the text below its first line; it counts as the top.
  const int wanted = std::max(scroll_pos_, 0);
  // A position past the last line keeps the previous top line. With 10 lines, ScrollPos 12 leaves
  // current_line_ alone, while ScrollPos 3 sets it and moves the text up by 3 line heights.
  if (wanted <= lines - 1) current_line_ = wanted;
  return current_line_ * line_height;
}

void TSPCustomLabel::paint(ui::Canvas& canvas) {
  ui::TextEngine* engine = text_engine();
  if (!engine) return;
  const Rect area = client_rect();
  if (!transparent_) canvas.fill(area, color_);
  const ui::TextFormat format = text_format();
  if (!enabled()) {
    ui::Font engraved = font();
    engraved.color = ui::color_from_bgr(kHighlightBgr);
    ui::draw_text(canvas, *engine, engraved, caption_, area.moved(1, 1), format);
    engraved.color = ui::color_from_bgr(kShadowBgr);
    ui::draw_text(canvas, *engine, engraved, caption_, area, format);
    return;
  }
  // An empty caption counts 0 lines and is not rewritten.
  line_count_ = caption_.empty() ? 0 : count_lines(*engine);
  line_height_ = engine->metrics(font()).line_height();
  int max = 0;
  int min = 0;
  // max counts the lines that do not fit: 10 lines of 15 px in a 60 px label give 10 - 4 = 6. A
  // line height of 0 leaves it at 0 and avoids the division.
  if (line_height_ > 0 && line_count_ * line_height_ > height()) max = line_count_ - height() / line_height_;
  if (OnCaptionChange) OnCaptionChange(*this, max, min);
  const int offset = line_height_ > 0 ? scroll_offset(line_count_, line_height_) : 0;
  ui::draw_text(canvas, *engine, font(), caption_, area, format, offset);
}

int TSPCustomLabel::accelerator() const {
  // A doubled && is skipped as a pair, so "&&Save &As" yields 'A'. A trailing & alone yields 0.
  for (size_t i = 0; i + 1 < caption_.size(); ++i) {
    if (caption_[i] != '&') continue;
    if (caption_[i + 1] != '&') return std::toupper(static_cast<unsigned char>(caption_[i + 1]));
    ++i;
  }
  return 0;
}

bool TSPCustomLabel::DialogChar(int key) {
  // A key of 0 is refused first, since accelerator() returns 0 for a caption without one.
  if (!focus_control_ || !enabled() || !show_accel_char_ || key == 0 || key != accelerator()) return false;
  if (!focus_control_->usable() || !focus_control_->window()) return false;
  focus_control_->window()->set_focus(focus_control_);
  return true;
}

}  // namespace varnel::controls
