/*
 * Paints the smaller widget pictures: the check box strip, the slider thumb and track, the
 * progress bar pieces, the shadow pieces around a model picture and the language flags.
 * Multi-state pictures stack their frames side by side or top to bottom in one strip. A progress
 * end is cut from a panel-coloured bar with the well's rounded hole made transparent. Each shadow
 * piece samples one shadow field, defined around a fixed picture rectangle, at the origin that
 * piece_origin gives it. Flags are painted on a separate cloth and drawn into a larger picture
 * with a sheen and a dark frame.
 */
#include "tools/skin/skin_parts.h"

#include <algorithm>
#include <cmath>

#include "tools/skin/skin_paint.h"
#include "ui/canvas.h"

namespace varnel::tools::skin {

using ui::Color;
using ui::Picture;

namespace {

constexpr Color kAmber = rgb(0xF8B334);
constexpr Color kInk = rgb(0x1B1405);
constexpr Color kPanel = rgb(0x1A1E25);
constexpr Color kWellBorder = rgb(0x2A303B);

// The progress bar: its background, and the rounded well the end pictures frame.
constexpr int kBarWidth = 241;
constexpr int kBarHeight = 28;
// The width of each end piece that progress_end crops from the bar.
constexpr int kBarEnd = 9;
constexpr float kBarRadius = 6;

Box whole_box(const Picture& picture, float inset = 0.5f) {
  return Box{inset, inset, static_cast<float>(picture.width()) - inset, static_cast<float>(picture.height()) - inset};
}

// The check mark fits a 12-pixel cell whose top left is (left, top): a short stroke down to (5.2,
// 8.5), then a long one up to (9, 3.5).
void tick(Picture& picture, float left, float top, Color color) {
  stroke(picture, Dot{left + 3, top + 6.2f}, Dot{left + 5.2f, top + 8.5f}, 1.8f, color);
  stroke(picture, Dot{left + 5.2f, top + 8.5f}, Dot{left + 9, top + 3.5f}, 1.8f, color);
}

// The soft shadow around a model picture at [a, c) x [b, d): nothing over the picture,
// black falling off over four pixels from a rectangle one pixel down and right of it.
constexpr int kShadowA = 8, kShadowB = 8, kShadowC = 48, kShadowD = 48;
constexpr int kShadowMargin = 3;
constexpr int kPiece = 4;

// Alpha is 0 inside [8, 48) squared. Outside, it falls off with the distance from the box 9..49,
// squared, and peaks at 120. For (50, 20): dx = 50.5 - 49 = 1.5 and fall = 1 - 1.5 / 4 = 0.625,
// giving 120 * 0.390625, which rounds to 47.
uint8_t shadow_alpha(int x, int y) {
  if (x >= kShadowA && x < kShadowC && y >= kShadowB && y < kShadowD) return 0;
  const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
  const float dx = std::max({kShadowA + 1 - px, 0.0f, px - (kShadowC + 1)});
  const float dy = std::max({kShadowB + 1 - py, 0.0f, py - (kShadowD + 1)});
  const float fall = std::clamp(1 - std::hypot(dx, dy) / kPiece, 0.0f, 1.0f);
  return static_cast<uint8_t>(std::lround(120 * fall * fall));
}

// Where piece n sits around the model picture; a stretched piece is cut from the middle of
// the run it is stretched over.
ui::Point piece_origin(int n) {
  constexpr int a = kShadowA, b = kShadowB, c = kShadowC, d = kShadowD, m = kShadowMargin, w = kPiece;
  // With a = c = 8 and 48, and w = 4, mid_x = 28 - 2 = 26, so the stretched pieces are 4-pixel
  // columns and rows around the middle.
  constexpr int mid_x = (a + c) / 2 - w / 2, mid_y = (b + d) / 2 - w / 2;
  constexpr ui::Point origins[] = {
      {a - m, b - m},         {a - m + w, b - m}, {mid_x, b - m},     {c - m, b - m}, {c - m + w, b - m},
      {a - m, b},             {c, b},             {a - m, mid_y},     {c, mid_y},     {a - m, d - w},
      {c, d - w},             {a - m, d},         {a - m + w, d},     {mid_x, d},     {c - w, d},
      {c, d},
  };
  // n counts from 1, so valid pieces are 1 to 16, indexing the 16 origins.
  return origins[n - 1];
}

void paint_flag(Picture& flag, Flag which) {
  const float w = static_cast<float>(flag.width()), h = static_cast<float>(flag.height());
  // Three equal horizontal bands, each one third of the cloth's height.
  const auto bands = [&](Color top, Color middle, Color bottom) {
    fill_box(flag, Box{0, 0, w, h / 3}, 0, Ramp{top});
    fill_box(flag, Box{0, h / 3, w, 2 * h / 3}, 0, Ramp{middle});
    fill_box(flag, Box{0, 2 * h / 3, w, h}, 0, Ramp{bottom});
  };
  switch (which) {
    case Flag::kRussian:
      bands(rgb(0xFFFFFF), rgb(0x0039A6), rgb(0xD52B1E));
      return;
    case Flag::kGerman:
      bands(rgb(0x000000), rgb(0xDD0000), rgb(0xFFCE00));
      return;
    case Flag::kEnglish:
      break;
  }
  const Color white = rgb(0xFFFFFF), red = rgb(0xC8102E);
  fill_box(flag, Box{0, 0, w, h}, 0, Ramp{rgb(0x012169)});
  // Wide white diagonals are drawn first, then narrower red ones over them. The upright cross
  // follows the same order, white 5 wide under red 3 wide.
  stroke(flag, Dot{0, 0}, Dot{w, h}, 3.2f, white);
  stroke(flag, Dot{0, h}, Dot{w, 0}, 3.2f, white);
  stroke(flag, Dot{0, 0}, Dot{w, h}, 1.2f, red);
  stroke(flag, Dot{0, h}, Dot{w, 0}, 1.2f, red);
  fill_box(flag, Box{0, h / 2 - 2.5f, w, h / 2 + 2.5f}, 0, Ramp{white});
  fill_box(flag, Box{w / 2 - 2.5f, 0, w / 2 + 2.5f, h}, 0, Ramp{white});
  fill_box(flag, Box{0, h / 2 - 1.5f, w, h / 2 + 1.5f}, 0, Ramp{red});
  fill_box(flag, Box{w / 2 - 1.5f, 0, w / 2 + 1.5f, h}, 0, Ramp{red});
}

}  // namespace

Picture check_box_strip() {
  constexpr int kSide = 12;
  Picture strip = blank(kSide, 4 * kSide);
  for (int frame = 0; frame < 4; ++frame) {
    // The frames are stacked downwards: unchecked, checked, unchecked under the pointer, checked
    // under the pointer. The strip is 12 by 48.
    const bool checked = frame % 2 == 1, hover = frame >= 2;
    const float top = static_cast<float>(frame * kSide);
    const Box box{0.5f, top + 0.5f, kSide - 0.5f, top + kSide - 0.5f};
    if (checked) {
      fill_box(strip, box, 2, hover ? Ramp{rgb(0xFFD27A), rgb(0xFFC247)} : Ramp{rgb(0xFFC65A), kAmber});
      outline_box(strip, box, 2, hover ? rgb(0xFFE2A0) : rgb(0xE39C20));
      tick(strip, 0, top, kInk);
    } else {
      fill_box(strip, box, 2, Ramp{rgb(0x12151A), rgb(0x171B21)});
      outline_box(strip, box, 2, hover ? kAmber : rgb(0x5A6270));
    }
  }
  return strip;
}

Picture slider_thumb(int frame_width, int height) {
  Picture thumb = blank(2 * frame_width, height);
  const float scale = static_cast<float>(frame_width) / 8;
  for (int frame = 0; frame < 2; ++frame) {
    const bool hover = frame == 1;
    const float left = static_cast<float>(frame * frame_width);
    const Box box{left + 0.5f, 0.5f, left + frame_width - 0.5f, height - 0.5f};
    fill_box(thumb, box, 3.5f * scale, hover ? Ramp{rgb(0xFFC65A), rgb(0xE39C20)} : Ramp{rgb(0x6A7280), rgb(0x4A515C)});
    outline_box(thumb, box, 3.5f * scale, hover ? rgb(0xB07A18) : kWellBorder, scale);
    const Color grip = hover ? rgb(0x8A5A10) : rgb(0x2E343E);
    for (int line = -1; line <= 1; ++line) {
      // Three grip lines at the vertical middle and 3 * scale above and below it.
      const float y = height / 2.0f + static_cast<float>(line) * 3 * scale;
      stroke(thumb, Dot{left + 2.5f * scale, y}, Dot{left + frame_width - 2.5f * scale, y}, scale, grip);
    }
  }
  return thumb;
}

Picture slider_track(int width) {
  Picture track = blank(width, 1);
  for (int x = 0; x < width; ++x) {
    // A single row whose first and last pixels are a translucent dark, marking the ends of the
    // stretched track.
    const bool edge = x == 0 || x == width - 1;
    blend(track, x, 0, edge ? rgb(0x0E1014, 200) : rgb(0x2A303B), 1);
  }
  return track;
}

Picture progress_background() {
  Picture well = blank(kBarWidth, kBarHeight);
  fill_box(well, whole_box(well), kBarRadius, Ramp{rgb(0x0B0D10), rgb(0x12151A)});
  outline_box(well, whole_box(well), kBarRadius, kWellBorder);
  return well;
}

Picture progress_fill() {
  Picture fill = blank(243, 26);
  // The fill is opaque over the whole picture, with a light line along row 1.
  fill_box(fill, Box{0, 0, 243, 26}, 0, Ramp{rgb(0xFFC65A), kAmber, rgb(0xE39C20)});
  fill_box(fill, Box{0, 1, 243, 2}, 0, Ramp{rgb(0xFFE3A6, 180)});
  return fill;
}

Picture progress_end(bool right) {
  // The panel's colour outside the well's rounded outline and the outline itself, so that
  // the square ends of the fill take the well's rounded shape; inside, nothing.
  Picture bar = blank(kBarWidth, kBarHeight);
  // The colour channels stay the panel colour. Only the alpha is replaced below.
  fill_box(bar, Box{0, 0, kBarWidth, kBarHeight}, 0, Ramp{kPanel});
  Picture hole = blank(kBarWidth, kBarHeight);
  fill_box(hole, whole_box(hole), kBarRadius, Ramp{rgb(0xFFFFFF)});
  for (int y = 0; y < kBarHeight; ++y) {
    for (int x = 0; x < kBarWidth; ++x) {
      uint8_t* p = bar.pixel(x, y);
      // Alpha becomes the inverse of the hole's coverage: transparent inside the well, opaque
      // outside and partial along the anti-aliased edge.
      p[ui::kAlpha] = static_cast<uint8_t>(255 - hole.pixel(x, y)[ui::kAlpha]);
    }
  }
  // The outline is drawn after the alpha is cut, so it is not removed along with the inside.
  outline_box(bar, whole_box(bar), kBarRadius, kWellBorder);
  // Keeps the 9-pixel end on the requested side.
  const int left = right ? kBarWidth - kBarEnd : 0;
  return ui::crop(bar, ui::Rect::of_size(left, 0, kBarEnd, kBarHeight)).value();
}

Picture shadow_piece(int n) {
  Picture piece = blank(kPiece, kPiece);
  const ui::Point origin = piece_origin(n);
  for (int y = 0; y < kPiece; ++y) {
    // Each pixel takes the field's alpha at its position around the picture rectangle, so adjacent
    // pieces continue one another.
    for (int x = 0; x < kPiece; ++x) blend(piece, x, y, Color{0, 0, 0, shadow_alpha(origin.x + x, origin.y + y)}, 1);
  }
  return piece;
}

Picture flag(Flag which) {
  constexpr int kFlagLeft = 2, kFlagTop = 4, kFlagWidth = 24, kFlagHeight = 16;
  Picture picture = blank(28, 24);
  Picture cloth = blank(kFlagWidth, kFlagHeight);
  paint_flag(cloth, which);
  // The cloth sits at (2, 4) inside the 28 by 24 picture, leaving room for the frame.
  ui::Canvas(picture).draw(cloth, ui::Point{kFlagLeft, kFlagTop});
  const Box flag_box{kFlagLeft, kFlagTop, kFlagLeft + kFlagWidth, kFlagTop + kFlagHeight};
  // A white sheen over the top half of the cloth, fading downwards.
  fill_box(picture, Box{flag_box.left, flag_box.top, flag_box.right, flag_box.top + kFlagHeight / 2.0f}, 0,
           Ramp{rgb(0xFFFFFF, 70), rgb(0xFFFFFF, 15)});
  // Growing the box by one pixel draws the dark frame just outside the cloth.
  outline_box(picture, flag_box.inset(-1), 0, rgb(0x0B0D10, 200));
  return picture;
}

}  // namespace varnel::tools::skin
