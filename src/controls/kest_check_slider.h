#pragma once
// KestCheckSlider: a two-position switch with a caption on each side, laid out from left to
// right as left end, left caption area, knob, right caption area, right end, from fourteen
// GIF pieces. Pressing a side switches it on; a click is reported (OnClick) only when the
// press changed the position. It sizes itself to its captions at each change while it is in a
// window and at each paint.
#include <array>
#include <cstddef>
#include <string>

#include "controls/align.h"
#include "controls/skin_picture.h"
#include "ui/control.h"
#include "ui/text_layout.h"

namespace varnel::controls {

enum class TEnabledPosition { epLeft, epRight };

enum class CheckSliderPiece {
  LEnabled1,       // left end, left side on
  LEnabled2,       // left caption area, left side on
  LEnabledCenter,  // knob, left side on
  REnabled1,       // right caption area, right side on
  REnabled2,       // right end, right side on
  REnabledCenter,  // knob, right side on
  LDisable2,       // left end, left side off
  DisableCenter,   // caption area of the side that is off
  RDisable1,       // right end, right side off
  LEnabledCenterMouse,  // knob while the pointer is over the right side (off)
  REnabledCenterMouse,  // knob while the pointer is over the left side (off)
  LDisableMouse2,       // the off left side's end under the pointer
  DisableCenterMouse,   // the off side's caption area under the pointer
  RDisableMouse1,       // the off right side's end under the pointer
};
inline constexpr size_t kCheckSliderPieces = 14;

class KestCheckSlider : public ui::Control {
 public:
  KestCheckSlider() = default;

  TEnabledPosition rEnabledPosition() const { return enabled_position_; }
  void wEnabledPosition(TEnabledPosition position);
  const std::string& rCaptionLeft() const { return caption_left_; }
  void wCaptionLeft(std::string caption);
  const std::string& rCaptionRight() const { return caption_right_; }
  void wCaptionRight(std::string caption);
  int rTextMargin() const { return text_margin_; }
  void wTextMargin(int margin);  // a negative margin is stored as 0
  // Taken at the next paint.
  TAligmentPosition AlignPosition = TAligmentPosition::apLeft;

  // The pieces, by their names; each setter copies and repaints.
  const ui::Picture& rPiece(CheckSliderPiece piece) const { return part(piece).picture(); }
  void wPiece(CheckSliderPiece piece, const ui::Picture& picture);

  bool hovered() const { return hover_; }
  // The left side's hit rectangle as of the last layout.
  ui::Rect left_side() const { return left_side_; }

  void paint(ui::Canvas& canvas) override;
  bool on_pointer_enter() override;
  bool on_pointer_leave() override;
  bool on_pointer_down(const ui::PointerEvent& event) override;
  bool on_pointer_up(const ui::PointerEvent& event) override;
  bool on_pointer_move(const ui::PointerEvent& event) override;
  void on_click() override;

 protected:
  void window_changed() override { layout(); }

 private:
  struct Pieces {
    const SkinPicture& left_end;
    const SkinPicture& left_area;
    const SkinPicture& knob;
    const SkinPicture& right_area;
    const SkinPicture& right_end;
  };
  Pieces pieces() const;
  struct Extents {
    ui::Size left;  // the left caption's width and the line height
    int right_width;
  };
  Extents extents() const;
  // Sizes the control to its captions, realigns it and sets the left side's rectangle.
  void layout();
  void refresh();
  bool complete() const;
  const SkinPicture& part(CheckSliderPiece piece) const { return pieces_[static_cast<size_t>(piece)]; }
  // Whether a point lies over the side that is off.
  bool over_off_side(ui::Point at) const;

  TEnabledPosition enabled_position_ = TEnabledPosition::epLeft;
  std::string caption_left_;
  std::string caption_right_;
  int text_margin_ = 0;
  // GIF pieces carry their own transparency; they are drawn by it.
  std::array<SkinPicture, kCheckSliderPieces> pieces_{};

  bool hover_ = false;
  bool changed_ = false;
  ui::Rect left_side_{};
};

}  // namespace varnel::controls
