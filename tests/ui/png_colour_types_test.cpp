// Pictures of the colour types that encode_png does not write, made with libpng's own
// encoder.
#include <gtest/gtest.h>
#include <png.h>

#include "picture_fixtures.h"
#include "ui/picture_codec.h"

namespace varnel::ui {
namespace {

using testing::pixel_at;
using testing::Rgba;

// Greyscale and palette pictures (with a transparent entry) come out as RGBA.
TEST(PngCodecTest, grey_and_palette_pictures_become_rgba) {
  png_image grey{};
  grey.version = PNG_IMAGE_VERSION;
  grey.width = 2;
  grey.height = 1;
  grey.format = PNG_FORMAT_GRAY;
  const uint8_t grey_pixels[] = {0, 200};
  png_alloc_size_t size = 1024;
  std::vector<uint8_t> grey_png(size);
  ASSERT_TRUE(png_image_write_to_memory(&grey, grey_png.data(), &size, 0, grey_pixels, 0, nullptr));
  grey_png.resize(size);
  const Picture from_grey = decode_png(grey_png).value();
  EXPECT_EQ(pixel_at(from_grey, 0, 0), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(pixel_at(from_grey, 1, 0), (Rgba{200, 200, 200, 255}));

  png_image palette{};
  palette.version = PNG_IMAGE_VERSION;
  palette.width = 2;
  palette.height = 1;
  palette.format = PNG_FORMAT_RGBA_COLORMAP;
  palette.colormap_entries = 2;
  const uint8_t colours[] = {10, 20, 30, 0, 250, 128, 3, 255};
  const uint8_t indices[] = {1, 0};
  size = 1024;
  std::vector<uint8_t> palette_png(size);
  ASSERT_TRUE(png_image_write_to_memory(&palette, palette_png.data(), &size, 0, indices, 0, colours));
  palette_png.resize(size);
  const Picture from_palette = decode_png(palette_png).value();
  EXPECT_EQ(pixel_at(from_palette, 0, 0), (Rgba{250, 128, 3, 255}));
  EXPECT_EQ(pixel_at(from_palette, 1, 0)[kAlpha], 0);
}

}  // namespace
}  // namespace varnel::ui
