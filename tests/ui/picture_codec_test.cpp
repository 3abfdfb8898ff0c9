#include "ui/picture_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "ui/picture_fixtures.h"

namespace varnel::ui {
namespace {

struct MagicCase {
  std::string bytes;
  PictureFormat format;
};

class PictureFormatTest : public ::testing::TestWithParam<MagicCase> {};

TEST_P(PictureFormatTest, format_comes_from_the_magic_bytes) {
  const std::string& text = GetParam().bytes;
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  EXPECT_EQ(detect_picture_format(bytes), GetParam().format);
}

INSTANTIATE_TEST_SUITE_P(
    Magic, PictureFormatTest,
    ::testing::Values(MagicCase{"\x89PNG\r\n\x1a\n", PictureFormat::kPng},
                      MagicCase{"\x89PNG\r\n\x1a", PictureFormat::kUnknown},  // one byte short
                      MagicCase{"\xFF\xD8\xFF\xE0", PictureFormat::kJpeg},
                      MagicCase{"\xFF\xD8", PictureFormat::kUnknown}, MagicCase{"GIF87a", PictureFormat::kGif},
                      MagicCase{"GIF89a", PictureFormat::kGif}, MagicCase{"GIF88a", PictureFormat::kUnknown},
                      MagicCase{"BM", PictureFormat::kBmp}, MagicCase{"MB", PictureFormat::kUnknown},
                      MagicCase{"", PictureFormat::kUnknown}));

TEST(PictureCodecTest, unknown_bytes_are_refused) {
  const std::vector<uint8_t> bytes{'h', 'e', 'l', 'l', 'o'};
  const base::Result<Picture> decoded = decode_picture(bytes);
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.code(), base::error::kInvalidData);
  EXPECT_EQ(decode_picture({}).code(), base::error::kInvalidData);
}

// Each decoder alone refuses bytes of another format instead of misreading them.
TEST(PictureCodecTest, decoders_refuse_other_formats) {
  const std::vector<uint8_t> bmp_magic{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(decode_png(bmp_magic).ok());
  EXPECT_FALSE(decode_jpeg(bmp_magic).ok());
  EXPECT_FALSE(decode_gif(bmp_magic).ok());
  const std::vector<uint8_t> gif_magic{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(decode_bmp(gif_magic).ok());
}

struct BoxCase {
  PictureFormat format;
  int width, height, box_width, box_height;
  int expected_width, expected_height;
};

class PictureForBoxTest : public ::testing::TestWithParam<BoxCase> {};

// A thumbnail covers the picture's fit into the box: never smaller, shrunk by a whole
// factor (JPEG by a power of two up to 8), never larger than the picture.
TEST_P(PictureForBoxTest, decodes_no_larger_than_the_box_needs) {
  const BoxCase& c = GetParam();
  const Picture original = testing::pattern(c.width, c.height, false);
  const std::vector<uint8_t> bytes = c.format == PictureFormat::kJpeg
                                         ? testing::encode_jpeg(original, testing::JpegKind::kColour)
                                         : encode_png(original).value();
  const Picture thumbnail = decode_picture_for_box(bytes, c.box_width, c.box_height).value();
  EXPECT_EQ(thumbnail.width(), c.expected_width);
  EXPECT_EQ(thumbnail.height(), c.expected_height);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PictureForBoxTest,
    ::testing::Values(BoxCase{PictureFormat::kPng, 1024, 768, 132, 132, 147, 110},  // 1024 / 7 rounded up
                      BoxCase{PictureFormat::kPng, 100, 60, 132, 132, 100, 60},     // fits already
                      BoxCase{PictureFormat::kPng, 90, 400, 132, 132, 30, 134},     // tall: by 3
                      BoxCase{PictureFormat::kPng, 50, 50, 0, 0, 50, 50},           // no box: whole
                      BoxCase{PictureFormat::kJpeg, 1024, 768, 132, 132, 256, 192},
                      BoxCase{PictureFormat::kJpeg, 2000, 1000, 132, 132, 250, 125},  // at most 1/8
                      BoxCase{PictureFormat::kJpeg, 300, 200, 132, 132, 150, 100},
                      BoxCase{PictureFormat::kJpeg, 64, 48, 132, 132, 64, 48}));

// Each thumbnail pixel is the rounded average of the block it stands for, the partial
// blocks at the right and bottom edges included.
TEST(PictureForBoxTest, shrinking_averages_each_block) {
  Picture original = testing::solid(5, 3, {0, 0, 0, 255});
  original.pixel(0, 0)[kRed] = 200;
  original.pixel(1, 1)[kRed] = 101;
  original.pixel(4, 2)[kGreen] = 90;
  const Picture thumbnail = decode_picture_for_box(encode_png(original).value(), 2, 2).value();
  ASSERT_EQ(thumbnail.width(), 3);  // 5 / 2 rounded up
  ASSERT_EQ(thumbnail.height(), 2);
  EXPECT_EQ(testing::pixel_at(thumbnail, 0, 0), (testing::Rgba{75, 0, 0, 255}));  // (200 + 101) / 4
  EXPECT_EQ(testing::pixel_at(thumbnail, 2, 1), (testing::Rgba{0, 90, 0, 255}));  // a block of one pixel
  EXPECT_EQ(testing::pixel_at(thumbnail, 1, 1), (testing::Rgba{0, 0, 0, 255}));
}

TEST(PictureForBoxTest, broken_and_oversized_pictures_are_refused_as_when_whole) {
  const std::vector<uint8_t> broken{'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(decode_picture_for_box(broken, 132, 132).code(), base::error::kInvalidData);
  // A JPEG too large to show whole is not let in by decoding it at 1/8.
  std::vector<uint8_t> jpeg = testing::encode_jpeg(testing::pattern(16, 16, false), testing::JpegKind::kColour);
  const std::array<uint8_t, 2> start_of_frame{0xFF, 0xC0};
  const auto frame = std::search(jpeg.begin(), jpeg.end(), start_of_frame.begin(), start_of_frame.end());
  ASSERT_NE(frame, jpeg.end());
  // Marker, length, precision, then height and width, big-endian: 20000 x 20000.
  for (size_t at : {5, 7}) {
    frame[static_cast<ptrdiff_t>(at)] = 20000 >> 8;
    frame[static_cast<ptrdiff_t>(at) + 1] = 20000 & 0xFF;
  }
  const base::Result<Picture> thumbnail = decode_picture_for_box(jpeg, 132, 132);
  ASSERT_FALSE(thumbnail.ok());
  EXPECT_NE(thumbnail.error().message.find("20000 x 20000"), std::string::npos) << thumbnail.error().message;
}

}  // namespace
}  // namespace varnel::ui
