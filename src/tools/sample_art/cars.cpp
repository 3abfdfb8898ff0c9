/*
 * Paints cars with the scenery drawing calls in back-to-front order, so each later shape covers
 * the earlier ones. car_side builds a CarFrame and places every point through it; the frame turns
 * length-relative positions into pixels and mirrors them when the car faces left. wheel uses the
 * same frame, so arches, tyres and spokes follow the mirroring. car_end uses its own lambda in
 * width units with no mirroring, and draws its paired parts by looping over both sides. Shadows
 * and beams come first, then body, glass, trim, wheels and lamps last.
 */
#include "tools/sample_art/cars.h"

#include <cmath>
#include <vector>

namespace varnel::tools::sample_art {

namespace {

constexpr Color kTyre = rgb(0x0C0D10);
constexpr Color kTrim = rgb(0x14161B);

// Places on the car in its own measure: `along` from -0.5 (tail) to 0.5 (nose) of its
// length, `up` above the ground in lengths too.
struct CarFrame {
  Dot ground;
  float length;
  float direction;  // 1 when the nose points right
  // Screen y grows downwards, so `up` is subtracted. For example, with ground (100, 200), length
  // 300 and direction -1, at(0.5, 0.1) is (100 - 150, 200 - 30) = (-50, 170).
  Dot at(float along, float up) const { return Dot{ground.x + direction * along * length, ground.y - up * length}; }
  // Each point is given as {along, up} and mapped through at().
  std::vector<Dot> outline(std::initializer_list<Dot> points) const {
    std::vector<Dot> corners;
    for (const Dot& p : points) corners.push_back(at(p.x, p.y));
    return corners;
  }
};

// A square around the circle. Passed to fill_box with a corner radius equal to `radius`, it draws
// a disc.
Box circle(Dot centre, float radius) {
  return Box{centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius};
}

// The arch is a half-circle of 25 points, from along+kArch at angle 0 over the top to along-kArch
// at angle π. Its centre sits 0.004 above the wheel centre, and the chord closes it at that
// height. The tyre, a shaded rim, five spokes reaching 92% of the rim, and a hub follow. Radii are
// in car lengths; for example, length 300 gives a tyre radius of 24.9 px and a rim of 15.6 px.
void wheel(Picture& picture, const CarFrame& car, float along, const Color& arch) {
  constexpr float kRadius = 0.083f, kArch = 0.097f, kRim = 0.052f;
  const Dot centre = car.at(along, kRadius);
  std::vector<Dot> opening;
  for (int i = 0; i <= 24; ++i) {
    const float a = kPi * static_cast<float>(i) / 24;
    opening.push_back(car.at(along + kArch * std::cos(a), kRadius + 0.004f + kArch * std::sin(a)));
  }
  fill_polygon(picture, opening, Ramp{arch});
  const float r = car.length;
  fill_box(picture, circle(centre, kRadius * r), kRadius * r, Ramp{kTyre});
  fill_box(picture, circle(centre, kRim * r), kRim * r, Ramp{rgb(0xD9DDE4), rgb(0x7C838F)});
  for (int spoke = 0; spoke < 5; ++spoke) {
    // The spokes start 0.3 rad off the axis and are 72° apart. They use raw cosines, so they are
    // not mirrored with the car.
    const float a = 2 * kPi * static_cast<float>(spoke) / 5 + 0.3f;
    stroke(picture, centre, Dot{centre.x + std::cos(a) * kRim * r * 0.92f, centre.y + std::sin(a) * kRim * r * 0.92f},
           std::max(1.0f, 0.011f * r), rgb(0x2C3038));
  }
  fill_box(picture, circle(centre, 0.014f * r), 0.014f * r, Ramp{rgb(0x9AA1AC)});
}

}  // namespace

void car_side(Picture& picture, Dot ground, float length, const CarPaint& paint, bool facing_left, bool lights_on) {
  const CarFrame car{ground, length, facing_left ? -1.0f : 1.0f};
  // Drawn before everything else so that the body covers it.
  glow(picture, car.at(0, 0.005f), length * 0.6f, length * 0.045f, rgb(0x000000, 200));
  if (lights_on) {
    // The beam widens and fades ahead of the car, and lights the road under it.
    for (int i = 1; i <= 4; ++i) {
      // For i = 1..4, the beam's glows sit 0.66, 0.82, 0.98 and 1.14 lengths ahead of the centre,
      // all past the nose at 0.5. They drop from 0.10 to 0.04 up, grow larger, and fade through
      // alpha 58, 46, 34 and 22.
      const float reach = 0.5f + 0.16f * static_cast<float>(i);
      glow(picture, car.at(reach, 0.12f - 0.02f * static_cast<float>(i)), length * 0.1f * static_cast<float>(i),
           length * (0.02f + 0.012f * static_cast<float>(i)), rgb(0xFFF3C8, static_cast<uint8_t>(70 - 12 * i)));
    }
    glow(picture, car.at(0.95f, 0.0f), length * 0.45f, length * 0.035f, rgb(0xFFF0C0, 70));
  }
  // Fourteen points run from the nose (+0.5) over the roof (peak 0.273 near -0.10) to the tail,
  // then back along the floor at 0.055. The floor lies below the wheel centres at 0.083, so the
  // wheels drawn later overlap it.
  const std::vector<Dot> body = car.outline({{0.497f, 0.075f}, {0.505f, 0.11f}, {0.49f, 0.135f}, {0.40f, 0.155f},
                                             {0.20f, 0.183f}, {0.05f, 0.262f}, {-0.10f, 0.273f}, {-0.22f, 0.255f},
                                             {-0.36f, 0.205f}, {-0.47f, 0.19f}, {-0.503f, 0.17f}, {-0.50f, 0.085f},
                                             {-0.46f, 0.055f}, {0.45f, 0.055f}});
  fill_polygon(picture, body, Ramp{paint.top, paint.top, paint.bottom});
  // The glass lies inside the body outline and is painted over it.
  const std::vector<Dot> glass = car.outline({{0.168f, 0.19f}, {0.045f, 0.252f}, {-0.10f, 0.262f}, {-0.20f, 0.246f},
                                              {-0.315f, 0.203f}, {-0.30f, 0.19f}});
  fill_polygon(picture, glass, Ramp{paint.glass, rgb(0x0A0C12)});
  const float line = std::max(1.0f, length * 0.006f);
  stroke(picture, car.at(0.12f, 0.243f), car.at(-0.12f, 0.258f), line, rgb(0xFFFFFF, 60));
  // A pillar in the body colour, drawn twice as wide, splits the glass into two windows.
  stroke(picture, car.at(-0.085f, 0.19f), car.at(-0.10f, 0.262f), line * 2, paint.top);
  // The shoulder catches the light; door seams and the side intake are in shadow.
  stroke(picture, car.at(0.38f, 0.153f), car.at(-0.46f, 0.18f), line, rgb(0xFFFFFF, 90));
  stroke(picture, car.at(0.17f, 0.183f), car.at(0.15f, 0.075f), line * 0.8f, rgb(0x000000, 90));
  stroke(picture, car.at(-0.17f, 0.19f), car.at(-0.16f, 0.075f), line * 0.8f, rgb(0x000000, 90));
  const std::vector<Dot> intake = car.outline({{-0.19f, 0.14f}, {-0.29f, 0.155f}, {-0.29f, 0.105f}, {-0.21f, 0.1f}});
  fill_polygon(picture, intake, Ramp{kTrim});
  stroke(picture, car.at(0.44f, 0.062f), car.at(-0.44f, 0.062f), line * 1.6f, rgb(0x000000, 110));
  // The wheels are drawn after the body and trim so their arches cut into the paint.
  wheel(picture, car, 0.31f, kTrim);
  wheel(picture, car, -0.31f, kTrim);
  const Dot headlight = car.at(0.475f, 0.13f), tail = car.at(-0.495f, 0.155f);
  fill_box(picture, Box{headlight.x - length * 0.02f, headlight.y - length * 0.008f, headlight.x + length * 0.02f,
                        headlight.y + length * 0.008f},
           length * 0.008f, Ramp{rgb(0xFFF8E6)});
  // With the lights on, the headlight halo is three times as large and brighter (alpha 230 instead
  // of 120).
  glow(picture, headlight, length * (lights_on ? 0.09f : 0.03f), length * (lights_on ? 0.05f : 0.02f),
       rgb(0xFFF4D6, lights_on ? 230 : 120));
  fill_box(picture, Box{tail.x - length * 0.012f, tail.y - length * 0.01f, tail.x + length * 0.012f,
                        tail.y + length * 0.01f},
           length * 0.006f, Ramp{rgb(0xFF2A2A)});
  glow(picture, tail, length * 0.05f, length * 0.03f, rgb(0xFF2020, 150));
}

void car_end(Picture& picture, Dot ground, float width, const CarPaint& paint, bool front) {
  // `across` runs from -0.5 to 0.5 of the width, and `up` is measured in widths above the ground.
  // Nothing is mirrored, because each paired part is drawn for both sides.
  const auto at = [&](float across, float up) { return Dot{ground.x + across * width, ground.y - up * width}; };
  glow(picture, at(0, 0.01f), width * 0.7f, width * 0.08f, rgb(0x000000, 210));
  // Only the front view gets this glow, placed just below ground level.
  if (front) glow(picture, at(0, -0.1f), width * 1.3f, width * 0.25f, rgb(0xFFF3D0, 60));
  for (const float side : {-1.0f, 1.0f}) {
    const Dot a = at(side * 0.36f, 0.0f), b = at(side * 0.47f, 0.15f);
    // For side -1, a.x is greater than b.x, so min and max keep the box's left edge before its
    // right. b.y is the top, since b is higher up.
    fill_box(picture, Box{std::min(a.x, b.x), b.y, std::max(a.x, b.x), a.y}, width * 0.02f, Ramp{kTyre});
  }
  // The cabin is a trapezoid, 0.84 wide at 0.4 up and 0.6 wide at 0.6 up.
  const std::vector<Dot> cabin = {at(-0.42f, 0.4f), at(-0.3f, 0.6f), at(0.3f, 0.6f), at(0.42f, 0.4f)};
  fill_polygon(picture, cabin, Ramp{paint.top});
  const std::vector<Dot> glass = {at(-0.37f, 0.41f), at(-0.27f, 0.57f), at(0.27f, 0.57f), at(0.37f, 0.41f)};
  fill_polygon(picture, glass, Ramp{paint.glass, rgb(0x06070A)});
  // The body spans the full width from 0.09 to 0.43 up. It overlaps the cabin's base at 0.4 and
  // hides its lower edge.
  const Dot top_left = at(-0.5f, 0.43f), bottom_right = at(0.5f, 0.09f);
  fill_box(picture, Box{top_left.x, top_left.y, bottom_right.x, bottom_right.y}, width * 0.07f,
           Ramp{paint.top, paint.bottom});
  const Dot sill = at(-0.46f, 0.15f), sill_end = at(0.46f, 0.1f);
  fill_box(picture, Box{sill.x, sill.y, sill_end.x, sill_end.y}, width * 0.03f, Ramp{kTrim});
  const Color lamp = front ? rgb(0xFFF8E8) : rgb(0xFF2626);
  const Color halo = front ? rgb(0xFFF2CC, 200) : rgb(0xFF1A1A, 170);
  for (const float side : {-1.0f, 1.0f}) {
    // Each lamp spans 0.26 to 0.45 across and 0.29 to 0.35 up. min and max keep the left edge
    // first on both sides.
    const Dot inner = at(side * 0.26f, 0.35f), outer = at(side * 0.45f, 0.29f);
    fill_box(picture, Box{std::min(inner.x, outer.x), inner.y, std::max(inner.x, outer.x), outer.y}, width * 0.02f,
             Ramp{lamp});
    const Dot middle = at(side * 0.355f, 0.32f);
    // The front halos are larger than the rear ones.
    glow(picture, middle, width * (front ? 0.32f : 0.2f), width * (front ? 0.2f : 0.1f), halo);
  }
  const Dot plate = at(-0.11f, 0.26f), plate_end = at(0.11f, 0.19f);
  fill_box(picture, Box{plate.x, plate.y, plate_end.x, plate_end.y}, width * 0.01f, Ramp{rgb(0xE4E6EA)});
}

}  // namespace varnel::tools::sample_art
