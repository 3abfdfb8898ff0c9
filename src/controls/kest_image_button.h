#pragma once
// KestImageButton: a picture button with four looks (normal, hover, pressed, disabled),
// taken from one PNG strip of four frames side by side (SkinEnable) or from four bitmaps.
// A paint that shows the hover or the pressed look clears that flag, so those looks last
// until the next paint. Without a picture the button is a 30 x 30 outline. Its size follows
// the look at each change and each paint.
//
// It takes pointer enter, leave, down and up for itself; a window attaches click, double
// click and move through `handlers`. `Alpha` and `AlphaBlendValue` are kept with the button
// but draw nothing different: no window uses them.
#include <string>

#include "controls/skin_picture.h"
#include "ui/control.h"
#include "ui/text_layout.h"

namespace varnel::controls {

class KestImageButton : public ui::Control {
 public:
  KestImageButton();

  bool SkinEnable = false;
  bool MouseActionsDisable = false;  // stored only

  const ui::Picture& rSkinImage() const { return skin_.picture(); }
  void wSkinImage(const ui::Picture& picture) { skin_.assign(picture); }
  // The look at rest in bitmap mode: copies, shows the button at the bitmap's size and
  // repaints.
  const ui::Picture& rBitmapDisable() const { return normal_.picture(); }
  void wBitmapDisable(const ui::Picture& picture);
  const ui::Picture& rBitmapMove() const { return hover_look_.picture(); }
  void wBitmapMove(const ui::Picture& picture) { hover_look_.assign(picture); }
  const ui::Picture& rBitmapDown() const { return down_look_.picture(); }
  void wBitmapDown(const ui::Picture& picture) { down_look_.assign(picture); }
  const ui::Picture& rBitmapEnabledFalse() const { return disabled_look_.picture(); }
  void wBitmapEnabledFalse(const ui::Picture& picture) { disabled_look_.assign(picture); }

  const std::string& rCaption() const { return caption_; }
  void wCaption(std::string caption);
  bool rAlpha() const { return alpha_; }
  void wAlpha(bool alpha);
  int rAlphaBlendValue() const { return alpha_blend_value_; }
  void wAlphaBlendValue(int value);  // kept within 0..255

  bool hovered() const { return hover_; }
  bool pressed() const { return pressed_; }

  void paint(ui::Canvas& canvas) override;
  bool on_pointer_enter() override;
  bool on_pointer_leave() override;
  bool on_pointer_down(const ui::PointerEvent& event) override;
  bool on_pointer_up(const ui::PointerEvent& event) override;

 private:
  void paint_strip(ui::Canvas& canvas);
  void paint_bitmaps(ui::Canvas& canvas);
  // The size of the look the flags select.
  ui::Size look_size() const;
  void layout();
  void refresh();

  SkinPicture skin_;
  // Bitmaps are drawn with their key colour left out.
  SkinPicture normal_{true}, hover_look_{true}, down_look_{true}, disabled_look_{true};
  std::string caption_;
  bool alpha_ = false;
  int alpha_blend_value_ = 0;
  bool hover_ = false;
  bool pressed_ = false;
};

}  // namespace varnel::controls
