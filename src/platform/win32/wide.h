#pragma once
// Texts at the Windows boundary: UTF-8 inside the program, UTF-16 for the wide-character
// calls, and paths in the form that lifts the 260-character limit.
#include <string>
#include <string_view>

#include "base/result.h"

namespace varnel::platform::win32 {

// The longest path the wide-character calls take, in UTF-16 units.
inline constexpr unsigned long kLongestPath = 32768;

std::wstring wide(std::string_view text);
std::string narrow(std::wstring_view text);

// The absolute form of a Windows-form path ("/" taken as "\", "." and ".." folded away,
// relative paths joined onto the working folder) with the "\\?\" prefix that lets the
// file calls take paths of any length. Empty when the text names no file (an empty text,
// an embedded zero).
std::wstring long_path(std::string_view path);

// The error the last failed system call left, with what was being done.
base::Error last_error(std::string_view operation, std::string_view path);

}  // namespace varnel::platform::win32
