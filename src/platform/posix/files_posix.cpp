// Files on Linux and other posix systems. Windows behaviour that programs written for it
// rely on is kept here: sharing modes (see open_files.h), the read-only attribute refusing
// writes and deletes even to a superuser, and error codes mapped from errno. Attributes:
// read-only is the owner's write permission of a file; hidden, system and archive are not
// kept (a file reports kNormal or kReadOnly, a folder kDirectory).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "base/path_text.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/posix/errno_map.h"
#include "platform/posix/native_paths.h"
#include "platform/posix/open_files.h"

namespace varnel::platform::posix {

namespace {

using base::make_error;

constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kNewFolderMode = 0777;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
// As many links as Linux follows in one path before it gives up.
constexpr int kMaxLinks = 40;
// Where the kernel shows the path of each open file, and how it marks a removed one.
constexpr std::string_view kOpenFileLinks = "/proc/self/fd/";
constexpr std::string_view kRemovedMark = " (deleted)";

FileIdentity identity(const struct stat& info) { return FileIdentity{info.st_dev, info.st_ino}; }

bool is_read_only(const struct stat& info) { return S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0; }

base::Error denied(std::string_view why, const std::string& native) {
  return make_error(base::error::kAccessDenied, std::string(why) + " \"" + native + "\"");
}

base::Error in_use(const std::string& native) {
  return make_error(base::error::kSharingViolation, "\"" + native + "\" is in use");
}

Result<std::string> to_native(std::string_view path) {
  std::string native = native_path(path);
  if (native.empty()) {
    return make_error(base::error::kPathNotFound, "no place on this machine for \"" + std::string(path) + "\"");
  }
  return native;
}

class PosixFile final : public File {
 public:
  PosixFile(int fd, Access access, std::string native, OpenTicket ticket)
      : fd_(fd), access_(access), native_(std::move(native)), ticket_(ticket) {}

  ~PosixFile() override {
    OpenFiles::instance().remove(ticket_);
    ::close(fd_);
  }

  Result<size_t> read_some(std::span<uint8_t> out) override {
    if (!reads(access_)) return denied("not opened for reading:", native_);
    while (true) {
      ssize_t count = ::read(fd_, out.data(), out.size());
      if (count >= 0) {
        moved(static_cast<uint64_t>(count));
        return static_cast<size_t>(count);
      }
      if (errno != EINTR) {
        offset_.reset();
        return error_from_errno(errno, "read", native_);
      }
    }
  }

  Status write_all(std::span<const uint8_t> data) override {
    if (!writes(access_)) return denied("not opened for writing:", native_);
    while (!data.empty()) {
      ssize_t count = ::write(fd_, data.data(), data.size());
      if (count < 0) {
        if (errno == EINTR) continue;
        offset_.reset();
        return error_from_errno(errno, "write", native_);
      }
      if (count == 0) return error_from_errno(ENOSPC, "write", native_);
      moved(static_cast<uint64_t>(count));
      data = data.subspan(static_cast<size_t>(count));
    }
    return {};
  }

  Result<uint64_t> seek(int64_t offset, SeekFrom from) override {
    // Readers that place themselves before every read mostly ask for where they are.
    if (offset_ && ((from == SeekFrom::kBegin && offset >= 0 && static_cast<uint64_t>(offset) == *offset_) ||
                    (from == SeekFrom::kCurrent && offset == 0))) {
      return *offset_;
    }
    int whence = from == SeekFrom::kBegin ? SEEK_SET : from == SeekFrom::kCurrent ? SEEK_CUR : SEEK_END;
    off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (position < 0) {
      offset_.reset();
      if (errno == EINVAL) return make_error(error::kNegativeSeek, "seek before the start of \"" + native_ + "\"");
      return error_from_errno(errno, "seek", native_);
    }
    offset_ = static_cast<uint64_t>(position);
    return static_cast<uint64_t>(position);
  }

  Result<uint64_t> position() override { return seek(0, SeekFrom::kCurrent); }

  Result<uint64_t> size() override {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return error_from_errno(errno, "size of", native_);
    return static_cast<uint64_t>(info.st_size);
  }

  Status truncate_here() override {
    if (!writes(access_)) return denied("not opened for writing:", native_);
    Result<uint64_t> here = position();
    if (!here) return here.error();
    if (::ftruncate(fd_, static_cast<off_t>(*here)) != 0) return error_from_errno(errno, "truncate", native_);
    return {};
  }

