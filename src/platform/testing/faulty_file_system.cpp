/*
 * Wraps a real file system for tests, so that chosen calls fail, the disk runs out of room, or a
 * power cut undoes writes never flushed. Calls go through count, which numbers each one per
 * operation and overall, starts a crash once the set call number is reached, and matches armed
 * faults by operation and path part. Files opened here are wrapped in FaultyFile, which reports
 * its calls to the same owner. Before the first change to a tracked path, before_change saves the
 * old contents, and power_cut writes them back, or deletes files that did not exist, for each path
 * not flushed since.
 */
#include "platform/testing/faulty_file_system.h"

#include <algorithm>

#include "base/text.h"
#include "platform/errors.h"

namespace varnel::platform::testing {

namespace {

// Indexed by the Operation value, so the order must follow the enum's.
constexpr std::array<std::string_view, kOperationCount> kOperationNames = {
    "any",        "open",          "read",           "write",         "seek",  "position",
    "size",       "truncate",      "flush",          "file size",     "delete file", "rename",
    "attributes", "set attributes", "create folders", "remove folder", "list",  "resolve"};

// Path parts are stored upper-cased, so only the path is folded here; an empty part matches every
// path.
bool contains(std::string_view path, const std::string& upper_part) {
  return upper_part.empty() || base::upper_utf8(path).find(upper_part) != std::string::npos;
}

// An open file whose calls are counted and failed by the file system that opened it.
class FaultyFile final : public File {
 public:
  FaultyFile(FaultyFileSystem& owner, std::unique_ptr<File> inner, std::string path)
      : owner_(owner), inner_(std::move(inner)), path_(std::move(path)) {}

  Result<size_t> read_some(std::span<uint8_t> out) override {
    if (auto fault = owner_.count(Operation::kRead, path_)) return fault->error;
    return inner_->read_some(out);
  }

  // The position is needed only to charge the bytes past the file's end, so without a space limit
  // it is not asked for.
  Status write_all(std::span<const uint8_t> data) override {
    uint64_t at = 0;
    if (owner_.limits_space()) {
      auto position = inner_->position();
      if (!position) return position.error();
      at = *position;
    }
    return write(data, [&](std::span<const uint8_t> part) { return inner_->write_all(part); }, at);
  }

  Result<uint64_t> seek(int64_t offset, SeekFrom from) override {
    if (auto fault = owner_.count(Operation::kSeek, path_)) return fault->error;
    return inner_->seek(offset, from);
  }

  Result<uint64_t> position() override {
    if (auto fault = owner_.count(Operation::kPosition, path_)) return fault->error;
    return inner_->position();
  }

  Result<uint64_t> size() override {
    if (auto fault = owner_.count(Operation::kSize, path_)) return fault->error;
    return inner_->size();
  }

  Status write_at(uint64_t offset, std::span<const uint8_t> data) override {
    return write(data, [&](std::span<const uint8_t> part) { return inner_->write_at(offset, part); }, offset);
  }

  // The old contents are saved before the fault check, so even a truncate that then fails is among
  // the changes a power cut undoes. Under a space limit, the bytes cut off are given back only
  // when the cut and both size reads succeed.
  Status truncate_here() override {
    owner_.before_change(path_);
    if (auto fault = owner_.count(Operation::kTruncate, path_)) return fault->error;
    if (!owner_.limits_space()) return inner_->truncate_here();
    auto before = inner_->size();
    Status cut = inner_->truncate_here();
    auto after = inner_->size();
    if (cut && before && after && *after < *before) owner_.give_back(*before - *after);
    return cut;
  }

  // When flushes do not reach the disk, the inner flush is skipped yet still counts as done; a
  // successful flush takes the path out of the set a power cut rolls back.
  Status flush() override {
    if (auto fault = owner_.count(Operation::kFlush, path_)) return fault->error;
    Status flushed = owner_.flushes_reach_the_disk() ? inner_->flush() : Status();
    if (flushed) owner_.flushed(path_);
    return flushed;
  }

 private:
  // A write through `put`: an injected failure lets its bytes through first, a full disk
  // what fits.
  template <class Put>
  Status write(std::span<const uint8_t> data, const Put& put, uint64_t offset) {
    // A fault letting 10 bytes of a 100-byte write through, with room for 6, writes 6 bytes and
    // returns the disk-full error instead of the injected one.
    owner_.before_change(path_);
    std::optional<base::Error> failure;
    size_t through = data.size();
    if (auto fault = owner_.count(Operation::kWrite, path_)) {
      failure = fault->error;
      through = std::min(fault->bytes_before_failure, data.size());
    }
    const size_t fits = owner_.room_for(*inner_, offset, through);
    if (fits < through) {
      through = fits;
      failure = base::make_error(base::error::kDiskFull, "no room left for \"" + path_ + "\"");
    }
    if (through > 0) {
      Status partial = put(data.first(through));
      if (!partial) return partial;
    }
    if (failure) return *failure;
    return {};
  }

