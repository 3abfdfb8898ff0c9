// The sample mod's pictures: the polygons they are painted with, their JPEG files, and the
// pictures kept in the sample mod's folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "tools/sample_art/jpeg_writer.h"
#include "tools/sample_art/sample_art.h"
#include "tools/skin/skin_paint.h"
#include "ui/picture_codec.h"

namespace varnel::tools::sample_art {
namespace {

using skin::Dot;

uint8_t alpha_at(const ui::Picture& picture, int x, int y) { return picture.pixel(x, y)[ui::kAlpha]; }

// Checks that inside pixels get full alpha and edge pixels get their covered share. For the
// triangle (0,0),(10,0),(0,10), the edge x+y=10 crosses pixel (5,4) from corner to corner, leaving
// half of it, 128.
TEST(FillPolygon, CoversWholePixelsInsideAndShareOfPixelsOnItsEdges) {
  struct Case {
    const char* name;
    std::vector<Dot> corners;
    int x, y;
    // Coverage read as alpha: 255 is full, 128 is half.
    int alpha;  // the coverage of that pixel, as the alpha an opaque colour leaves
  };
  // The ring cases close both loops in a single corner list. Under even-odd, (5,5) inside the
  // inner square stays empty, while (1,5) between the two squares is full. Corners far outside the
  // picture still fill the pixels inside it.
  const Case cases[] = {
      {"inside a square", {{2, 2}, {8, 2}, {8, 8}, {2, 8}}, 4, 4, 255},
      {"outside a square", {{2, 2}, {8, 2}, {8, 8}, {2, 8}}, 9, 4, 0},
      {"left edge through the middle of a pixel", {{2.5f, 2}, {8, 2}, {8, 8}, {2.5f, 8}}, 2, 4, 128},
      {"top edge through the middle of a pixel", {{2, 2.5f}, {8, 2.5f}, {8, 8}, {2, 8}}, 4, 2, 128},
      {"a pixel cut along its diagonal", {{0, 0}, {10, 0}, {0, 10}}, 5, 4, 128},
      {"the hole of crossing edges (even-odd)", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {3, 3}, {3, 7}, {7, 7}, {7, 3}, {3, 3}}, 5, 5, 0},
      {"around the hole", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {3, 3}, {3, 7}, {7, 7}, {7, 3}, {3, 3}}, 1, 5, 255},
      {"corners beyond the picture", {{-20, -20}, {40, -20}, {40, 40}, {-20, 40}}, 9, 9, 255},
  };
  // A fresh 10 by 10 picture per case, and a tolerance of 2 for rounding.
  for (const Case& c : cases) {
    ui::Picture picture = skin::blank(10, 10);
    skin::fill_polygon(picture, c.corners, skin::Ramp{skin::rgb(0x336699)});
    EXPECT_NEAR(alpha_at(picture, c.x, c.y), c.alpha, 2) << c.name;
  }
}

// Red runs from 0 to 255 over the polygon's 20 rows. At the centre of row 10 that is 10.5/20 of
// 255, about 134; row 0 gives about 6 and row 19 about 249.
TEST(FillPolygon, RampRunsFromTheTopToTheBottomOfThePolygon) {
  ui::Picture picture = skin::blank(4, 20);
  const Dot corners[] = {{0, 0}, {4, 0}, {4, 20}, {0, 20}};
  skin::fill_polygon(picture, corners, skin::Ramp{skin::rgb(0x000000), skin::rgb(0xFF0000)});
  EXPECT_LT(picture.pixel(1, 0)[ui::kRed], 16);
  EXPECT_NEAR(picture.pixel(1, 10)[ui::kRed], 134, 8);
  EXPECT_GT(picture.pixel(1, 19)[ui::kRed], 240);
}

TEST(JpegWriter, ScenesComeBackFromTheDecoderAsTheyWereDrawn) {
  const ui::Picture drawn = downtown_night(160, 120);
  const base::Result<std::vector<uint8_t>> jpeg = encode_jpeg(drawn, 90);
  ASSERT_TRUE(jpeg) << jpeg.error().message;
  EXPECT_EQ(ui::detect_picture_format(*jpeg), ui::PictureFormat::kJpeg);
  const base::Result<ui::Picture> decoded = ui::decode_jpeg(*jpeg);
  ASSERT_TRUE(decoded) << decoded.error().message;
  ASSERT_EQ(decoded->width(), drawn.width());
  ASSERT_EQ(decoded->height(), drawn.height());
  // Lossy, but each channel stays close on average: a swapped channel or a wrong row step
  // would be far off.
  double difference[3] = {};
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      for (size_t c = 0; c < 3; ++c) difference[c] += std::abs(drawn.pixel(x, y)[c] - decoded->pixel(x, y)[c]);
      ASSERT_EQ(decoded->pixel(x, y)[ui::kAlpha], ui::kOpaque);
    }
  }
  for (const double sum : difference) EXPECT_LT(sum / (drawn.width() * drawn.height()), 6.0);
}

// A picture with no pixels is refused with kInvalidData rather than encoded.
TEST(JpegWriter, EmptyPictureIsRefused) {
  const base::Result<std::vector<uint8_t>> jpeg = encode_jpeg(ui::Picture(), 80);
  ASSERT_FALSE(jpeg);
  EXPECT_EQ(jpeg.code(), base::error::kInvalidData);
}

// The files in the sample mod's folder are what varnel-sample-art writes: each in its
// size and format, and a picture rather than a few flat colours.
TEST(SampleArt, SampleModFolderHoldsEveryPictureInItsSizeAndFormat) {
  // The folder comes from a build definition, so the test checks the committed files, not freshly
  // drawn ones.
  const std::filesystem::path pictures = std::filesystem::path(VARNEL_SAMPLE_MOD_DIR) / "pictures";
  for (const SampleArt& art : sample_art()) {
    std::ifstream in(pictures / art.path, std::ios::binary);
    ASSERT_TRUE(in) << art.path;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(ui::detect_picture_format(bytes),
              art.format == ArtFormat::kJpeg ? ui::PictureFormat::kJpeg : ui::PictureFormat::kPng)
        << art.path;
    const base::Result<ui::Picture> picture = ui::decode_picture(bytes);
    ASSERT_TRUE(picture) << art.path << ": " << picture.error().message;
    EXPECT_EQ(picture->width(), art.width) << art.path;
    EXPECT_EQ(picture->height(), art.height) << art.path;
    // Samples every second pixel in both directions and packs RGB into one 24-bit key. A 160 by
    // 120 picture gives 4800 samples, and more than 200 distinct keys rules out a few flat
    // colours.
    std::set<uint32_t> colours;
    for (int y = 0; y < picture->height(); y += 2) {
      for (int x = 0; x < picture->width(); x += 2) {
        const uint8_t* p = picture->pixel(x, y);
        colours.insert(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
      }
    }
    EXPECT_GT(colours.size(), 200u) << art.path;
  }
}

}  // namespace
}  // namespace varnel::tools::sample_art
