#pragma once
// Drawing onto a picture: the surface of a window, or an off-screen buffer (a Picture made
// with make_picture, drawn on through its own Canvas and then drawn onto another).
//
// A canvas has an origin and a clip rectangle. Coordinates given to it are relative to its
// origin; nothing outside the clip rectangle or the picture is touched. A control paints
// through sub(bounds): its own coordinates, clipped to its own bounds.
#include <cstdint>
#include <optional>

#include "ui/color.h"
#include "ui/geometry.h"
#include "ui/picture.h"

namespace varnel::ui {

enum class Blend {
  kOver,  // the source shows over what is there, by its alpha
  kCopy,  // the source replaces what is there, alpha included
};

enum class Filter {
  kNearest,  // each target pixel takes the source pixel under its centre
  kSmooth,   // shrinking averages every source pixel a target pixel covers
};

struct DrawStyle {
  uint8_t opacity = 255;       // constant alpha applied on top of each pixel's own alpha
  std::optional<Color> key{};  // source pixels of this colour (alpha ignored) are left out
  Blend blend = Blend::kOver;
  Filter filter = Filter::kNearest;
};

class Canvas {
 public:
  explicit Canvas(Picture& target);

  // A canvas whose origin is area's top-left corner and whose clip is narrowed to area.
  Canvas sub(Rect area) const;
  // Narrows the clip to area (in this canvas's coordinates).
  void clip_to(Rect area);
  // The clip rectangle in this canvas's coordinates.
  Rect clip() const;

  void fill(Rect area, Color color, Blend blend = Blend::kOver);
  // The area with its corners rounded by `radius` pixels (at most half its shorter side),
  // without smoothing: a small radius for panels and balloons.
  void fill_rounded(Rect area, Color color, int radius, Blend blend = Blend::kOver);
  // A rounded area of `fill` with a one-pixel `border` inside its edge.
  void fill_framed_rounded(Rect area, Color fill, Color border, int radius);
  // The outline of area, `thickness` pixels wide, inside area.
  void frame(Rect area, Color color, int thickness = 1);

  // The whole picture at `at`, in its own size.
  void draw(const Picture& source, Point at, const DrawStyle& style = {});
  // The part `from` of the picture, stretched into `to`. Source pixels outside the
  // picture are left out; an empty `from` or `to` draws nothing.
  void draw(const Picture& source, Rect from, Rect to, const DrawStyle& style = {});

  // The pixel at p, or transparent outside the clip.
  Color pixel(Point p) const;

 private:
  Canvas(Picture* target, Point origin, Rect clip) : target_(target), origin_(origin), clip_(clip) {}
  // Clips `area` (canvas coordinates) and returns it in picture coordinates.
  Rect visible(Rect area) const;
  // Draws into `r` (picture coordinates, visible) the source pixels at target + offset.
  void draw_unscaled(const Picture& source, Point offset, Rect r, const DrawStyle& style);

  Picture* target_;
  Point origin_;
  Rect clip_;  // picture coordinates, always inside the picture
};

// A copy of the part `area` of a picture (clipped to the picture); kInvalidData when
// nothing of it is inside.
base::Result<Picture> crop(const Picture& source, Rect area);

}  // namespace varnel::ui
