/*
 * Reads a bounded byte range of a file handle that several readers may share. Each read first
 * seeks to this reader's own position, while a skip only moves the counters. Every consumed byte
 * is reported through on_consumed. Read and skip failures are kept by note, so the caller can
 * check failure() afterwards.
 */
#include "engine/package_source.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace varnel::engine {

using base::make_error;
namespace error = base::error;

PackageSource::PackageSource(platform::File& file, uint64_t start, uint64_t limit)
    : file_(file), position_(start), left_(limit) {}

base::Status PackageSource::note(base::Status status) {
  // Keeps only the first error: later failures leave failure_ as it is, and the status is passed
  // back unchanged.
  if (!status && failure_) failure_ = status;
  return status;
}

base::Status PackageSource::sync() {
  // The seek takes a signed offset, so a position above the int64_t maximum cannot be handed to
  // it.
  if (position_ > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    return make_error(error::kInvalidParameter, "position out of range");
  }
  auto moved = file_.seek(static_cast<int64_t>(position_), platform::SeekFrom::kBegin);
  if (!moved) return moved.error();
  return {};
}

base::Result<size_t> PackageSource::read_some(std::span<uint8_t> out) {
  // Clamps the request to the bytes left: a 4096-byte buffer with 100 bytes left reads at most
  // 100.
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(out.size(), left_));
  if (wanted == 0) return size_t{0};
  if (auto s = note(sync()); !s) return s.error();
  auto got = file_.read_some(out.first(wanted));
  if (!got) return note(got.error()).error();
  // The range promised more bytes than the file actually holds.
  if (*got == 0) return note(make_error(error::kHandleEof, "the package ends early")).error();
  position_ += *got;
  left_ -= *got;
  if (*got != 0 && on_consumed) on_consumed(*got);
  return *got;
}

base::Status PackageSource::skip(uint64_t count) {
  if (count > left_) {
    return note(make_error(error::kHandleEof, std::to_string(count) + " bytes claimed, " + std::to_string(left_) + " left"));
  }
  position_ += count;
  left_ -= count;
  if (count != 0 && on_consumed) on_consumed(count);
  return {};
}

base::Status PackageSource::copy_to(platform::File& out, uint64_t count) {
  if (count > left_) {
    return make_error(error::kHandleEof, std::to_string(count) + " bytes claimed, " + std::to_string(left_) + " left");
  }
  while (count > 0) {
    const uint64_t chunk = std::min<uint64_t>(count, kCopyBufferSize);
    // Seeks again before each chunk, since the handle may have moved in between; a chunk that
    // fails leaves position_ and left_ unchanged.
    if (auto s = sync(); !s) return s;
    if (auto s = file_.copy_to(out, chunk); !s) return s;
    position_ += chunk;
    left_ -= chunk;
    count -= chunk;
    if (on_consumed) on_consumed(chunk);
  }
  return {};
}

bool PackageSource::can_hold(uint64_t count, uint64_t item_size) const {
  if (item_size == 0) return true;
  // Divides instead of multiplying, so count * item_size cannot overflow: with 100 bytes left and
  // items of 9, 11 fit and 12 do not. A zero item size bounds nothing.
  return count <= left_ / item_size;
}

base::Status copy_exact(base::ByteSource& from, base::ByteSink& to, uint64_t count) {
  // The buffer takes the size of count when that is under a chunk, so a short copy does not
  // allocate a full chunk.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(count, kCopyBufferSize)));
  while (count > 0) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(count, buffer.size()));
    std::span<uint8_t> part(buffer.data(), chunk);
    if (auto s = base::read_exact(from, part); !s) return s;
    if (auto s = to.write_all(part); !s) return s;
    count -= chunk;
  }
  return {};
}

}  // namespace varnel::engine
