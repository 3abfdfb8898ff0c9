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
  return bytes.size() >= N && std::equal(magic.begin(), magic.end(), bytes.begin());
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
