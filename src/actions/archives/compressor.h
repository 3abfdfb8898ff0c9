#pragma once
// The free-space finder for archive writes: best fit among the holes between data regions,
// else the end of the archive.
//
// The blocks are kept in offset order (then size), in a plain array: archives hold tens of
// thousands of entries, and a tree of as many nodes costs several times as much to make.
// The hole in front of a block runs from where everything before it reaches (not only the
// block just before it, so that a block inside a larger one opens no hole over the larger
// one's data) to the block's offset; there is none in front of the first block and none
// after the last. Each block knows that reach, and the holes are kept by size, so that an
// archive kept open across many writes finds each place without going through all of its
// blocks again.
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace varnel::archives {

class TCompressor {
 public:
  using Block = std::pair<uint32_t, uint32_t>;  // offset, size

  // Sectors below `floor` (the archive's header and directory) are never handed out.
  // `blocks`, in any order, are in use from the start; the finder keeps them, with the
  // room they were given for blocks to come.
  explicit TCompressor(uint64_t floor = 0, std::vector<Block> blocks = {});

  // A data region in use, in sectors. Blocks come cheapest in offset order.
  void AddBlock(uint32_t offset, uint32_t size);
  // Takes back one block added with these numbers (data an entry gave up or that moved):
  // its sectors are free from now on, unless other blocks cover them.
  void RemoveBlock(uint32_t offset, uint32_t size);
  // Where `need` sectors go: the start of the smallest hole strictly larger than `need`
  // (an exact fit is not used; of equal holes the lowest), else `end`. Never below the floor.
  uint64_t FindFreeSpace(uint64_t need, uint64_t end) const;

  // Moves the floor, for a directory that grew or shrank.
  void SetFloor(uint64_t floor);
  // The lowest offset of any block; none without blocks.
  std::optional<uint64_t> FirstOffset() const;
  // Where the blocks end: past the furthest one, and at least the floor.
  uint64_t End() const;

 private:
  // Works out the reach of the block at `index` again from the block before it, with its
  // hole; false when the reach did not change.
  bool settle(size_t index);
  // Settles blocks from `index` on while that changes something: past a block that keeps
  // its reach, the rest keep theirs.
  void settle_from(size_t index);
  void erase_hole(size_t index);

  uint64_t floor_;
  std::vector<Block> blocks_;  // in offset order, then size
  // By block: how far the blocks before it reach, at least the floor; for the first block
  // at least its own offset, since there is no hole in front of it. There is a hole when
  // this falls short of the offset; a block not yet settled has none.
  std::vector<uint64_t> covered_;
  // Size and start; while blocks settle, one that takes over the hole of another (a block
  // added in front of it at the same offset) may hold it a moment before the other lets go.
  std::multiset<std::pair<uint64_t, uint64_t>> holes_;
};

}  // namespace varnel::archives
