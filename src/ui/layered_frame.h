#pragma once
// What a layered window of the system takes from a frame: its pixels premultiplied, blue
// first, and the outline of a shaped window as rectangles. Kept apart from the backend so
// that the arithmetic is tested on every platform.
#include <cstdint>
#include <span>
#include <vector>

#include "ui/backend.h"
#include "ui/geometry.h"
#include "ui/picture.h"

namespace varnel::ui {

// Writes `frame` into `out` (width * height * 4 bytes, rows top down, no padding) as
// blue, green, red and alpha with the colours multiplied by alpha. Pixels outside a
// non-empty `shape` get nothing (all zero); an empty shape keeps every pixel.
void premultiplied_bgra(const Picture& frame, const WindowShape& shape, std::span<uint8_t> out);

// The pixels inside `shape` as runs of one row each, top to bottom and left to right.
std::vector<Rect> shape_runs(const WindowShape& shape);

}  // namespace varnel::ui