  FaultyFileSystem& owner_;
  std::unique_ptr<File> inner_;
  std::string path_;
};

}  // namespace

std::string_view operation_name(Operation operation) { return kOperationNames[static_cast<size_t>(operation)]; }

// Calls are counted from 1, so nth 1 fires on the first matching call; the setters below each
// change one field of a copy.
Fault Fault::nth_call(Operation operation, uint64_t nth) {
  Fault fault;
  fault.operation = operation;
  fault.nth = nth;
  return fault;
}

Fault Fault::with_code(uint32_t error_code) const {
  Fault fault = *this;
  fault.code = error_code;
  return fault;
}

Fault Fault::on_paths_containing(std::string part) const {
  Fault fault = *this;
  fault.path_part = std::move(part);
  return fault;
}

Fault Fault::writing_first(size_t bytes) const {
  Fault fault = *this;
  fault.bytes_before_failure = bytes;
  return fault;
}

// The fault fires on the nth matching call and on every one after it.
Fault Fault::and_every_later_call() const {
  Fault fault = *this;
  fault.sticky = true;
  return fault;
}

// The path part is folded once here so that count can compare it in any letter case on each call.
void FaultyFileSystem::add_fault(Fault fault) {
  std::string upper_part = base::upper_utf8(fault.path_part);
  faults_.push_back(ArmedFault{std::move(fault), std::move(upper_part), 0});
}

void FaultyFileSystem::clear_faults() { faults_.clear(); }

uint64_t FaultyFileSystem::calls(Operation operation) const { return calls_[static_cast<size_t>(operation)]; }

// The armed faults keep their own counts, which go on from where they were.
void FaultyFileSystem::reset_counts() {
  std::fill(calls_.begin(), calls_.end(), 0);
  injected_ = 0;
}

void FaultyFileSystem::track_unflushed_writes(std::string path_part) {
  tracked_parts_.push_back(base::upper_utf8(path_part));
}

// Set relative to the calls made so far: with 5 calls counted, crash_at_call(3) makes the 8th call
// and every later one fail.
void FaultyFileSystem::crash_at_call(uint64_t nth) { crash_at_ = calls_[static_cast<size_t>(Operation::kAny)] + nth; }

// Saves a file's contents once, before its first change since its last flush, only for tracked
// paths and not after a crash. A missing file is saved as nothing, which power_cut turns into a
// deletion; a file whose size or contents cannot be read is saved as empty.
void FaultyFileSystem::before_change(const std::string& path) {
  if (crashed_ || unflushed_.count(path) != 0) return;
  if (std::none_of(tracked_parts_.begin(), tracked_parts_.end(), [&](const std::string& part) { return contains(path, part); })) {
    return;
  }
  std::optional<std::vector<uint8_t>> contents;
  auto file = inner_.open(path, Access::kRead, share::kRead | share::kWrite | share::kDelete, Disposition::kOpenExisting);
  if (file) {
    auto size = (*file)->size();
    contents.emplace(size ? static_cast<size_t>(*size) : 0);
    if (!size || !base::read_exact(**file, *contents)) contents->clear();
  }
  unflushed_.emplace(path, std::move(contents));
}

void FaultyFileSystem::flushed(const std::string& path) { unflushed_.erase(path); }

// Only growth past the current end is charged. A 10-byte file, 8 bytes at offset 6 and 3 bytes
// free: growth 4 is too much, so inside is 4, fits is min(8, 4 + 3) = 7, and all 3 free bytes are
// used up.
size_t FaultyFileSystem::room_for(File& file, uint64_t offset, size_t size) {
  if (!free_space_) return size;
  auto current = file.size();
  const uint64_t end = current ? *current : 0;
  const uint64_t grows = offset + size > end ? offset + size - end : 0;
  if (grows <= *free_space_) {
    *free_space_ -= grows;
    return size;
  }
  // What fits: the part inside the file, and as much past its end as there is room for.
  const uint64_t inside = end > offset ? end - offset : 0;
  const uint64_t fits = std::min<uint64_t>(size, inside + *free_space_);
  *free_space_ -= fits > inside ? fits - inside : 0;
  return static_cast<size_t>(fits);
}

void FaultyFileSystem::give_back(uint64_t bytes) {
  if (free_space_) *free_space_ += bytes;
}

// Works through the inner file system, so nothing here is counted or failed, and clears the crash
// so the test can go on.
void FaultyFileSystem::power_cut() {
  for (const auto& [path, contents] : unflushed_) {
    if (!contents) {
      (void)inner_.delete_file(path);
      continue;
    }
    auto file = inner_.open(path, Access::kWrite, share::kRead | share::kWrite | share::kDelete,
                            Disposition::kCreateAlways);
    if (file) (void)(*file)->write_all(*contents);
  }
  unflushed_.clear();
  crash_at_ = 0;
  crashed_ = false;
}

// Every call counts toward its own operation and kAny before any fault is checked, and once
// crashed every call fails. Otherwise each armed fault whose operation and path part match, on
// either path of a rename, raises its count even after another has fired, but only the first that
// fires gives the error.
std::optional<FaultyFileSystem::Injected> FaultyFileSystem::count(Operation operation, std::string_view path,
                                                                  std::string_view other_path) {
  ++calls_[static_cast<size_t>(Operation::kAny)];
  ++calls_[static_cast<size_t>(operation)];
  if (crash_at_ != 0 && calls_[static_cast<size_t>(Operation::kAny)] >= crash_at_) crashed_ = true;
  if (crashed_) {
    ++injected_;
    return Injected{base::make_error(error::kGenFailure, "the machine stopped before " +
                                                              std::string(operation_name(operation)) + " of \"" +
                                                              std::string(path) + "\""),
                    0};
  }
  std::optional<Injected> injected;
  for (ArmedFault& armed : faults_) {
    const Fault& fault = armed.fault;
    if (fault.operation != Operation::kAny && fault.operation != operation) continue;
    if (!contains(path, armed.upper_part) && !(!other_path.empty() && contains(other_path, armed.upper_part))) {
      continue;
    }
    ++armed.seen;
    bool fires = armed.seen == fault.nth || (fault.sticky && armed.seen > fault.nth);
    if (fires && !injected) {
      std::string message = "injected failure of " + std::string(operation_name(operation)) + " (call " +
                            std::to_string(calls_[static_cast<size_t>(operation)]) + ") on \"" +
                            std::string(path) + "\"";
      injected = Injected{base::make_error(fault.code, std::move(message)), fault.bytes_before_failure};
    }
  }
  if (injected) ++injected_;
  return injected;
}

// A write open saves the old contents before the inner open, which may create or truncate the
// file.
Result<std::unique_ptr<File>> FaultyFileSystem::open(std::string_view path, Access access, unsigned share_mode,
                                                     Disposition disposition) {
  if (auto fault = count(Operation::kOpen, path)) return fault->error;
  if (access != Access::kRead) before_change(std::string(path));
  Result<std::unique_ptr<File>> file = inner_.open(path, access, share_mode, disposition);
  if (!file) return file;
  return std::unique_ptr<File>(std::make_unique<FaultyFile>(*this, std::move(*file), std::string(path)));
}

// Existence checks pass straight through and are neither counted nor failed.
bool FaultyFileSystem::file_exists(std::string_view path) { return inner_.file_exists(path); }

bool FaultyFileSystem::folder_exists(std::string_view path) { return inner_.folder_exists(path); }

Result<uint64_t> FaultyFileSystem::file_size(std::string_view path) {
  if (auto fault = count(Operation::kFileSize, path)) return fault->error;
  return inner_.file_size(path);
}

// The size is read first only under a space limit, to give it back after the delete; a deleted
// file leaves the set a power cut would restore.
Status FaultyFileSystem::delete_file(std::string_view path) {
  if (auto fault = count(Operation::kDeleteFile, path)) return fault->error;
  auto size = free_space_ ? inner_.file_size(path) : Result<uint64_t>(0);
  Status deleted = inner_.delete_file(path);
  if (deleted) {
    unflushed_.erase(std::string(path));
    if (size) give_back(*size);
  }
  return deleted;
}

Status FaultyFileSystem::rename(std::string_view from, std::string_view to) {
  if (auto fault = count(Operation::kRename, from, to)) return fault->error;
  return inner_.rename(from, to);
}

// Counted as the same operation as a plain rename; when model_flushes_only_ is set, it does a
// plain rename.
Status FaultyFileSystem::rename_durably(std::string_view from, std::string_view to) {
  if (auto fault = count(Operation::kRename, from, to)) return fault->error;
  return model_flushes_only_ ? inner_.rename(from, to) : inner_.rename_durably(from, to);
}

Result<uint32_t> FaultyFileSystem::attributes(std::string_view path) {
  if (auto fault = count(Operation::kAttributes, path)) return fault->error;
  return inner_.attributes(path);
}

Status FaultyFileSystem::set_attributes(std::string_view path, uint32_t attributes) {
  if (auto fault = count(Operation::kSetAttributes, path)) return fault->error;
  return inner_.set_attributes(path, attributes);
}

Status FaultyFileSystem::create_folders(std::string_view path) {
  if (auto fault = count(Operation::kCreateFolders, path)) return fault->error;
  return inner_.create_folders(path);
}

Status FaultyFileSystem::remove_folder(std::string_view path) {
  if (auto fault = count(Operation::kRemoveFolder, path)) return fault->error;
  return inner_.remove_folder(path);
}

Result<std::vector<FolderEntry>> FaultyFileSystem::list(std::string_view folder) {
  if (auto fault = count(Operation::kList, folder)) return fault->error;
  return inner_.list(folder);
}

Result<std::string> FaultyFileSystem::resolve(std::string_view path) {
  if (auto fault = count(Operation::kResolve, path)) return fault->error;
  return inner_.resolve(path);
}

}  // namespace varnel::platform::testing
