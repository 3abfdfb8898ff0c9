#pragma once
// Pictures that tests make themselves: patterns, and the same patterns written by the
// libraries' own encoders (picture_encoders.cpp; on Windows the system's, and GIF by the
// fixtures themselves: win32/picture_encoders_win.cpp) or laid out byte by byte.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "ui/picture.h"

namespace varnel::ui::testing {

using Rgba = std::array<uint8_t, 4>;

// A picture whose every pixel differs from its neighbours; with_alpha varies alpha too.
Picture pattern(int width, int height, bool with_alpha);
// A picture of one colour.
Picture solid(int width, int height, Rgba colour);
Rgba pixel_at(const Picture& picture, int x, int y);

enum class JpegKind { kColour, kGrey, kProgressive, kCmyk };
// Quality 100. For kCmyk the picture's red, green and blue become inverted CMYK with K full.
// The system's encoder on Windows writes no progressive pictures: kProgressive gives a
// baseline one there.
std::vector<uint8_t> encode_jpeg(const Picture& picture, JpegKind kind);

struct GifFrame {
  int screen_width = 0;
  int screen_height = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool interlaced = false;
  bool global_colours = true;    // otherwise the frame carries its own table
  int transparent = -1;          // palette index, or -1
  std::vector<Rgba> palette;     // alpha ignored; padded to a power of two
  std::vector<uint8_t> indices;  // width * height, top row first
};
std::vector<uint8_t> encode_gif(const GifFrame& frame);
// The order in which a frame stores its rows: interlaced frames in the order of the four
// passes.
std::vector<int> gif_row_order(const GifFrame& frame);

struct BmpLayout {
  int32_t width = 0;
  int32_t height = 0;  // negative: top down
  uint16_t bits = 0;
  uint32_t compression = 0;
  uint32_t header_size = 40;
  uint32_t colours_used = 0;
  std::vector<uint32_t> masks{};  // after a 40-byte header, or inside a longer one
  std::vector<Rgba> palette{};
  std::vector<uint8_t> pixels{};  // rows as stored, or the run-length data
};
std::vector<uint8_t> build_bmp(const BmpLayout& layout);

// The CRC of a PNG chunk (over its type and data).
uint32_t png_crc(std::span<const uint8_t> bytes);
// Sets the IHDR width and height of a PNG and mends the chunk's CRC.
void set_png_size(std::vector<uint8_t>& png, uint32_t width, uint32_t height);

}  // namespace varnel::ui::testing
