#pragma once
// KestStechButton: a push button stretched from three part pictures (left end, middle,
// right end), with a second set for the hover look and a caption over it. It can size
// itself to its caption, keep one edge or its centre in place when its width changes, and
// keep a neighbouring control beside itself.
//
// Its geometry follows its pictures and caption: at each change while it is in a window,
// and again at each paint (which catches a change of font). It takes pointer enter,
// leave, down and up for itself; a window attaches click and double click through
// `handlers` (OnClick, OnDblClick).
#include <string>

#include "controls/align.h"
#include "controls/skin_picture.h"
#include "ui/color.h"
#include "ui/control.h"

namespace varnel::controls {

enum class TNearMovedControl { nmLeft, nmNone, nmRight };

class KestStechButton : public ui::Control {
 public:
  KestStechButton() = default;

  // The parts of the normal look and of the hover look; each setter copies and repaints.
  const ui::Picture& rLeftPartButton() const { return left_.picture(); }
  void wLeftPartButton(const ui::Picture& picture) { assign(left_, picture); }
  const ui::Picture& rCenterPartButton() const { return center_.picture(); }
  void wCenterPartButton(const ui::Picture& picture) { assign(center_, picture); }
  const ui::Picture& rRightPartButton() const { return right_.picture(); }
  void wRightPartButton(const ui::Picture& picture) { assign(right_, picture); }
  const ui::Picture& rLeftPartButtonMouse() const { return left_mouse_.picture(); }
  void wLeftPartButtonMouse(const ui::Picture& picture) { assign(left_mouse_, picture); }
  const ui::Picture& rCenterPartButtonMouse() const { return center_mouse_.picture(); }
  void wCenterPartButtonMouse(const ui::Picture& picture) { assign(center_mouse_, picture); }
  const ui::Picture& rRightPartButtonMouse() const { return right_mouse_.picture(); }
  void wRightPartButtonMouse(const ui::Picture& picture) { assign(right_mouse_, picture); }

  const std::string& rCaption() const { return caption_; }
  void wCaption(std::string caption);
  ui::Color rFontColorNormal() const { return font_color_normal_; }
  void wFontColorNormal(ui::Color color);
  bool rAutoSize() const { return auto_size_; }
  void wAutoSize(bool auto_size);
  int rTextMargin() const { return text_margin_; }
  void wTextMargin(int margin);  // a negative margin is stored as 0
  int rRightMargin() const { return right_margin_; }
  void wRightMargin(int margin);
  int rTopMarginText() const { return top_margin_text_; }
  void wTopMarginText(int margin);
  // Keys out the part pictures' transparent colour; pictures set later follow the flag.
  bool rTransparent() const { return transparent_; }
  void wTransparent(bool transparent);

  // Taken at the next paint.
  ui::Color FontColorMouse{0, 0, 0, 255};
  TAligmentPosition AlignPosition = TAligmentPosition::apLeft;
  // The neighbour kept beside the button; it must outlive the button or be cleared first.
  ui::Control* NearControl = nullptr;
  TNearMovedControl NearMovedControl = TNearMovedControl::nmLeft;

  bool hovered() const { return hover_; }
  bool pressed() const { return pressed_; }
  // Whether the hover look is the one shown: under the pointer and not held down.
  bool shows_hover_look() const { return hover_ && !pressed_; }

  void paint(ui::Canvas& canvas) override;
  bool on_pointer_enter() override;
  bool on_pointer_leave() override;
  bool on_pointer_down(const ui::PointerEvent& event) override;
  bool on_pointer_up(const ui::PointerEvent& event) override;

 protected:
  void window_changed() override { layout(); }

 private:
  struct Look {
    const SkinPicture& left;
    const SkinPicture& center;
    const SkinPicture& right;
  };
  Look look() const;
  // The right end exists for both looks exactly when the hover look has one.
  bool has_right_end() const { return !right_mouse_.empty(); }
  void assign(SkinPicture& part, const ui::Picture& picture);
  ui::Font caption_font() const;
  // Height from the look's middle picture, width from the caption under AutoSize, then the
  // realignment and the neighbour.
  void layout();
  void refresh();
  void place_near_control();

  SkinPicture left_, center_, right_;
  SkinPicture left_mouse_, center_mouse_, right_mouse_;
  std::string caption_;
  ui::Color font_color_normal_{0, 0, 0, 255};
  bool auto_size_ = false;
  int text_margin_ = 0;
  int right_margin_ = 0;
  int top_margin_text_ = 0;
  bool transparent_ = false;
  bool hover_ = false;
  bool pressed_ = false;
};

}  // namespace varnel::controls
