#pragma once
// Windows error codes that platform calls return besides the common ones of base/result.h.
#include <cstdint>

namespace varnel::platform::error {

inline constexpr uint32_t kTooManyOpenFiles = 4;
inline constexpr uint32_t kNotSameDevice = 17;
inline constexpr uint32_t kWriteProtect = 19;
inline constexpr uint32_t kGenFailure = 31;
inline constexpr uint32_t kNegativeSeek = 131;
inline constexpr uint32_t kFilenameTooLong = 206;
inline constexpr uint32_t kDirectoryInvalid = 267;
inline constexpr uint32_t kCantResolveFilename = 1921;

}  // namespace varnel::platform::error
