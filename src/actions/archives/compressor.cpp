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

constexpr size_t kMovedPart = 16;  // at most one block in so many is sorted apart

// Goes through blocks in directory order and tells the blocks that keep offset order from
// the few out of place, those an earlier run moved to the end or into holes: a block stays
// when it follows the last one that stayed and does not come after the next one, so that
// an entry moved far away is set apart without its neighbours. `stay` may write over the
// blocks up to the one it is handed (sort_blocks gathers those that stay in place).
template <class Stay, class Move>
void split_by_order(std::span<const std::pair<uint32_t, uint32_t>> blocks, Stay stay, Move move) {
  uint64_t last = 0;
  uint64_t key = blocks.empty() ? 0 : block_key(blocks.front());
  for (size_t i = 0; i < blocks.size(); ++i) {
    const std::pair<uint32_t, uint32_t> block = blocks[i];
    const uint64_t next = i + 1 < blocks.size() ? block_key(blocks[i + 1]) : std::numeric_limits<uint64_t>::max();
    if (last <= key && key <= next) {
      last = key;
      stay(block);
    } else {
      move(block);
    }
    key = next;
  }
}

// Sorts by offset, then size, in time linear in the number of blocks: a directory of many
// thousand entries is sorted at the first write of every run, and is mostly in offset
// order already. Blocks in order stay where they are and the few out of place are sorted
// alone and merged back; when many are out of place, everything goes through a least
// significant digit first radix sort over the 64-bit key (offset, size) that passes over
// the digits in which all keys agree, as most do.
void sort_blocks(Blocks& blocks) {
  Blocks moved;
  size_t kept = 0;
  split_by_order(
      blocks, [&](std::pair<uint32_t, uint32_t> block) { blocks[kept++] = block; },
      [&](std::pair<uint32_t, uint32_t> block) { moved.push_back(block); });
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

// Spans [start, end) in order of start (then end), walked as walk_starts walks blocks:
// the holes between them (none in front of the first), the first start and the furthest
// end, for SurveyHoles.
class HoleWalk {
 public:
  HoleWalk(uint64_t floor, uint64_t need) : reach_(floor), need_(need) {}

  void visit(uint64_t start, uint64_t end) {
    if (!survey_.first) {
      survey_.first = start;
    } else if (start > reach_) {
      const std::pair<uint64_t, uint64_t> hole{start - reach_, reach_};
      survey_.largest = std::max(survey_.largest, hole.first);
      if (hole.first > need_ && (!best_ || hole < *best_)) best_ = hole;
    }
    reach_ = std::max(reach_, end);
    survey_.end = std::max(survey_.end, end);
  }

  TCompressor::Survey survey(bool out_of_order) {
    if (best_) survey_.hole = best_->second;
    survey_.out_of_order = out_of_order;
    return survey_;
  }

 private:
  uint64_t reach_;
  uint64_t need_;
  std::optional<std::pair<uint64_t, uint64_t>> best_;  // (size, start), as the finder orders its holes
  TCompressor::Survey survey_;
};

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
  // A directory in offset order, as a new archive's is, is walked where it lies, and the
  // same pass finds out whether it is in order.
  HoleWalk in_order(floor, need);
  uint64_t previous = 0;
  size_t walked = 0;
  for (; walked < blocks.size(); ++walked) {
    const auto [offset, size] = blocks[walked];
    const uint64_t key = block_key(blocks[walked]);
    if (key < previous) break;
    previous = key;
    in_order.visit(offset, uint64_t{offset} + size);
  }
  if (walked == blocks.size()) return in_order.survey(false);

  // One that earlier runs left nearly in order: the blocks in order are taken where they
  // lie, as the stretches they cover one after another (a block that starts past the
  // stretch before starts a new one, even when empty), and the few out of place are set
  // apart and sorted. Walking both together sees the holes of all blocks sorted.
  std::vector<std::pair<uint64_t, uint64_t>> stretches;  // [start, end)
  std::vector<std::pair<uint64_t, uint64_t>> moved;      // [start, end)
  const auto gather = [&](std::span<const std::pair<uint32_t, uint32_t>> in) {
    // The stretch being walked, none before the first block.
    uint64_t start = 0;
    uint64_t end = 0;
    bool open = false;
    split_by_order(
        in,
        [&](std::pair<uint32_t, uint32_t> block) {
          const uint64_t block_end = uint64_t{block.first} + block.second;
          if (open && block.first <= end) {
            end = std::max(end, block_end);
            return;
          }
          if (open) stretches.emplace_back(start, end);
          start = block.first;
          end = block_end;
          open = true;
        },
        [&](std::pair<uint32_t, uint32_t> block) { moved.emplace_back(block.first, uint64_t{block.first} + block.second); });
    if (open) stretches.emplace_back(start, end);
  };
  gather(blocks);
  if (moved.size() > blocks.size() / kMovedPart) {
    Blocks sorted(blocks.begin(), blocks.end());
    sort_blocks(sorted);
    stretches.clear();
    moved.clear();
    gather(sorted);
  }
  std::sort(moved.begin(), moved.end());
  HoleWalk merged(floor, need);
  for (size_t next_stretch = 0, next_moved = 0; next_stretch < stretches.size() || next_moved < moved.size();) {
    const bool take_moved = next_stretch == stretches.size() ||
                            (next_moved < moved.size() && moved[next_moved] < stretches[next_stretch]);
    const auto [start, end] = take_moved ? moved[next_moved++] : stretches[next_stretch++];
    merged.visit(start, end);
  }
  return merged.survey(true);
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
