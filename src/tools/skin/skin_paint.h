#pragma once
// Anti-aliased shapes for drawing the skin artwork and the sample mod's pictures: rounded
// rectangles and polygons with vertical gradients, outlines, strokes and soft glows, all in
// fractional pixel coordinates and blended over what the picture already holds.
#include <span>
#include <vector>

#include "ui/color.h"
#include "ui/picture.h"

namespace varnel::tools::skin {

struct Box {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  float width() const { return right - left; }
  float height() const { return bottom - top; }
  Box inset(float by) const { return Box{left + by, top + by, right - by, bottom - by}; }
};

struct Dot {
  float x = 0;
  float y = 0;
};

// Colours along a vertical run, at positions 0 (top) to 1 (bottom), evenly spaced.
class Ramp {
 public:
  Ramp(std::initializer_list<ui::Color> stops) : stops_(stops) {}
  ui::Color at(float position) const;

 private:
  std::vector<ui::Color> stops_;
};

// A transparent picture of that size.
ui::Picture blank(int width, int height);

// Blends `color` into one pixel with its alpha scaled by `coverage` (0..1); outside the
// picture nothing happens.
void blend(ui::Picture& picture, int x, int y, ui::Color color, float coverage);

void fill_box(ui::Picture& picture, Box box, float radius, const Ramp& fill);
// A line `width` pixels wide just inside the edge of the rounded box.
void outline_box(ui::Picture& picture, Box box, float radius, ui::Color color, float width = 1);
// A polygon of any shape (the even-odd rule decides its inside when edges cross), the ramp
// running over its height. Edges are anti-aliased: exactly across a row, by four samples
// down a column.
void fill_polygon(ui::Picture& picture, std::span<const Dot> corners, const Ramp& fill);
// A straight stroke with round ends.
void stroke(ui::Picture& picture, Dot from, Dot to, float width, ui::Color color);
// Light falling off from `centre` over the radii, `color`'s alpha at the centre.
void glow(ui::Picture& picture, Dot centre, float radius_x, float radius_y, ui::Color color);

// Colours from the #RRGGBB notation of the artwork's palette.
constexpr ui::Color rgb(uint32_t value, uint8_t alpha = 255) {
  return ui::Color{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value),
                   alpha};
}

}  // namespace varnel::tools::skin
