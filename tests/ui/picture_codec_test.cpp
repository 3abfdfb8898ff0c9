#include "ui/picture_codec.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace varnel::ui
