#pragma once
// A windowless multi-line text label that can show its text from any line on, so that a
// text taller than the label can be scrolled line by line by an outside slider. Each paint
// of an enabled label reports through OnCaptionChange how many lines lie beyond its height;
// the owner sets its slider's range from that and the slider's position as ScrollPos.
//
// The first paint of a new caption lays it out at the label's width and stores the laid-out
// lines back into Caption, each ending with CR LF, so that the count and the breaks the owner
// reads come from one and the same layout.
#include <functional>
#include <string>

#include "ui/color.h"
#include "ui/control.h"
#include "ui/text_layout.h"

namespace varnel::controls {

enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TEllipsisPosition { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };

class TSPCustomLabel : public ui::Control {
 public:
  static constexpr int kDefaultWidth = 65;
  static constexpr int kDefaultHeight = 17;
  // The engraved look of a disabled label, as the system draws it.
  static constexpr uint32_t kHighlightBgr = 0xFFFFFF;
  static constexpr uint32_t kShadowBgr = 0xA0A0A0;

  TSPCustomLabel();

  const std::string& rCaption() const { return caption_; }
  void wCaption(std::string caption);
  int rScrollPos() const { return scroll_pos_; }
  // Not clamped here: a paint keeps the last valid top line for a position past the end.
  void wScrollPos(int value);

  ui::HAlign rAlignment() const { return alignment_; }
  void wAlignment(ui::HAlign alignment);
  TTextLayout rLayout() const { return layout_; }
  void wLayout(TTextLayout layout);
  bool rWordWrap() const { return word_wrap_; }
  void wWordWrap(bool word_wrap);
  bool rAutoSize() const { return auto_size_; }
  // Turning it on resets EllipsisPosition to epNone.
  void wAutoSize(bool auto_size);
  TEllipsisPosition rEllipsisPosition() const { return ellipsis_; }
  // Anything but epNone turns AutoSize off.
  void wEllipsisPosition(TEllipsisPosition ellipsis);
  bool rShowAccelChar() const { return show_accel_char_; }
  void wShowAccelChar(bool show);
  ui::Control* rFocusControl() const { return focus_control_; }
  void wFocusControl(ui::Control* control) { focus_control_ = control; }
  bool rTransparent() const { return transparent_; }
  void wTransparent(bool transparent);
  // Kept for windows drawn on glass; our windows have none, so it changes nothing drawn.
  int rGlowSize() const { return glow_size_; }
  void wGlowSize(int size) { glow_size_ = size; }
  ui::Color rColor() const { return color_; }
  void wColor(ui::Color color);
  // The same as set_font: an auto-sized label fits itself to any new font.
  void wFont(const ui::Font& font) { set_font(font); }

  // Raised on every paint of an enabled label: max is the number of lines beyond the
  // label's height (0 when the text fits), min is always 0; both may be changed.
  std::function<void(TSPCustomLabel& sender, int& max, int& min)> OnCaptionChange;

  // The accelerator key (upper-case) of the caption, or 0 when it has none.
  int accelerator() const;
  // Focuses FocusControl when `key` is the caption's accelerator and the label may pass
  // it on; says whether it did.
  bool DialogChar(int key);

  // The line shown at the top by the last paint.
  int current_line() const { return current_line_; }

  void paint(ui::Canvas& canvas) override;

 protected:
  void window_changed() override { adjust_bounds(); }
  void font_changed() override { adjust_bounds(); }

 private:
  ui::TextFormat text_format() const;
  // Fits the bounds to the text when AutoSize is on (and a text engine is there to measure).
  void adjust_bounds();
  // Lays out the caption at the label's width, stores the laid-out lines as the caption
  // and returns how many there are.
  int count_lines(ui::TextEngine& engine);
  // How far the text moves up, from the line count, ScrollPos and the last top line.
  int scroll_offset(int lines, int line_height);

  std::string caption_;
  int scroll_pos_ = 0;
  ui::HAlign alignment_ = ui::HAlign::kLeft;
  TTextLayout layout_ = tlTop;
  bool word_wrap_ = false;
  bool auto_size_ = true;
  TEllipsisPosition ellipsis_ = epNone;
  bool show_accel_char_ = true;
  ui::Control* focus_control_ = nullptr;
  bool transparent_ = true;
  int glow_size_ = 0;
  ui::Color color_ = ui::color_from_bgr(0xF0F0F0);

  int line_count_ = 0;
  int line_height_ = 0;
  int current_line_ = 0;
};

// The label as windows place it.
class TSPLabel final : public TSPCustomLabel {};

}  // namespace varnel::controls
