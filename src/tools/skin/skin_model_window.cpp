#include "tools/skin/skin_model_window.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/skin/skin_paint.h"
#include "ui/blend.h"

namespace varnel::tools::skin {

using ui::Color;
using ui::Picture;

namespace {

constexpr Color kAmber = rgb(0xF8B334);
constexpr Color kPanelBorder = rgb(0x2A303B);
constexpr Color kRail = rgb(0x12151A);
constexpr Color kRailBorder = rgb(0x262C36);
// What half-covered edge pixels are blended against before they become opaque.
constexpr Color kHalo = rgb(0x0E1014);

constexpr int kBackgroundWidth = 795;
constexpr int kBackgroundHeight = 736;
// The panel under the tabs, whose bottom row the shadow strip follows; the slider's groove
// and the divider between it and the model grid.
constexpr Box kPanel{0.5f, 146.5f, 647.5f, 734.5f};
constexpr float kPanelRadius = 8;
constexpr Box kGroove{611.5f, 212.5f, 636.5f, 727.5f};
constexpr float kDividerX = 599.5f;

constexpr int kTabWidth = 18;
constexpr int kCardWidth = 128;
constexpr int kCardHeight = 115;

// Every pixel opaque or transparent: at least half covered, it becomes opaque over the halo;
// less, it is left out (transparent, or `key` for pictures drawn by a key colour).
void make_solid(Picture& picture, Color key = ui::kTransparent) {
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      uint8_t* p = picture.pixel(x, y);
      if (p[ui::kAlpha] < 128) {
        ui::store(p, key);
        continue;
      }
      const Color own = ui::load(p);
      ui::store(p, kHalo);
      ui::blend_over(p, own);
    }
  }
}

// A band leaning right as it rises: its lower edge from `left` to `left + width` at
// `bottom`, its upper edge `slant` pixels further right per pixel of height at `top`.
void slanted_stripe(Picture& picture, float left, float width, float bottom, float top, const Ramp& fill) {
  constexpr float kSlant = 0.62f;
  const float shift = (bottom - top) * kSlant;
  const std::array<Dot, 4> corners{Dot{left, bottom}, Dot{left + width, bottom}, Dot{left + width + shift, top},
                                   Dot{left + shift, top}};
  fill_polygon(picture, corners, fill);
}

void splash(Picture& picture) {
  struct Stripe {
    float left, width, bottom, top;
    Ramp fill;
  };
  const Ramp dark{rgb(0x2A303B), rgb(0x1A1E25)};
  const Ramp amber{rgb(0xFFC65A), kAmber, rgb(0xE39C20)};
  const Ramp ember{rgb(0xB07A18), rgb(0x6E4C12)};
  // Back to front: the dark plates first, the amber strokes over them.
  const Stripe stripes[] = {
      {470, 120, 147, 30, dark},   {600, 70, 260, 12, dark},   {668, 34, 420, 48, dark},
      {512, 16, 147, 8, ember},    {548, 26, 147, 1, amber},   {590, 9, 147, 40, amber},
      {640, 14, 330, 66, ember},   {690, 8, 520, 90, amber},   {716, 5, 380, 160, ember},
  };
  for (const Stripe& s : stripes) slanted_stripe(picture, s.left, s.width, s.bottom, s.top, s.fill);
}

void panel(Picture& picture) {
  const Ramp fill{rgb(0x1A1E25), rgb(0x171B21)};
  fill_box(picture, kPanel, kPanelRadius, fill);
  // The first tab stands on the top left corner, which therefore stays square.
  const Box corner{kPanel.left, kPanel.top, kPanel.left + kPanelRadius, kPanel.top + kPanelRadius};
  fill_box(picture, corner, 0, fill);
  outline_box(picture, kPanel, kPanelRadius, kPanelBorder);
  for (float y = kPanel.top; y < kPanel.top + kPanelRadius; ++y) {
    blend(picture, 0, static_cast<int>(y), kPanelBorder, 1);
  }
  blend(picture, 0, static_cast<int>(kPanel.top), kPanelBorder, 1);
  for (int y = 165; y < 720; ++y) blend(picture, static_cast<int>(kDividerX), y, kPanelBorder, 0.8f);
  fill_box(picture, kGroove, 6, Ramp{kRail});
  outline_box(picture, kGroove, 6, kRailBorder);
  // A faint amber light in the grid's top left, as on the main window's banner.
  glow(picture, Dot{120, 180}, 260, 120, rgb(0xF8B334, 14));
}

// A tab of `height` with rounded top corners, its border left open at the bottom, where it
// joins the panel.
Picture tab(int height, const Ramp& fill, Color border) {
  Picture picture = blank(kTabWidth, height);
  const Box box{0.5f, 0.5f, kTabWidth - 0.5f, static_cast<float>(height) + 6};
  fill_box(picture, box, 5, fill);
  outline_box(picture, box, 5, border);
  make_solid(picture, kTabKey);
  return picture;
}

}  // namespace

Picture model_window_background() {
  Picture picture = blank(kBackgroundWidth, kBackgroundHeight);
  splash(picture);
  panel(picture);
  make_solid(picture);
  return picture;
}

Picture model_tab(bool hover) {
  if (hover) return tab(26, Ramp{rgb(0xC3C9D2), rgb(0x9AA1AD)}, rgb(0xF8B334));
  return tab(26, Ramp{rgb(0x9AA1AD), rgb(0x7A8290)}, rgb(0x4A515C));
}

Picture model_tab_active() { return tab(36, Ramp{rgb(0xFFC65A), kAmber, rgb(0xE39C20)}, rgb(0xF0C060)); }

Picture model_card(bool replaced) {
  Picture picture = blank(kCardWidth, kCardHeight);
  const Box box{0.5f, 0.5f, kCardWidth - 0.5f, kCardHeight - 0.5f};
  if (replaced) {
    fill_box(picture, box, 6, Ramp{rgb(0x15181D), rgb(0x111317)});
    outline_box(picture, box, 6, rgb(0x6A3A3A));
  } else {
    fill_box(picture, box, 6, Ramp{rgb(0x232833), rgb(0x1A1E25)});
    outline_box(picture, box, 6, rgb(0x39414E));
  }
  return picture;
}

Picture model_replaced_band() {
  Picture picture = blank(kCardWidth, kCardHeight);
  fill_box(picture, Box{0.5f, 0.5f, kCardWidth - 0.5f, kCardHeight - 0.5f}, 6, Ramp{rgb(0x0B0D10, 110)});
  fill_box(picture, Box{1, 77, kCardWidth - 1, 96}, 0, Ramp{rgb(0xFFC65A, 235), rgb(0xE39C20, 235)});
  return picture;
}

Picture model_window_shadow() {
  constexpr int kWidth = 656;
  constexpr int kHeight = 7;
  constexpr std::array<int, 16> kBayer{0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
  Picture picture = blank(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    const float row = 0.75f * std::pow(1 - static_cast<float>(y) / kHeight, 1.4f);
    for (int x = 0; x < kWidth; ++x) {
      const float ends = std::clamp(std::min((x - 2) / 6.0f, (kWidth - 1 - x) / 10.0f), 0.0f, 1.0f);
      const float threshold = (static_cast<float>(kBayer[static_cast<size_t>((y % 4) * 4 + x % 4)]) + 0.5f) / 16;
      if (row * ends > threshold) blend(picture, x, y, rgb(0x000000), 1);
    }
  }
  return picture;
}

}  // namespace varnel::tools::skin
