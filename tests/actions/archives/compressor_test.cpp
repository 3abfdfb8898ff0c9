#include "actions/archives/compressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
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
  TCompressor one_by_one;
  for (auto [offset, size] : c.blocks) one_by_one.AddBlock(offset, size);
  EXPECT_EQ(one_by_one.FindFreeSpace(c.need, c.end), c.expected) << c.what;
  const TCompressor at_once(0, c.blocks);
  EXPECT_EQ(at_once.FindFreeSpace(c.need, c.end), c.expected) << c.what << ", blocks given at once";
}

// Forty packed blocks from sector 10 whose 6th and 21st now lie past the end, at 100 and
// 200, as an install leaves a directory: holes of one sector where they were, of 50 at 50
// and of 95 at 105.
std::vector<std::pair<uint32_t, uint32_t>> two_moved_past_the_end() {
  std::vector<std::pair<uint32_t, uint32_t>> blocks;
  for (uint32_t i = 0; i < 40; ++i) blocks.emplace_back(10 + i, 1);
  blocks[5] = {100, 5};
  blocks[20] = {200, 5};
  return blocks;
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
        FitCase{"blocks moved past the end are sorted back among the others", two_moved_past_the_end(), 50, 205, 105},
        FitCase{"the holes moved blocks left are found", two_moved_past_the_end(), 0, 205, 15},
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

// The holes as defined, worked out from scratch: blocks in offset order, each hole running
// from where everything before it ends (at least the floor) to the next block's offset.
std::vector<std::pair<uint64_t, uint64_t>> holes_from_scratch(std::vector<std::pair<uint32_t, uint32_t>> blocks,
                                                              uint64_t floor) {
  std::sort(blocks.begin(), blocks.end());
  std::vector<std::pair<uint64_t, uint64_t>> holes;  // (size, start)
  uint64_t covered = floor;
  for (size_t i = 0; i + 1 < blocks.size(); ++i) {
    covered = std::max<uint64_t>(covered, uint64_t{blocks[i].first} + blocks[i].second);
    if (blocks[i + 1].first > covered) holes.emplace_back(blocks[i + 1].first - covered, covered);
  }
  return holes;
}

uint64_t best_fit_from_scratch(const std::vector<std::pair<uint32_t, uint32_t>>& blocks, uint64_t floor, uint64_t need,
                               uint64_t end) {
  std::optional<std::pair<uint64_t, uint64_t>> best;
  for (const auto& hole : holes_from_scratch(blocks, floor)) {
    if (hole.first > need && (!best || hole < *best)) best = hole;
  }
  return best ? best->second : std::max(end, floor);
}

TEST(TCompressorTest, KeepsItsHolesAndEndRightWhileBlocksComeAndGoAndTheFloorMoves) {
  // Small offsets and sizes so that blocks touch, overlap, nest, repeat and sit empty.
  std::mt19937 generator(20261214);
  const auto below = [&](uint32_t limit) { return static_cast<uint32_t>(generator() % limit); };
  for (int round = 0; round < 40; ++round) {
    uint64_t floor = below(4);
    // Every other round starts from many blocks given at once.
    std::vector<std::pair<uint32_t, uint32_t>> blocks;
    for (uint32_t i = 0; round % 2 == 1 && i < 20; ++i) blocks.emplace_back(below(60), below(4) == 0 ? 0 : below(8) + 1);
    TCompressor compressor(floor, blocks);
    const auto change_one = [&] {
      const uint32_t action = below(10);
      if (action < 5 || blocks.empty()) {
        std::pair<uint32_t, uint32_t> block{below(60), below(4) == 0 ? 0 : below(8) + 1};
        compressor.AddBlock(block.first, block.second);
        blocks.push_back(block);
      } else if (action < 9) {
        const size_t at = below(static_cast<uint32_t>(blocks.size()));
        compressor.RemoveBlock(blocks[at].first, blocks[at].second);
        blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(at));
      } else {
        floor = below(6);
        compressor.SetFloor(floor);
      }
    };
    // Step 0 checks the blocks given at once; every later step changes one thing first.
    for (int step = 0; step <= 150; ++step) {
      if (step > 0) change_one();
      for (uint64_t need : {0u, 1u, 2u, 5u}) {
        const uint64_t expected = best_fit_from_scratch(blocks, floor, need, 70);
        ASSERT_EQ(compressor.FindFreeSpace(need, 70), expected) << "round " << round << " step " << step << " need " << need;
      }
      std::optional<uint64_t> first;
      uint64_t end = floor;
      for (const auto& block : blocks) {
        first = std::min<uint64_t>(first.value_or(block.first), block.first);
        end = std::max<uint64_t>(end, uint64_t{block.first} + block.second);
      }
      ASSERT_EQ(compressor.FirstOffset(), first) << "round " << round << " step " << step;
      ASSERT_EQ(compressor.End(), end) << "round " << round << " step " << step;
    }
  }
}

