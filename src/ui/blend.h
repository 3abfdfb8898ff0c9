#pragma once
// Pixel arithmetic shared by every drawing operation, on straight-alpha RGBA8 pixels
// (see picture.h). All results are rounded to the nearest value.
#include <cstdint>

#include "ui/color.h"
#include "ui/picture.h"

namespace varnel::ui {

constexpr uint8_t kMaxChannel = 255;

// a * b / 255, rounded: alpha scaled by a constant opacity, a channel weighted by alpha.
constexpr uint8_t scale255(uint32_t a, uint32_t b) { return static_cast<uint8_t>((a * b + 127) / 255); }

// Source over destination. An opaque destination stays opaque; over a translucent one the
// result is what showing the source over the destination over nothing would show.
inline void blend_over(uint8_t* dst, Color src) {
  const uint32_t sa = src.a;
  if (sa == 0) return;
  const uint32_t da = dst[kAlpha];
  if (sa == kMaxChannel || da == 0) {
    dst[kRed] = src.r;
    dst[kGreen] = src.g;
    dst[kBlue] = src.b;
    dst[kAlpha] = src.a;
    return;
  }
  const uint32_t rest = kMaxChannel - sa;
  if (da == kMaxChannel) {
    dst[kRed] = static_cast<uint8_t>((src.r * sa + dst[kRed] * rest + 127) / 255);
    dst[kGreen] = static_cast<uint8_t>((src.g * sa + dst[kGreen] * rest + 127) / 255);
    dst[kBlue] = static_cast<uint8_t>((src.b * sa + dst[kBlue] * rest + 127) / 255);
    return;
  }
  // Both translucent: weights in 255ths of 255ths, so that nothing is rounded twice.
  const uint32_t source_weight = sa * kMaxChannel;
  const uint32_t dest_weight = da * rest;
  const uint32_t total = source_weight + dest_weight;
  const auto mix = [&](uint32_t s, uint32_t d) {
    return static_cast<uint8_t>((s * source_weight + d * dest_weight + total / 2) / total);
  };
  dst[kRed] = mix(src.r, dst[kRed]);
  dst[kGreen] = mix(src.g, dst[kGreen]);
  dst[kBlue] = mix(src.b, dst[kBlue]);
  dst[kAlpha] = static_cast<uint8_t>((total + 127) / 255);
}

inline void store(uint8_t* dst, Color src) {
  dst[kRed] = src.r;
  dst[kGreen] = src.g;
  dst[kBlue] = src.b;
  dst[kAlpha] = src.a;
}

inline Color load(const uint8_t* p) { return Color{p[kRed], p[kGreen], p[kBlue], p[kAlpha]}; }

}  // namespace varnel::ui
