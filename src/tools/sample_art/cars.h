#pragma once
// Sports cars in silhouette with their paint, glass, wheels and lights: from the side (the
// scenes and the model pictures) and from behind or in front (driving along a road).
#include "tools/sample_art/scenery.h"

namespace varnel::tools::sample_art {

struct CarPaint {
  ui::Color top;     // the paint where light falls on it
  ui::Color bottom;  // the paint in the shade along the sills
  ui::Color glass;
};

// A low coupé `length` pixels long standing on `ground` (the middle under the car), its
// front to the right unless `facing_left`; `lights_on` adds the beam ahead of it.
void car_side(ui::Picture& picture, Dot ground, float length, const CarPaint& paint, bool facing_left, bool lights_on);

// The car `width` pixels wide seen from behind with its red lights, or from the front with
// its headlights shining.
void car_end(ui::Picture& picture, Dot ground, float width, const CarPaint& paint, bool front);

}  // namespace varnel::tools::sample_art
