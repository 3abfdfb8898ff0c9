#pragma once
// PackageSource: a bounded, forward-seeking view of part of a package file. Walkers check a
// payload through it and skip file data by seeking; actions read their payload through it
// with a hook that adds every byte consumed to the manager's progress. Nothing can be read
// past its limit, so a count or size taken from a package can never drag a reader beyond
// the bytes that are really there.
#include <cstdint>
#include <functional>
#include <span>

#include "base/bytes.h"
#include "base/result.h"
#include "platform/files.h"

namespace varnel::engine {

// Chunk size for streaming file data (the actions' copy buffer, the pack writer).
inline constexpr uint32_t kCopyBufferSize = 1024 * 1024;

class PackageSource final : public base::ByteSource {
 public:
  // Covers [start, start + limit) of `file`; the file is positioned lazily at the first
  // read or skip, so several sources may take turns on one file handle.
  PackageSource(platform::File& file, uint64_t start, uint64_t limit);

  // Reads at most left() bytes; 0 at the limit.
  base::Result<size_t> read_some(std::span<uint8_t> out) override;
  // Passes over `count` bytes without reading them; more than left() fails with
  // kHandleEof and moves nothing.
  base::Status skip(uint64_t count);
  // Copies `count` bytes of the payload to `out` (through the kernel where the system
  // can), a chunk of kCopyBufferSize at a time so that progress keeps moving; more than
  // left() fails with kHandleEof and copies nothing. A chunk that fails is not counted as
  // consumed: skipping the rest of the data afterwards lands on the next field.
  base::Status copy_to(platform::File& out, uint64_t count);
  uint64_t left() const { return left_; }
  // Absolute offset in the file of the next byte.
  uint64_t position() const { return position_; }
  // Whether `count` items of at least `item_size` bytes each can still fit: the bound for
  // any count read from a package before looping over it.
  bool can_hold(uint64_t count, uint64_t item_size) const;

  // Called with the number of bytes of every read or skip (progress accounting).
  std::function<void(uint64_t)> on_consumed;

  // The first read, seek or skip that failed (ok when none did): the manager checks it
  // after an action ran, so that a package that cannot be read is never taken for one
  // that was carried out.
  const base::Status& failure() const { return failure_; }

 private:
  base::Status sync();
  base::Status note(base::Status status);
  platform::File& file_;
  uint64_t position_;
  uint64_t left_;
  base::Status failure_;
};

// Streams exactly `count` bytes from one stream to another through a chunk buffer of
// kCopyBufferSize; a source that ends early is an error (kHandleEof).
base::Status copy_exact(base::ByteSource& from, base::ByteSink& to, uint64_t count);

}  // namespace varnel::engine
