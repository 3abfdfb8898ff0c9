#pragma once
// The pieces the sample mod's pictures are built from: a seeded dice, stars, clouds, hills,
// rows of buildings with lit windows, roads seen in perspective, street lamps and palms.
// Each is drawn over what the picture already holds, so a scene paints back to front.
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "tools/skin/skin_paint.h"

namespace varnel::tools::sample_art {

// The skin's painting helpers, which every picture here is drawn with.
using skin::blank;
using skin::blend;
using skin::Box;
using skin::Dot;
using skin::fill_box;
using skin::fill_polygon;
using skin::glow;
using skin::Ramp;
using skin::rgb;
using skin::stroke;
using ui::Color;
using ui::Picture;

inline constexpr float kPi = std::numbers::pi_v<float>;

// Numbers from a fixed seed: the pictures come out the same at every run.
class Dice {
 public:
  explicit Dice(uint32_t seed) : engine_(seed) {}
  float between(float low, float high);
  bool chance(float probability) { return between(0, 1) < probability; }

 private:
  std::minstd_rand engine_;
};

// Points of light above `bottom`, fading towards it where the city's glow washes them out.
void stars(ui::Picture& picture, Dice& dice, int count, float bottom);

// A soft heap of light blobs around `centre`, about `size` wide.
void cloud(ui::Picture& picture, Dice& dice, Dot centre, float size, ui::Color color);

// A ridge of rolling hills across `area`, their crests at most up to its top, falling to its
// bottom at both ends, filled down to its bottom.
void hills(ui::Picture& picture, Dice& dice, Box area, const Ramp& fill);

struct SkylineStyle {
  float left = 0;  // the buildings stand from here to `right`
  float right = 0;
  float baseline = 0;
  float min_height = 0;
  float max_height = 0;
  float min_width = 0;
  float max_width = 0;
  Ramp body;              // each building's colour from its roof down
  ui::Color window;       // a lit window
  ui::Color dark_window;  // an unlit one
  float lit_share = 0;    // the part of the windows that are lit
  float window_size = 0;  // a window's side; the gaps between windows are as wide
};

// Buildings side by side, some with a step or a mast on the roof.
void skyline(ui::Picture& picture, Dice& dice, const SkylineStyle& style);

// A straight road from the near edge to a vanishing point, seen from above its middle.
// Places on it are given across (-1 left edge .. 1 right edge) and in depth (0 at the near
// edge, growing away; the picture shrinks things by 1 / (1 + depth)).
struct Road {
  Dot vanishing;
  float near_y = 0;       // the row of the near edge
  float near_centre = 0;  // the road's middle on that row
  float near_width = 0;
  Ramp asphalt;  // far to near
  ui::Color edge_line;
  ui::Color dash;
  std::vector<float> dashed_lines;  // across positions of the dashed lane lines
};

// A depth at which the road is as good as at its vanishing point.
inline constexpr float kRoadEnd = 400;

Dot on_road(const Road& road, float across, float depth);
// How much a thing at that depth is shrunk.
float road_scale(float depth);
void road(ui::Picture& picture, const Road& road);
// A band of the road's ground (or of the ground beside it) between two positions across,
// from one depth to another; the ramp runs from its far end to its near end.
void road_strip(ui::Picture& picture, const Road& road, float across_from, float across_to, float depth_from,
                float depth_to, const Ramp& fill);

// A lamp post standing at `foot`, its arm reaching `arm` pixels sideways, with its light
// and the pool of light under it.
void street_lamp(ui::Picture& picture, Dot foot, float height, float arm, ui::Color light);

// A palm tree whose trunk bends sideways by `lean` times its height.
void palm(ui::Picture& picture, Dot foot, float height, float lean, ui::Color color);

}  // namespace varnel::tools::sample_art
