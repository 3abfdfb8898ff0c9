/*
 * Turns a straight-alpha RGBA frame into premultiplied BGRA bytes for a layered window, with
 * pixels outside a non-empty shape zeroed. It also splits a shape into one-row rectangles, one per
 * horizontal span of contained pixels.
 */
#include "ui/layered_frame.h"

#include "ui/blend.h"

namespace varnel::ui {

namespace {

constexpr size_t kOutBlue = 0;
constexpr size_t kOutGreen = 1;
constexpr size_t kOutRed = 2;
constexpr size_t kOutAlpha = 3;

}  // namespace

void premultiplied_bgra(const Picture& frame, const WindowShape& shape, std::span<uint8_t> out) {
  const bool shaped = shape.width() > 0 && shape.height() > 0;
  const size_t row_bytes = static_cast<size_t>(frame.width()) * kBytesPerPixel;
  // A buffer too small for the whole frame is left untouched rather than partly written.
  if (out.size() < row_bytes * static_cast<size_t>(frame.height())) return;
  for (int y = 0; y < frame.height(); ++y) {
    uint8_t* to = out.data() + static_cast<size_t>(y) * row_bytes;
    for (int x = 0; x < frame.width(); ++x, to += kBytesPerPixel) {
      const uint8_t* from = frame.pixel(x, y);
      // Forcing alpha to 0 here also zeroes the three colours through the scaling below.
      const uint8_t alpha = shaped && !shape.contains(Point{x, y}) ? 0 : from[kAlpha];
      to[kOutBlue] = scale255(from[kBlue], alpha);
      to[kOutGreen] = scale255(from[kGreen], alpha);
      to[kOutRed] = scale255(from[kRed], alpha);
      to[kOutAlpha] = alpha;
    }
  }
}

std::vector<Rect> shape_runs(const WindowShape& shape) {
  std::vector<Rect> runs;
  for (int y = 0; y < shape.height(); ++y) {
    int x = 0;
    while (x < shape.width()) {
      if (!shape.contains(Point{x, y})) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < shape.width() && shape.contains(Point{x, y})) ++x;
      // The end x is one past the run's last pixel: pixels 3 to 5 of row 2 give {3, 2, 6, 3}.
      runs.push_back(Rect{start, y, x, y + 1});
    }
  }
  return runs;
}

}  // namespace varnel::ui
