#pragma once
// Colours. The design and the packages give colours as Windows BGR integers (0x00BBGGRR:
// red in the low byte); color_from_bgr is the one place where they become our colours.
#include <cstdint>

namespace varnel::ui {

// Straight (not premultiplied) alpha, like the pixels of a Picture.
struct Color {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 255;

  friend constexpr bool operator==(Color, Color) = default;
  constexpr Color with_alpha(uint8_t alpha) const { return Color{r, g, b, alpha}; }
  constexpr bool same_rgb(Color other) const { return r == other.r && g == other.g && b == other.b; }
};

inline constexpr Color kTransparent{0, 0, 0, 0};

// The high byte of a design colour is not a colour channel; it is ignored and the colour
// is opaque.
constexpr Color color_from_bgr(uint32_t bgr) {
  return Color{static_cast<uint8_t>(bgr & 0xFF), static_cast<uint8_t>((bgr >> 8) & 0xFF),
               static_cast<uint8_t>((bgr >> 16) & 0xFF), 255};
}

// A colour as written in a web page or a picture editor: 0xRRGGBB.
constexpr Color color_from_rgb(uint32_t rgb) {
  return Color{static_cast<uint8_t>((rgb >> 16) & 0xFF), static_cast<uint8_t>((rgb >> 8) & 0xFF),
               static_cast<uint8_t>(rgb & 0xFF), 255};
}

constexpr uint32_t bgr_of(Color color) { return uint32_t{color.r} | uint32_t{color.g} << 8 | uint32_t{color.b} << 16; }

}  // namespace varnel::ui
