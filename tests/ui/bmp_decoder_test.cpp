/*
 * Builds BMP files in memory with build_bmp and checks that detection and decoding turn them into
 * RGBA pictures read top row first, and that decode_bmp refuses broken or unsupported files with
 * kInvalidData and a message containing given words. The good cases cover each bit depth,
 * palettes, bit-field masks, the 12-byte core header, top-down rows and both run-length kinds. The
 * broken ones trim a good file, overwrite one 32-bit field or ask for impossible sizes or depths.
 */
#include <gtest/gtest.h>

#include "base/bytes.h"
#include "picture_fixtures.h"
#include "ui/bmp_layout.h"
#include "ui/picture_codec.h"

namespace varnel::ui {
namespace {

using testing::BmpLayout;
using testing::build_bmp;
using testing::pixel_at;
using testing::Rgba;

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
// Alpha 0: where the decoder leaves a pixel unwritten, as run-length deltas do, or where a 32-bit
// pixel keeps a zero alpha.
constexpr Rgba kNothing{0, 0, 0, 0};

struct BmpCase {
  const char* name;
  BmpLayout layout;
  std::vector<Rgba> expected;  // top row first
};

class BmpDecodeTest : public ::testing::TestWithParam<BmpCase> {};

// one_bit: width 3 fills one byte padded to four and bits go from the high end, so the first
// stored (bottom) row 101 reads white, black, white and the second stored row becomes the top.
// twenty_four_bit_padded stores blue, green, red, so the bottom row FF 00 00 is blue and the top
// red.
TEST_P(BmpDecodeTest, pixels_come_out_as_rgba_top_row_first) {
  const BmpCase& c = GetParam();
  const std::vector<uint8_t> bytes = build_bmp(c.layout);
  // four_bit takes the high nibble first: 0x12 gives indices 1 and 2, then 0 from the next byte.
  // core_header uses the 12-byte header, whose table entries are three bytes each in the BMP
  // format.
  ASSERT_EQ(detect_picture_format(bytes), PictureFormat::kBmp);
  const base::Result<Picture> decoded = decode_picture(bytes);
  // With 32 bits, all-zero alpha bytes read as opaque, but once one pixel carries alpha, as 0x80
  // does in thirty_two_bit_alpha_is_kept, a zero alpha stays transparent; the 56-byte header adds
  // a fourth mask for alpha.
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  const int width = decoded->width();
  // The pixel count is checked before the loop, so a picture of the wrong size fails here instead
  // of the loop reading past either side.
  ASSERT_EQ(static_cast<size_t>(width * decoded->height()), c.expected.size());
  for (size_t i = 0; i < c.expected.size(); ++i) {
    // Index i maps to column i % width and row i / width; with width 3, i = 4 is pixel (1, 1).
    const int x = static_cast<int>(i) % width;
    const int y = static_cast<int>(i) / width;
    // colours_used = 1 leaves one table entry, so index 7 reads as black rather than failing. The
    // 565 case's second pixel holds 16 of 31 for red and blue and 32 of 63 for green, which
    // widened to 8 bits give 132 and 130.
    EXPECT_EQ(pixel_at(*decoded, x, y), c.expected[i]) << "pixel " << x << "," << y;
  }
}

// Rows are stored bottom up unless the height is negative, each padded to four bytes.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BmpDecodeTest,
    ::testing::Values(
        BmpCase{"one_bit",
                {.width = 3,
                 .height = 2,
                 .bits = 1,
                 .palette = {kBlack, kWhite},
                 .pixels = {0b10100000, 0, 0, 0, 0b01000000, 0, 0, 0}},
                {kBlack, kWhite, kBlack, kWhite, kBlack, kWhite}},
        BmpCase{"four_bit",
                {.width = 3, .height = 1, .bits = 4, .palette = {kBlack, kRed, kGreen}, .pixels = {0x12, 0x00, 0, 0}},
                {kRed, kGreen, kBlack}},
        BmpCase{
            "eight_bit_top_down",
            {.width = 2, .height = -2, .bits = 8, .palette = {kRed, kGreen, kBlue}, .pixels = {0, 1, 0, 0, 2, 0, 0, 0}},
            {kRed, kGreen, kBlue, kRed}},
        BmpCase{"index_beyond_table_is_black",
                {.width = 1, .height = 1, .bits = 8, .colours_used = 1, .palette = {kRed}, .pixels = {7, 0, 0, 0}},
                {kBlack}},
        BmpCase{"sixteen_bit_555",
                {.width = 2, .height = 1, .bits = 16, .pixels = {0x00, 0x7C, 0x1F, 0x00}},
                {kRed, kBlue}},
        BmpCase{"sixteen_bit_565_fields",
                {.width = 2,
                 .height = 1,
                 .bits = 16,
                 .compression = bmp::kBitFields,
                 .masks = {0xF800, 0x07E0, 0x001F},
                 .pixels = {0xE0, 0x07, 0x10, 0x84}},
                {kGreen, Rgba{132, 130, 132, 255}}},
        BmpCase{"twenty_four_bit_padded",
                {.width = 1, .height = 2, .bits = 24, .pixels = {0xFF, 0, 0, 0, 0, 0, 0xFF, 0}},
                {kRed, kBlue}},
        BmpCase{"thirty_two_bit_zero_alpha_is_opaque",
                {.width = 2, .height = 1, .bits = 32, .pixels = {0, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0}},
                {kRed, kWhite}},
        BmpCase{"thirty_two_bit_alpha_is_kept",
                {.width = 2, .height = 1, .bits = 32, .pixels = {0, 0, 0xFF, 0x80, 0, 0, 0, 0}},
                {Rgba{255, 0, 0, 128}, kNothing}},
        BmpCase{"thirty_two_bit_fields_with_alpha_mask",
                {.width = 1,
                 .height = 1,
                 .bits = 32,
                 .compression = bmp::kBitFields,
                 .header_size = 56,
                 .masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
                 .pixels = {0x11, 0x22, 0x33, 0x44}},
                {Rgba{0x11, 0x22, 0x33, 0x44}}},
        BmpCase{
            "core_header",
            {.width = 2, .height = 1, .bits = 8, .header_size = 12, .palette = {kGreen, kBlue}, .pixels = {1, 0, 0, 0}},
            {kBlue, kGreen}},
        // Bottom row: run of 2 red, end of line. Top row: delta right 1, literal run of 3
        // (green, blue, red) padded to even, end of bitmap. Skipped pixels stay transparent.
        BmpCase{"run_length_8",
                {.width = 4,
                 .height = 2,
                 .bits = 8,
                 .compression = bmp::kRle8,
                 .palette = {kRed, kGreen, kBlue},
                 .pixels = {2, 0, 0, 0, 0, 2, 1, 0, 0, 3, 1, 2, 0, 0, 0, 1}},
                {kNothing, kGreen, kBlue, kRed, kRed, kRed, kNothing, kNothing}},
        // Run of 5 alternating green/blue, literal run of 3 nibbles (red, green, blue).
        BmpCase{"run_length_4",
                {.width = 8,
                 .height = 1,
                 .bits = 4,
                 .compression = bmp::kRle4,
                 .palette = {kRed, kGreen, kBlue},
                 .pixels = {5, 0x12, 0, 3, 0x01, 0x20, 0, 1}},
                {kGreen, kBlue, kGreen, kBlue, kGreen, kRed, kGreen, kBlue}}),
    [](const auto& info) { return std::string(info.param.name); });

// words is a piece that must appear somewhere in the error message, not the whole message.
struct BrokenCase {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* words;
};

class BmpBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BmpBrokenTest, broken_picture_fails_cleanly) {
  const BrokenCase& c = GetParam();
  // decode_bmp is called directly, so even only_magic, with just the two signature bytes, reaches
  // the BMP decoder.
  const base::Result<Picture> decoded = decode_bmp(c.bytes);
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.code(), base::error::kInvalidData);
  EXPECT_NE(decoded.error().message.find(c.words), std::string::npos) << decoded.error().message;
}

