// The night scenes: a downtown avenue running to the horizon, and a narrow alley under
// neon signs.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "tools/sample_art/cars.h"
#include "tools/sample_art/sample_art.h"

namespace varnel::tools::sample_art {

namespace {

constexpr Color kStreetLight = rgb(0xFFB45A);
// The paint fields are the lit top, the shaded bottom and the glass.
constexpr CarPaint kRedPaint{rgb(0xC8242A), rgb(0x4A0A10), rgb(0x1A2030)};
constexpr CarPaint kSilverPaint{rgb(0xB8C0CC), rgb(0x3A404C), rgb(0x151A24)};

}  // namespace

// Layers are drawn from back to front: sky, stars, moon, haze, two skylines, ground, avenue,
// lamps, distant headlights, cars. Every random choice comes from this one Dice with a fixed seed.
// Adding or removing a call on it shifts the values that every later call receives.
Picture downtown_night(int width, int height) {
  Picture picture = blank(width, height);
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  // For example, a 600 px tall picture puts the horizon at 330.
  const float horizon = h * 0.55f;
  Dice dice(7);
  // The sky runs one pixel past the horizon, so no seam shows where the ground fill starts.
  fill_box(picture, Box{0, 0, w, horizon + 1}, 0,
           Ramp{rgb(0x04060F), rgb(0x0C1230), rgb(0x2A2456), rgb(0x7A3E62)});
  stars(picture, dice, 260, horizon * 0.75f);
  const Dot moon{w * 0.82f, h * 0.11f};
  glow(picture, moon, h * 0.2f, h * 0.2f, rgb(0xBFC8FF, 40));
  // A corner radius of half the box's side makes the moon a disc.
  fill_box(picture, Box{moon.x - h * 0.033f, moon.y - h * 0.033f, moon.x + h * 0.033f, moon.y + h * 0.033f},
           h * 0.033f, Ramp{rgb(0xFAF6E4), rgb(0xD8D2BC)});
  // The city's light on the haze over the avenue.
  glow(picture, Dot{w / 2, horizon}, w * 0.75f, h * 0.3f, rgb(0xFF8A4C, 80));
  // The far skyline comes first. The nearer one sits 2 px lower, with wider blocks, bigger windows
  // and more of them lit, and covers the far one.
  skyline(picture, dice,
          SkylineStyle{.left = 0, .right = w, .baseline = horizon, .min_height = h * 0.12f, .max_height = h * 0.36f,
                       .min_width = w * 0.035f, .max_width = w * 0.09f, .body = Ramp{rgb(0x1A1D38), rgb(0x121429)},
                       .window = rgb(0xFFD98A), .dark_window = rgb(0x1E2242), .lit_share = 0.25f,
                       .window_size = 2});
  skyline(picture, dice,
          SkylineStyle{.left = 0, .right = w, .baseline = horizon + 2, .min_height = h * 0.05f,
                       .max_height = h * 0.2f, .min_width = w * 0.06f, .max_width = w * 0.14f,
                       .body = Ramp{rgb(0x0E101E), rgb(0x08090F)}, .window = rgb(0xFFC861),
                       .dark_window = rgb(0x131628), .lit_share = 0.4f, .window_size = 3});
  fill_box(picture, Box{0, horizon, w, h}, 0, Ramp{rgb(0x151624), rgb(0x0A0B11)});
  // The near end is 1.15 times the picture's width, so the road edges run off both sides at the
  // bottom.
  const Road avenue{.vanishing = {w / 2, horizon},
                    .near_y = h,
                    .near_centre = w / 2,
                    .near_width = w * 1.15f,
                    .asphalt = Ramp{rgb(0x2E2C3A), rgb(0x1A1B24)},
                    .edge_line = rgb(0xD8D6CC, 190),
                    .dash = rgb(0xF8C24A),
                    .dashed_lines = {-0.5f, 0.0f, 0.5f}};
  road(picture, avenue);
  // Depths are listed from far to near, so nearer lamps cover farther ones. The lamp height
  // shrinks with road_scale.
  for (const float depth : {14.0f, 8.0f, 4.5f, 2.6f, 1.4f, 0.6f}) {
    const float post = h * 0.85f * road_scale(depth);
    for (const float side : {-1.0f, 1.0f}) {
      // Lamps stand at ±1.12 across, just outside the road edges. The arm's sign flips with the
      // side, so the two rows mirror each other.
      street_lamp(picture, on_road(avenue, side * 1.12f, depth), post, -side * post * 0.28f, kStreetLight);
    }
  }
  // Headlights of cars far down the avenue, then the cars nearer by, far to near.
  for (const float depth : {40.0f, 26.0f, 17.0f}) {
    const float size = w * 0.5f * road_scale(depth);
    // Each far car is a pair of lamps at -0.55 ± 0.1 across.
    for (const float side : {-0.2f, 0.2f}) {
      glow(picture, on_road(avenue, -0.55f + side * 0.5f, depth), size * 0.15f, size * 0.1f, rgb(0xFFF4D8, 230));
    }
  }
  // The car width is 22% of the near road width, shrunk by road_scale at each car's depth.
  const float car_width = avenue.near_width * 0.22f;
  // The oncoming car (front view) is on the left. The two cars driving away are seen from behind;
  // the nearest is made 1.1 times larger.
  car_end(picture, on_road(avenue, -0.7f, 7.5f), car_width * road_scale(7.5f), kSilverPaint, true);
  car_end(picture, on_road(avenue, 0.25f, 3.2f), car_width * road_scale(3.2f), kSilverPaint, false);
  car_end(picture, on_road(avenue, 0.55f, 0.75f), car_width * 1.1f * road_scale(0.75f), kRedPaint, false);
  return picture;
}

Picture neon_alley(int width, int height) {
  Picture picture = blank(width, height);
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  // The vanishing point is at 52% of the height, close to the middle.
  const Dot vanishing{w * 0.5f, h * 0.52f};
  // The alley as a corridor: `across` -1 and 1 are its walls, `up` is height above the
  // ground in the alley's widths, depth as on a road.
  const float half_width = w * 0.55f, unit = w * 1.1f, ground = h - vanishing.y;
  // Points scale about the vanishing point by road_scale(depth). `across` multiplies half_width,
  // and `up` is subtracted in units of 1.1 picture widths. Wherever road_scale is 1, at(±1, 0)
  // lands on the bottom edge, 0.05 w outside each side.
  const auto at = [&](float across, float up, float depth) {
    const float scale = road_scale(depth);
    return Dot{vanishing.x + across * half_width * scale, vanishing.y + (ground - up * unit) * scale};
  };
  // kFar is the depth of the far end of the walls. kFloor is the spacing between ledges.
  constexpr float kFar = 14, kFloor = 0.35f;
  Dice dice(23);
  fill_box(picture, Box{0, 0, w, h}, 0, Ramp{rgb(0x0B1A2C), rgb(0x1B2F4E), rgb(0x43305A)});
  stars(picture, dice, 40, vanishing.y * 0.5f);
  // The street at the far end, bright, seen through the alley.
  glow(picture, at(0, 0.3f, kFar), w * 0.45f, h * 0.2f, rgb(0xFF9F5A, 150));
  const Dot floor_corners[] = {at(-1, 0, 0), at(1, 0, 0), at(1, 0, kFar), at(-1, 0, kFar)};
  fill_polygon(picture, floor_corners, Ramp{rgb(0x1A1822), rgb(0x0C0C12)});
  // Signs are gathered during the wall pass and drawn after the cables, so they sit on top.
  struct Sign {
    Color color;
    float side;
    float depth;
    float up;
  };
  std::vector<Sign> signs;
  const Color neon[] = {rgb(0xFF3DA8), rgb(0x3DE8FF), rgb(0xB45CFF), rgb(0xFF6A3D)};
  // Walls from the far end forwards, each building a segment of its own height and shade,
  // with a ledge at every floor and its windows lit here and there.
  for (const float side : {-1.0f, 1.0f}) {
    // Each building takes 1.5 to 4 units of depth, with the front clamped at 0. Every pass moves
    // depth forward by at least 1.5 until it hits 0, so the loop ends.
    float depth = kFar;
    while (depth > 0) {
      const float front = std::max(0.0f, depth - dice.between(1.5f, 4.0f));
      const float top = dice.between(1.6f, 3.2f);
      // A shade of 0 to 14 is added to each channel of the wall's base colour.
      const auto shade = static_cast<uint8_t>(dice.between(0, 14));
      const Color wall = Color{static_cast<uint8_t>(0x16 + shade), static_cast<uint8_t>(0x17 + shade),
                               static_cast<uint8_t>(0x22 + shade), 255};
      const Dot face[] = {at(side, 0, front), at(side, top, front), at(side, top, depth), at(side, 0, depth)};
      fill_polygon(picture, face, Ramp{wall, rgb(0x0C0D12)});
      // Ledges start at 0.5 and repeat every 0.35 while 0.2 of headroom remains. For example, top
      // 1.6 gives floors at 0.5, 0.85 and 1.2, but not at 1.55, since 1.75 exceeds 1.6.
      for (float up = 0.5f; up + 0.2f < top; up += kFloor) {
        const Dot ledge[] = {at(side, up - 0.06f, front), at(side, up - 0.05f, front), at(side, up - 0.05f, depth),
                             at(side, up - 0.06f, depth)};
        fill_polygon(picture, ledge, Ramp{rgb(0x2C2E3C)});
        // Windows are 0.3 deep, one every 0.7, starting 0.25 in from the front. Each one draws a
        // 30% chance of being lit.
        for (float d = front + 0.25f; d + 0.3f < depth; d += 0.7f) {
          const bool lit = dice.chance(0.3f);
          const Dot pane[] = {at(side, up, d), at(side, up + 0.16f, d), at(side, up + 0.16f, d + 0.3f),
                              at(side, up, d + 0.3f)};
          fill_polygon(picture, pane, Ramp{lit ? rgb(0xFFC870, 220) : rgb(0x0A0B10)});
        }
      }
      if (dice.chance(0.75f)) {
        // Taking the index modulo 4 keeps it in range even when between(0, 4) returns 4.
        signs.push_back(Sign{neon[static_cast<size_t>(dice.between(0, 4)) % std::size(neon)], side,
                             front + (depth - front) * dice.between(0.3f, 0.7f), dice.between(0.3f, 0.8f)});
      }
      // The next building ends where this one begins.
      depth = front;
    }
  }
  // Cables sag across the alley; one carries a lamp.
  for (const float depth : {9.0f, 5.5f, 3.2f, 1.8f}) {
    const float up = dice.between(1.2f, 1.8f);
    Dot last = at(-1, up, depth);
    for (int i = 1; i <= 16; ++i) {
      const float t = static_cast<float>(i) / 16;
      // Sixteen segments span the alley, and the sine makes the sag deepest (0.15) in the middle.
      const Dot point = at(-1 + 2 * t, up - 0.15f * std::sin(kPi * t), depth);
      stroke(picture, last, point, std::max(1.0f, 4 * road_scale(depth)), rgb(0x050508));
      last = point;
    }
    // The exact comparison holds because depth takes the very same literal from the list.
    if (depth == 5.5f) {
      const Dot lamp = at(0.1f, up - 0.17f, depth);
      glow(picture, lamp, w * 0.2f, w * 0.2f, rgb(0xFFD08A, 60));
      glow(picture, lamp, 5, 4, rgb(0xFFF2D0, 255));
      glow(picture, at(0.1f, 0, depth), w * 0.15f, h * 0.03f, rgb(0xFFD08A, 50));
    }
  }
  // Blade signs stand out from the walls, facing the street; the wet ground mirrors them.
  std::sort(signs.begin(), signs.end(), [](const Sign& a, const Sign& b) { return a.depth > b.depth; });
  for (const Sign& sign : signs) {
    const float scale = road_scale(sign.depth);
    // The blade runs from 0.6 above the sign's height on the wall out to 0.8 across at its bottom.
    // min and max order the edges on either wall.
    const Dot wall_top = at(sign.side, sign.up + 0.6f, sign.depth), out_bottom = at(sign.side * 0.8f, sign.up, sign.depth);
    const Box blade{std::min(wall_top.x, out_bottom.x), wall_top.y, std::max(wall_top.x, out_bottom.x), out_bottom.y};
    const Dot middle{(blade.left + blade.right) / 2, (blade.top + blade.bottom) / 2};
    glow(picture, middle, blade.width() * 2.5f, blade.height() * 0.9f, sign.color.with_alpha(130));
    // The reflection lies on the ground just off the wall. The added 8 px keeps it visible at
    // great depth.
    glow(picture, at(sign.side * 0.85f, 0, sign.depth), blade.width() * 1.2f, h * 0.12f * scale + 8,
         sign.color.with_alpha(110));
    fill_box(picture, blade, 2 * scale, Ramp{rgb(0x121018)});
    skin::outline_box(picture, blade, 2 * scale, sign.color, std::max(1.0f, 5 * scale));
    // Letters down the blade, bright in their cores.
    const float letter = blade.height() / 5;
    for (int i = 0; i < 4; ++i) {
      const float y = blade.top + letter * (0.9f + static_cast<float>(i));
      const Dot from{blade.left + blade.width() * 0.3f, y}, to{blade.right - blade.width() * 0.3f, y};
      stroke(picture, from, to, std::max(1.5f, letter * 0.45f), sign.color);
      stroke(picture, from, to, std::max(1.0f, letter * 0.15f), rgb(0xFFFFFF, 200));
    }
  }
  // A single oncoming car stands near the viewer.
  car_end(picture, at(-0.1f, 0, 1.6f), half_width * 0.75f * road_scale(1.6f), kSilverPaint, true);
  // Steam rising from a grate in the foreground.
  for (int i = 0; i < 10; ++i) {
    // Ten faint glows climb from 92% of the height in steps of 3%, each jittered by up to 20 px
    // sideways.
    glow(picture, Dot{w * 0.72f + dice.between(-20, 20), h * (0.92f - 0.03f * static_cast<float>(i))}, w * 0.12f,
         h * 0.04f, rgb(0xC8D0E0, 18));
  }
  return picture;
}

}  // namespace varnel::tools::sample_art
