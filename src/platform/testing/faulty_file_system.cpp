#include "platform/testing/faulty_file_system.h"

#include <algorithm>

#include "base/text.h"

namespace varnel::platform::testing {

namespace {

constexpr std::array<std::string_view, kOperationCount> kOperationNames = {
    "any",        "open",          "read",           "write",         "seek",  "position",
    "size",       "truncate",      "flush",          "file size",     "delete file", "rename",
    "attributes", "set attributes", "create folders", "remove folder", "list",  "resolve"};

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

  Status write_all(std::span<const uint8_t> data) override {
    if (auto fault = owner_.count(Operation::kWrite, path_)) {
      size_t through = std::min(fault->bytes_before_failure, data.size());
      if (through > 0) {
        Status partial = inner_->write_all(data.first(through));
        if (!partial) return partial;
      }
      return fault->error;
    }
    return inner_->write_all(data);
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

  Status truncate_here() override {
    if (auto fault = owner_.count(Operation::kTruncate, path_)) return fault->error;
    return inner_->truncate_here();
  }

  Status flush() override {
    if (auto fault = owner_.count(Operation::kFlush, path_)) return fault->error;
    return inner_->flush();
  }

 private:
  FaultyFileSystem& owner_;
  std::unique_ptr<File> inner_;
  std::string path_;
};

}  // namespace

std::string_view operation_name(Operation operation) { return kOperationNames[static_cast<size_t>(operation)]; }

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

Fault Fault::and_every_later_call() const {
  Fault fault = *this;
  fault.sticky = true;
  return fault;
}

void FaultyFileSystem::add_fault(Fault fault) {
  std::string upper_part = base::upper_utf8(fault.path_part);
  faults_.push_back(ArmedFault{std::move(fault), std::move(upper_part), 0});
}

void FaultyFileSystem::clear_faults() { faults_.clear(); }

uint64_t FaultyFileSystem::calls(Operation operation) const { return calls_[static_cast<size_t>(operation)]; }

void FaultyFileSystem::reset_counts() {
  std::fill(calls_.begin(), calls_.end(), 0);
  injected_ = 0;
}

std::optional<FaultyFileSystem::Injected> FaultyFileSystem::count(Operation operation, std::string_view path,
                                                                  std::string_view other_path) {
  ++calls_[static_cast<size_t>(Operation::kAny)];
  ++calls_[static_cast<size_t>(operation)];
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

Result<std::unique_ptr<File>> FaultyFileSystem::open(std::string_view path, Access access, unsigned share_mode,
                                                     Disposition disposition) {
  if (auto fault = count(Operation::kOpen, path)) return fault->error;
  Result<std::unique_ptr<File>> file = inner_.open(path, access, share_mode, disposition);
  if (!file) return file;
  return std::unique_ptr<File>(std::make_unique<FaultyFile>(*this, std::move(*file), std::string(path)));
}

bool FaultyFileSystem::file_exists(std::string_view path) { return inner_.file_exists(path); }

bool FaultyFileSystem::folder_exists(std::string_view path) { return inner_.folder_exists(path); }

Result<uint64_t> FaultyFileSystem::file_size(std::string_view path) {
  if (auto fault = count(Operation::kFileSize, path)) return fault->error;
  return inner_.file_size(path);
}

Status FaultyFileSystem::delete_file(std::string_view path) {
  if (auto fault = count(Operation::kDeleteFile, path)) return fault->error;
  return inner_.delete_file(path);
}

Status FaultyFileSystem::rename(std::string_view from, std::string_view to) {
  if (auto fault = count(Operation::kRename, from, to)) return fault->error;
  return inner_.rename(from, to);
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
