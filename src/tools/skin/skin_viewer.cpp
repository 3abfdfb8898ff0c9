#include "tools/skin/skin_viewer.h"

#include <algorithm>
#include <array>

#include "tools/skin/skin_paint.h"

namespace varnel::tools::skin {

using ui::Picture;

namespace {

constexpr int kBand = 9;         // left, top and bottom
constexpr int kRightBand = 11;   // the right, with the shadow's two extra columns
constexpr int kInner = 36;       // the sample frame's picture area, in both directions
constexpr int kSampleWidth = kBand + kInner + kRightBand;
constexpr int kSampleHeight = kBand + kInner + kBand;

// The whole frame around a small picture area; the pieces are cut from it.
Picture sample_frame() {
  Picture frame = blank(kSampleWidth, kSampleHeight);
  constexpr float kShadow = 2;
  const Box panel{0.5f, 0.5f, static_cast<float>(kSampleWidth) - kShadow - 0.5f,
                  static_cast<float>(kSampleHeight) - 0.5f};
  // A soft shadow falling to the right and below.
  for (int step = 2; step >= 1; --step) {
    const float by = static_cast<float>(step);
    fill_box(frame, Box{panel.left + by + 1, panel.top + by + 1, panel.right + by, panel.bottom + by}, 6,
             Ramp{rgb(0x000000, static_cast<uint8_t>(70 / step))});
  }
  fill_box(frame, panel, 6, Ramp{rgb(0x2A303B), rgb(0x1A1E25)});
  outline_box(frame, panel, 6, rgb(0x2A303B));
  // A hairline where the picture meets the frame.
  const Box picture_edge{kBand - 1.0f, kBand - 1.0f, kBand + kInner + 1.0f, kBand + kInner + 1.0f};
  outline_box(frame, picture_edge, 0, rgb(0x0E1014));
  return frame;
}

Picture cut(const Picture& from, int left, int top, int width, int height) {
  Picture piece = blank(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* source = from.pixel(left + x, top + y);
      uint8_t* target = piece.pixel(x, y);
      std::copy_n(source, ui::kBytesPerPixel, target);
    }
  }
  return piece;
}

struct PieceSpot {
  int left;
  int top;
  int width;
};

}  // namespace

Picture viewer_frame_piece(int n) {
  // Columns and rows of the sample frame: outer band, next to it, middle, before the far
  // band, far band.
  constexpr int kMiddle = kBand + kInner / 2 - kBand / 2;
  constexpr int kNear = kBand, kFar = kBand + kInner - kBand, kRight = kBand + kInner, kBottom = kBand + kInner;
  constexpr std::array<PieceSpot, 16> kSpots = {{
      {0, 0, kBand},                    // 1 top left
      {kNear, 0, kBand},                // 2
      {kMiddle, 0, kBand},              // 3 top edge
      {kFar, 0, kBand},                 // 4
      {kRight, 0, kRightBand},          // 5 top right
      {0, kNear, kBand},                // 6
      {kRight, kNear, kRightBand},      // 7
      {0, kMiddle, kBand},              // 8 left edge
      {kRight, kMiddle, kRightBand},    // 9 right edge
      {0, kFar, kBand},                 // 10
      {kRight, kFar, kRightBand},       // 11
      {0, kBottom, kBand},              // 12 bottom left
      {kNear, kBottom, kBand},          // 13
      {kMiddle, kBottom, kBand},        // 14 bottom edge
      {kFar, kBottom, kBand},           // 15
      {kRight, kBottom, kRightBand},    // 16 bottom right
  }};
  const PieceSpot& spot = kSpots.at(static_cast<size_t>(n - 1));
  return cut(sample_frame(), spot.left, spot.top, spot.width, kBand);
}

Picture viewer_arrow(bool next, bool highlighted) {
  Picture arrow = blank(100, 89);
  const Box panel = next ? Box{40.5f, 14.5f, 96.5f, 74.5f} : Box{3.5f, 14.5f, 59.5f, 74.5f};
  fill_box(arrow, panel, 10, Ramp{rgb(0x1A1E25, highlighted ? 200 : 150)});
  outline_box(arrow, panel, 10, rgb(0x2A303B, highlighted ? 230 : 170));
  const float centre = (panel.left + panel.right) / 2;
  const float tip = next ? centre + 9 : centre - 9, back = next ? centre - 7 : centre + 7;
  const ui::Color ink = highlighted ? rgb(0xF8B334) : rgb(0xD7DCE4, 200);
  stroke(arrow, Dot{back, 28}, Dot{tip, 44.5f}, 5, ink);
  stroke(arrow, Dot{tip, 44.5f}, Dot{back, 61}, 5, ink);
  return arrow;
}

}  // namespace varnel::tools::skin
