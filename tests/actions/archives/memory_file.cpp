/*
 * Implements an in-memory file over a byte vector with one shared read/write position. Reads stop
 * at the end of the vector. Writes grow it, filling any gap left by a seek past the end with zero
 * bytes. A write can be cut short by the optional write budget or by the kMaxSize ceiling, and
 * then reports disk full. Truncation resizes the vector to the position.
 */
#include "actions/archives/memory_file.h"

#include <algorithm>
#include <cstring>

namespace varnel::archives::testing {

namespace {

// Keeps fuzzed offsets from asking for absurd amounts of memory.
constexpr uint64_t kMaxSize = uint64_t{1} << 30;

}  // namespace

base::Result<size_t> MemoryFile::read_some(std::span<uint8_t> out) {
  // A position past the end, reached by seeking, reads as end of file rather than as an error.
  if (position_ >= bytes_.size()) return size_t{0};
  size_t count = std::min<size_t>(out.size(), bytes_.size() - static_cast<size_t>(position_));
  if (count > 0) std::memcpy(out.data(), bytes_.data() + position_, count);
  position_ += count;
  return count;
}

base::Status MemoryFile::write_all(std::span<const uint8_t> data) {
  size_t count = data.size();
  bool cut = false;
  // A write longer than the remaining budget stores its first part and fails. For example, with a
  // budget of 5, an 8-byte write stores 5 bytes, leaves the budget at 0 and returns disk full.
  if (write_budget_) {
    cut = count > *write_budget_;
    count = static_cast<size_t>(std::min<uint64_t>(count, *write_budget_));
    *write_budget_ -= count;
  }
  // A write that would end beyond 1 GiB stores nothing but still reports disk full; budget already
  // taken above stays taken.
  if (position_ + count > kMaxSize) {
    cut = true;
    count = 0;
  }
  if (position_ + count > bytes_.size()) bytes_.resize(static_cast<size_t>(position_ + count));
  if (count > 0) std::memcpy(bytes_.data() + position_, data.data(), count);
  position_ += count;
  if (cut) return base::make_error(base::error::kDiskFull, "disk full");
  return {};
}

base::Result<uint64_t> MemoryFile::seek(int64_t offset, platform::SeekFrom from) {
  int64_t base_at = 0;
  if (from == platform::SeekFrom::kCurrent) base_at = static_cast<int64_t>(position_);
  if (from == platform::SeekFrom::kEnd) base_at = static_cast<int64_t>(bytes_.size());
  // Rejects results below zero; for example, kCurrent at position 10 with offset -11 fails. There
  // is no upper bound, so the position may pass the end.
  if (offset < -base_at) return base::make_error(base::error::kInvalidParameter, "seek before the start");
  position_ = static_cast<uint64_t>(base_at + offset);
  return position_;
}

base::Status MemoryFile::truncate_here() {
  // The same ceiling as writes, so a seek far past the end cannot make the resize ask for too much
  // memory.
  if (position_ > kMaxSize) return base::make_error(base::error::kDiskFull, "disk full");
  bytes_.resize(static_cast<size_t>(position_));
  return {};
}

}  // namespace varnel::archives::testing
