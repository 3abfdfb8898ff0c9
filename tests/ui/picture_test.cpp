/*
 * Tests the size check that guards picture allocation, the layout of a newly made picture, and
 * what copying and moving a picture do. The parameterised suite calls check_picture_size directly,
 * and for a refused size it looks for a phrase in the error message. The other tests go through
 * make_picture and the pixel accessors.
 */
#include "ui/picture.h"

#include <gtest/gtest.h>

namespace varnel::ui {
namespace {

// One size to check. accepted says whether check_picture_size must return ok; words is searched
// for in the message only when accepted is false.
struct SizeCase {
  uint64_t width;
  uint64_t height;
  bool accepted;
  const char* words;  // part of the message when refused
};

class PictureSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PictureSizeTest, sizes_are_checked_before_allocation) {
  const SizeCase& c = GetParam();
  const base::Status status = check_picture_size(c.width, c.height);
  EXPECT_EQ(status.ok(), c.accepted);
  if (!c.accepted) {
    EXPECT_EQ(status.code(), base::error::kInvalidData);
    EXPECT_NE(status.error().message.find(c.words), std::string::npos) << status.error().message;
  }
}

// Each side may be 16384, and both 16384 x 4096 and 8192 x 8192 (67108864 pixels) pass, yet 8193 x
// 8192 and 16384 x 16384 fail, so the total is limited as well as each side. 2^32 x 2^32 and
// UINT64_MAX x 2 have products that overflow uint64_t; they must still be refused, and the first
// must name its full sizes in the message.
INSTANTIATE_TEST_SUITE_P(
    Limits, PictureSizeTest,
    ::testing::Values(SizeCase{1, 1, true, ""}, SizeCase{16384, 4096, true, ""}, SizeCase{8192, 8192, true, ""},
                      SizeCase{0, 10, false, "empty"}, SizeCase{10, 0, false, "empty"},
                      SizeCase{16385, 1, false, "too large"}, SizeCase{1, 16385, false, "too large"},
                      SizeCase{8193, 8192, false, "too large"}, SizeCase{16384, 16384, false, "too large"},
                      SizeCase{uint64_t{1} << 32, uint64_t{1} << 32, false, "4294967296 x 4294967296"},
                      SizeCase{UINT64_MAX, 2, false, "too large"}));

// Rows are packed at 4 bytes a pixel: width 3 gives a stride of 12 and 24 bytes in all, and
// pixel(2, 1) starts at 1 * 12 + 2 * 4 = 20.
TEST(PictureTest, new_picture_is_transparent_black_with_packed_rows) {
  const Picture picture = make_picture(3, 2).value();
  EXPECT_EQ(picture.width(), 3);
  EXPECT_EQ(picture.height(), 2);
  EXPECT_EQ(picture.stride(), 12u);
  ASSERT_EQ(picture.bytes().size(), 24u);
  for (uint8_t byte : picture.bytes()) EXPECT_EQ(byte, 0);
  EXPECT_EQ(picture.pixel(2, 1), picture.bytes().data() + 20);
}

TEST(PictureTest, refused_size_makes_no_picture) {
  const base::Result<Picture> picture = make_picture(20000, 20000);
  ASSERT_FALSE(picture.ok());
  EXPECT_NE(picture.error().message.find("20000 x 20000"), std::string::npos);
}

// Pictures are handed between threads and controls by copy and by move.
TEST(PictureTest, copies_are_equal_and_independent_and_a_moved_picture_is_empty) {
  Picture original = make_picture(2, 2).value();
  original.pixel(1, 1)[kRed] = 7;
  // The copy must own its bytes: changing its green at (0, 0) leaves the original's at 0.
  Picture copy = original;
  EXPECT_EQ(copy, original);
  copy.pixel(0, 0)[kGreen] = 9;
  EXPECT_NE(copy, original);
  EXPECT_EQ(original.pixel(0, 0)[kGreen], 0);

  // After the move the source is empty and has no bytes, and copying that empty picture gives an
  // empty one.
  const Picture moved = std::move(original);
  EXPECT_EQ(moved.pixel(1, 1)[kRed], 7);
  EXPECT_TRUE(original.empty());  // NOLINT(bugprone-use-after-move): moved-from state is part of the contract
  EXPECT_TRUE(original.bytes().empty());
  copy = original;
  EXPECT_TRUE(copy.empty());
}

}  // namespace
}  // namespace varnel::ui
