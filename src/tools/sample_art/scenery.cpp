/*
 * Draws the scene pieces, each blending over what the picture already holds, with a seeded Dice
 * making every random choice. The dice is passed by reference and consumed in call order, so a
 * scene's look depends on its seed and on the order of its calls: adding or removing one draw
 * shifts every later piece. The road pieces share one perspective mapping, on_road, which
 * road_strip and road build on.
 */
#include "tools/sample_art/scenery.h"

#include <algorithm>
#include <cmath>

namespace varnel::tools::sample_art {

namespace {

constexpr Color kSilhouette = rgb(0x07080C);

float width_of(const Picture& picture) { return static_cast<float>(picture.width()); }

// The lit and unlit windows of one building: whole floors go dark or light together now
// and then, as offices do at night.
void windows(Picture& picture, Dice& dice, Box body, const SkylineStyle& style) {
  const float size = style.window_size, step = 2 * size;
  // Windows and gaps are each `size` wide, so a column takes 2 * size, and the last window needs
  // no gap after it. For a 50-wide body with size 4: (50 - 4) / 8 = 5 columns, and the margin is
  // (50 - 40 + 4) / 2 = 7 on each side.
  const int columns = static_cast<int>((body.width() - size) / step);
  if (columns < 1) return;
  const float margin = (body.width() - static_cast<float>(columns) * step + size) / 2;
  // Rows start one and a half windows below the roof and continue while a window plus one more
  // window's height still fits above the body's bottom.
  for (float top = body.top + size * 1.5f; top + size < body.bottom - size; top += step) {
    // Each floor picks its share first. About 15% of floors are wholly dark, one in ten of the
    // rest is nearly all lit, and the others use the style's share.
    const float floor_share = dice.chance(0.15f) ? 0.0f : (dice.chance(0.1f) ? 0.95f : style.lit_share);
    for (int column = 0; column < columns; ++column) {
      const float left = body.left + margin + static_cast<float>(column) * step;
      const Box pane{left, top, left + size, top + size};
      if (dice.chance(floor_share)) {
        const auto alpha = static_cast<uint8_t>(dice.between(150, 255));
        fill_box(picture, pane, 0, Ramp{style.window.with_alpha(alpha)});
      } else {
        fill_box(picture, pane, 0, Ramp{style.dark_window});
      }
    }
  }
}

}  // namespace

float Dice::between(float low, float high) {
  // Maps the engine's output onto the unit interval: its distance from min is divided by the count
  // of possible values, with the +1 counting both ends. The result is then scaled into low..high.
  constexpr double kRange = static_cast<double>(std::minstd_rand::max() - std::minstd_rand::min()) + 1;
  const double unit = static_cast<double>(engine_() - std::minstd_rand::min()) / kRange;
  return low + (high - low) * static_cast<float>(unit);
}

void stars(Picture& picture, Dice& dice, int count, float bottom) {
  for (int i = 0; i < count; ++i) {
    const float x = dice.between(0, width_of(picture)), y = dice.between(0, bottom);
    // Brightness falls linearly from full at the top row to nothing at `bottom`, so a star at
    // bottom / 2 gets at most half. One star in ten also gets a small halo centred on its pixel,
    // with its alpha scaled by the same brightness.
    const float brightness = dice.between(0.25f, 1) * (1 - y / bottom);
    blend(picture, static_cast<int>(x), static_cast<int>(y), rgb(0xF4F6FF), brightness);
    if (dice.chance(0.1f)) {
      glow(picture, Dot{std::floor(x) + 0.5f, std::floor(y) + 0.5f}, 3.5f, 3.5f,
           rgb(0xC8D8FF, static_cast<uint8_t>(200 * brightness)));
    }
  }
}

void cloud(Picture& picture, Dice& dice, Dot centre, float size, Color color) {
  constexpr int kPuffs = 14;
  for (int i = 0; i < kPuffs; ++i) {
    // Puffs are ellipses 1.6 times wider than tall, scattered across the width and reaching
    // further above the centre than below. A puff's radius shrinks with its sideways distance, to
    // half at the ends, so the heap tapers.
    const float dx = dice.between(-0.5f, 0.5f) * size, dy = dice.between(-0.12f, 0.08f) * size;
    const float radius = dice.between(0.12f, 0.3f) * size * (1 - std::fabs(dx) / size);
    glow(picture, Dot{centre.x + dx, centre.y + dy}, radius * 1.6f, radius, color);
  }
}

void hills(Picture& picture, Dice& dice, Box area, const Ramp& fill) {
  struct Wave {
    float frequency, phase, weight;
  };
  // Three sine waves of rising frequency and falling weight (0.55, 0.3 and 0.15, summing to 1).
  // Each wave is lifted to the range 0..1 before weighting, so their sum stays within 0..1.
  const Wave waves[] = {{dice.between(0.004f, 0.007f), dice.between(0, 2 * kPi), 0.55f},
                        {dice.between(0.012f, 0.02f), dice.between(0, 2 * kPi), 0.3f},
                        {dice.between(0.04f, 0.06f), dice.between(0, 2 * kPi), 0.15f}};
  std::vector<Dot> ridge;
  constexpr int kSteps = 160;
  for (int i = 0; i <= kSteps; ++i) {
    const float t = static_cast<float>(i) / kSteps, x = area.left + t * area.width();
    // The square root of a sine envelope is 0 at both ends and 1 in the middle, which pulls the
    // ridge down to the area's bottom at its edges. Multiplied by the wave sum, the crest never
    // rises above the area's top. The max keeps a slightly negative sine, from float rounding near
    // t = 1, out of the square root.
    float crest = std::sqrt(std::max(0.0f, std::sin(kPi * t)));
    float waves_sum = 0;
    for (const Wave& w : waves) waves_sum += w.weight * (0.5f + 0.5f * std::sin(x * w.frequency + w.phase));
    crest *= waves_sum;
    ridge.push_back(Dot{x, area.bottom - area.height() * crest});
  }
  // The first and last points lie on the bottom edge, so the closed polygon runs along it.
  fill_polygon(picture, ridge, fill);
}

void skyline(Picture& picture, Dice& dice, const SkylineStyle& style) {
  // Starts up to one maximum width left of `left`, so the first building can run in from outside.
  float x = style.left - dice.between(0, style.max_width);
  while (x < style.right) {
    const float width = dice.between(style.min_width, style.max_width);
    const float height = dice.between(style.min_height, style.max_height);
    // Each body is rounded to whole pixels and clipped at `right`.
    const Box body{std::round(x), std::round(style.baseline - height), std::round(std::min(x + width, style.right)),
                   style.baseline};
    const float roof = dice.between(0, 1);
    // About 30% of buildings get a narrower step over roughly the middle 60% of their width and 7%
    // of their height. The step reaches one pixel into the body, which is drawn over it, so no
    // seam shows. About 20% get a mast 18% of the height tall with a red light, and the rest stay
    // flat.
    if (roof < 0.3f) {
      fill_box(picture, Box{body.left + width * 0.2f, body.top - height * 0.07f, body.right - width * 0.2f, body.top + 1},
               0, style.body);
    } else if (roof < 0.5f) {
      const Dot mast{(body.left + body.right) / 2, body.top - height * 0.18f};
      stroke(picture, Dot{mast.x, body.top}, mast, 1.5f, style.body.at(0));
      glow(picture, mast, 4, 4, rgb(0xFF3030, 220));
    }
    fill_box(picture, body, 0, style.body);
    windows(picture, dice, body, style);
    // The next building starts from the unclipped right edge, shifted by -25% to +10% of the
    // minimum width, so neighbours mostly overlap a little.
    x += width + dice.between(-0.25f, 0.1f) * style.min_width;
  }
}

// The scale is 1 at depth 0, a half at depth 1 and a quarter at depth 3.
float road_scale(float depth) { return 1 / (1 + depth); }

// Interpolates from the vanishing point towards the near-edge position by the depth's scale. With
// near_y 600 and a vanishing point at y 300, depth 1 gives y = 300 + 300 / 2 = 450. Across -1 and
// 1 are the near edges at depth 0 and meet at the vanishing point as depth grows.
Dot on_road(const Road& road, float across, float depth) {
  const float scale = road_scale(depth);
  return Dot{road.vanishing.x + (road.near_centre + across * road.near_width / 2 - road.vanishing.x) * scale,
             road.vanishing.y + (road.near_y - road.vanishing.y) * scale};
}

void road_strip(Picture& picture, const Road& road, float across_from, float across_to, float depth_from,
                float depth_to, const Ramp& fill) {
  // The four corners go around the quad in order, so the polygon does not cross itself.
  const Dot corners[] = {on_road(road, across_from, depth_from), on_road(road, across_to, depth_from),
                         on_road(road, across_to, depth_to), on_road(road, across_from, depth_to)};
  fill_polygon(picture, corners, fill);
}

void road(Picture& picture, const Road& road) {
  // At kRoadEnd the scale is 1 / 401, so the asphalt and the edge lines end next to the vanishing
  // point.
  road_strip(picture, road, -1, 1, 0, kRoadEnd, road.asphalt);
  road_strip(picture, road, -0.96f, -0.93f, 0, kRoadEnd, Ramp{road.edge_line});
  road_strip(picture, road, 0.93f, 0.96f, 0, kRoadEnd, Ramp{road.edge_line});
  // Dashes of a third of their period, so they shorten and crowd together with distance.
  constexpr float kPeriod = 0.9f, kDash = 0.3f, kDashWidth = 0.018f;
  // Dashes start at depth 0.15 and repeat up to depth 80. The first dash spans scales from 1 /
  // 1.15 = 0.87 down to 1 / 1.45 = 0.69.
  for (const float across : road.dashed_lines) {
    for (float depth = 0.15f; depth < 80; depth += kPeriod) {
      road_strip(picture, road, across - kDashWidth, across + kDashWidth, depth, depth + kDash, Ramp{road.dash});
    }
  }
}

void street_lamp(Picture& picture, Dot foot, float height, float arm, Color light) {
  // The post is height / 40 thick, but at least one pixel. Layers go back to front: the pool of
  // light on the ground under the head, the post and arm, a wide faint halo, a bright core, then
  // the lamp's housing as a rounded box. Each light layer sets its own alpha on `light`.
  const float width = std::max(1.0f, height / 40);
  const Dot top{foot.x, foot.y - height};
  const Dot head{foot.x + arm, top.y + height * 0.04f};
  glow(picture, Dot{head.x, foot.y}, height * 0.7f, height * 0.1f, light.with_alpha(60));
  stroke(picture, foot, top, width, kSilhouette);
  stroke(picture, top, head, width * 0.8f, kSilhouette);
  glow(picture, head, height * 0.5f, height * 0.5f, light.with_alpha(55));
  glow(picture, head, height * 0.12f, height * 0.1f, light.with_alpha(230));
  fill_box(picture, Box{head.x - width * 2, head.y - width * 0.4f, head.x + width * 2, head.y + width * 0.6f},
           width * 0.5f, Ramp{rgb(0xFFF6DC)});
}

void palm(Picture& picture, Dot foot, float height, float lean, Color color) {
  constexpr int kTrunkSegments = 24;
  Dot previous = foot;
  for (int i = 1; i <= kTrunkSegments; ++i) {
    const float t = static_cast<float>(i) / kTrunkSegments;
    // The sideways offset grows with t squared, so the trunk bends more towards the top. With lean
    // 0.1 and height 100 the crown sits 10 pixels to the side. The stroke tapers from 4.5% to 2.5%
    // of the height.
    const Dot point{foot.x + lean * height * t * t, foot.y - height * t};
    stroke(picture, previous, point, height * (0.045f - 0.02f * t), color);
    previous = point;
  }
  const Dot crown = previous;
  // Fronds spread from the crown, the level ones drooping most, each a curved rib with thin
  // leaflets swept back along it.
  constexpr int kFronds = 8, kFrondSteps = 22;
  for (int f = 0; f < kFronds; ++f) {
    // Frond angles run evenly from -0.12π to 1.12π, so the two outermost fronds point slightly
    // below level. Lengths vary between 60% and 100% of 0.4 of the height. Droop grows with the
    // frond's sideways part, from 25% of its length for an upright frond to 70% for a level one.
    const float angle = kPi * (-0.12f + 1.24f * static_cast<float>(f) / (kFronds - 1));
    const float length = height * 0.4f * (0.8f + 0.2f * std::sin(static_cast<float>(f) * 1.7f));
    const Dot direction{std::cos(angle), -std::sin(angle)};
    const float droop = length * (0.25f + 0.45f * std::fabs(direction.x));
    Dot last = crown;
    for (int j = 1; j <= kFrondSteps; ++j) {
      const float u = static_cast<float>(j) / kFrondSteps;
      const Dot point{crown.x + direction.x * length * u, crown.y + direction.y * length * u + droop * u * u};
      const float thickness = height * 0.018f * (1 - u) + 0.7f;
      stroke(picture, last, point, thickness, color);
      // The 1e-3 keeps a zero-length step from dividing by zero. Each leaflet points sideways,
      // back along the rib and slightly down; its length follows a sine that is largest part-way
      // along the frond and falls to nothing at the tip.
      const float dx = point.x - last.x, dy = point.y - last.y, step = std::hypot(dx, dy) + 1e-3f;
      const Dot along{dx / step, dy / step};
      const float leaflet = length * 0.2f * std::sin(kPi * (0.15f + 0.85f * u));
      for (const float side : {-1.0f, 1.0f}) {
        const Dot tip{point.x + (-along.y * side * 0.7f - along.x * 0.35f) * leaflet,
                      point.y + (along.x * side * 0.7f - along.y * 0.35f + 0.45f) * leaflet};
        stroke(picture, point, tip, thickness * 0.55f, color);
      }
      last = point;
    }
  }
  // A rounded knob covers the joints where the fronds meet the trunk.
  fill_box(picture, Box{crown.x - height * 0.04f, crown.y - height * 0.03f, crown.x + height * 0.04f,
                        crown.y + height * 0.04f},
           height * 0.04f, Ramp{color});
}

}  // namespace varnel::tools::sample_art
