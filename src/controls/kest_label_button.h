#pragma once
// KestLabelButton: steps through a list of captions, one per click, between a left and a
// right end picture. A click types the new caption in: the old one disappears a character
// per tick from its end, the new one appears a character per tick from its start. The
// button is as wide as its widest caption, so its size stays put while it types.
//
// Its size follows its captions at each change while it is in a window and at each paint.
// Setting ItemIndex from code shows the new caption at once and ends any typing, so that
// no timer is left running.
#include <string>
#include <vector>

#include "controls/align.h"
#include "controls/skin_picture.h"
#include "ui/color.h"
#include "ui/control.h"
#include "ui/timers.h"

namespace varnel::controls {

class KestLabelButton : public ui::Control {
 public:
  KestLabelButton();

  const std::vector<std::string>& rCaptionList() const { return caption_list_; }
  // Copies the list; an index past its end selects the first caption.
  void wCaptionList(std::vector<std::string> captions);
  // The caption shown after the last click.
  int rItemIndex() const { return item_index_; }
  // Ignored while the list is empty; past the end selects the first caption, below 0 the
  // last.
  void wItemIndex(int index);

  const ui::Picture& rLeftSkinButton() const { return left_.picture(); }
  void wLeftSkinButton(const ui::Picture& picture) { assign(left_, picture); }
  const ui::Picture& rRightSkinButton() const { return right_.picture(); }
  void wRightSkinButton(const ui::Picture& picture) { assign(right_, picture); }
  const ui::Picture& rLeftSkinButtonMouse() const { return left_mouse_.picture(); }
  void wLeftSkinButtonMouse(const ui::Picture& picture) { assign(left_mouse_, picture); }
  const ui::Picture& rRightSkinButtonMouse() const { return right_mouse_.picture(); }
  void wRightSkinButtonMouse(const ui::Picture& picture) { assign(right_mouse_, picture); }

  ui::Color rFontColorNormal() const { return font_color_normal_; }
  void wFontColorNormal(ui::Color color);
  ui::Color rFontColorMouse() const { return font_color_mouse_; }
  void wFontColorMouse(ui::Color color);
  int rTextMargin() const { return text_margin_; }
  void wTextMargin(int margin);

  // Taken at the next paint.
  TAligmentPosition AlignPosition = TAligmentPosition::apLeft;

  // The caption as shown now, blanks and half-typed text included.
  std::string shown_caption() const;
  bool typing() const { return timer_.running(); }
  bool hovered() const { return hover_; }

  void paint(ui::Canvas& canvas) override;
  bool on_pointer_enter() override;
  bool on_pointer_leave() override;
  // Presses stay with the control (after the window's hooks) and do not reach the parent.
  bool on_pointer_down(const ui::PointerEvent& event) override;
  bool on_pointer_up(const ui::PointerEvent& event) override;
  void on_click() override;

 protected:
  void window_changed() override { layout(); }

 private:
  // One step of the typing animation.
  void tick();
  void assign(SkinPicture& end, const ui::Picture& picture);
  void select(int index);
  void start_typing();
  void stop_typing();
  // Both end pictures and a caption are there.
  bool drawable() const;
  // Sizes the button to its widest caption and realigns it.
  void layout();
  void refresh();

  std::vector<std::string> caption_list_;
  int item_index_ = 0;
  // PNG pictures: drawn by their alpha.
  SkinPicture left_, right_, left_mouse_, right_mouse_;
  ui::Color font_color_normal_{0, 0, 0, 255};
  ui::Color font_color_mouse_{0, 0, 0, 255};
  int text_margin_ = 0;

  // Counted in UTF-16 units, as the typing steps through the caption.
  std::u16string shown_;
  int widest_ = 0;
  int typing_position_ = 1;
  bool cycling_ = false;
  bool blanks_prepared_ = false;
  bool hover_ = false;
  bool pictures_set_height_ = true;
  ui::Timer timer_;
};

}  // namespace varnel::controls
