/*
 * Keeps three things in step: the sorted blocks, each block's reach in covered_, and a
 * size-ordered multiset of holes. Every change to blocks_ inserts or erases the covered_ slot at
 * the same index, then settles reaches forward from there. Each settle swaps a block's old hole
 * for its new one, so FindFreeSpace only reads holes_.
 */
#include "actions/archives/compressor.h"

#include <algorithm>
#include <limits>

namespace varnel::archives {

TCompressor::TCompressor(uint64_t floor, std::vector<Block> blocks) : floor_(floor), blocks_(std::move(blocks)) {
  std::sort(blocks_.begin(), blocks_.end());
  covered_.reserve(blocks_.capacity());
  // Each reach starts equal to its block's offset, which means no hole, so the first settle finds
  // nothing to erase. With floor 10 and blocks (20,5),(30,4), block 0 reaches 20 and block 1
  // reaches 25, giving the hole (5,25).
  for (const Block& block : blocks_) covered_.push_back(block.first);
  for (size_t i = 0; i < blocks_.size(); ++i) settle(i);
}

void TCompressor::AddBlock(uint32_t offset, uint32_t size) {
  // Behind its equals: a copy of a block opens no hole.
  const auto at = std::upper_bound(blocks_.begin(), blocks_.end(), Block{offset, size});
  const auto index = static_cast<size_t>(at - blocks_.begin());
  blocks_.insert(at, Block{offset, size});
  covered_.insert(covered_.begin() + static_cast<std::ptrdiff_t>(index), offset);
  settle(index);
  // The blocks after it may now be reached further.
  settle_from(index + 1);
}

void TCompressor::RemoveBlock(uint32_t offset, uint32_t size) {
  const auto at = std::lower_bound(blocks_.begin(), blocks_.end(), Block{offset, size});
  if (at == blocks_.end() || *at != Block{offset, size}) return;
  const auto index = static_cast<size_t>(at - blocks_.begin());
  // The hole is taken out while index still names this block, since erase_hole reads its offset
  // and reach.
  erase_hole(index);
  blocks_.erase(at);
  covered_.erase(covered_.begin() + static_cast<std::ptrdiff_t>(index));
  settle_from(index);
}

uint64_t TCompressor::FindFreeSpace(uint64_t need, uint64_t end) const {
  // Every hole of size need sorts at or below {need, max}, so upper_bound lands on the first
  // strictly larger hole, the lowest start among those of its size. No hole starts below the
  // floor, because block 0's reach includes it and later reaches never fall below that.
  const auto best = holes_.upper_bound({need, std::numeric_limits<uint64_t>::max()});
  if (best == holes_.end()) return std::max(end, floor_);
  return best->second;
}

void TCompressor::SetFloor(uint64_t floor) {
  if (floor == floor_) return;
  floor_ = floor;
  settle_from(0);
}

std::optional<uint64_t> TCompressor::FirstOffset() const {
  if (blocks_.empty()) return std::nullopt;
  return blocks_.front().first;
}

uint64_t TCompressor::End() const {
  if (blocks_.empty()) return floor_;
  const auto [offset, size] = blocks_.back();
  // The reach of the blocks before the last one can pass the last block's own end when that block
  // lies inside a larger one.
  return std::max({floor_, covered_.back(), uint64_t{offset} + size});
}

bool TCompressor::settle(size_t index) {
  const uint32_t offset = blocks_[index].first;
  uint64_t covered = std::max<uint64_t>(floor_, offset);
  if (index > 0) {
    const auto [before, size] = blocks_[index - 1];
    covered = std::max(covered_[index - 1], uint64_t{before} + size);
  }
  if (covered_[index] == covered) return false;
  erase_hole(index);
  covered_[index] = covered;
  if (covered < offset) holes_.emplace(offset - covered, covered);
  return true;
}

void TCompressor::settle_from(size_t index) {
  while (index < blocks_.size() && settle(index)) ++index;
}

void TCompressor::erase_hole(size_t index) {
  const uint64_t offset = blocks_[index].first;
  const uint64_t covered = covered_[index];
  if (covered < offset) holes_.erase(holes_.find({offset - covered, covered}));
}

}  // namespace varnel::archives
