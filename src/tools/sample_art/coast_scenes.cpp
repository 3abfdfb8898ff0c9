// The coast by day and at sunset: a boulevard along the beach, and the coast road under
// the palms as the sun goes down into the sea.
#include <cmath>

#include "tools/sample_art/cars.h"
#include "tools/sample_art/sample_art.h"

namespace varnel::tools::sample_art {

namespace {

// The paint fields are the lit top, the shaded bottom and the glass.
constexpr CarPaint kSunsetPaint{rgb(0xF2A272), rgb(0x4A1E38), rgb(0x3A2A4E)};
constexpr CarPaint kRedPaint{rgb(0xE0302A), rgb(0x6A0E10), rgb(0x2A3442)};
constexpr CarPaint kYellowPaint{rgb(0xFFD23C), rgb(0x8A5A08), rgb(0x2A3442)};

// Light on the water: short strokes that crowd and brighten near the middle of the path.
void glitter(Picture& picture, Dice& dice, float centre, float top, float bottom, float spread, Color color) {
  // Rows are 2.5 px apart, and depth runs from 0 at `top` to 1 at `bottom`. Three strokes per row
  // scatter within spread × (0.3 + depth), so the path widens, lengthens and thickens towards the
  // bottom.
  for (float y = top + 1; y < bottom; y += 2.5f) {
    const float depth = (y - top) / (bottom - top);
    for (int i = 0; i < 3; ++i) {
      const float x = centre + dice.between(-1, 1) * spread * (0.3f + depth);
      const float length = dice.between(4, 18) * (0.4f + depth);
      // Alpha falls with distance from the centre, and the +1 keeps the divisor positive when
      // spread is 0. For example, with spread 10, depth 0.5 and an offset of 8: 1 - 8/9 ≈ 0.11.
      const float nearness = 1 - std::fabs(x - centre) / (spread * (0.3f + depth) + 1);
      stroke(picture, Dot{x - length / 2, y}, Dot{x + length / 2, y}, 1 + depth,
             color.with_alpha(static_cast<uint8_t>(color.a * nearness)));
    }
  }
}

// Passed to fill_box with a corner radius equal to `radius`, this box draws a disc.
Box disc(Dot centre, float radius) {
  return Box{centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius};
}

}  // namespace

Picture coast_sunset(int width, int height) {
  Picture picture = blank(width, height);
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  // The sea lies between the horizon (60%) and the shore (79%).
  const float horizon = h * 0.6f, shore = h * 0.79f;
  Dice dice(11);
  fill_box(picture, Box{0, 0, w, horizon + 1}, 0,
           Ramp{rgb(0x1D1640), rgb(0x5B2A6E), rgb(0xC2456B), rgb(0xFF8A3D), rgb(0xFFD27A)});
  // The disc reaches below the horizon, and the sea drawn after it covers that lower part, so the
  // sun seems to sink into the water.
  const Dot sun{w * 0.68f, horizon - h * 0.05f};
  glow(picture, sun, w * 0.5f, h * 0.45f, rgb(0xFFB347, 110));
  for (int i = 0; i < 6; ++i) {
    cloud(picture, dice, Dot{dice.between(0, w), dice.between(h * 0.08f, h * 0.35f)}, w * dice.between(0.15f, 0.3f),
          rgb(0xFF9A8A, 50));
  }
  fill_box(picture, disc(sun, h * 0.075f), h * 0.075f, Ramp{rgb(0xFFF4C0), rgb(0xFFB04A)});
  fill_box(picture, Box{0, horizon, w, shore}, 0, Ramp{rgb(0xE88A5C), rgb(0x8A3A62), rgb(0x2E1A3E)});
  // The glitter column lies straight below the sun, from the horizon to the shore.
  glitter(picture, dice, sun.x, horizon, shore, w * 0.1f, rgb(0xFFE0A0, 230));
  hills(picture, dice, Box{-w * 0.1f, horizon - h * 0.2f, w * 0.48f, horizon + 1},
        Ramp{rgb(0x5A2E5E), rgb(0x3E2247)});
  hills(picture, dice, Box{-w * 0.05f, horizon - h * 0.1f, w * 0.3f, horizon + 2},
        Ramp{rgb(0x3A1E44), rgb(0x2A1634)});
  // The coast road on its sea wall, a guard rail along it, the rocks below.
  const float deck = h * 0.8f, kerb = h * 0.88f;
  fill_box(picture, Box{0, shore, w, deck}, 0, Ramp{rgb(0x26162E), rgb(0x1A1022)});
  fill_box(picture, Box{0, deck, w, kerb}, 0, Ramp{rgb(0x3A2C3C), rgb(0x201822)});
  // Dashes 18 px long repeat every 46 px, just below the middle of the lane.
  for (float x = 0; x < w; x += 46) {
    fill_box(picture, Box{x + 20, deck + h * 0.038f, x + 38, deck + h * 0.042f}, 0, Ramp{rgb(0xE8D0B0, 160)});
  }
  fill_box(picture, Box{0, kerb, w, h}, 0, Ramp{rgb(0x140C18), rgb(0x08060A)});
  // The guard rail has a top bar, posts every 32 px, and a 1 px glint along the bar.
  stroke(picture, Dot{0, deck - h * 0.025f}, Dot{w, deck - h * 0.025f}, 3, rgb(0x1A1020));
  for (float x = 8; x < w; x += 32) {
    stroke(picture, Dot{x, deck - h * 0.025f}, Dot{x, deck + 1}, 3, rgb(0x1A1020));
  }
  stroke(picture, Dot{0, deck - h * 0.026f}, Dot{w, deck - h * 0.026f}, 1, rgb(0xFFB070, 120));
  palm(picture, Dot{w * 0.1f, kerb}, h * 0.62f, 0.16f, rgb(0x120A16));
  palm(picture, Dot{w * 0.2f, kerb}, h * 0.48f, -0.12f, rgb(0x120A16));
  // The car stands a little below the deck line, 0.3 w long, facing right with its beam on. The
  // palm drawn after it stands in front of the scene.
  car_side(picture, Dot{w * 0.5f, deck + h * 0.062f}, w * 0.3f, kSunsetPaint, false, true);
  palm(picture, Dot{w * 0.9f, h}, h * 0.8f, -0.14f, rgb(0x0C070F));
  return picture;
}

Picture beach_boulevard(int width, int height) {
  Picture picture = blank(width, height);
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  // The horizon sits high (42%), leaving most of the picture for the sea, the beach and the road.
  const float horizon = h * 0.42f;
  Dice dice(5);
  fill_box(picture, Box{0, 0, w, horizon + 1}, 0, Ramp{rgb(0x1F5FB8), rgb(0x4C8FD6), rgb(0xA9D4F2), rgb(0xE6F3FA)});
  const Dot sun{w * 0.86f, h * 0.1f};
  glow(picture, sun, w * 0.35f, w * 0.35f, rgb(0xFFF6D8, 120));
  fill_box(picture, disc(sun, h * 0.04f), h * 0.04f, Ramp{rgb(0xFFFFF4)});
  for (int i = 0; i < 7; ++i) {
    cloud(picture, dice, Dot{dice.between(0, w), dice.between(h * 0.05f, h * 0.3f)}, w * dice.between(0.12f, 0.26f),
          rgb(0xFFFFFF, 150));
  }
  // The boulevard's geometry is defined first, because the strips below use it. The road itself is
  // drawn last, so it covers the strips' inner edges.
  const Road boulevard{.vanishing = {w * 0.4f, horizon},
                       .near_y = h,
                       .near_centre = w * 0.55f,
                       .near_width = w * 0.9f,
                       .asphalt = Ramp{rgb(0x8A8E98), rgb(0x4A4E58)},
                       .edge_line = rgb(0xF4F4F0),
                       .dash = rgb(0xFFD24A),
                       .dashed_lines = {0.0f}};
  // The sea and the beach to the left of the road, the hotels and the promenade to its right.
  fill_box(picture, Box{0, horizon, w, h}, 0, Ramp{rgb(0x1A6FA8), rgb(0x2E9AC4), rgb(0x58BCD6)});
  // The glitter sits left of the sun, over the sea, and stops at 70% of the height.
  glitter(picture, dice, sun.x * 0.4f, horizon, h * 0.7f, w * 0.18f, rgb(0xFFFFFF, 170));
  // The beach beside the road: dry sand, wet sand and two lines of surf.
  road_strip(picture, boulevard, -3.3f, -1.0f, 0, kRoadEnd, Ramp{rgb(0xF0DCAA), rgb(0xE2C48C)});
  road_strip(picture, boulevard, -3.45f, -3.15f, 0, kRoadEnd, Ramp{rgb(0xC9AE7E)});
  road_strip(picture, boulevard, -3.6f, -3.4f, 0, kRoadEnd, Ramp{rgb(0xFFFFFF, 200)});
  road_strip(picture, boulevard, -4.3f, -4.15f, 0, kRoadEnd, Ramp{rgb(0xFFFFFF, 110)});
  skyline(picture, dice,
          SkylineStyle{.left = w * 0.5f, .right = w, .baseline = horizon + 3, .min_height = h * 0.06f,
                       .max_height = h * 0.2f, .min_width = w * 0.05f, .max_width = w * 0.1f,
                       .body = Ramp{rgb(0xF4DCC0), rgb(0xD8B491)}, .window = rgb(0x9CC8E8),
                       .dark_window = rgb(0x3D5A80), .lit_share = 0.3f, .window_size = 3});
  // The promenade in front of the hotels, paved in slabs.
  road_strip(picture, boulevard, 1.0f, 400.0f, 0, kRoadEnd, Ramp{rgb(0xC4BCAE), rgb(0xA39C90)});
  // Slab joints run lengthways every 0.8 across and crossways every 0.6 in depth, both up to 40.
  for (float across = 1.6f; across < 40; across += 0.8f) {
    road_strip(picture, boulevard, across, across + 0.03f, 0, kRoadEnd, Ramp{rgb(0x8C8578, 150)});
  }
  for (float depth = 0.2f; depth < 40; depth += 0.6f) {
    road_strip(picture, boulevard, 1.0f, 40.0f, depth, depth + 0.02f, Ramp{rgb(0x8C8578, 150)});
  }
  // The kerb strip overlaps the road edge at 1.0.
  road_strip(picture, boulevard, 0.97f, 1.08f, 0, kRoadEnd, Ramp{rgb(0xE8E4DA)});
  road(picture, boulevard);
  // Depths go from far to near, so nearer palms cover farther ones. Their heights scale with
  // road_scale.
  for (const float depth : {12.0f, 6.0f, 3.2f, 1.6f, 0.7f, 0.15f}) {
    const float scale = road_scale(depth);
    palm(picture, on_road(boulevard, -1.25f, depth), h * 0.75f * scale, 0.08f, rgb(0x2A3A22));
    palm(picture, on_road(boulevard, 1.3f, depth), h * 0.8f * scale, -0.1f, rgb(0x2A3A22));
  }
  // The oncoming yellow car is on the left, and a red car nearer by drives away on the right.
  car_end(picture, on_road(boulevard, -0.5f, 4.0f), boulevard.near_width * 0.26f * road_scale(4.0f), kYellowPaint,
          true);
  car_end(picture, on_road(boulevard, 0.5f, 1.1f), boulevard.near_width * 0.28f * road_scale(1.1f), kRedPaint, false);
  return picture;
}

}  // namespace varnel::tools::sample_art
