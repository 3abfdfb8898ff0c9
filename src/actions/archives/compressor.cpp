#include "actions/archives/compressor.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <span>
#include <type_traits>
#include <utility>

namespace varnel::archives {

namespace {

// Made in the arena and never destroyed: the arena's release frees them.
template <class Tree>
Tree* make_in(std::pmr::monotonic_buffer_resource& arena) {
  static_assert(std::is_trivially_destructible_v<typename Tree::value_type>);
  return std::pmr::polymorphic_allocator<Tree>(&arena).template new_object<Tree>();
}

}  // namespace

TCompressor::TCompressor(uint64_t floor)
    : arena_(std::make_unique<std::pmr::monotonic_buffer_resource>()),
      floor_(floor),
      holes_(make_in<Holes>(*arena_)),
      others_(make_in<OtherEnds>(*arena_)) {}

void TCompressor::AddBlock(uint32_t offset, uint32_t size) {
  const uint64_t end = uint64_t{offset} + size;
  auto [start, added] = starts_.try_emplace(offset);
  if (added) {
    start->second.end = end;
    settle(start);
  } else {
    Start& at = start->second;
    others_->emplace(offset, std::min(end, at.end));
    at.shared = true;
    at.end = std::max(end, at.end);
  }
  // The starts after it may now be reached further.
  settle_from(std::next(start));
}

namespace {

using Blocks = std::vector<std::pair<uint32_t, uint32_t>>;

// A block as one number that orders blocks as they are sorted: by offset, then size.
uint64_t block_key(const std::pair<uint32_t, uint32_t>& block) {
  return (uint64_t{block.first} << std::numeric_limits<uint32_t>::digits) | block.second;
}

// Sorts by offset, then size, in time linear in the number of blocks: a directory of many
// thousand entries is sorted at the first write of every run, and is mostly in offset
// order already. Blocks in order stay where they are and the few out of place (those an
// earlier run moved to the end, or into holes) are sorted alone and merged back; when many
// are out of place, everything goes through a least significant digit first radix sort
// over the 64-bit key (offset, size) that passes over the digits in which all keys agree,
// as most do.
void sort_blocks(Blocks& blocks) {
  // A block stays when it follows the last one that stayed and does not come after the
  // next one: an entry moved far away is taken out without taking its neighbours along.
  Blocks moved;
  size_t kept = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const std::pair<uint32_t, uint32_t> block = blocks[i];
    const bool stays = (kept == 0 || blocks[kept - 1] <= block) && (i + 1 == blocks.size() || block <= blocks[i + 1]);
    if (stays) {
      blocks[kept++] = block;
    } else {
      moved.push_back(block);
    }
  }
  constexpr size_t kMovedPart = 16;  // at most one block in so many is sorted apart
  if (moved.size() <= blocks.size() / kMovedPart) {
    std::sort(moved.begin(), moved.end());
    // Merged from the back, where the taken-out blocks left room.
    size_t out = blocks.size();
    size_t from_kept = kept;
    size_t from_moved = moved.size();
    while (from_moved > 0) {
      if (from_kept > 0 && moved[from_moved - 1] < blocks[from_kept - 1]) {
        blocks[--out] = blocks[--from_kept];
      } else {
        blocks[--out] = moved[--from_moved];
      }
    }
    return;
  }
  // The taken-out blocks go back behind the others for the full sort.
  std::copy(moved.begin(), moved.end(), blocks.begin() + static_cast<std::ptrdiff_t>(kept));
  constexpr int kDigitBits = 8;
  constexpr size_t kRadix = size_t{1} << kDigitBits;
  constexpr int kDigits = 64 / kDigitBits;
  const auto digit = [](uint64_t value, int d) { return static_cast<size_t>((value >> (d * kDigitBits)) & (kRadix - 1)); };
  uint64_t varying = 0;
  for (const auto& block : blocks) varying |= block_key(block) ^ block_key(blocks.front());
  Blocks sorted(blocks.size());
  std::array<size_t, kRadix> count{};
  for (int d = 0; d < kDigits; ++d) {
    if (digit(varying, d) == 0) continue;
    count.fill(0);
    for (const auto& block : blocks) ++count[digit(block_key(block), d)];
    size_t start = 0;
    for (size_t& bucket : count) start += std::exchange(bucket, start);
    for (const auto& block : blocks) sorted[count[digit(block_key(block), d)]++] = block;
    blocks.swap(sorted);
  }
}

// Goes through blocks in offset order (then size) start by start: `visit` gets the blocks
// at one offset (in ascending size, so the last ends furthest), how far everything before
// them reaches (at least the floor), and whether that leaves a hole up to them.
template <class Visit>
void walk_starts(std::span<const std::pair<uint32_t, uint32_t>> blocks, uint64_t floor, Visit visit) {
  uint64_t reach = floor;
  for (size_t first = 0; first < blocks.size();) {
    size_t after = first + 1;
    while (after < blocks.size() && blocks[after].first == blocks[first].first) ++after;
    const std::span<const std::pair<uint32_t, uint32_t>> group = blocks.subspan(first, after - first);
    visit(group, reach, first > 0 && reach < group.front().first);
    reach = std::max(reach, uint64_t{group.back().first} + group.back().second);
    first = after;
  }
}

// The blocks in offset order: a directory in order, as most are, where it lies; any other
// sorted into `scratch`.
std::span<const std::pair<uint32_t, uint32_t>> in_offset_order(std::span<const std::pair<uint32_t, uint32_t>> blocks,
                                                               Blocks& scratch) {
  if (std::is_sorted(blocks.begin(), blocks.end())) return blocks;
  scratch.assign(blocks.begin(), blocks.end());
  sort_blocks(scratch);
  return scratch;
}

}  // namespace

