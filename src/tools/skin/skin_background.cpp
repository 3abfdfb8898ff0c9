// The main window's background (imgBack), painted back to front: the window's gradient,
// the banner's light and stripes, the accent line, the panels, the action bar, the strip
// column and the borders. Positions are those of the main window's zones.
#include <algorithm>
#include <cmath>

#include "tools/skin/skin_art.h"
#include "tools/skin/skin_paint.h"

namespace varnel::tools::skin {

using ui::Color;
using ui::Picture;

namespace {

constexpr int kWidth = 1095;
constexpr int kHeight = 601;
constexpr int kBannerHeight = 112;
constexpr int kColumnLeft = 810;  // the border between the main area and the strip column
constexpr Color kAmber = rgb(0xF8B334);
constexpr Color kEdge = rgb(0x2B313B);

// Insets a pixel-aligned zone by half a pixel on every side, so the box's edges sit on pixel
// centres. zone(16, 120, 372, 232) spans 16.5 to 387.5 across and 120.5 to 351.5 down.
Box zone(float x, float y, float w, float h) { return Box{x + 0.5f, y + 0.5f, x + w - 0.5f, y + h - 0.5f}; }

void panel(Picture& picture, Box box) {
  fill_box(picture, box, 6, Ramp{rgb(0x1A1E25)});
  outline_box(picture, box, 6, rgb(0x2A303B));
}

// Half-open: x1 itself is not painted, so hline(0, kWidth, ...) covers exactly every column.
void hline(Picture& picture, int x0, int x1, int y, Color color) {
  for (int x = x0; x < x1; ++x) blend(picture, x, y, color, 1);
}

void vline(Picture& picture, int x, int y0, int y1, Color color) {
  for (int y = y0; y < y1; ++y) blend(picture, x, y, color, 1);
}

// Slanted bands leaning left as they go down, fading out towards the banner's bottom.
void speed_stripes(Picture& picture) {
  struct Stripe {
    float left;
    float width;
    float alpha;
  };
  // At row y a stripe starts at left - 0.55 * y, so across the 112 banner rows it moves about 61
  // pixels left. Its alpha falls from its own value at the top to near zero on the last row.
  constexpr Stripe stripes[] = {{330, 38, 0.06f}, {400, 14, 0.04f}, {470, 60, 0.05f}, {560, 22, 0.07f},
                                {640, 44, 0.03f}};
  constexpr float kSlant = 0.55f;
  for (const Stripe& s : stripes) {
    for (int y = 0; y < kBannerHeight; ++y) {
      const float fade = 1 - static_cast<float>(y) / kBannerHeight;
      const float from = s.left - static_cast<float>(y) * kSlant;
      // Start and end are truncated separately, so a stripe's drawn width can differ by a pixel
      // from row to row.
      for (int x = static_cast<int>(from); x < static_cast<int>(from + s.width); ++x) {
        blend(picture, x, y, kAmber, s.alpha * fade);
      }
    }
  }
}

void accent_line(Picture& picture) {
  constexpr int kSolidTo = 239;
  for (int x = 0; x < kColumnLeft; ++x) {
    // Full strength over x from 0 to 239, then fading linearly to 15% at the column border.
    // Halfway, at x = 524, fade is about 1 - 0.85 / 2 = 0.58.
    const float fade = x <= kSolidTo ? 1 : 1 - 0.85f * static_cast<float>(x - kSolidTo) / (kColumnLeft - kSolidTo);
    for (int y = 0; y < 3; ++y) blend(picture, x, y, kAmber, fade);
  }
}

void action_bar(Picture& picture) {
  // Covers x from 1 to 810 and rows 504 to 600, inside the one-pixel border that is drawn last.
  fill_box(picture, Box{1, 504, 1 + 809, 600}, 0, Ramp{rgb(0x0B0D10)});
  hline(picture, 1, 810, 504, rgb(0x262B34));
  glow(picture, Dot{707, 552}, 150, 46, rgb(0xF8B334, 34));
}

void globe(Picture& picture, Dot centre) {
  constexpr Color kInk = rgb(0x8B93A1);
  constexpr float kRadius = 5.5f;
  // Draws the outline circle, and a narrow ellipse for a meridian, as 64 short chords each; 6.2832
  // is 2π.
  for (int i = 0; i < 64; ++i) {
    const float a = static_cast<float>(i) * 6.2832f / 64, b = static_cast<float>(i + 1) * 6.2832f / 64;
    stroke(picture, Dot{centre.x + kRadius * std::cos(a), centre.y + kRadius * std::sin(a)},
           Dot{centre.x + kRadius * std::cos(b), centre.y + kRadius * std::sin(b)}, 1, kInk);
    stroke(picture, Dot{centre.x + 2.4f * std::cos(a), centre.y + kRadius * std::sin(a)},
           Dot{centre.x + 2.4f * std::cos(b), centre.y + kRadius * std::sin(b)}, 0.8f, kInk);
  }
  stroke(picture, Dot{centre.x - kRadius, centre.y}, Dot{centre.x + kRadius, centre.y}, 0.8f, kInk);
  stroke(picture, Dot{centre.x, centre.y - kRadius}, Dot{centre.x, centre.y + kRadius}, 0.8f, kInk);
}

void strip_column(Picture& picture) {
  fill_box(picture, Box{kColumnLeft + 1, 0, kWidth, kHeight}, 0, Ramp{rgb(0x0D0F13), rgb(0x0A0C0F)});
  glow(picture, Dot{928, 120}, 260, 320, rgb(0x2A3240, 60));
  const Box rail = zone(848, 19, 159, 563);
  fill_box(picture, rail, 8, Ramp{rgb(0x171B21)});
  outline_box(picture, rail, 8, rgb(0x262C36));
  // A dotted line: every fourth pixel of column 1037, from row 65 to row 533.
  for (int y = 65; y < 536; y += 4) blend(picture, 1037, y, rgb(0x2A303B), 1);
}

}  // namespace

Picture main_background() {
  Picture picture = blank(kWidth, kHeight);
  fill_box(picture, Box{0, 0, kWidth, kHeight}, 0, Ramp{rgb(0x161A20), rgb(0x0E1014)});
  glow(picture, Dot{120, 24}, 460, 170, rgb(0xF8B334, 26));
  speed_stripes(picture);
  accent_line(picture);
  panel(picture, zone(16, 120, 372, 232));
  panel(picture, zone(16, 360, 779, 136));
  hline(picture, 32, 372, 253, rgb(0x2A303B));
  action_bar(picture);
  globe(picture, Dot{738, 32});
  // The strip column lays its own fill over x from 811 to the right edge, after the banner layers.
  // The borders come last, so no fill covers them.
  strip_column(picture);
  hline(picture, 0, kWidth, 0, kEdge);
  hline(picture, 0, kWidth, kHeight - 1, kEdge);
  vline(picture, 0, 0, kHeight, kEdge);
  vline(picture, kWidth - 1, 0, kHeight, kEdge);
  // The line between the main area and the strip column, whose fill starts one pixel to its right.
  vline(picture, kColumnLeft, 0, kHeight, kEdge);
  return picture;
}

}  // namespace varnel::tools::skin
