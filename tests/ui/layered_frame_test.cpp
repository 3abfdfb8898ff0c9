// What a layered window is handed: premultiplied blue-first pixels, nothing outside a
// shaped window's outline, and that outline as one-row runs.
#include "ui/layered_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ui/blend.h"

namespace varnel::ui {
namespace {

Picture one_pixel(Color color) {
  Picture picture = make_picture(1, 1).value();
  store(picture.pixel(0, 0), color);
  return picture;
}

struct PixelCase {
  Color in;
  std::array<uint8_t, 4> out;  // blue, green, red, alpha
};

class PremultipliedPixel : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PremultipliedPixel, channels_are_swapped_and_weighted_by_alpha_with_rounding) {
  std::array<uint8_t, 4> out{};
  // The default WindowShape clips nothing here: every pixel is converted, even though shape_runs
  // gives no runs for it.
  premultiplied_bgra(one_pixel(GetParam().in), WindowShape{}, out);
  EXPECT_EQ(out, GetParam().out);
}

// Rounded to nearest: {255, 128, 0, 128} gives green 128 * 128 / 255 = 64.25, so 64; {3, 1, 255,
// 127} gives red 3 * 127 / 255 = 1.49, so 1, and green 0.498, so 0; then the order becomes blue,
// green, red, alpha.
INSTANTIATE_TEST_SUITE_P(Cases, PremultipliedPixel,
                         ::testing::Values(PixelCase{{10, 20, 30, 255}, {30, 20, 10, 255}},
                                           PixelCase{{255, 255, 255, 0}, {0, 0, 0, 0}},
                                           PixelCase{{255, 128, 0, 128}, {0, 64, 128, 128}},
                                           PixelCase{{200, 100, 50, 1}, {0, 0, 1, 1}},
                                           PixelCase{{3, 1, 255, 127}, {127, 0, 1, 127}}));

TEST(PremultipliedFrame, pixels_outside_the_outline_get_no_alpha_and_no_colour) {
  // A 3 x 2 frame whose middle column is the transparent colour.
  const Color key{255, 0, 255, 255};
  const Color paint{10, 20, 30, 255};
  Picture frame = make_picture(3, 2).value();
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) store(frame.pixel(x, y), x == 1 ? key : paint);
  }
  // Filling with 0xAA shows that every byte is written, including the zeroes for the outside
  // column.
  std::vector<uint8_t> out(3 * 2 * 4, 0xAA);
  premultiplied_bgra(frame, WindowShape(frame, key), out);
  const std::vector<uint8_t> row{30, 20, 10, 255, 0, 0, 0, 0, 30, 20, 10, 255};
  std::vector<uint8_t> expected = row;
  expected.insert(expected.end(), row.begin(), row.end());
  EXPECT_EQ(out, expected);
}

TEST(PremultipliedFrame, a_buffer_too_small_for_the_frame_is_left_alone) {
  Picture frame = make_picture(2, 2).value();
  // One byte short of 2 * 2 * 4: the function must write nothing at all, not a partial frame.
  std::vector<uint8_t> out(2 * 2 * 4 - 1, 0xAA);
  premultiplied_bgra(frame, WindowShape{}, out);
  EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xAA));
}

TEST(ShapeRuns, each_row_gives_its_runs_of_inside_pixels_left_to_right) {
  // Rows (x: outside, .: inside):  ".x..x" / "xxxxx" / "....."
  const Color key{0, 255, 0, 255};
  const char* rows[] = {".x..x", "xxxxx", "....."};
  Picture frame = make_picture(5, 3).value();
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) store(frame.pixel(x, y), rows[y][x] == 'x' ? key : Color{1, 2, 3, 255});
  }
  // Each Rect reads as left, top, right, bottom with right and bottom exclusive: {2, 0, 4, 1}
  // covers x 2 and 3 of row 0. The all-outside row gives no run; the all-inside row gives one.
  const std::vector<Rect> expected{Rect{0, 0, 1, 1}, Rect{2, 0, 4, 1}, Rect{0, 2, 5, 3}};
  EXPECT_EQ(shape_runs(WindowShape(frame, key)), expected);
}

TEST(ShapeRuns, an_empty_outline_has_no_runs) { EXPECT_TRUE(shape_runs(WindowShape{}).empty()); }

}  // namespace
}  // namespace varnel::ui
