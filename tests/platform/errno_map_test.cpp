/*
 * Tests how POSIX errno values map to Windows-style error codes. ENOENT is the one case that
 * depends on the file system: it is a missing file when the parent folder exists and a missing
 * path otherwise.
 */
#include "platform/posix/errno_map.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/testing/test_files.h"

namespace varnel::platform::posix {
namespace {

TEST(ErrnoMap, codes_follow_windows) {
  struct Case {
    int err;
    bool parent_exists;
    uint32_t code;
  };
  const Case cases[] = {
      {ENOENT, true, base::error::kFileNotFound},
      {ENOENT, false, base::error::kPathNotFound},
      {ENOTDIR, true, base::error::kPathNotFound},
      {EACCES, true, base::error::kAccessDenied},
      {EPERM, true, base::error::kAccessDenied},
      {EISDIR, true, base::error::kAccessDenied},
      {ENOSPC, true, base::error::kDiskFull},
      {EDQUOT, true, base::error::kDiskFull},
      {EFBIG, true, base::error::kDiskFull},
      {EEXIST, true, base::error::kFileExists},
      {EBUSY, true, base::error::kSharingViolation},
      {ETXTBSY, true, base::error::kSharingViolation},
      {EAGAIN, true, base::error::kLockViolation},
      {ENOTEMPTY, true, base::error::kDirNotEmpty},
      {EROFS, true, error::kWriteProtect},
      {ENAMETOOLONG, true, error::kFilenameTooLong},
      {ELOOP, true, error::kCantResolveFilename},
      {EXDEV, true, error::kNotSameDevice},
      {EMFILE, true, error::kTooManyOpenFiles},
      {ENOMEM, true, base::error::kNotEnoughMemory},
      {EINVAL, true, base::error::kInvalidParameter},
      {EIO, true, error::kGenFailure},
  };
  for (const Case& c : cases) {
    // The errno value is traced, so a failing expectation names its case.
    SCOPED_TRACE(c.err);
    EXPECT_EQ(code_from_errno(c.err, c.parent_exists), c.code);
  }
}

TEST(ErrnoMap, missing_entry_looks_at_its_parent_folder) {
  testing::TempFolder temp;
  // The temporary folder exists, so a missing entry directly inside it is a missing file, and the
  // message carries the path.
  base::Error missing_file = error_from_errno(ENOENT, "open", temp.native() + "/missing.txt");
  EXPECT_EQ(missing_file.code, base::error::kFileNotFound);
  EXPECT_NE(missing_file.message.find("missing.txt"), std::string::npos);
  // The parent folder "missing" does not exist either, so the same errno gives the path code.
  EXPECT_EQ(error_from_errno(ENOENT, "open", temp.native() + "/missing/file.txt").code, base::error::kPathNotFound);
}

}  // namespace
}  // namespace varnel::platform::posix
