#pragma once
// A game file changed by a step that holds its undo records (TRVActionManager::
// HoldUndoRecords): every write, cut and copy into it writes the held records first, so
// that no change reaches the disk before the record that takes it back.
#include <memory>

#include "engine/action_manager.h"
#include "platform/files.h"

namespace varnel::engine {

class UndoRecordsFirst final : public platform::File {
 public:
  UndoRecordsFirst(TRVActionManager& manager, std::unique_ptr<platform::File> inner)
      : manager_(manager), inner_(std::move(inner)) {}

  base::Result<size_t> read_some(std::span<uint8_t> out) override { return inner_->read_some(out); }
  base::Status write_all(std::span<const uint8_t> data) override;
  base::Result<uint64_t> seek(int64_t offset, platform::SeekFrom from) override { return inner_->seek(offset, from); }
  base::Result<uint64_t> position() override { return inner_->position(); }
  base::Result<uint64_t> size() override { return inner_->size(); }
  base::Status truncate_here() override;
  base::Status flush() override { return inner_->flush(); }

 private:
  TRVActionManager& manager_;
  std::unique_ptr<platform::File> inner_;
};

}  // namespace varnel::engine
