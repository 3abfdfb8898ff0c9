/*
 * Lists the sample mod's pictures with their paths, sizes, formats and drawing functions, and
 * encodes a drawn picture as PNG or JPEG by its entry's format. The two model pictures share one
 * studio backdrop and differ only in the car's paint; the scenes are drawn elsewhere. A caller
 * draws each entry at its listed size and then hands the picture to encode_art.
 */
#include "tools/sample_art/sample_art.h"

#include "tools/sample_art/cars.h"
#include "tools/sample_art/jpeg_writer.h"
#include "ui/picture_codec.h"

namespace varnel::tools::sample_art {

namespace {

// Moderate: the screenshots are fixtures kept in the source tree, 50 to 100 KB each.
constexpr int kJpegQuality = 80;
// The size of a model picture: the catalogue draws each over its 128 x 115 backdrop.
constexpr int kModelWidth = 128;
constexpr int kModelHeight = 115;

// Painted back to front: the wall above 60% of the height, the floor below, a soft light behind
// the car, the floor line, then the car, 90% of the width long. At the 128 x 115 model size the
// floor line falls at row 69 and the car's anchor at about row 85.
Picture studio(int width, int height, const CarPaint& paint) {
  Picture picture = blank(width, height);
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  const float floor = h * 0.6f;
  fill_box(picture, Box{0, 0, w, floor}, 0, Ramp{rgb(0x181B22), rgb(0x2C323D)});
  fill_box(picture, Box{0, floor, w, h}, 0, Ramp{rgb(0x262B34), rgb(0x101216)});
  glow(picture, Dot{w / 2, h * 0.35f}, w * 0.7f, h * 0.45f, rgb(0x46505F, 120));
  stroke(picture, Dot{0, floor}, Dot{w, floor}, 1, rgb(0x5A6474, 90));
  car_side(picture, Dot{w / 2, h * 0.74f}, w * 0.9f, paint, false, false);
  return picture;
}

}  // namespace

Picture white_coupe(int width, int height) {
  return studio(width, height, CarPaint{rgb(0xF4F5F8), rgb(0x8A909C), rgb(0x26303E)});
}

Picture red_coupe(int width, int height) {
  return studio(width, height, CarPaint{rgb(0xE8342C), rgb(0x6A0E0E), rgb(0x26303E)});
}

std::vector<SampleArt> sample_art() {
  return {
      {"screens/downtown_night.png", 800, 600, ArtFormat::kPng, downtown_night},
      {"screens/coast_sunset.jpg", 1024, 576, ArtFormat::kJpeg, coast_sunset},
      {"screens/neon_alley.png", 600, 800, ArtFormat::kPng, neon_alley},
      {"screens/beach_boulevard.jpg", 1024, 768, ArtFormat::kJpeg, beach_boulevard},
      {"models/infernus.png", kModelWidth, kModelHeight, ArtFormat::kPng, white_coupe},
      {"models/cheetah.png", kModelWidth, kModelHeight, ArtFormat::kPng, red_coupe},
  };
}

base::Result<std::vector<uint8_t>> encode_art(const SampleArt& art, const Picture& picture) {
  // Every format other than kJpeg is written as PNG.
  return art.format == ArtFormat::kJpeg ? encode_jpeg(picture, kJpegQuality) : ui::encode_png(picture);
}

}  // namespace varnel::tools::sample_art
