// The journal: the uninstall package while an install writes it. Each undo record goes
// where the trailer stood; the install count grows once the record is complete. A record
// gathered in memory costs three writes: the trailer where the record will end, the
// record, the count.
#include <array>
#include <vector>

#include "engine/action_manager.h"
#include "engine/package_format.h"

namespace varnel::engine {

using base::make_error;
namespace error = base::error;

namespace {

// Larger pieces go straight to the file: the buffer is for headers, names and small files.
constexpr size_t kUndoBufferSize = 64 * 1024;

std::array<uint8_t, 4> u32_bytes(uint32_t value) {
  std::array<uint8_t, 4> bytes{};
  base::store_u32le(bytes.data(), value);
  return bytes;
}

// One record on its way into the journal, written from `start` on. Small writes are
// gathered; every piece that leaves is preceded by a trailer at the place where the piece
// ends, so that the journal ends in a trailer at every moment, whatever is cut short.
class RecordAppend final : public platform::File {
 public:
  RecordAppend(platform::File& journal, uint64_t start, uint32_t program_size, std::vector<uint8_t>& bytes)
      : journal_(journal), end_(start), trailer_(u32_bytes(program_size)), bytes_(bytes) {
    bytes_.clear();
    bytes_.reserve(kUndoBufferSize);
  }

  base::Status write_all(std::span<const uint8_t> data) override {
    if (bytes_.size() + data.size() > kUndoBufferSize) {
      if (auto s = finish(); !s) return s;
      if (data.size() > kUndoBufferSize) return put(data);
    }
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return {};
  }

  // Sends what is gathered.
  base::Status finish() {
    base::Status sent = put(bytes_);
    bytes_.clear();
    return sent;
  }

  // Where the record ends so far.
  uint64_t end() const { return end_ + bytes_.size(); }

  base::Result<size_t> read_some(std::span<uint8_t>) override { return refused(); }
  base::Result<uint64_t> seek(int64_t, platform::SeekFrom) override { return refused(); }
  base::Result<uint64_t> position() override { return end(); }
  base::Result<uint64_t> size() override { return end(); }
  base::Status truncate_here() override { return refused(); }
  base::Status flush() override { return finish(); }
  // File data copied in goes straight into the journal (through the kernel where the
  // system can), behind a trailer put where it will end.
  base::Result<platform::File*> write_target(uint64_t count) override {
    if (auto s = finish(); !s) return s.error();
    if (auto s = journal_.write_at(end_ + count, trailer_); !s) return s.error();
    if (auto moved = journal_.seek(static_cast<int64_t>(end_), platform::SeekFrom::kBegin); !moved) {
      return moved.error();
    }
    end_ += count;
    return &journal_;
  }

 private:
  static base::Error refused() {
    return make_error(error::kInvalidParameter, "an undo record is written front to back, once");
  }

  base::Status put(std::span<const uint8_t> piece) {
    if (piece.empty()) return {};
    if (auto s = journal_.write_at(end_ + piece.size(), trailer_); !s) return s;
    if (auto s = journal_.write_at(end_, piece); !s) return s;
    end_ += piece.size();
    return {};
  }

  platform::File& journal_;
  uint64_t end_;
  std::array<uint8_t, 4> trailer_;
  std::vector<uint8_t>& bytes_;
};

}  // namespace

bool TRVActionManager::WritingUninstaller() const {
  return Installator && AutoInstall && create_uninstaller && uninstall_stream_ != nullptr;
}

std::string TRVActionManager::JournalName() const { return journal_name(uninstall_file_name); }

base::Status TRVActionManager::FlushJournal() {
  if (!journal_unflushed_ || !uninstall_stream_) return {};
  if (auto s = uninstall_stream_->flush(); !s) return s;
  journal_unflushed_ = false;
  return {};
}

base::Status TRVActionManager::SealJournal(uint64_t end) {
  platform::File& journal = *uninstall_stream_;
  if (auto s = journal.write_at(end, u32_bytes(program_size_)); !s) return s;
  if (auto moved = journal.seek(static_cast<int64_t>(end + kTrailerSize), platform::SeekFrom::kBegin); !moved) {
    return moved.error();
  }
  return journal.truncate_here();
}

base::Status TRVActionManager::AppendUndoRecord(uint8_t kind, uint32_t link, const SinkPayload& small,
                                                const FilePayload& streamed) {
  if (!uninstall_stream_) return make_error(error::kInvalidHandle, "no uninstall package is being written");
  platform::File& journal = *uninstall_stream_;
  const uint64_t start = undo_end_;
  RecordAppend record(journal, start, program_size_, undo_bytes_);
  base::Status written = write_record_header(record, RecordHeader{kind, link});
  if (written) written = small ? small(record) : streamed(record);
  if (written) written = record.finish();
  if (written && record.end() + kTrailerSize > kMaxPackageFileSize) {
    written = make_error(error::kDiskFull, "the uninstall package would pass 4 GiB");
  }
  if (written) written = journal.write_at(count_position_, u32_bytes(undo_counter + 1));
  if (!written) {
    // The count still ends the journal before this record: cutting it off only tidies up.
    (void)SealJournal(start);
    return written;
  }
  undo_end_ = record.end();
  ++undo_counter;
  journal_unflushed_ = true;
  return {};
}

}  // namespace varnel::engine
