/*
 * Checks blend_over, which lays a straight-alpha source colour over a pixel in place, against a
 * table of named cases, and checks scale255, which multiplies two 0..255 values with rounding to
 * nearest.
 */
#include "ui/blend.h"

#include <gtest/gtest.h>

namespace varnel::ui {
namespace {

struct BlendCase {
  const char* name;
  Color destination;
  Color source;
  Color expected;
};

class BlendOverTest : public ::testing::TestWithParam<BlendCase> {};

TEST_P(BlendOverTest, source_over_destination) {
  const BlendCase& c = GetParam();
  // The destination goes in as raw bytes in r, g, b, a order and is read back with load, so the
  // case compares whole colours.
  uint8_t pixel[kBytesPerPixel] = {c.destination.r, c.destination.g, c.destination.b, c.destination.a};
  blend_over(pixel, c.source);
  EXPECT_EQ(load(pixel), c.expected);
}

// Worked: half red over opaque blue gives red 255·128/255 = 128 and blue 255·127/255 = 127; two
// halves give alpha 128 + 128·127/255 ≈ 192 and red 255·128/192 = 170; in faint_over_faint the
// expected 130 red and 125 green match division by the unrounded alpha 19.6.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlendOverTest,
    ::testing::Values(
        BlendCase{"opaque_source_replaces", {200, 200, 200, 255}, {10, 20, 30, 255}, {10, 20, 30, 255}},
        BlendCase{"transparent_source_changes_nothing", {200, 100, 50, 255}, {10, 20, 30, 0}, {200, 100, 50, 255}},
        BlendCase{"half_over_opaque", {0, 0, 255, 255}, {255, 0, 0, 128}, {128, 0, 127, 255}},
        BlendCase{"low_alpha_over_opaque", {100, 100, 100, 255}, {255, 255, 255, 1}, {101, 101, 101, 255}},
        // Straight alpha: over nothing the colour keeps its strength.
        BlendCase{"over_nothing_keeps_colour", {0, 0, 0, 0}, {255, 0, 0, 128}, {255, 0, 0, 128}},
        BlendCase{"translucent_over_translucent", {0, 0, 255, 128}, {255, 0, 0, 128}, {170, 0, 85, 192}},
        BlendCase{"opaque_over_translucent", {0, 0, 255, 128}, {1, 2, 3, 255}, {1, 2, 3, 255}},
        BlendCase{"faint_over_faint", {0, 255, 0, 10}, {255, 0, 0, 10}, {130, 125, 0, 20}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlendTest, opacity_scales_alpha_with_rounding) {
  EXPECT_EQ(scale255(255, 255), 255);
  EXPECT_EQ(scale255(255, 0), 0);
  EXPECT_EQ(scale255(255, 128), 128);
  EXPECT_EQ(scale255(128, 128), 64);
  EXPECT_EQ(scale255(1, 127), 0);
  EXPECT_EQ(scale255(1, 128), 1);
}

}  // namespace
}  // namespace varnel::ui