TEST(TCompressorTest, FindsTheSameHoleInALargeDirectoryWhateverItsOrder) {
  // A packed directory of many entries with offsets and sizes beyond one byte, a hole
  // between every few of them, given in offset order, with a few entries moved out of
  // order, with every 20th or 8th entry's data (and then pairs of neighbours) moved past
  // the end as installs do, reversed and shuffled.
  std::mt19937 generator(14122026);
  std::vector<std::pair<uint32_t, uint32_t>> packed;
  uint32_t offset = 300;
  for (int i = 0; i < 5000; ++i) {
    const uint32_t size = 1 + static_cast<uint32_t>(generator() % 700);
    packed.emplace_back(offset, size);
    offset += size + (i % 7 == 0 ? static_cast<uint32_t>(generator() % 900) : 0);
  }
  const auto moved_past_the_end = [&](size_t every, size_t neighbours) {
    std::vector<std::pair<uint32_t, uint32_t>> blocks = packed;
    uint32_t end = offset;
    for (size_t i = 3; i + neighbours <= blocks.size(); i += every) {
      for (size_t n = 0; n < neighbours; ++n) {
        blocks[i + n].first = end;
        end += blocks[i + n].second;
      }
    }
    return blocks;
  };
  std::vector<std::pair<uint32_t, uint32_t>> moved = packed;
  for (std::ptrdiff_t i : {10, 2000, 4000}) std::rotate(moved.begin() + i, moved.begin() + i + 1, moved.end());
  std::vector<std::pair<uint32_t, uint32_t>> reversed(packed.rbegin(), packed.rend());
  std::vector<std::pair<uint32_t, uint32_t>> shuffled = packed;
  std::shuffle(shuffled.begin(), shuffled.end(), generator);
  const std::pair<const char*, std::vector<std::pair<uint32_t, uint32_t>>> cases[] = {
      {"in order", packed},
      {"three moved", moved},
      {"every 20th past the end", moved_past_the_end(20, 1)},
      {"every 8th past the end", moved_past_the_end(8, 1)},
      {"neighbours past the end", moved_past_the_end(40, 2)},
      {"reversed", reversed},
      {"shuffled", shuffled},
  };
  for (const auto& [name, blocks] : cases) {
    SCOPED_TRACE(name);
    uint64_t end = 0;
    for (auto [at, size] : blocks) end = std::max<uint64_t>(end, uint64_t{at} + size);
    for (uint64_t need : {1u, 100u, 500u, 899u, 5000u}) {
      const uint64_t expected = best_fit_from_scratch(blocks, 250, need, end);
      const TCompressor compressor(250, blocks);
      EXPECT_EQ(compressor.FindFreeSpace(need, end), expected) << need;
    }
  }
}

TEST(TCompressorTest, RemovingABlockThatWasNeverAddedChangesNothing) {
  TCompressor compressor;
  compressor.AddBlock(1, 2);
  compressor.AddBlock(10, 3);
  compressor.RemoveBlock(1, 3);
  compressor.RemoveBlock(5, 1);
  EXPECT_EQ(compressor.FindFreeSpace(1, 13), 3u);
  compressor.RemoveBlock(1, 2);
  EXPECT_EQ(compressor.FindFreeSpace(1, 13), 13u);
}

}  // namespace
}  // namespace varnel::archives
