#pragma once
// Points and rectangles in pixels. A rectangle holds the pixels from (left, top) up to but
// not including (right, bottom), as a Windows RECT does; control hit tests that count the
// right and bottom edges as inside say so where they are made.
#include <algorithm>

namespace varnel::ui {

struct Point {
  int x = 0;
  int y = 0;
  friend constexpr bool operator==(Point, Point) = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  static constexpr Rect of_size(int x, int y, int width, int height) { return Rect{x, y, x + width, y + height}; }

  constexpr int width() const { return right - left; }
  constexpr int height() const { return bottom - top; }
  constexpr bool empty() const { return right <= left || bottom <= top; }
  constexpr Rect moved(int dx, int dy) const { return Rect{left + dx, top + dy, right + dx, bottom + dy}; }
  constexpr Rect intersect(Rect other) const {
    return Rect{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
  }
  constexpr bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

  friend constexpr bool operator==(Rect, Rect) = default;
};

}  // namespace varnel::ui
