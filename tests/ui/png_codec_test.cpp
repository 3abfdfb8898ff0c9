/*
 * Round-trips fixture patterns through encode_png and decode_picture, and checks that decoding bad
 * PNG data gives an error and no picture. Truncated files are made by cutting a valid encoding and
 * damaged ones by flipping bits in it. Oversized ones come from set_png_size, which rewrites the
 * header dimensions of a valid file, so that only the declared size is wrong.
 */
#include <gtest/gtest.h>

#include "picture_fixtures.h"
#include "ui/picture_codec.h"

namespace varnel::ui {
namespace {

using testing::pattern;
using testing::pixel_at;
using testing::Rgba;

struct RoundTripCase {
  int width;
  int height;
  bool with_alpha;
};

class PngRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(PngRoundTripTest, written_picture_reads_back_unchanged) {
  const RoundTripCase& c = GetParam();
  const Picture original = pattern(c.width, c.height, c.with_alpha);
  const std::vector<uint8_t> png = encode_png(original).value();
  EXPECT_EQ(detect_picture_format(png), PictureFormat::kPng);
  const base::Result<Picture> decoded = decode_picture(png);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ(*decoded, original);
}

// The sizes cover one pixel, a single row and a single column, with and without alpha.
INSTANTIATE_TEST_SUITE_P(Sizes, PngRoundTripTest,
                         ::testing::Values(RoundTripCase{1, 1, false}, RoundTripCase{17, 9, true},
                                           RoundTripCase{300, 1, true}, RoundTripCase{1, 200, false}));

TEST(PngCodecTest, empty_picture_is_not_written) {
  // A default-constructed Picture has no pixels. Encoding it gives kInvalidParameter, unlike the
  // kInvalidData that bad decoder input gives.
  EXPECT_EQ(encode_png(Picture{}).code(), base::error::kInvalidParameter);
}


TEST(PngCodecTest, truncated_picture_fails_cleanly) {
  const std::vector<uint8_t> png = encode_png(pattern(40, 30, true)).value();
  // The last cut loses the final byte of compressed rows (IDAT CRC 4, IEND 12).
  for (size_t cut : {size_t{0}, size_t{8}, size_t{20}, size_t{33}, png.size() / 2, png.size() - 17}) {
    // 0 is empty input, 8 is the bare PNG signature, 20 ends inside the IHDR chunk and 33 ends
    // just after it (8-byte signature plus a 25-byte IHDR). Every cut must give kInvalidData.
    const base::Result<Picture> decoded = decode_png(std::span(png).first(cut));
    EXPECT_FALSE(decoded.ok()) << "cut at " << cut;
    if (!decoded.ok()) {
      EXPECT_EQ(decoded.code(), base::error::kInvalidData);
    }
  }
}

TEST(PngCodecTest, damaged_pixel_data_fails_cleanly) {
  std::vector<uint8_t> png = encode_png(pattern(40, 30, true)).value();
  png[png.size() / 2] ^= 0x5A;  // inside the compressed rows: the chunk's CRC no longer matches
  const base::Result<Picture> decoded = decode_png(png);
  ASSERT_FALSE(decoded.ok());
  // Only the word "PNG" is required in the message, not the exact wording of the CRC failure.
  EXPECT_NE(decoded.error().message.find("PNG"), std::string::npos);
}

struct AbsurdSize {
  uint32_t width;
  uint32_t height;
};

class PngAbsurdSizeTest : public ::testing::TestWithParam<AbsurdSize> {};

TEST_P(PngAbsurdSizeTest, absurd_header_size_is_refused) {
  std::vector<uint8_t> png = encode_png(pattern(4, 4, false)).value();
  testing::set_png_size(png, GetParam().width, GetParam().height);
  const base::Result<Picture> decoded = decode_png(png);
  ASSERT_FALSE(decoded.ok());
  EXPECT_NE(decoded.error().message.find("too large"), std::string::npos) << decoded.error().message;
}

// The decoder refuses the same sizes that check_picture_size refuses in the picture tests: either
// side over 16384, or 16384 x 16384.
INSTANTIATE_TEST_SUITE_P(Sizes, PngAbsurdSizeTest,
                         ::testing::Values(AbsurdSize{100000, 100000}, AbsurdSize{16385, 1}, AbsurdSize{1, 16385},
                                           AbsurdSize{16384, 16384}));

}  // namespace
}  // namespace varnel::ui
