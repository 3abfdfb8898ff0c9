/*
 * Builds GIF files with encode_gif from a GifFrame description and checks decode_picture and
 * decode_gif: palette colours with or without interlacing and local tables, the transparent index,
 * placement of the frame on the logical screen, and refusal of files that lack a colour table or
 * frame, are cut short or claim absurd sizes. striped and striped_colour give the same (x + 2y)
 * mod 3 pattern, one as indices to encode and one as expected colours.
 */
#include <gtest/gtest.h>

#include "picture_fixtures.h"
#include "ui/picture_codec.h"

namespace varnel::ui {
namespace {

using testing::encode_gif;
using testing::GifFrame;
using testing::pixel_at;
using testing::Rgba;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kNothing{0, 0, 0, 0};

// A frame whose pixel (x, y) has palette index (x + 2y) mod 3.
GifFrame striped(int width, int height) {
  GifFrame frame;
  frame.screen_width = width;
  frame.screen_height = height;
  frame.width = width;
  frame.height = height;
  frame.palette = {kRed, kGreen, kBlue};
  for (int y = 0; y < height; ++y) {
    // Row y shifts the pattern by two, so adjacent rows differ and a row put in the wrong place
    // shows.
    for (int x = 0; x < width; ++x) frame.indices.push_back(static_cast<uint8_t>((x + 2 * y) % 3));
  }
  return frame;
}

Rgba striped_colour(int x, int y) { return std::array{kRed, kGreen, kBlue}[(x + 2 * y) % 3]; }

struct LayoutCase {
  const char* name;
  bool interlaced;
  bool global_colours;
};

class GifLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(GifLayoutTest, every_pixel_takes_its_palette_colour) {
  // With 11 rows each of the four interlace passes has rows: 0 and 8, then 4, then 2, 6 and 10,
  // then the odd rows.
  GifFrame frame = striped(7, 11);
  frame.interlaced = GetParam().interlaced;
  frame.global_colours = GetParam().global_colours;
  const std::vector<uint8_t> gif = encode_gif(frame);
  ASSERT_EQ(detect_picture_format(gif), PictureFormat::kGif);
  const base::Result<Picture> decoded = decode_picture(gif);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  ASSERT_EQ(decoded->width(), 7);
  ASSERT_EQ(decoded->height(), 11);
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 7; ++x) EXPECT_EQ(pixel_at(*decoded, x, y), striped_colour(x, y)) << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, GifLayoutTest,
                         ::testing::Values(LayoutCase{"plain", false, true}, LayoutCase{"interlaced", true, true},
                                           LayoutCase{"local_colours", false, false},
                                           LayoutCase{"interlaced_local", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GifDecoderTest, transparent_index_becomes_alpha_zero) {
  GifFrame frame = striped(4, 4);
  // Index 1 is green in the stripe; pixel (1, 0) carries it and must come out with alpha 0 while
  // its neighbours keep their colours.
  frame.transparent = 1;
  const Picture decoded = decode_gif(encode_gif(frame)).value();
  EXPECT_EQ(pixel_at(decoded, 1, 0)[kAlpha], 0);  // index 1
  EXPECT_EQ(pixel_at(decoded, 0, 0), kRed);
  EXPECT_EQ(pixel_at(decoded, 2, 0), kBlue);
}

TEST(GifDecoderTest, frame_sits_at_its_place_on_the_screen) {
  GifFrame frame = striped(2, 2);
  frame.screen_width = 5;
  frame.screen_height = 4;
  frame.left = 3;
  frame.top = 1;
  const Picture decoded = decode_gif(encode_gif(frame)).value();
  ASSERT_EQ(decoded.width(), 5);
  ASSERT_EQ(decoded.height(), 4);
  // Frame pixel (0, 0) lands at screen (3, 1); screen pixels outside the frame stay alpha 0.
  EXPECT_EQ(pixel_at(decoded, 3, 1), striped_colour(0, 0));
  EXPECT_EQ(pixel_at(decoded, 4, 2), striped_colour(1, 1));
  EXPECT_EQ(pixel_at(decoded, 2, 1), kNothing);
  EXPECT_EQ(pixel_at(decoded, 3, 0), kNothing);
  EXPECT_EQ(pixel_at(decoded, 3, 3), kNothing);
}

TEST(GifDecoderTest, frame_beyond_the_screen_is_cut_off) {
  GifFrame frame = striped(4, 4);
  frame.screen_width = 3;
  frame.screen_height = 2;
  frame.left = 1;
  // The 3 x 2 screen keeps only the frame's top-left 2 x 2 at x = 1, so screen (2, 1) is frame (1,
  // 1).
  const Picture decoded = decode_gif(encode_gif(frame)).value();
  ASSERT_EQ(decoded.width(), 3);
  EXPECT_EQ(pixel_at(decoded, 2, 1), striped_colour(1, 1));
}

TEST(GifDecoderTest, empty_screen_takes_the_frame_size) {
  GifFrame frame = striped(3, 2);
  frame.screen_width = 0;
  frame.screen_height = 0;
  frame.left = 1;
  // An empty screen grows to hold the frame: width 1 + 3 = 4, height 0 + 2 = 2.
  const Picture decoded = decode_gif(encode_gif(frame)).value();
  EXPECT_EQ(decoded.width(), 4);
  EXPECT_EQ(decoded.height(), 2);
}

TEST(GifDecoderTest, frame_without_colour_table_is_refused) {
  // Header; screen of 1 x 1 without a global table; image descriptor of 1 x 1 without a
  // local table; LZW code size and an empty data block; trailer.
  const std::vector<uint8_t> gif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0,
                                 ',', 0,   0,   0,   0,   1,   0, 1, 0, 0, 2, 0, ';'};
  const base::Result<Picture> decoded = decode_gif(gif);
  ASSERT_FALSE(decoded.ok());
  EXPECT_NE(decoded.error().message.find("colour table"), std::string::npos);
}

TEST(GifDecoderTest, file_without_frame_is_refused) {
  // Header, screen of 1 x 1 without colour table, trailer.
  const std::vector<uint8_t> gif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'};
  EXPECT_EQ(decode_gif(gif).code(), base::error::kInvalidData);
}

TEST(GifDecoderTest, truncated_picture_fails_cleanly) {
  const std::vector<uint8_t> gif = encode_gif(striped(30, 30));
  // 0 is empty, 6 ends after the six-byte signature, 12 falls in the screen descriptor, 30 in the
  // image descriptor, then halfway and three bytes short of the end.
  for (size_t cut : {size_t{0}, size_t{6}, size_t{12}, size_t{30}, gif.size() / 2, gif.size() - 3}) {
    const base::Result<Picture> decoded = decode_gif(std::span(gif).first(cut));
    EXPECT_FALSE(decoded.ok()) << "cut at " << cut;
    // The code is only read on failure, so a decode that wrongly succeeds reports one failure and
    // never asks a good result for its error.
    if (!decoded.ok()) {
      EXPECT_EQ(decoded.code(), base::error::kInvalidData);
    }
  }
}

struct AbsurdCase {
  const char* name;
  int screen_width, screen_height, frame_width, frame_height;
};

class GifAbsurdSizeTest : public ::testing::TestWithParam<AbsurdCase> {};

// Only the headers are written, so the sizes are refused before any pixel is read.
TEST_P(GifAbsurdSizeTest, absurd_header_size_is_refused) {
  const AbsurdCase& c = GetParam();
  GifFrame frame = striped(2, 2);
  std::vector<uint8_t> gif = encode_gif(frame);
  // Logical screen: u16 width and height at 6; image descriptor: ',' u16 left, top, width, height.
  const auto store = [&gif](size_t at, int value) {
    gif[at] = static_cast<uint8_t>(value);
    gif[at + 1] = static_cast<uint8_t>(value >> 8);
  };
  store(6, c.screen_width);
  store(8, c.screen_height);
  // Three colours need a table of four entries, three bytes each: 13 + 12 = 25.
  const size_t descriptor = 13 + 3 * 4;  // header, screen, global table of four entries
  ASSERT_EQ(gif[descriptor], ',');
  // Width sits at offset 5 of the descriptor and height at 7, after the ',' and the left and top
  // fields.
  store(descriptor + 5, c.frame_width);
  store(descriptor + 7, c.frame_height);
  const base::Result<Picture> decoded = decode_gif(gif);
  ASSERT_FALSE(decoded.ok());
  EXPECT_NE(decoded.error().message.find("too large"), std::string::npos) << decoded.error().message;
}

// frame_on_empty_screen is refused because the empty screen would take the 16000 x 16000 frame
// size.
INSTANTIATE_TEST_SUITE_P(Sizes, GifAbsurdSizeTest,
                         ::testing::Values(AbsurdCase{"screen", 65535, 65535, 2, 2},
                                           AbsurdCase{"wide_frame", 2, 2, 40000, 2},
                                           AbsurdCase{"tall_frame", 2, 2, 2, 20000},
                                           AbsurdCase{"frame_on_empty_screen", 0, 0, 16000, 16000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnel::ui
