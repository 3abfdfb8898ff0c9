#pragma once
// The free-space finder for archive writes: best fit among the holes between data regions,
// else the end of the archive. Created empty for one write and discarded after it.
#include <cstdint>
#include <vector>

namespace varnel::archives {

class TCompressor {
 public:
  // Sectors below `floor` (the archive's header and directory) are never handed out.
  explicit TCompressor(uint64_t floor = 0) : floor_(floor) {}

  // A data region in use, in sectors.
  void AddBlock(uint32_t offset, uint32_t size);
  // Where `need` sectors go: the start of the smallest hole strictly larger than `need`
  // (an exact fit is not used), else `end`. Never below the floor.
  uint64_t FindFreeSpace(uint64_t need, uint64_t end);

 private:
  struct Block {
    uint64_t offset = 0;
    uint64_t size = 0;
    int64_t gap = 0;
    uint64_t gap_start = 0;
  };

  uint64_t floor_;
  std::vector<Block> blocks_;
};

}  // namespace varnel::archives