void TCompressor::AddBlocks(std::span<const std::pair<uint32_t, uint32_t>> blocks) {
  if (!starts_.empty()) {
    for (auto [offset, size] : blocks) AddBlock(offset, size);
    return;
  }
  Blocks scratch;
  walk_starts(in_offset_order(blocks, scratch), floor_, [this](std::span<const std::pair<uint32_t, uint32_t>> group, uint64_t covered, bool hole) {
    const uint64_t offset = group.front().first;
    Start& at = starts_.append(offset, Start{});
    at.covered = covered;
    at.hole = hole;
    if (hole) holes_->emplace(offset - covered, covered);
    at.end = offset + group.back().second;
    at.shared = group.size() > 1;
    for (size_t i = 0; i + 1 < group.size(); ++i) others_->emplace_hint(others_->end(), offset, offset + group[i].second);
  });
}

TCompressor::Survey TCompressor::SurveyHoles(std::span<const std::pair<uint32_t, uint32_t>> blocks, uint64_t floor,
                                             uint64_t need) {
  Survey survey;
  std::optional<std::pair<uint64_t, uint64_t>> best;  // (size, start), as the finder orders its holes
  const auto note_hole = [&](uint64_t start, uint64_t covered) {
    const std::pair<uint64_t, uint64_t> here{start - covered, covered};
    survey.largest = std::max(survey.largest, here.first);
    if (here.first > need && (!best || here < *best)) best = here;
  };
  // A directory in offset order, as most are, is walked where it lies in one tight pass,
  // which finds out on the way whether it is in order: the holes walk_starts would see,
  // since a block at the offset of the one before starts no hole.
  uint64_t reach = floor;
  uint64_t previous = 0;
  bool in_order = true;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const auto [offset, size] = blocks[i];
    const uint64_t key = block_key(blocks[i]);
    if (key < previous) {
      in_order = false;
      break;
    }
    previous = key;
    if (i > 0 && offset > reach) note_hole(offset, reach);
    reach = std::max(reach, uint64_t{offset} + size);
    survey.end = std::max(survey.end, uint64_t{offset} + size);
  }
  if (in_order) {
    if (!blocks.empty()) survey.first = blocks.front().first;
  } else {
    survey = Survey{};
    best.reset();
    Blocks sorted(blocks.begin(), blocks.end());
    sort_blocks(sorted);
    survey.sorted = true;
    walk_starts(std::span<const std::pair<uint32_t, uint32_t>>(sorted), floor,
                [&](std::span<const std::pair<uint32_t, uint32_t>> group, uint64_t covered, bool hole) {
                  if (!survey.first) survey.first = group.front().first;
                  survey.end = std::max(survey.end, uint64_t{group.back().first} + group.back().second);
                  if (hole) note_hole(group.front().first, covered);
                });
  }
  if (best) survey.hole = best->second;
  return survey;
}

void TCompressor::RemoveBlock(uint32_t offset, uint32_t size) {
  auto start = starts_.find(offset);
  if (start == starts_.end()) return;
  const uint64_t end = uint64_t{offset} + size;
  Start& at = start->second;
  if (!at.shared) {
    if (end == at.end) settle_from(erase(start));
    return;
  }
  auto [first, last] = others_->equal_range(offset);
  const auto by_end = [](const auto& a, const auto& b) { return a.second < b.second; };
  if (auto other = std::find_if(first, last, [end](const auto& o) { return o.second == end; }); other != last) {
    others_->erase(other);
  } else if (end != at.end) {
    return;
  } else {
    auto furthest = std::max_element(first, last, by_end);
    at.end = furthest->second;
    others_->erase(furthest);
  }
  at.shared = others_->contains(offset);
  settle_from(std::next(start));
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
  auto best = holes_->upper_bound({need, std::numeric_limits<uint64_t>::max()});
  if (best == holes_->end()) return std::nullopt;
  return best->second;
}

std::optional<uint64_t> TCompressor::FirstOffset() const {
  if (starts_.empty()) return std::nullopt;
  return starts_.front().first;
}

TCompressor::Starts::iterator TCompressor::erase(Starts::iterator start) {
  if (start->second.hole) holes_->erase({start->first - start->second.covered, start->second.covered});
  return starts_.erase(start);
}

bool TCompressor::settle(Starts::iterator start) {
  uint64_t covered = floor_;
  if (start != starts_.begin()) {
    const Start& before = std::prev(start)->second;
    covered = std::max(before.covered, before.end);
  }
  const bool hole = start != starts_.begin() && covered < start->first;
  Start& now = start->second;
  if (now.covered == covered && now.hole == hole) return false;
  if (now.hole) holes_->erase({start->first - now.covered, now.covered});
  now.covered = covered;
  now.hole = hole;
  if (hole) holes_->emplace(start->first - covered, covered);
  return true;
}

void TCompressor::settle_from(Starts::iterator start) {
  while (start != starts_.end() && settle(start)) ++start;
}

}  // namespace varnel::archives
