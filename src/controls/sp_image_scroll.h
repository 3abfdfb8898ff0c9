#pragma once
// TSPImageScroll: a vertical strip of pictures (the mod's screenshots) in square cells of
// side MaxImageHeight, SpaceImages apart. Each picture is fitted into its cell less Margin
// on every side, its proportions kept, and may be framed by a soft shadow drawn from
// sixteen small pieces. Scroll moves the strip by one cell with a short animation on a
// timer of ScrollSpeed milliseconds; FindFirst and FindNext tell the owner whether there
// is more to see below and above. A press and release on the same picture reports it.
#include <array>
#include <functional>
#include <vector>

#include "ui/color.h"
#include "ui/control.h"
#include "ui/picture.h"
#include "ui/timers.h"

namespace varnel::controls {

class TSPImageScroll : public ui::Control {
 public:
  static constexpr int kMinImageHeight = 32;
  static constexpr int kMaxGridLineWidth = 4;
  static constexpr int kMinScrollSpeed = 1;
  static constexpr int kMaxScrollSpeed = 1000;
  static constexpr int kShadowPieceCount = 16;

  TSPImageScroll();

  // Appends the picture, placed in the next cell; repaints unless updates are locked.
  void AddPicture(ui::Picture picture);
  // Removes every picture and returns to the top, ending a running scroll.
  void Clear();
  // While locked the strip draws nothing; unlocking repaints.
  void LockUpdate();
  void UnlockUpdate();
  bool update_locked() const { return locked_; }

  // step > 0 moves the strip down by one cell (the pictures move up), step < 0 up; the
  // magnitude is the animation's pixels per tick. Ignored while a scroll runs.
  void Scroll(int step);
  bool scrolling() const { return scrolling_; }
  // Pictures lie below the visible cells.
  bool FindFirst() const;
  // The strip can scroll back up.
  bool FindNext() const;
  int first_visible() const { return first_; }

  // Makes that entry current, raises OnImageClick and returns its picture (nullptr for an
  // index outside the list).
  const ui::Picture* fPicture(int index);
  int rImagesCount() const { return static_cast<int>(entries_.size()); }
  int current_index() const { return current_; }
  // The entry's current rectangle on the control.
  ui::Rect image_rect(int index) const;

  int rMaxImageHeight() const { return cell_; }
  // At least kMinImageHeight.
  void wMaxImageHeight(int value);
  int SpaceImages = 0;
  int Margin = 0;
  int rScrollSpeed() const { return scroll_speed_; }
  // 1..1000 milliseconds per animation tick.
  void wScrollSpeed(int value);
  bool DrawShadow = false;
  bool rShowGrid() const { return show_grid_; }
  void wShowGrid(bool show);
  int rGridLineWidth() const { return grid_line_width_; }
  // Above 0 stores at most 4; 0 or less turns ShowGrid off and keeps the width.
  void wGridLineWidth(int value);
  ui::Color GridColor{0, 0, 0, 255};
  // Piece n (1..16) of the shadow frame; the host hands over the skin's "PngImage_n".
  void wShadowPiece(int n, const ui::Picture& picture);

  std::function<void(TSPImageScroll& sender, const ui::Picture& image, int& index)> OnImageClick;

  void paint(ui::Canvas& canvas) override;
  bool on_pointer_down(const ui::PointerEvent& event) override;
  bool on_pointer_up(const ui::PointerEvent& event) override;
  bool on_pointer_move(const ui::PointerEvent& event) override;

 protected:
  void resized() override { fit_width(); }

 private:
  struct Entry {
    ui::Picture picture;
    int index = 0;
    ui::Rect rect{};
  };

  int pitch() const;
  // One past the last visible entry (not limited to the count).
  int visible_end() const;
  int visible_count() const;
  ui::Rect fitted(const ui::Picture& picture, int cell) const;
  void fit_width();
  void tick();
  void move_entries(int dy);
  void paint_shadow(ui::Canvas& canvas, ui::Rect rect) const;

  std::vector<Entry> entries_;
  int cell_ = kMinImageHeight;
  int scroll_speed_ = 0;
  bool show_grid_ = false;
  int grid_line_width_ = 0;
  std::array<ui::Picture, kShadowPieceCount> shadow_;

  int first_ = 0;
  bool scrolling_ = false;
  bool downward_ = true;
  int step_ = 0;
  int moved_ = 0;
  int scrolled_ = 0;  // pixels the entries stand above their cells
  bool locked_ = false;
  int pressed_ = -1;
  int current_ = 0;
  ui::Timer timer_;
};

}  // namespace varnel::controls
