/*
 * Rasterises the skin shapes in software. Each shape walks the pixels of its bounding area from
 * `touched`, works out a coverage in 0..1 for each pixel and passes it to `blend`. `blend` scales
 * the colour's alpha by that coverage and composites it over the pixel. Rounded boxes take their
 * coverage from a signed distance, polygons from sorted scanline crossings at four sub-rows summed
 * by add_run, and strokes from the distance to a segment. Fill colours come from Ramp::at by the
 * row's vertical position in the shape.
 */
#include "tools/skin/skin_paint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/blend.h"

namespace varnel::tools::skin {

using ui::Color;
using ui::Picture;

namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// t = 0 gives a and t = 1 gives b. The difference is computed in int, so it can be negative.
uint8_t mix(uint8_t a, uint8_t b, float t) { return static_cast<uint8_t>(std::lround(a + (b - a) * t)); }

// Signed distance from the pixel centre (x, y) to the edge of the rounded box (negative
// inside); coverage of the pixel is then about 0.5 - distance.
float box_distance(float x, float y, Box box, float radius) {
  // For a box 0..10 with radius 2 and the pixel centre (0.5, 5): qx = 4.5 - 3 = 1.5 and qy = -3.
  // The distance is 1.5 - 2 = -0.5, so the coverage is 0.5 + 0.5 = 1, since pixel 0 lies fully
  // inside the edge at x 0.
  const float cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  const float hx = box.width() / 2 - radius, hy = box.height() / 2 - radius;
  const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float box_coverage(int x, int y, Box box, float radius) {
  return clamp01(0.5f - box_distance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, box, radius));
}

// The pixels a shape within `box` (grown by `margin`) can touch, clipped to the picture.
struct Area {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// A margin of 1 takes in the anti-aliased fringe. x1 and y1 are exclusive. For a shape off the
// picture they can be at or below x0 and y0, and the callers' loops then do nothing.
Area touched(const Picture& picture, Box box, float margin) {
  return Area{std::max(0, static_cast<int>(std::floor(box.left - margin))),
               std::max(0, static_cast<int>(std::floor(box.top - margin))),
               std::min(picture.width(), static_cast<int>(std::ceil(box.right + margin))),
               std::min(picture.height(), static_cast<int>(std::ceil(box.bottom + margin)))};
}

// Adds `weight` times the part of each pixel of `row` that the run [from, to) covers.
void add_run(std::vector<float>& row, float from, float to, float weight) {
  // Parts of the run outside the row are dropped. For example, [1.25, 3.5) with weight 0.25 adds
  // 0.1875 to pixel 1, 0.25 to pixel 2 and 0.125 to pixel 3.
  const float end = static_cast<float>(row.size());
  from = std::clamp(from, 0.0f, end);
  to = std::clamp(to, 0.0f, end);
  if (to <= from) return;
  // `last` is clamped to the final index, so a run ending exactly at the row's end adds its full
  // share to that pixel.
  const auto first = static_cast<size_t>(from), last = std::min(static_cast<size_t>(to), row.size() - 1);
  if (first == last) {
    row[first] += (to - from) * weight;
    return;
  }
  row[first] += (static_cast<float>(first + 1) - from) * weight;
  for (size_t x = first + 1; x < last; ++x) row[x] += weight;
  row[last] += (to - static_cast<float>(last)) * weight;
}

}  // namespace

Color Ramp::at(float position) const {
  if (stops_.size() == 1) return stops_.front();
  // With two or more stops: for three stops, position 0.75 scales to 1.5, so index 1 and t 0.5,
  // halfway between the last two stops. Position 1 scales to 2, the index is held at 1 and t is 1,
  // giving the last stop.
  const float scaled = clamp01(position) * static_cast<float>(stops_.size() - 1);
  const size_t index = std::min(static_cast<size_t>(scaled), stops_.size() - 2);
  const float t = scaled - static_cast<float>(index);
  const Color a = stops_[index], b = stops_[index + 1];
  return Color{mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t), mix(a.a, b.a, t)};
}

Picture blank(int width, int height) { return ui::make_picture(width, height).value(); }

void blend(Picture& picture, int x, int y, Color color, float coverage) {
  // Pixels outside the picture and zero or negative coverage are skipped, so shapes may overhang
  // the edges.
  if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height() || coverage <= 0) return;
  color.a = static_cast<uint8_t>(std::lround(color.a * clamp01(coverage)));
  ui::blend_over(picture.pixel(x, y), color);
}

void fill_box(Picture& picture, Box box, float radius, const Ramp& fill) {
  const Area s = touched(picture, box, 1);
  for (int y = s.y0; y < s.y1; ++y) {
    // The position is measured at the row's centre relative to the box: 0 at its top and 1 at its
    // bottom, clamped inside `at`.
    const Color color = fill.at((static_cast<float>(y) + 0.5f - box.top) / box.height());
    for (int x = s.x0; x < s.x1; ++x) blend(picture, x, y, color, box_coverage(x, y, box, radius));
  }
}

