#include "actions/archives/compressor.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace varnel::archives {
namespace {

struct FitCase {
  const char* what;
  std::vector<std::pair<uint32_t, uint32_t>> blocks;  // offset, size in sectors
  uint64_t need;
  uint64_t end;
  uint64_t expected;
};

class FindFreeSpaceTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FindFreeSpaceTest, PlacesDataAsBestFitElseAtTheEnd) {
  const FitCase& c = GetParam();
  TCompressor compressor;
  for (auto [offset, size] : c.blocks) compressor.AddBlock(offset, size);
  EXPECT_EQ(compressor.FindFreeSpace(c.need, c.end), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindFreeSpaceTest,
    ::testing::Values(
        FitCase{"no blocks: the end", {}, 3, 40, 40},
        FitCase{"no holes: the end", {{1, 4}, {5, 5}, {10, 2}}, 1, 12, 12},
        FitCase{"hole one sector larger than the need is used", {{1, 4}, {8, 2}}, 2, 10, 5},
        FitCase{"hole exactly as large as the need is skipped", {{1, 4}, {7, 2}}, 2, 9, 9},
        FitCase{"hole smaller than the need is skipped", {{1, 4}, {6, 2}}, 2, 8, 8},
        FitCase{"smallest of the fitting holes wins", {{1, 1}, {10, 1}, {15, 1}, {30, 1}}, 3, 31, 11},
        FitCase{"blocks given out of order are sorted", {{30, 1}, {15, 1}, {1, 1}, {10, 1}}, 3, 31, 11},
        FitCase{"touching blocks leave no hole", {{1, 4}, {5, 1}}, 0, 6, 6},
        FitCase{"overlapping blocks leave no hole", {{1, 6}, {4, 4}}, 0, 8, 8},
        FitCase{"a block inside a larger one opens no hole over it", {{1, 20}, {3, 2}, {40, 1}}, 4, 41, 21},
        FitCase{"an empty block inside a larger one opens no hole over it", {{1, 20}, {5, 0}, {40, 1}}, 4, 41, 21},
        FitCase{"space before the first block is never used", {{20, 1}, {21, 1}}, 2, 22, 22},
        FitCase{"space after the last block up to the end is never used", {{1, 1}}, 2, 30, 30},
        FitCase{"need of zero takes the smallest non-empty hole", {{1, 1}, {3, 1}, {10, 1}}, 0, 11, 2}));

TEST(TCompressorTest, NeverHandsOutSectorsBelowItsFloor) {
  // An empty entry left inside the directory must not open a hole over the directory.
  TCompressor compressor(3);
  compressor.AddBlock(0, 0);
  compressor.AddBlock(10, 1);
  EXPECT_EQ(compressor.FindFreeSpace(2, 11), 3u);
  TCompressor empty(3);
  EXPECT_EQ(empty.FindFreeSpace(1, 1), 3u);
}

}  // namespace
}  // namespace varnel::archives
