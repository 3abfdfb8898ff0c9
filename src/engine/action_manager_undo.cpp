// The undo records of the uninstall package: each one appended where the trailer stood,
// followed by a new trailer and then the new count, so that the package is valid after
// every record. The common case (a small record appended at the end) costs a seek and one
// write for the record and a seek and one write for the count.
#include <algorithm>
#include <limits>
#include <vector>

#include "engine/action_manager.h"
#include "engine/package_format.h"

namespace varnel::engine {

using base::make_error;
namespace error = base::error;

namespace {

// Larger payload writes go straight to the file: the buffer is for headers and names.
constexpr size_t kUndoBufferSize = 64 * 1024;
constexpr uint64_t kUnknownLength = std::numeric_limits<uint64_t>::max();

// Collects small writes to the package so that they leave in one system call. The bytes
// are kept by the manager from one record to the next.
class UndoBuffer final : public base::ByteSink {
 public:
  UndoBuffer(platform::File& out, std::vector<uint8_t>& bytes) : out_(out), bytes_(bytes) {
    bytes_.clear();
    bytes_.reserve(kUndoBufferSize);
  }

  base::Status write_all(std::span<const uint8_t> data) override {
    if (bytes_.size() + data.size() > kUndoBufferSize) {
      if (auto s = flush(); !s) return s;
      if (data.size() > kUndoBufferSize) return out_.write_all(data);
    }
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return {};
  }

  base::Status flush() {
    if (bytes_.empty()) return {};
    base::Status written = out_.write_all(bytes_);
    bytes_.clear();
    return written;
  }

  // Where the next byte lands in the file.
  base::Result<uint64_t> position() {
    auto at = out_.position();
    if (!at) return at.error();
    return *at + bytes_.size();
  }

 private:
  platform::File& out_;
  std::vector<uint8_t>& bytes_;
};

}  // namespace

bool TRVActionManager::WritingUninstaller() const {
  return Installator && AutoInstall && create_uninstaller && uninstall_stream_ != nullptr;
}

base::Status TRVActionManager::SealUninstaller(uint64_t end, uint32_t count) {
  platform::File& out = *uninstall_stream_;
  uninstall_length_ = kUnknownLength;
  if (auto moved = out.seek(static_cast<int64_t>(end), platform::SeekFrom::kBegin); !moved) return moved.error();
  if (auto s = WriteOffsetToData(out); !s) return s;
  if (auto s = out.truncate_here(); !s) return s;
  uninstall_length_ = end + kTrailerSize;
  if (auto moved = out.seek(count_position_, platform::SeekFrom::kBegin); !moved) return moved.error();
  return write_count(out, count);
}

base::Status TRVActionManager::AppendUndoRecord(uint8_t kind, uint32_t link, const SinkPayload& small,
                                                const FilePayload& streamed) {
  if (!uninstall_stream_) return make_error(error::kInvalidHandle, "no uninstall package is being written");
  platform::File& out = *uninstall_stream_;
  const uint64_t start = undo_end_;
  auto end = [&]() -> base::Result<uint64_t> {
    // The file knows its position: after the last record this is one seek back from the count.
    if (auto moved = out.seek(static_cast<int64_t>(start), platform::SeekFrom::kBegin); !moved) return moved.error();
    UndoBuffer buffer(out, undo_bytes_);
    if (auto s = write_record_header(buffer, RecordHeader{kind, link}); !s) return s.error();
    if (small) {
      if (auto s = small(buffer); !s) return s.error();
    } else {
      if (auto s = buffer.flush(); !s) return s.error();
      if (auto s = streamed(out); !s) return s.error();
    }
    auto record_end = buffer.position();
    if (!record_end) return record_end.error();
    if (auto s = write_trailer(buffer, program_size_); !s) return s.error();
    if (auto s = buffer.flush(); !s) return s.error();
    // Only a package that reached further before (a record cut off without its cut
    // succeeding) has bytes left past the new trailer.
    if (uninstall_length_ > *record_end + kTrailerSize) {
      if (auto s = out.truncate_here(); !s) return s.error();
    }
    if (auto moved = out.seek(count_position_, platform::SeekFrom::kBegin); !moved) return moved.error();
    if (auto s = write_count(out, undo_counter + 1); !s) return s.error();
    return *record_end;
  }();
  if (!end) {
    // Put the package back as it was before this record.
    (void)SealUninstaller(start, undo_counter);
    return end.error();
  }
  undo_end_ = *end;
  uninstall_length_ = *end + kTrailerSize;
  ++undo_counter;
  return {};
}

}  // namespace varnel::engine
