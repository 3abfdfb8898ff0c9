#pragma once
// The one table from errno values to the Windows-style codes that platform calls return.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace varnel::platform::posix {

// Windows codes that only the mapping below produces.
namespace error {
inline constexpr uint32_t kTooManyOpenFiles = 4;
inline constexpr uint32_t kNotSameDevice = 17;
inline constexpr uint32_t kWriteProtect = 19;
inline constexpr uint32_t kGenFailure = 31;
inline constexpr uint32_t kNegativeSeek = 131;
inline constexpr uint32_t kFilenameTooLong = 206;
inline constexpr uint32_t kDirectoryInvalid = 267;
inline constexpr uint32_t kCantResolveFilename = 1921;
}  // namespace error

// `parent_exists` decides ENOENT: 2 when only the last component is missing, 3 when a
// folder on the way is.
uint32_t code_from_errno(int err, bool parent_exists);

// An error for a failed call on `native_path`, with the code from errno and a message
// naming the operation and the path.
base::Error error_from_errno(int err, std::string_view operation, const std::string& native_path);

}  // namespace varnel::platform::posix
