/*
 * Turns errno values into the Windows-style codes of base/result.h and platform/errors.h, and
 * builds errors whose message names the operation, the native path and strerror's text; values
 * outside the table become kGenFailure.
 */
#include "platform/posix/errno_map.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace varnel::platform::posix {

namespace {

// Whether the folder holding the last component exists as a folder; "/x" checks "/", "/a/b" checks
// "/a".
bool parent_folder_exists(const std::string& native_path) {
  size_t slash = native_path.find_last_of('/');
  if (slash == std::string::npos) return true;  // relative to the working folder, which exists
  std::string parent = slash == 0 ? std::string("/") : native_path.substr(0, slash);
  struct stat info {};
  // A parent that is a file, or that cannot be stat'ed, counts as missing.
  return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

uint32_t code_from_errno(int err, bool parent_exists) {
  // EACCES, EPERM and EISDIR all fold into kAccessDenied, and ENOSPC, EDQUOT and EFBIG into
  // kDiskFull, so callers test one code per case.
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return parent_exists ? base::error::kFileNotFound : base::error::kPathNotFound;
    case ENOTDIR:
      return base::error::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return base::error::kAccessDenied;
    case EROFS:
      return error::kWriteProtect;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return base::error::kDiskFull;
    case EEXIST:
      return base::error::kFileExists;
    case EBUSY:
    case ETXTBSY:
      return base::error::kSharingViolation;
    case EAGAIN:
      return base::error::kLockViolation;
    case ENOTEMPTY:
      return base::error::kDirNotEmpty;
    case ENAMETOOLONG:
      return error::kFilenameTooLong;
    case ELOOP:
      return error::kCantResolveFilename;
    case EXDEV:
      return error::kNotSameDevice;
    case EMFILE:
    case ENFILE:
      return error::kTooManyOpenFiles;
    case ENOMEM:
      return base::error::kNotEnoughMemory;
    case EBADF:
      return base::error::kInvalidHandle;
    case EINVAL:
      return base::error::kInvalidParameter;
    default:
      return error::kGenFailure;
  }
}

base::Error error_from_errno(int err, std::string_view operation, const std::string& native_path) {
  // The parent is looked up only for ENOENT, the one case where code_from_errno reads
  // parent_exists.
  bool parent_exists = err != ENOENT || parent_folder_exists(native_path);
  std::string message(operation);
  message += " \"" + native_path + "\": " + std::strerror(err);
  return base::make_error(code_from_errno(err, parent_exists), std::move(message));
}

}  // namespace varnel::platform::posix
