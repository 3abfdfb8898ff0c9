#pragma once
// The free-space finder for archive writes: best fit among the holes between data regions,
// else the end of the archive.
//
// The holes are kept up to date as blocks come and go, so that an archive kept open can
// place each write in time that does not grow with the number of its entries. Holes follow
// the blocks in offset order: the hole before a block starts where everything before it
// ends (not only the block just before it, so a block inside a larger one opens no hole
// over the larger one's data), and there is none before the first block or after the last.
#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "actions/archives/chunked_map.h"

namespace varnel::archives {

class TCompressor {
 public:
  // Sectors below `floor` (the archive's header and directory) are never handed out.
  explicit TCompressor(uint64_t floor = 0);
  TCompressor(TCompressor&&) = default;
  ~TCompressor() = default;
  // The trees' nodes belong to the arena: assigning would free it under them.
  TCompressor& operator=(TCompressor&&) = delete;

  // A data region in use, in sectors.
  void AddBlock(uint32_t offset, uint32_t size);
  // Many blocks at once, as AddBlock would add them one by one; into an empty finder in
  // one pass over them in offset order. Pairs of offset and size, in sectors.
  void AddBlocks(std::span<const std::pair<uint32_t, uint32_t>> blocks);
  // Takes back one block added with these numbers: its sectors are free from now on.
  void RemoveBlock(uint32_t offset, uint32_t size);
  // Moves the floor, for a directory that grew or shrank.
  void SetFloor(uint64_t floor);

  // Where `need` sectors go: the start of the smallest hole strictly larger than `need`
  // (an exact fit is not used; of equal holes the lowest), else `end`. Never below the floor.
  uint64_t FindFreeSpace(uint64_t need, uint64_t end) const;
  // The hole FindFreeSpace would choose; none when it would choose the end.
  std::optional<uint64_t> FindHole(uint64_t need) const;
  // One pass over these blocks (offset and size pairs) without keeping them, cheaper than
  // a finder for a few writes: the hole FindHole would choose among them, the size of the
  // largest hole (0 without holes), the lowest offset of any block, how far the blocks
  // reach, and whether some were out of offset order (a directory earlier runs changed,
  // which another pass finds out of order again: a finder soon pays off).
  struct Survey {
    std::optional<uint64_t> hole;
    uint64_t largest = 0;
    std::optional<uint64_t> first;
    uint64_t end = 0;
    bool out_of_order = false;
  };
  static Survey SurveyHoles(std::span<const std::pair<uint32_t, uint32_t>> blocks, uint64_t floor, uint64_t need);
  // The lowest offset of any block; none without blocks.
  std::optional<uint64_t> FirstOffset() const;

 private:
  // One offset at which blocks start: where the furthest of them ends, whether others start
  // there too (their ends are in others_, which few offsets need), how far the blocks
  // before it reach (at least the floor), and whether that leaves a hole up to it.
  struct Start {
    uint64_t end = 0;
    uint64_t covered = 0;
    bool shared = false;
    bool hole = false;
  };
  using Starts = ChunkedMap<Start>;
  using Holes = std::pmr::set<std::pair<uint64_t, uint64_t>>;  // (size, start)
  using OtherEnds = std::pmr::multimap<uint64_t, uint64_t>;     // start, end

  // Works out the start's reach and hole again from the one before it; true when they changed.
  bool settle(Starts::iterator start);
  // Settles from `start` on while that changes something: past an unchanged start the
  // rest cannot change.
  void settle_from(Starts::iterator start);
  // Takes the start out, with its hole.
  Starts::iterator erase(Starts::iterator start);

  // The starts, one per data region of a large archive, are kept in chunks (see
  // ChunkedMap). The holes and the ends of shared starts are few; their trees and nodes
  // live in an arena of their own and are dropped with it without visiting each (nothing
  // in them needs destroying). Nodes taken out are given back only with the finder, which
  // lasts for the writes of one run to one archive.
  std::unique_ptr<std::pmr::monotonic_buffer_resource> arena_;
  uint64_t floor_;
  Starts starts_;
  Holes* holes_;
  OtherEnds* others_;
};

}  // namespace varnel::archives
