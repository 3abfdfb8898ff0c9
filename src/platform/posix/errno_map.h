#pragma once
// The one table from errno values to the Windows-style codes that platform calls return.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/errors.h"

namespace varnel::platform::posix {

// `parent_exists` decides ENOENT: 2 when only the last component is missing, 3 when a
// folder on the way is.
uint32_t code_from_errno(int err, bool parent_exists);

// An error for a failed call on `native_path`, with the code from errno and a message
// naming the operation and the path.
base::Error error_from_errno(int err, std::string_view operation, const std::string& native_path);

}  // namespace varnel::platform::posix
