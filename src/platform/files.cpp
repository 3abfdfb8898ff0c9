/*
 * Generic File fallbacks: copy_to moves bytes through one buffer reused for every chunk, and
 * write_at seeks to the offset and then writes, so both leave the position moved.
 */
#include "platform/files.h"

#include <algorithm>
#include <vector>

namespace varnel::platform {

Status File::copy_to(File& target, uint64_t count) {
  // Sized to min(count, kCopyChunkSize), so a 10-byte copy allocates only 10 bytes and a zero
  // count allocates nothing.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(count, kCopyChunkSize)));
  while (count > 0) {
    std::span<uint8_t> part(buffer.data(), static_cast<size_t>(std::min<uint64_t>(count, buffer.size())));
    if (auto s = base::read_exact(*this, part); !s) return s;
    if (auto s = target.write_all(part); !s) return s;
    count -= part.size();
  }
  return {};
}

Status File::write_at(uint64_t offset, std::span<const uint8_t> data) {
  if (auto moved = seek(static_cast<int64_t>(offset), SeekFrom::kBegin); !moved) return moved.error();
  return write_all(data);
}

}  // namespace varnel::platform
