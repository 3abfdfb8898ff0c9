/*
 * Test inputs built in memory: gradient and solid pictures, single-pixel reads, and raw bytes for
 * formats that tests lay out by hand. gif_row_order is shared with encode_gif, so the interlaced
 * rows a test expects match the order they were written in. build_bmp writes a BMP from a
 * BmpLayout at the offsets in bmp_layout.h, the file size and pixel offset included. png_crc and
 * set_png_size let a test change a PNG's declared size without breaking the chunk's checksum.
 */
#include "picture_fixtures.h"

#include <cstring>

#include "base/bytes.h"
#include "ui/bmp_layout.h"

namespace varnel::ui::testing {

Picture pattern(int width, int height, bool with_alpha) {
  Picture picture = make_picture(width, height).value();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = picture.pixel(x, y);
      // Red ramps across, green down, and blue along the diagonal; std::max(..., 1) avoids
      // dividing by zero for a width or height of 1. With width 48, x = 20 gives 5100 / 47 = 108.
      p[kRed] = static_cast<uint8_t>(x * 255 / std::max(width - 1, 1));
      p[kGreen] = static_cast<uint8_t>(y * 255 / std::max(height - 1, 1));
      p[kBlue] = static_cast<uint8_t>((x + y) * 255 / std::max(width + height - 2, 1));
      // Alpha falls by 13 per column and 5 per row, wrapping modulo 256: (0, 0) is 255 and (1, 0)
      // is 242.
      p[kAlpha] = with_alpha ? static_cast<uint8_t>(255 - (x * 13 + y * 5) % 256) : kOpaque;
    }
  }
  return picture;
}

Picture solid(int width, int height, Rgba colour) {
  Picture picture = make_picture(width, height).value();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) std::memcpy(picture.pixel(x, y), colour.data(), colour.size());
  }
  return picture;
}

Rgba pixel_at(const Picture& picture, int x, int y) {
  Rgba out;
  std::memcpy(out.data(), picture.pixel(x, y), out.size());
  return out;
}

std::vector<int> gif_row_order(const GifFrame& frame) {
  std::vector<int> order;
  if (frame.interlaced) {
    for (int start : {0, 4, 2, 1}) {
      // The four passes start at rows 0, 4, 2 and 1 with steps 8, 8, 4 and 2. For a height of 10
      // the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
      const int step = start == 0 || start == 4 ? 8 : start == 2 ? 4 : 2;
      for (int y = start; y < frame.height; y += step) order.push_back(y);
    }
  } else {
    for (int y = 0; y < frame.height; ++y) order.push_back(y);
  }
  return order;
}

std::vector<uint8_t> build_bmp(const BmpLayout& layout) {
  // The core header stores 16-bit width and height and uses the smaller core palette entries.
  const bool core = layout.header_size == bmp::kCoreHeaderSize;
  const size_t entry = core ? bmp::kCoreEntrySize : bmp::kEntrySize;
  // Masks take space of their own only after a 40-byte header; with a longer header they are
  // written at kMasksAt inside it and add nothing.
  const size_t masks_after = layout.header_size == bmp::kInfoHeaderSize ? layout.masks.size() * bmp::kMaskSize : 0;
  const size_t palette_at = bmp::kInfoAt + layout.header_size + masks_after;
  const size_t pixels_at = palette_at + layout.palette.size() * entry;
  // Zero-filled, so reserved fields and the fourth byte of each four-byte palette entry stay 0.
  std::vector<uint8_t> out(pixels_at, 0);
  out[0] = 'B';
  out[1] = 'M';
  // The total file size: headers, palette and pixel data.
  base::store_u32le(&out[2], static_cast<uint32_t>(pixels_at + layout.pixels.size()));
  base::store_u32le(&out[bmp::kPixelOffsetAt], static_cast<uint32_t>(pixels_at));
  base::store_u32le(&out[bmp::kInfoAt], layout.header_size);
  if (core) {
    base::store_u16le(&out[bmp::kCoreWidthAt], static_cast<uint16_t>(layout.width));
    base::store_u16le(&out[bmp::kCoreHeightAt], static_cast<uint16_t>(layout.height));
    base::store_u16le(&out[bmp::kCorePlanesAt], 1);
    base::store_u16le(&out[bmp::kCoreBitsAt], layout.bits);
  } else {
    base::store_u32le(&out[bmp::kWidthAt], static_cast<uint32_t>(layout.width));
    base::store_u32le(&out[bmp::kHeightAt], static_cast<uint32_t>(layout.height));
    base::store_u16le(&out[bmp::kPlanesAt], 1);
    base::store_u16le(&out[bmp::kBitsAt], layout.bits);
    base::store_u32le(&out[bmp::kCompressionAt], layout.compression);
    base::store_u32le(&out[bmp::kColoursUsedAt], layout.colours_used);
    for (size_t i = 0; i < layout.masks.size(); ++i) {
      base::store_u32le(&out[bmp::kMasksAt + i * bmp::kMaskSize], layout.masks[i]);
    }
  }
  for (size_t i = 0; i < layout.palette.size(); ++i) {
    uint8_t* p = &out[palette_at + i * entry];
    // Palette entries are stored blue, green, red, the reverse of Rgba.
    p[0] = layout.palette[i][2];
    p[1] = layout.palette[i][1];
    p[2] = layout.palette[i][0];
  }
  out.insert(out.end(), layout.pixels.begin(), layout.pixels.end());
  return out;
}

uint32_t png_crc(std::span<const uint8_t> bytes) {
  // CRC-32 of ISO 3309, bit by bit (reflected polynomial 0xEDB88320).
  uint32_t crc = 0xFFFFFFFF;
  for (const uint8_t byte : bytes) {
    crc ^= byte;
    // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // XORed in only after shifting out a 1 bit.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

void set_png_size(std::vector<uint8_t>& png, uint32_t width, uint32_t height) {
  // Signature (8), then the IHDR chunk: u32 length, "IHDR", width, height, ..., CRC.
  constexpr size_t kTypeAt = 12;
  constexpr size_t kWidthAt = 16;
  constexpr size_t kDataSize = 13;
  const auto store_be = [&png](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  };
  store_be(kWidthAt, width);
  store_be(kWidthAt + 4, height);
  // The CRC covers the type and the 13 data bytes, bytes 12 to 28, and is stored right after them
  // at offset 29; width sits at 16 and height at 20.
  store_be(kTypeAt + 4 + kDataSize, png_crc(std::span(png).subspan(kTypeAt, 4 + kDataSize)));
}

}  // namespace varnel::ui::testing
