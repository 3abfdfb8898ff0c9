/*
 * Recognises a picture's format by its leading bytes, dispatches to the matching decoder, and
 * shrinks decoded pictures to fit a box. For a JPEG, decode_picture_for_box lets the decoder
 * shrink by a power of two while decoding. It then applies shrink() with a factor taken from the
 * decoded size, averaging blocks of pixels for whatever reduction remains.
 */
#include "ui/picture_codec.h"

#include <algorithm>
#include <array>

namespace varnel::ui {

namespace {

constexpr std::array<uint8_t, 8> kPngMagic{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::array<uint8_t, 3> kJpegMagic{0xFF, 0xD8, 0xFF};
constexpr std::array<uint8_t, 6> kGif87Magic{'G', 'I', 'F', '8', '7', 'a'};
constexpr std::array<uint8_t, 6> kGif89Magic{'G', 'I', 'F', '8', '9', 'a'};
constexpr std::array<uint8_t, 2> kBmpMagic{'B', 'M'};

template <size_t N>
bool starts_with(std::span<const uint8_t> bytes, const std::array<uint8_t, N>& magic) {
  // The length test comes first, so input shorter than the magic, an empty span included, never
  // matches.
  return bytes.size() >= N && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// Each pixel of the result is the average of the factor x factor pixels it stands for
// (fewer at the right and bottom edges).
base::Result<Picture> shrink(const Picture& source, int factor) {
  // A factor of 1 returns a copy, which throws bad_alloc rather than returning an error when
  // memory runs out.
  if (factor == 1) return source;
  // Rounds up so leftover edge pixels form their own partial block: 10 pixels shrunk by 3 give 4,
  // the last standing for one pixel.
  const int width = (source.width() + factor - 1) / factor;
  const int height = (source.height() + factor - 1) / factor;
  base::Result<Picture> result = make_picture(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
  if (!result) return result;
  // One running sum per channel of each output pixel in the output row being built.
  std::vector<uint32_t> sums(static_cast<size_t>(width) * kBytesPerPixel);
  for (int y = 0; y < height; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    const int rows = std::min(factor, source.height() - y * factor);
    for (int sy = y * factor; sy < y * factor + rows; ++sy) {
      const uint8_t* pixel = source.row(sy);
      for (int sx = 0; sx < source.width(); ++sx, pixel += kBytesPerPixel) {
        uint32_t* sum = &sums[static_cast<size_t>(sx / factor) * kBytesPerPixel];
        for (size_t c = 0; c < kBytesPerPixel; ++c) sum[c] += pixel[c];
      }
    }
    uint8_t* out = result->row(y);
    for (int x = 0; x < width; ++x) {
      // Divides by the pixels actually summed, so partial edge blocks average correctly; adding
      // count / 2 rounds to nearest: a sum of 5 over 2 pixels gives 3.
      const auto count = static_cast<uint32_t>(rows * std::min(factor, source.width() - x * factor));
      for (size_t c = 0; c < kBytesPerPixel; ++c, ++out) {
        *out = static_cast<uint8_t>((sums[static_cast<size_t>(x) * kBytesPerPixel + c] + count / 2) / count);
      }
    }
  }
  return result;
}

}  // namespace

PictureFormat detect_picture_format(std::span<const uint8_t> bytes) {
  if (starts_with(bytes, kPngMagic)) return PictureFormat::kPng;
  if (starts_with(bytes, kJpegMagic)) return PictureFormat::kJpeg;
  if (starts_with(bytes, kGif87Magic) || starts_with(bytes, kGif89Magic)) return PictureFormat::kGif;
  if (starts_with(bytes, kBmpMagic)) return PictureFormat::kBmp;
  return PictureFormat::kUnknown;
}

base::Result<Picture> decode_picture(std::span<const uint8_t> bytes) {
  switch (detect_picture_format(bytes)) {
    case PictureFormat::kPng:
      return decode_png(bytes);
    case PictureFormat::kJpeg:
      return decode_jpeg(bytes);
    case PictureFormat::kGif:
      return decode_gif(bytes);
    case PictureFormat::kBmp:
      return decode_bmp(bytes);
    case PictureFormat::kUnknown:
      break;
  }
  return base::make_error(base::error::kInvalidData, "not a PNG, JPEG, GIF or BMP picture");
}

}  // namespace varnel::ui

namespace varnel::ui {

int shrink_factor(int width, int height, int box_width, int box_height) {
  if (box_width <= 0 || box_height <= 0) return 1;
  // The larger ratio decides, and the cast rounds down, so the result may still exceed the box:
  // 1000 x 500 in 300 x 300 gives 3, hence 334 x 167.
  const double fit = std::max(static_cast<double>(width) / box_width, static_cast<double>(height) / box_height);
  return std::max(1, static_cast<int>(fit));
}

int jpeg_shrink_denominator(int width, int height, int box_width, int box_height) {
  // JPEG decoders shrink by 2, 4 and 8 while decoding.
  constexpr int kMaxJpegShrink = 8;
  const int factor = shrink_factor(width, height, box_width, box_height);
  int denominator = 1;
  while (denominator < kMaxJpegShrink && denominator * 2 <= factor) denominator *= 2;
  return denominator;
}

base::Result<Picture> decode_picture_for_box(std::span<const uint8_t> bytes, int box_width, int box_height) {
  base::Result<Picture> picture = detect_picture_format(bytes) == PictureFormat::kJpeg
                                      ? decode_jpeg_for_box(bytes, box_width, box_height)
                                      : decode_picture(bytes);
  if (!picture) return picture;
  // The factor is taken from the decoded size, so after a JPEG already shrunk by 4 it covers only
  // the rest; for other formats it does all the shrinking.
  return shrink(*picture, shrink_factor(picture->width(), picture->height(), box_width, box_height));
}

}  // namespace varnel::ui
