#pragma once
// A picture that a skinned control owns, with the transparent flag of the design: a
// transparent picture without an alpha channel of its own (a bitmap) leaves out its key
// colour, the colour of its bottom-left pixel; a picture with alpha is drawn by its alpha.
#include "ui/canvas.h"
#include "ui/geometry.h"
#include "ui/picture.h"

namespace varnel::controls {

class SkinPicture {
 public:
  SkinPicture() = default;
  explicit SkinPicture(bool transparent) : transparent_(transparent) {}

  // Copies the picture; the transparent flag stays as it is.
  void assign(const ui::Picture& picture);
  const ui::Picture& picture() const { return picture_; }
  bool empty() const { return picture_.empty(); }
  int width() const { return picture_.width(); }
  int height() const { return picture_.height(); }

  bool transparent() const { return transparent_; }
  void set_transparent(bool transparent) { transparent_ = transparent; }

  // In its own size at `at`; an empty picture draws nothing.
  void draw(ui::Canvas& canvas, ui::Point at) const;
  // The whole picture stretched into `to`.
  void stretch(ui::Canvas& canvas, ui::Rect to) const;

 private:
  ui::DrawStyle style() const;

  ui::Picture picture_;
  bool transparent_ = false;
  bool has_alpha_ = false;
};

}  // namespace varnel::controls
