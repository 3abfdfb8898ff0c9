#include "actions/archives/compressor.h"

#include <algorithm>

namespace varnel::archives {

void TCompressor::AddBlock(uint32_t offset, uint32_t size) { blocks_.push_back(Block{offset, size, 0, 0}); }

uint64_t TCompressor::FindFreeSpace(uint64_t need, uint64_t end) {
  end = std::max(end, floor_);
  if (blocks_.empty()) return end;
  std::stable_sort(blocks_.begin(), blocks_.end(),
                   [](const Block& a, const Block& b) { return a.offset < b.offset; });
  // A hole starts after everything before it, not only after the block just before it:
  // a block inside a larger one must not open a hole over the larger one's data.
  uint64_t covered = floor_;
  for (size_t i = 0; i + 1 < blocks_.size(); ++i) {
    covered = std::max(covered, blocks_[i].offset + blocks_[i].size);
    blocks_[i].gap_start = covered;
    blocks_[i].gap = static_cast<int64_t>(blocks_[i + 1].offset) - static_cast<int64_t>(covered);
  }
  blocks_.back().gap_start = end;
  blocks_.back().gap = static_cast<int64_t>(end);
  std::stable_sort(blocks_.begin(), blocks_.end(), [](const Block& a, const Block& b) { return a.gap < b.gap; });
  for (const Block& block : blocks_) {
    if (block.gap > 0 && static_cast<uint64_t>(block.gap) > need) return block.gap_start;
  }
  return end;
}

}  // namespace varnel::archives
