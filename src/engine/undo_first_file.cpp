/*
 * Writes the manager's held undo records before each write or truncation reaches the wrapped file;
 * if that fails, the file is left untouched.
 */
#include "engine/undo_first_file.h"

namespace varnel::engine {

base::Status UndoRecordsFirst::write_all(std::span<const uint8_t> data) {
  if (base::Status held = manager_.WriteHeldUndoRecords(); !held) return held;
  return inner_->write_all(data);
}

base::Status UndoRecordsFirst::truncate_here() {
  if (base::Status held = manager_.WriteHeldUndoRecords(); !held) return held;
  return inner_->truncate_here();
}

}  // namespace varnel::engine
