/*
 * Tests of the JPEG decoder on pictures written by encode_jpeg. A parameterised test decodes all
 * four JpegKind values and compares sampled pixels with the source pattern within a tolerance. The
 * other tests feed broken input: pictures cut short, random bytes after the magic, a frame header
 * patched by set_jpeg_size to claim a huge size, and a progressive picture whose first scan is
 * repeated. Each must fail with a readable message, while a picture missing only its end marker
 * must still decode.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "picture_fixtures.h"
#include "ui/picture_codec.h"

namespace varnel::ui {
namespace {

using testing::encode_jpeg;
using testing::JpegKind;
using testing::pattern;
using testing::pixel_at;
using testing::Rgba;
using testing::solid;

// JPEG is lossy: at quality 100 on smooth pictures each channel stays within this distance.
constexpr int kTolerance = 6;

// Only red, green and blue are compared loosely; alpha must be exactly opaque because JPEG carries
// no alpha.
void expect_close(const Rgba& got, const Rgba& want, const std::string& where) {
  for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], kTolerance) << where << " channel " << c;
  EXPECT_EQ(got[kAlpha], kOpaque) << where;
}

// name labels each instantiation: the lambda passed to INSTANTIATE_TEST_SUITE_P turns it into the
// test's suffix, such as "cmyk".
struct KindCase {
  JpegKind kind;
  const char* name;
};

class JpegKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(JpegKindTest, decodes_to_opaque_rgba_close_to_the_original) {
  const JpegKind kind = GetParam().kind;
  const Picture original = pattern(48, 32, false);
  const std::vector<uint8_t> jpeg = encode_jpeg(original, kind);
  ASSERT_EQ(detect_picture_format(jpeg), PictureFormat::kJpeg);
  const base::Result<Picture> decoded = decode_picture(jpeg);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  ASSERT_EQ(decoded->width(), 48);
  ASSERT_EQ(decoded->height(), 32);
  // The samples are the top-left and top-right corners, one point inside, and the bottom-right
  // corner of the 48 x 32 picture.
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{47, 0}, std::pair{20, 16}, std::pair{47, 31}}) {
    Rgba want = pixel_at(original, x, y);
    // The grey encoder takes only the red channel of each pixel, so the decoded grey should repeat
    // the original red in all three channels.
    if (kind == JpegKind::kGrey) want = {want[kRed], want[kRed], want[kRed], kOpaque};
    expect_close(pixel_at(*decoded, x, y), want, std::to_string(x) + "," + std::to_string(y));
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegKindTest,
                         ::testing::Values(KindCase{JpegKind::kColour, "colour"}, KindCase{JpegKind::kGrey, "grey"},
                                           KindCase{JpegKind::kProgressive, "progressive"},
                                           KindCase{JpegKind::kCmyk, "cmyk"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JpegDecoderTest, solid_cmyk_colour_keeps_its_hue) {
  // A solid colour checks that the CMYK path turns the same red, green and blue back into that
  // colour, not only into the right brightness.
  const std::vector<uint8_t> jpeg = encode_jpeg(solid(16, 16, {200, 40, 90, 255}), JpegKind::kCmyk);
  const Picture decoded = decode_jpeg(jpeg).value();
  expect_close(pixel_at(decoded, 8, 8), {200, 40, 90, 255}, "centre");
}

TEST(JpegDecoderTest, truncated_picture_fails_cleanly) {
  for (JpegKind kind : {JpegKind::kColour, JpegKind::kProgressive}) {
    const std::vector<uint8_t> jpeg = encode_jpeg(pattern(64, 64, false), kind);
    // The cuts go from nothing, through the two-byte start marker and part of the magic, to a cut
    // halfway and one near the end; each must fail with kInvalidData and not crash or read past
    // the span.
    for (size_t cut : {size_t{0}, size_t{2}, size_t{3}, size_t{100}, jpeg.size() / 2, jpeg.size() - 40}) {
      const base::Result<Picture> decoded = decode_jpeg(std::span(jpeg).first(cut));
      EXPECT_FALSE(decoded.ok()) << "cut at " << cut;
      // code() is read only after a failure, so a cut that wrongly decodes reports just the
      // EXPECT_FALSE above.
      if (!decoded.ok()) {
        EXPECT_EQ(decoded.code(), base::error::kInvalidData);
      }
    }
  }
}

TEST(JpegDecoderTest, missing_end_marker_alone_is_accepted) {
  const Picture original = pattern(16, 16, false);
  std::vector<uint8_t> jpeg = encode_jpeg(original, JpegKind::kColour);
  jpeg.resize(jpeg.size() - 2);  // the end-of-image marker
  // Only the final two bytes are gone, so all coded data is intact; compare the cut 40 bytes from
  // the end above, which must fail.
  EXPECT_TRUE(decode_jpeg(jpeg).ok());
}

TEST(JpegDecoderTest, garbage_after_the_magic_fails_cleanly) {
  // These three bytes are enough for detect_picture_format to send the input to the JPEG decoder
  // (two are not). i * 31 wraps modulo 256 and gives varied bytes.
  std::vector<uint8_t> bytes{0xFF, 0xD8, 0xFF};
  for (int i = 0; i < 200; ++i) bytes.push_back(static_cast<uint8_t>(i * 31));
  const base::Result<Picture> decoded = decode_picture(bytes);
  ASSERT_FALSE(decoded.ok());
  // The error must name the format, so a user sees which decoder refused the file.
  EXPECT_NE(decoded.error().message.find("JPEG"), std::string::npos);
}

// The frame header (SOF) holds u16 height then u16 width, big-endian, after its length and
// sample precision.
void set_jpeg_size(std::vector<uint8_t>& jpeg, uint16_t width, uint16_t height) {
  // The search starts after the two-byte start marker, and i + 8 < size keeps all four writes
  // inside the vector.
  for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      // Offsets from the marker: +2 and +3 length, +4 precision, +5 and +6 height, +7 and +8
      // width. For example 60000 is 0xEA60, stored as EA then 60.
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(width);
      return;
    }
  }
  // FAIL() only returns from this helper; the caller goes on with the unpatched bytes, and its own
  // asserts then report the mismatch.
  FAIL() << "no frame header";
}

TEST(JpegDecoderTest, absurd_header_size_is_refused) {
  for (JpegKind kind : {JpegKind::kColour, JpegKind::kProgressive}) {
    std::vector<uint8_t> jpeg = encode_jpeg(pattern(8, 8, false), kind);
    // The header now claims 60000 x 60000 while the coded data stays 8 x 8, so the refusal must
    // come from the claimed size.
    set_jpeg_size(jpeg, 60000, 60000);
    const base::Result<Picture> decoded = decode_jpeg(jpeg);
    ASSERT_FALSE(decoded.ok());
    EXPECT_NE(decoded.error().message.find("too large"), std::string::npos) << decoded.error().message;
  }
}

// The first scan of a progressive picture (the DC coefficients) repeated over and over:
// each copy decodes the same way, so only the limit on scans stops the decoder.
TEST(JpegDecoderTest, endless_scans_are_refused) {
  std::vector<uint8_t> jpeg = encode_jpeg(pattern(8, 8, false), JpegKind::kProgressive);
  // Searching from 2 skips the start marker; the first FF DA found marks where the first scan
  // begins.
  size_t start = 2;
  while (start + 1 < jpeg.size() && !(jpeg[start] == 0xFF && jpeg[start + 1] == 0xDA)) ++start;
  // The two length bytes at start + 2 and start + 3 must exist before they are read.
  ASSERT_LT(start + 4, jpeg.size());
  // The big-endian length counts itself but not the marker, so the header ends at start + 2 +
  // length, where the coded data begins.
  size_t end = start + 2 + (size_t{jpeg[start + 2]} << 8 | jpeg[start + 3]);
  // Coded data runs to the next marker; FF 00 is a stuffed byte and FF D0..D7 restart markers.
  while (end + 1 < jpeg.size() &&
         !(jpeg[end] == 0xFF && jpeg[end + 1] != 0x00 && (jpeg[end + 1] < 0xD0 || jpeg[end + 1] > 0xD7))) {
    ++end;
  }
  // scan holds the scan's marker, header and coded data, so copies of it can be pasted back in
  // whole.
  const std::vector<uint8_t> scan(jpeg.begin() + static_cast<std::ptrdiff_t>(start),
                                  jpeg.begin() + static_cast<std::ptrdiff_t>(end));
  // The unaltered picture must decode; otherwise the failure below would prove nothing about
  // scans.
  ASSERT_TRUE(decode_jpeg(jpeg).ok());
  // The result is the picture up to the end of its first scan, 1200 more copies of that scan, then
  // the remaining scans and end marker unchanged.
  std::vector<uint8_t> repeated(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
  for (int i = 0; i < 1200; ++i) repeated.insert(repeated.end(), scan.begin(), scan.end());
  repeated.insert(repeated.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(end), jpeg.end());
  const base::Result<Picture> decoded = decode_jpeg(repeated);
  ASSERT_FALSE(decoded.ok());
  EXPECT_NE(decoded.error().message.find("too many scans"), std::string::npos) << decoded.error().message;
}

}  // namespace
}  // namespace varnel::ui
