#pragma once
// KestLabelColor: a text label whose font colour changes while the pointer is over it, for
// the links and captions of the windows. Leaving it always restores FontColor, not the
// colour the font had before.
//
// The label itself is a plain one: caption, alignment, auto size, word wrap, transparent
// background. Under AutoSize it takes the size of its text at each change and paint (with
// word wrap it keeps its width); a right-aligned label keeps its right edge.
#include <string>

#include "ui/color.h"
#include "ui/control.h"
#include "ui/text_layout.h"

namespace varnel::controls {

class KestLabelColor : public ui::Control {
 public:
  KestLabelColor() = default;

  const std::string& rCaption() const { return caption_; }
  void wCaption(std::string caption);
  ui::HAlign rAlignment() const { return alignment_; }
  void wAlignment(ui::HAlign alignment);
  bool rAutoSize() const { return auto_size_; }
  void wAutoSize(bool auto_size);
  bool rWordWrap() const { return word_wrap_; }
  void wWordWrap(bool word_wrap);
  bool rTransparent() const { return transparent_; }
  void wTransparent(bool transparent);
  ui::Color rColor() const { return color_; }
  void wColor(ui::Color color);
  // "&" marks an accelerator and is not shown; "&&" shows "&".
  bool rShowAccelChar() const { return show_accel_char_; }
  void wShowAccelChar(bool show);

  // Sets the font colour at once and remembers it for leaving.
  ui::Color rFontColor() const { return font_color_; }
  void wFontColor(ui::Color color);
  ui::Color FontColorMouse{0, 0, 0, 255};  // stored only; taken on entering

  void paint(ui::Canvas& canvas) override;
  bool on_pointer_enter() override;
  bool on_pointer_leave() override;
  // Presses stay with the control (after the window's hooks) and do not reach the parent.
  bool on_pointer_down(const ui::PointerEvent& event) override;
  bool on_pointer_up(const ui::PointerEvent& event) override;

 protected:
  void window_changed() override { fit(); }

 private:
  ui::TextFormat format() const;
  // Takes the size of the text under AutoSize.
  void fit();

  std::string caption_;
  ui::HAlign alignment_ = ui::HAlign::kLeft;
  bool auto_size_ = true;
  bool word_wrap_ = false;
  bool transparent_ = false;
  ui::Color color_{0xF0, 0xF0, 0xF0, 0xFF};  // the system's face colour
  bool show_accel_char_ = true;
  ui::Color font_color_{0, 0, 0, 255};
};

}  // namespace varnel::controls
