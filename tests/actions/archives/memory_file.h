#pragma once
// An in-memory platform::File for archive tests and fuzzing. It can be told to fail after a
// number of written bytes, to show what an interrupted write leaves behind.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/files.h"

namespace varnel::archives::testing {

class MemoryFile final : public platform::File {
 public:
  MemoryFile() = default;
  explicit MemoryFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  base::Result<size_t> read_some(std::span<uint8_t> out) override;
  base::Status write_all(std::span<const uint8_t> data) override;
  base::Result<uint64_t> seek(int64_t offset, platform::SeekFrom from) override;
  base::Result<uint64_t> position() override { return position_; }
  base::Result<uint64_t> size() override { return bytes_.size(); }
  base::Status truncate_here() override;
  base::Status flush() override { return {}; }

  // Writes fail with "disk full" once this many more bytes have been written; the write
  // that crosses the limit stores its first part, as a real short write would.
  void fail_writes_after(uint64_t bytes) { write_budget_ = bytes; }

  std::vector<uint8_t>& bytes() { return bytes_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t position_ = 0;
  std::optional<uint64_t> write_budget_;
};

}  // namespace varnel::archives::testing