// Drops the last drop bytes; drop must not exceed bytes.size().
std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

// Overwrites the four bytes at offset at, low byte first; at + 4 must lie within the file.
std::vector<uint8_t> with_u32(std::vector<uint8_t> bytes, size_t at, uint32_t value) {
  base::store_u32le(&bytes[at], value);
  return bytes;
}

// 2 x 2 at 24 bits: each 6-byte row is padded to 8, so there are 16 pixel bytes, all 0x40.
const BmpLayout kSmall{.width = 2, .height = 2, .bits = 24, .pixels = std::vector<uint8_t>(16, 0x40)};

// header_cut drops the 16 pixel bytes and 20 header bytes; rows_cut drops one pixel byte so only
// the rows fall short; INT32_MIN cannot be negated in 32 bits; palette_cut drops the 4-byte row
// and one byte of the second table entry, masks_cut the row and 2 mask bytes; runs_cut announces a
// literal run longer than what is left, and runs_without_end has no end marker.
INSTANTIATE_TEST_SUITE_P(
    Cases, BmpBrokenTest,
    ::testing::Values(
        BrokenCase{"only_magic", {'B', 'M'}, "cut short"},
        BrokenCase{"header_cut", cut(build_bmp(kSmall), 16 + 20), "cut short"},
        BrokenCase{"rows_cut", cut(build_bmp(kSmall), 1), "pixel rows are cut short"},
        BrokenCase{"pixels_beyond_end", with_u32(build_bmp(kSmall), bmp::kPixelOffsetAt, 5000), "beyond the end"},
        BrokenCase{"unknown_header_size", with_u32(build_bmp(kSmall), bmp::kInfoAt, 20), "header size"},
        BrokenCase{"zero_width", build_bmp({.width = 0, .height = 1, .bits = 24}), "width 0"},
        BrokenCase{"zero_height", build_bmp({.width = 1, .height = 0, .bits = 24}), "empty"},
        BrokenCase{"negative_width", build_bmp({.width = -5, .height = 1, .bits = 24}), "width"},
        BrokenCase{"lowest_height", build_bmp({.width = 1, .height = INT32_MIN, .bits = 24}), "too large"},
        BrokenCase{"absurd_size", build_bmp({.width = 100000, .height = 100000, .bits = 24}), "too large"},
        BrokenCase{"too_many_pixels", build_bmp({.width = 16384, .height = 16384, .bits = 1}), "too large"},
        BrokenCase{"two_bits", build_bmp({.width = 1, .height = 1, .bits = 2, .pixels = {0, 0, 0, 0}}), "unsupported"},
        BrokenCase{"embedded_jpeg", build_bmp({.width = 1, .height = 1, .bits = 0, .compression = 4}), "unsupported"},
        BrokenCase{"rle8_with_wrong_depth",
                   build_bmp({.width = 1, .height = 1, .bits = 4, .compression = bmp::kRle8, .pixels = {0, 1}}),
                   "unsupported"},
        BrokenCase{
            "rle_top_down",
            build_bmp(
                {.width = 1, .height = -1, .bits = 8, .compression = bmp::kRle8, .palette = {kRed}, .pixels = {0, 1}}),
            "top down"},
        BrokenCase{"palette_cut", cut(build_bmp({.width = 1, .height = 1, .bits = 8, .palette = {kRed, kRed}}), 5),
                   "colour table"},
        BrokenCase{"runs_cut",
                   build_bmp({.width = 4,
                              .height = 2,
                              .bits = 8,
                              .compression = bmp::kRle8,
                              .palette = {kRed},
                              .pixels = {2, 0, 0, 0, 0, 5, 0, 0}}),
                   "runs are cut short"},
        BrokenCase{
            "runs_without_end",
            build_bmp(
                {.width = 4, .height = 2, .bits = 8, .compression = bmp::kRle8, .palette = {kRed}, .pixels = {2, 0}}),
            "runs are cut short"},
        BrokenCase{
            "masks_cut",
            cut(build_bmp({.width = 1, .height = 1, .bits = 16, .compression = bmp::kBitFields, .masks = {1, 2, 4}}),
                6),
            "masks"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnel::ui