  Status flush() override {
    if (::fsync(fd_) != 0 && errno != EINVAL) return error_from_errno(errno, "flush", native_);
    return {};
  }

  // One call, and the position (cached or not) stays where it was.
  Status write_at(uint64_t offset, std::span<const uint8_t> data) override {
    if (!writes(access_)) return denied("not opened for writing:", native_);
    while (!data.empty()) {
      ssize_t count = ::pwrite(fd_, data.data(), data.size(), static_cast<off_t>(offset));
      if (count < 0) {
        if (errno == EINTR) continue;
        return error_from_errno(errno, "write", native_);
      }
      if (count == 0) return error_from_errno(ENOSPC, "write", native_);
      offset += static_cast<uint64_t>(count);
      data = data.subspan(static_cast<size_t>(count));
    }
    return {};
  }

  // In the kernel where both are files of this system; the rest goes through a buffer
  // when the kernel cannot copy between the two (other file systems, older kernels).
  Status copy_to(File& target, uint64_t count) override {
    Result<File*> ready = target.write_target(count);
    if (!ready) return ready.error();
    auto* native = dynamic_cast<PosixFile*>(*ready);
    if (native == nullptr) return File::copy_to(**ready, count);
    if (!reads(access_)) return denied("not opened for reading:", native_);
    if (!writes(native->access_)) return denied("not opened for writing:", native->native_);
    while (count > 0) {
      const size_t chunk = static_cast<size_t>(std::min<uint64_t>(count, kCopyChunkSize));
      const ssize_t copied = ::copy_file_range(fd_, nullptr, native->fd_, nullptr, chunk, 0);
      if (copied < 0) {
        if (errno == EINTR) continue;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) break;
        offset_.reset();
        native->offset_.reset();
        return error_from_errno(errno, "copy into", native->native_);
      }
      if (copied == 0) return make_error(base::error::kHandleEof, "\"" + native_ + "\" ends early");
      moved(static_cast<uint64_t>(copied));
      native->moved(static_cast<uint64_t>(copied));
      count -= static_cast<uint64_t>(copied);
    }
    return count == 0 ? Status() : File::copy_to(**ready, count);
  }

 private:
  void moved(uint64_t count) {
    if (offset_) *offset_ += count;
  }