void outline_box(Picture& picture, Box box, float radius, Color color, float width) {
  // The outline's coverage is the outer box's minus the inset box's. Shrinking the radius by
  // `width` keeps the band equally thick around the corners.
  const Box inner = box.inset(width);
  const float inner_radius = std::max(radius - width, 0.0f);
  const Area s = touched(picture, box, 1);
  for (int y = s.y0; y < s.y1; ++y) {
    for (int x = s.x0; x < s.x1; ++x) {
      blend(picture, x, y, color, box_coverage(x, y, box, radius) - box_coverage(x, y, inner, inner_radius));
    }
  }
}

void fill_polygon(Picture& picture, std::span<const Dot> corners, const Ramp& fill) {
  if (corners.size() < 3) return;
  Box bounds{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const Dot& c : corners) {
    bounds = Box{std::min(bounds.left, c.x), std::min(bounds.top, c.y), std::max(bounds.right, c.x),
                 std::max(bounds.bottom, c.y)};
  }
  const Area s = touched(picture, bounds, 1);
  // The bounds lie wholly off the picture.
  if (s.x1 <= s.x0) return;
  constexpr int kSamplesDown = 4;
  std::vector<float> coverage(static_cast<size_t>(s.x1 - s.x0));
  std::vector<float> crossings;
  for (int y = s.y0; y < s.y1; ++y) {
    std::fill(coverage.begin(), coverage.end(), 0.0f);
    for (int sample = 0; sample < kSamplesDown; ++sample) {
      // The sub-rows sit at y + 0.125, 0.375, 0.625 and 0.875, each adding a quarter of its
      // horizontal coverage.
      const float sy = static_cast<float>(y) + (static_cast<float>(sample) + 0.5f) / kSamplesDown;
      crossings.clear();
      for (size_t i = 0; i < corners.size(); ++i) {
        const Dot a = corners[i], b = corners[(i + 1) % corners.size()];
        // The half-open test counts a crossing once where two edges share a corner and skips
        // horizontal edges, so b.y - a.y is never zero here.
        if ((a.y <= sy) != (b.y <= sy)) crossings.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
      }
      std::sort(crossings.begin(), crossings.end());
      const auto origin = static_cast<float>(s.x0);
      // Sorted crossings are paired in order, which fills between alternate crossings by the
      // even-odd rule.
      for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
        add_run(coverage, crossings[i] - origin, crossings[i + 1] - origin, 1.0f / kSamplesDown);
      }
    }
    // The floor of 1 avoids dividing by zero for a flat polygon.
    const Color color = fill.at((static_cast<float>(y) + 0.5f - bounds.top) / std::max(bounds.height(), 1.0f));
    for (int x = s.x0; x < s.x1; ++x) blend(picture, x, y, color, coverage[static_cast<size_t>(x - s.x0)]);
  }
}

void stroke(Picture& picture, Dot from, Dot to, float width, Color color) {
  const float dx = to.x - from.x, dy = to.y - from.y;
  // The floor keeps a zero-length stroke from dividing by zero. It then draws a round dot.
  const float length2 = std::max(dx * dx + dy * dy, 1e-6f);
  const Box ends{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x), std::max(from.y, to.y)};
  const Area s = touched(picture, ends, width / 2 + 1);
  for (int y = s.y0; y < s.y1; ++y) {
    for (int x = s.x0; x < s.x1; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      // Clamping the projection to the segment makes pixels past either end measure to the
      // endpoint, which gives the round caps.
      const float t = clamp01(((px - from.x) * dx + (py - from.y) * dy) / length2);
      const float distance = std::hypot(px - (from.x + t * dx), py - (from.y + t * dy));
      // For width 2, a pixel centred on the line gets 1.5, clamped to 1. At distance 1 it gets
      // 0.5, and at 1.5 it gets nothing.
      blend(picture, x, y, color, width / 2 + 0.5f - distance);
    }
  }
}

void glow(Picture& picture, Dot centre, float radius_x, float radius_y, Color color) {
  const Area s = touched(picture, Box{centre.x - radius_x, centre.y - radius_y, centre.x + radius_x, centre.y + radius_y}, 1);
  for (int y = s.y0; y < s.y1; ++y) {
    for (int x = s.x0; x < s.x1; ++x) {
      const float nx = (static_cast<float>(x) + 0.5f - centre.x) / radius_x;
      const float ny = (static_cast<float>(y) + 0.5f - centre.y) / radius_y;
      // Normalised by each radius, so the fall-off is elliptical. Squaring it softens the edge
      // towards zero.
      const float falloff = clamp01(1 - std::sqrt(nx * nx + ny * ny));
      blend(picture, x, y, color, falloff * falloff);
    }
  }
}

}  // namespace varnel::tools::skin
