#pragma once
// KestSlider: a vertical slider made of a track picture, stretched over the full height,
// and a thumb picture of two frames side by side (normal, under the pointer). Position runs
// from 0 (thumb at the top) to Max (thumb at the bottom); every change is reported through
// OnScroll. A press on the thumb drags it; a press elsewhere on the track moves it there.
//
// A slider no taller than its thumb has no travel: its thumb stays at the top and presses
// on the track and drags leave the position alone.
#include <functional>
#include <optional>

#include "controls/skin_picture.h"
#include "ui/control.h"

namespace varnel::controls {

class KestSlider : public ui::Control {
 public:
  KestSlider() = default;

  // Each copies the picture, fits the width and repaints.
  const ui::Picture& rSliderImage() const { return track_.picture(); }
  void wSliderImage(const ui::Picture& picture);
  const ui::Picture& rSliderButton() const { return thumb_.picture(); }
  void wSliderButton(const ui::Picture& picture);

  int Max = 100;  // the position that the bottom of the travel stands for
  int Min = 0;    // stored only: positions start at 0

  int rPosition() const { return position_; }
  // Ignored while Max is not positive; otherwise clamped to 0..Max, moves the thumb and
  // raises OnScroll.
  void wPosition(int position);
  // The handler may change the position it is given; it is kept within 0..Max.
  std::function<void(KestSlider& sender, int& position)> OnScroll;

  int thumb_top() const { return thumb_top_; }
  bool dragging() const { return dragging_; }
  bool thumb_hovered() const { return thumb_hover_; }

  void paint(ui::Canvas& canvas) override;
  bool on_pointer_enter() override;
  bool on_pointer_leave() override;
  bool on_pointer_down(const ui::PointerEvent& event) override;
  bool on_pointer_up(const ui::PointerEvent& event) override;
  bool on_pointer_move(const ui::PointerEvent& event) override;

 protected:
  void resized() override { fit_width(); }

 private:
  int thumb_height() const { return thumb_.height(); }
  int frame_width() const { return thumb_.width() / 2; }
  // Pixels the thumb's top can move: the height less the thumb's.
  int travel() const { return height() - thumb_height(); }
  int position_at(int top) const;
  int draw_offset() const { return thumb_hover_ ? -frame_width() : 0; }
  ui::Rect thumb_rect() const;
  // Where the track is drawn; nothing while a picture is missing.
  std::optional<ui::Rect> track_rect() const;
  void fit_width();
  void scroll();

  // Transparent pictures here are PNGs drawn by their alpha, not by a key colour.
  SkinPicture track_;
  SkinPicture thumb_;
  int position_ = 0;
  int thumb_top_ = 0;
  int grab_offset_ = 0;
  bool dragging_ = false;
  bool thumb_hover_ = false;
};

}  // namespace varnel::controls
