#pragma once
// KestCheckBox: a check box drawn from one PNG strip of four square frames stacked top to
// bottom: unchecked, checked, unchecked under the pointer, checked under the pointer.
// Resizing it or setting its skin gives it the size of one frame. A click flips Checked before the window's
// click handler (OnClick) runs, so the handler reads the new state.
#include "controls/skin_picture.h"
#include "ui/control.h"

namespace varnel::controls {

class KestCheckBox : public ui::Control {
 public:
  KestCheckBox() = default;

  const ui::Picture& rSkin() const { return skin_.picture(); }
  void wSkin(const ui::Picture& picture);
  bool rChecked() const { return checked_; }
  void wChecked(bool checked);

  bool hovered() const { return hover_; }

  void paint(ui::Canvas& canvas) override;
  bool on_pointer_enter() override;
  bool on_pointer_leave() override;
  bool on_pointer_move(const ui::PointerEvent& event) override;
  // Presses stay with the control (after the window's hooks) and do not reach the parent.
  bool on_pointer_down(const ui::PointerEvent& event) override;
  bool on_pointer_up(const ui::PointerEvent& event) override;
  void on_click() override;

 protected:
  void resized() override;

 private:
  int frame_height() const;
  void set_hover(bool hover);

  SkinPicture skin_;
  bool checked_ = false;
  bool hover_ = false;
};

}  // namespace varnel::controls
