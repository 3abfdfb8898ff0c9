#include "actions/archives/compressor.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace varnel::archives {

void TCompressor::AddBlock(uint32_t offset, uint32_t size) {
  blocks_.emplace(offset, uint64_t{offset} + size);
  auto [start, added] = starts_.try_emplace(offset);
  if (added) settle(start);
  // The starts after it may now be reached further.
  settle_from(std::next(start));
}

void TCompressor::AddBlocks(std::vector<std::pair<uint32_t, uint32_t>> blocks) {
  if (!blocks_.empty()) {
    for (auto [offset, size] : blocks) AddBlock(offset, size);
    return;
  }
  std::sort(blocks.begin(), blocks.end());
  for (auto [offset, size] : blocks) blocks_.emplace_hint(blocks_.end(), offset, uint64_t{offset} + size);
  // Each start as settle would work it out, from how far everything before it reaches.
  uint64_t reach = floor_;
  for (auto block = blocks_.begin(); block != blocks_.end();) {
    const uint64_t offset = block->first;
    uint64_t end = block->second;
    for (++block; block != blocks_.end() && block->first == offset; ++block) end = std::max(end, block->second);
    const bool hole = !starts_.empty() && reach < offset;
    starts_.emplace_hint(starts_.end(), offset, Start{reach, hole});
    if (hole) holes_.emplace(offset - reach, reach);
    reach = std::max(reach, end);
  }
}

void TCompressor::RemoveBlock(uint32_t offset, uint32_t size) {
  auto block = blocks_.find({offset, uint64_t{offset} + size});
  if (block == blocks_.end()) return;
  blocks_.erase(block);
  auto start = starts_.find(offset);
  auto same_offset = blocks_.lower_bound({offset, 0});
  if (same_offset != blocks_.end() && same_offset->first == offset) {
    settle_from(std::next(start));
    return;
  }
  if (start->second.hole) holes_.erase({start->first - start->second.covered, start->second.covered});
  settle_from(starts_.erase(start));
}

void TCompressor::SetFloor(uint64_t floor) {
  if (floor == floor_) return;
  floor_ = floor;
  settle_from(starts_.begin());
}

uint64_t TCompressor::FindFreeSpace(uint64_t need, uint64_t end) const {
  return FindHole(need).value_or(std::max(end, floor_));
}

std::optional<uint64_t> TCompressor::FindHole(uint64_t need) const {
  auto best = holes_.upper_bound({need, std::numeric_limits<uint64_t>::max()});
  if (best == holes_.end()) return std::nullopt;
  return best->second;
}

std::optional<uint64_t> TCompressor::FirstOffset() const {
  if (starts_.empty()) return std::nullopt;
  return starts_.begin()->first;
}

uint64_t TCompressor::end_of_blocks_at(uint64_t offset) const {
  return std::prev(blocks_.lower_bound({offset + 1, 0}))->second;
}

bool TCompressor::settle(Starts::iterator start) {
  uint64_t covered = floor_;
  if (start != starts_.begin()) {
    auto before = std::prev(start);
    covered = std::max(before->second.covered, end_of_blocks_at(before->first));
  }
  const bool hole = start != starts_.begin() && covered < start->first;
  Start& now = start->second;
  if (now.covered == covered && now.hole == hole) return false;
  if (now.hole) holes_.erase({start->first - now.covered, now.covered});
  now = Start{covered, hole};
  if (hole) holes_.emplace(start->first - covered, covered);
  return true;
}

void TCompressor::settle_from(Starts::iterator start) {
  while (start != starts_.end() && settle(start)) ++start;
}

}  // namespace varnel::archives
