#pragma once
// Byte streams and the little-endian fields and fixed text fields that every package,
// archive and record layout is made of. Readers are bounded: they never read past the
// bytes that are there, and a short read is an error, not a zero.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace varnel::base {

// A source of bytes: a file, a memory block, a part of a package.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to out.size() bytes; returns how many were read (0 at the end).
  virtual Result<size_t> read_some(std::span<uint8_t> out) = 0;
};

// A sink of bytes: a file being written, a growing memory block.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all of data or fails (a short write is an error, disk full is code 112).
  virtual Status write_all(std::span<const uint8_t> data) = 0;
};

// Reads exactly out.size() bytes; fewer is an error with code kHandleEof.
Status read_exact(ByteSource& source, std::span<uint8_t> out);

Result<uint8_t> read_u8(ByteSource& source);
Result<uint16_t> read_u16le(ByteSource& source);
Result<uint32_t> read_u32le(ByteSource& source);
Result<uint64_t> read_u64le(ByteSource& source);
// Reads a field of `width` bytes and returns the text up to its first zero byte
// (the whole field when it has none).
Result<std::string> read_fixed_text(ByteSource& source, size_t width);

Status write_u8(ByteSink& sink, uint8_t value);
Status write_u16le(ByteSink& sink, uint16_t value);
Status write_u32le(ByteSink& sink, uint32_t value);
Status write_u64le(ByteSink& sink, uint64_t value);
// Writes text zero-padded to `width` bytes. Text that leaves no room for the terminating
// zero is refused (code kInvalidParameter) and nothing is written.
Status write_fixed_text(ByteSink& sink, std::string_view text, size_t width);

// Fixed-position helpers over plain buffers, for directory entries and headers that are
// read or patched in place. The caller guarantees offset + width <= buffer size.
// Inline: format readers call these once per field of every directory entry.
inline uint16_t load_u16le(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
inline uint32_t load_u32le(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
         (static_cast<uint32_t>(at[3]) << 24);
}
void store_u16le(uint8_t* at, uint16_t value);
void store_u32le(uint8_t* at, uint32_t value);
std::string load_fixed_text(std::span<const uint8_t> field);
// False (and the field untouched) when the text does not fit with its terminating zero.
bool store_fixed_text(std::span<uint8_t> field, std::string_view text);

// Reads from a memory block it does not own.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> data) : data_(data) {}
  Result<size_t> read_some(std::span<uint8_t> out) override;
  size_t position() const { return position_; }
  size_t remaining() const { return data_.size() - position_; }

 private:
  std::span<const uint8_t> data_;
  size_t position_ = 0;
};

// Appends to a byte vector it owns.
class MemorySink final : public ByteSink {
 public:
  Status write_all(std::span<const uint8_t> data) override;
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t> take() { return std::move(bytes_); }
  // Drops the bytes from `size` on (all of them with 0), keeping the memory.
  void cut(size_t size) { bytes_.resize(std::min(size, bytes_.size())); }

 private:
  std::vector<uint8_t> bytes_;
};

// Wraps a source and lets at most `limit` bytes through: the payload of one record.
class LimitedSource final : public ByteSource {
 public:
  LimitedSource(ByteSource& inner, uint64_t limit) : inner_(inner), left_(limit) {}
  Result<size_t> read_some(std::span<uint8_t> out) override;
  uint64_t left() const { return left_; }

 private:
  ByteSource& inner_;
  uint64_t left_;
};

// A seekable in-memory stream that grows on writes: the data stream of a presentation
// record, binary INI values.
class MemoryStream final : public ByteSource, public ByteSink {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  Result<size_t> read_some(std::span<uint8_t> out) override;
  Status write_all(std::span<const uint8_t> data) override;
  size_t position() const { return position_; }
  void seek(size_t position) { position_ = position; }  // may lie beyond the end; a write there zero-fills
  size_t size() const { return bytes_.size(); }
  void resize(size_t size) { bytes_.resize(size); }
  void clear() { bytes_.clear(); position_ = 0; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};

}  // namespace varnel::base