  int fd_;
  Access access_;
  std::string native_;
  OpenTicket ticket_;
  // The descriptor's offset as this object moved it (it starts at 0 and nothing else holds
  // the descriptor); unknown after a call that failed part-way, until the next seek.
  std::optional<uint64_t> offset_ = 0;
};

int open_flags(Access access, Disposition disposition) {
  // Non-blocking only so that a pipe or device met on the way cannot hang the open; such
  // files are refused right after.
  int flags = O_CLOEXEC | O_NONBLOCK;
  // Truncation waits until the sharing check has passed, and needs a writable descriptor
  // even when the caller only reads.
  if (disposition == Disposition::kCreateAlways) {
    flags |= O_RDWR;
  } else {
    flags |= access == Access::kRead ? O_RDONLY : access == Access::kWrite ? O_WRONLY : O_RDWR;
  }
  switch (disposition) {
    case Disposition::kOpenExisting:
      break;
    case Disposition::kCreateAlways:
    case Disposition::kOpenAlways:
      flags |= O_CREAT;
      break;
    case Disposition::kCreateNew:
      flags |= O_CREAT | O_EXCL;
      break;
  }
  return flags;
}

// Cross-process part of the sharing emulation, between programs that lock the same way:
// an opener that shares nothing holds the file exclusively. Windows refuses every open
// this refuses; file systems without flock simply skip it.
bool lock_for_sharing(int fd, unsigned share_mode) {
  int operation = (share_mode == share::kNone ? LOCK_EX : LOCK_SH) | LOCK_NB;
  while (::flock(fd, operation) != 0) {
    if (errno == EWOULDBLOCK) return false;
    if (errno != EINTR) return true;
  }
  return true;
}

class PosixFileSystem final : public FileSystem {
 public:
  Result<std::unique_ptr<File>> open(std::string_view path, Access access, unsigned share_mode,
                                     Disposition disposition) override {
    Result<std::string> native = to_native(path);
    if (!native) return native.error();
    int fd;
    do {
      fd = ::open(native->c_str(), open_flags(access, disposition), kNewFileMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return error_from_errno(errno, "open", *native);

    struct stat info {};
    if (::fstat(fd, &info) != 0) {
      base::Error error = error_from_errno(errno, "open", *native);
      ::close(fd);
      return error;
    }
    if (!S_ISREG(info.st_mode)) {
      ::close(fd);
      return denied(S_ISDIR(info.st_mode) ? "cannot open a folder as a file:" : "not a plain file:", *native);
    }
    if ((writes(access) || disposition == Disposition::kCreateAlways) && is_read_only(info)) {
      ::close(fd);
      return denied("read-only file", *native);
    }
    std::optional<OpenTicket> ticket = OpenFiles::instance().add(identity(info), access, share_mode);
    if (!ticket) {
      ::close(fd);
      return in_use(*native);
    }
    auto file = std::make_unique<PosixFile>(fd, access, *native, *ticket);
    if (!lock_for_sharing(fd, share_mode)) return in_use(*native);
    // An empty file is left as it is: ext4 takes a truncation to zero for a file being
    // replaced and writes it out at close, which would make every new file wait for the disk.
    if (disposition == Disposition::kCreateAlways && info.st_size != 0 && ::ftruncate(fd, 0) != 0) {
      return error_from_errno(errno, "truncate", *native);
    }
    return std::unique_ptr<File>(std::move(file));
  }

  bool file_exists(std::string_view path) override {
    std::optional<struct stat> info = stat_of(path);
    return info && !S_ISDIR(info->st_mode);
  }

  bool folder_exists(std::string_view path) override {
    std::optional<struct stat> info = stat_of(path);
    return info && S_ISDIR(info->st_mode);
  }

  Result<uint64_t> file_size(std::string_view path) override {
    Result<std::string> native = to_native(path);
    if (!native) return native.error();
    struct stat info {};
    if (::stat(native->c_str(), &info) != 0) return error_from_errno(errno, "size of", *native);
    if (S_ISDIR(info.st_mode)) return denied("a folder has no file size:", *native);
    return static_cast<uint64_t>(info.st_size);
  }

  Status delete_file(std::string_view path) override {
    Result<std::string> native = to_native(path);
    if (!native) return native.error();
    struct stat info {};
    if (::lstat(native->c_str(), &info) != 0) return error_from_errno(errno, "delete", *native);
    if (S_ISDIR(info.st_mode)) return denied("cannot delete a folder as a file:", *native);
    if (is_read_only(info)) return denied("read-only file", *native);
    if (!OpenFiles::instance().may_delete(identity(info))) return in_use(*native);
    if (::unlink(native->c_str()) != 0) return error_from_errno(errno, "delete", *native);
    return {};
  }

  Status rename(std::string_view from, std::string_view to) override {
    Result<std::string> source = to_native(from);
    if (!source) return source.error();
    struct stat source_info {};
    if (::lstat(source->c_str(), &source_info) != 0) return error_from_errno(errno, "rename", *source);
    Result<std::string> target = rename_target(to, source_info);
    if (!target) return target.error();
    if (!OpenFiles::instance().may_delete(identity(source_info))) return in_use(*source);
    struct stat target_info {};
    if (::lstat(target->c_str(), &target_info) == 0 && identity(target_info) != identity(source_info)) {
      if (is_read_only(target_info)) return denied("read-only file", *target);
      if (!OpenFiles::instance().may_delete(identity(target_info))) return in_use(*target);
    }
    if (::rename(source->c_str(), target->c_str()) != 0) return error_from_errno(errno, "rename to", *target);
    return {};
  }

  // A rename is an entry of the folder: it is on the disk once the folder is.
  Status rename_durably(std::string_view from, std::string_view to) override {
    if (auto s = rename(from, to); !s) return s;
    Result<std::string> folder = to_native(base::folder_part(to));
    if (!folder) return folder.error();
    const int fd = ::open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return error_from_errno(errno, "open folder", *folder);
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int code = errno;
    ::close(fd);
    if (!synced) return error_from_errno(code, "flush folder", *folder);
    return {};
  }

  Result<uint32_t> attributes(std::string_view path) override {
    Result<std::string> native = to_native(path);
    if (!native) return native.error();
    struct stat info {};
    if (::stat(native->c_str(), &info) != 0) return error_from_errno(errno, "attributes of", *native);
    if (S_ISDIR(info.st_mode)) return attribute::kDirectory;
    return is_read_only(info) ? attribute::kReadOnly : attribute::kNormal;
  }

  Status set_attributes(std::string_view path, uint32_t attributes) override {
    Result<std::string> native = to_native(path);
    if (!native) return native.error();
    struct stat info {};
    if (::stat(native->c_str(), &info) != 0) return error_from_errno(errno, "attributes of", *native);
    // Folders keep their permissions: read-only on a Windows folder does not stop writes.
    if (S_ISDIR(info.st_mode)) return {};
    mode_t mode = info.st_mode & ~S_IFMT;
    mode_t wanted = (attributes & attribute::kReadOnly) != 0 ? mode & ~kWriteBits : mode | S_IWUSR;
    if (wanted != mode && ::chmod(native->c_str(), wanted) != 0) {
      return error_from_errno(errno, "attributes of", *native);
    }
    return {};
  }

  Status create_folders(std::string_view path) override {
    std::optional<NativeParts> parts = split_windows_path(path);
    if (!parts) return to_native(path).error();
    match_case(parts->root, parts->below);
    std::string current = parts->root;
    struct stat info {};
    if (::stat(current.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      return make_error(base::error::kPathNotFound, "no folder \"" + current + "\" for \"" + std::string(path) + "\"");
    }
    for (size_t i = 0; i < parts->below.size(); ++i) {
      current = join_native(current, {parts->below[i]});
      if (::stat(current.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) continue;
        uint32_t code = i + 1 == parts->below.size() ? base::error::kAlreadyExists : base::error::kPathNotFound;
        return make_error(code, "a file stands where the folder \"" + current + "\" should be");
      }
      if (::mkdir(current.c_str(), kNewFolderMode) != 0 && !(errno == EEXIST && is_folder(current))) {
        return error_from_errno(errno, "create folder", current);
      }
    }
    return {};
  }

  Status remove_folder(std::string_view path) override {
    Result<std::string> native = to_native(path);
    if (!native) return native.error();
    if (::rmdir(native->c_str()) == 0) return {};
    int err = errno;
    struct stat info {};
    if (err == ENOTDIR && ::lstat(native->c_str(), &info) == 0) {
      return make_error(error::kDirectoryInvalid, "\"" + *native + "\" is not a folder");
    }
    return error_from_errno(err == EEXIST ? ENOTEMPTY : err, "remove folder", *native);
  }

  Result<std::vector<FolderEntry>> list(std::string_view folder) override {
    Result<std::string> native = to_native(folder);
    if (!native) return native.error();
    DIR* handle = ::opendir(native->c_str());
    if (handle == nullptr) {
      // Listing a missing folder names a missing path, whatever its parent.
      if (errno == ENOENT) return make_error(base::error::kPathNotFound, "no folder \"" + *native + "\"");
      return error_from_errno(errno, "list", *native);
    }
    std::vector<FolderEntry> entries;
    int folder_fd = ::dirfd(handle);
    while (dirent* entry = ::readdir(handle)) {
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      FolderEntry item;
      item.name = std::string(name);
      struct stat info {};
      if (::fstatat(folder_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        item.is_link = S_ISLNK(info.st_mode);
        if (item.is_link && ::fstatat(folder_fd, entry->d_name, &info, 0) != 0) info = {};
        item.is_folder = S_ISDIR(info.st_mode);
        item.size = item.is_folder ? 0 : static_cast<uint64_t>(info.st_size);
      }
      entries.push_back(std::move(item));
    }
    ::closedir(handle);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
  }

  Result<std::string> resolve(std::string_view path) override {
    std::optional<NativeParts> parts = split_windows_path(path);
    if (!parts) return to_native(path).error();
    const size_t existing = match_case_prefix(parts->root, parts->below);
    if (std::optional<std::string> resolved = resolved_by_kernel(*parts, existing)) {
      return windows_path_from_native(*resolved);
    }
    std::vector<std::string> pending = split_native(parts->root);
    pending.insert(pending.end(), parts->below.begin(), parts->below.end());
    std::reverse(pending.begin(), pending.end());

    std::vector<std::string> done;
    bool missing = false;
    int links = 0;
    while (!pending.empty()) {
      std::string part = std::move(pending.back());
      pending.pop_back();
      if (part == ".") continue;
      if (part == "..") {
        if (!done.empty()) done.pop_back();
        continue;
      }
      std::string candidate = join_native("/", done) + (done.empty() ? "" : "/") + part;
      struct stat info {};
      if (missing || ::lstat(candidate.c_str(), &info) != 0) {
        if (!missing && errno != ENOENT && errno != ENOTDIR) return error_from_errno(errno, "resolve", candidate);
        missing = true;
        done.push_back(std::move(part));
        continue;
      }
      if (!S_ISLNK(info.st_mode)) {
        done.push_back(std::move(part));
        continue;
      }
      if (++links > kMaxLinks) return error_from_errno(ELOOP, "resolve", candidate);
      Result<std::string> target = read_link(candidate);
      if (!target) return target.error();
      if (target->starts_with('/')) done.clear();
      std::vector<std::string> more = split_native(*target);
      pending.insert(pending.end(), more.rbegin(), more.rend());
    }
    std::string resolved = join_native("/", done);
    if (parts->trailing_separator && !done.empty()) resolved += '/';
    return windows_path_from_native(resolved);
  }

 private:
  std::optional<struct stat> stat_of(std::string_view path) {
    std::optional<NativeParts> parts = split_windows_path(path);
    if (!parts) return std::nullopt;
    // Matching the case has already found a component missing: no need to ask again.
    if (match_case_prefix(parts->root, parts->below) < parts->below.size()) return std::nullopt;
    std::string native = join_native(parts->root, parts->below);
    if (parts->trailing_separator) native += '/';
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0) return std::nullopt;
    return info;
  }

  // The existing prefix resolved by the kernel in one open, with the missing rest appended;
  // nothing when it cannot tell (a dangling link, no /proc), and the caller walks the path.
  static std::optional<std::string> resolved_by_kernel(const NativeParts& parts, size_t existing) {
    const std::string prefix = join_native(parts.root, leading(parts.below, existing));
    const int fd = ::open(prefix.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string resolved(PATH_MAX, '\0');
    const std::string link = std::string(kOpenFileLinks) + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), resolved.data(), resolved.size());
    ::close(fd);
    if (length <= 0 || static_cast<size_t>(length) >= resolved.size() || resolved[0] != '/') return std::nullopt;
    resolved.resize(static_cast<size_t>(length));
    // The kernel marks a file removed meanwhile; a name that merely ends so walks as well.
    if (resolved.ends_with(kRemovedMark)) return std::nullopt;
    std::vector<std::string> rest(parts.below.begin() + static_cast<std::ptrdiff_t>(existing), parts.below.end());
    resolved = join_native(resolved, rest);
    if (parts.trailing_separator && resolved != "/") resolved += '/';
    return resolved;
  }

  static bool is_folder(const std::string& native) {
    struct stat info {};
    return ::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }

  static Result<std::string> read_link(const std::string& native) {
    std::string target(PATH_MAX, '\0');
    ssize_t length = ::readlink(native.c_str(), target.data(), target.size());
    if (length < 0) return error_from_errno(errno, "resolve", native);
    target.resize(static_cast<size_t>(length));
    return target;
  }

  // The target of a rename, matched ignoring case like any path, except that renaming a
  // file to another spelling of its own name keeps the spelling asked for.
  static Result<std::string> rename_target(std::string_view to, const struct stat& source_info) {
    std::optional<NativeParts> parts = split_windows_path(to);
    if (!parts || parts->below.empty()) return to_native(to);
    std::string asked = parts->below.back();
    match_case(parts->root, parts->below);
    std::string matched = join_native(parts->root, parts->below);
    struct stat info {};
    if (parts->below.back() != asked && ::lstat(matched.c_str(), &info) == 0 &&
        identity(info) == identity(source_info)) {
      parts->below.back() = asked;
      return join_native(parts->root, parts->below);
    }
    return matched;
  }
};

}  // namespace

}  // namespace varnel::platform::posix

namespace varnel::platform {

FileSystem& native_file_system() {
  static posix::PosixFileSystem files;
  return files;
}

}  // namespace varnel::platform
