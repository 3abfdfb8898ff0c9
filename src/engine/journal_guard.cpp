/*
 * Puts a check in front of every change to the file system. Each call that deletes, renames, sets
 * attributes, makes or removes folders, or opens a file in a way that may create it first runs the
 * guard's callback; when that fails, it returns the callback's error and leaves the disk as it
 * was. Files opened for more than reading come back wrapped, so each of their writes, truncations
 * and write targets is checked. Reads, queries, seeks and flushes pass straight through. Each
 * wrapped file keeps a reference to the guard's callback, so the guard has to outlive every file
 * it opened.
 */
#include "engine/journal_guard.h"

namespace varnel::engine {

namespace {

// A file opened for writing: every write waits for the journal first. Archives stay open
// across entries, and each entry's undo record comes between two writes.
class GuardedFile final : public platform::File {
 public:
  GuardedFile(std::unique_ptr<platform::File> inner, const JournalGuard::BeforeChange& before_change)
      : inner_(std::move(inner)), before_change_(before_change) {}

  base::Result<size_t> read_some(std::span<uint8_t> out) override { return inner_->read_some(out); }
  base::Status write_all(std::span<const uint8_t> data) override {
    if (auto s = before_change_(); !s) return s;
    return inner_->write_all(data);
  }
  base::Status write_at(uint64_t offset, std::span<const uint8_t> data) override {
    if (auto s = before_change_(); !s) return s;
    return inner_->write_at(offset, data);
  }
  base::Result<uint64_t> seek(int64_t offset, platform::SeekFrom from) override { return inner_->seek(offset, from); }
  base::Result<uint64_t> position() override { return inner_->position(); }
  base::Result<uint64_t> size() override { return inner_->size(); }
  base::Status truncate_here() override {
    if (auto s = before_change_(); !s) return s;
    return inner_->truncate_here();
  }
  base::Status flush() override { return inner_->flush(); }
  base::Status copy_to(platform::File& target, uint64_t count) override { return inner_->copy_to(target, count); }
  // One check covers the whole count: the file handed back is the inner one's target, and writes
  // through it are not checked again.
  base::Result<platform::File*> write_target(uint64_t count) override {
    if (auto s = before_change_(); !s) return s.error();
    return inner_->write_target(count);
  }

 private:
  std::unique_ptr<platform::File> inner_;
  const JournalGuard::BeforeChange& before_change_;
};

}  // namespace

base::Result<std::unique_ptr<platform::File>> JournalGuard::open(std::string_view path, platform::Access access,
                                                                 unsigned share_mode,
                                                                 platform::Disposition disposition) {
  // Every disposition but opening an existing file may create or empty a file, so the check comes
  // before the open.
  const bool creates = disposition != platform::Disposition::kOpenExisting;
  if (creates) {
    if (auto s = before_change_(); !s) return s.error();
  }
  auto file = inner_.open(path, access, share_mode, disposition);
  // A writable file is wrapped even if it is never written; only its actual changes call the
  // callback.
  if (!file || access == platform::Access::kRead) return file;
  return std::unique_ptr<platform::File>(std::make_unique<GuardedFile>(std::move(*file), before_change_));
}

base::Status JournalGuard::delete_file(std::string_view path) {
  if (auto s = before_change_(); !s) return s;
  return inner_.delete_file(path);
}

base::Status JournalGuard::rename(std::string_view from, std::string_view to) {
  if (auto s = before_change_(); !s) return s;
  return inner_.rename(from, to);
}

// Checked like a plain rename; what makes it durable is left to the inner file system.
base::Status JournalGuard::rename_durably(std::string_view from, std::string_view to) {
  if (auto s = before_change_(); !s) return s;
  return inner_.rename_durably(from, to);
}

base::Status JournalGuard::set_attributes(std::string_view path, uint32_t attributes) {
  if (auto s = before_change_(); !s) return s;
  return inner_.set_attributes(path, attributes);
}

base::Status JournalGuard::create_folders(std::string_view path) {
  if (auto s = before_change_(); !s) return s;
  return inner_.create_folders(path);
}

base::Status JournalGuard::remove_folder(std::string_view path) {
  if (auto s = before_change_(); !s) return s;
  return inner_.remove_folder(path);
}

}  // namespace varnel::engine
