#pragma once
// Path texts from outside input (packages, undo records, archives, command lines) and the
// mapping between Windows-form paths and this machine's native paths.
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/files.h"

namespace varnel::platform {

// Whether a relative path taken from outside input may be joined onto a folder: refuses
// empty paths, absolute paths, drive letters, UNC and device paths, ":" anywhere, ".." and
// "." components, empty components, control characters, and components that end in a dot
// or a space. Accepts "/" and "\" as separators.
base::Status check_relative_path(std::string_view relative);

// Joins a checked relative path onto a folder and confirms, after links are resolved, that
// the target stays inside the folder. Returns the joined path in Windows form.
base::Result<std::string> join_inside(FileSystem& files, std::string_view folder, std::string_view relative);

// A native path of this machine in Windows form ("/home/u/sa" -> "Z:\home\u\sa"), and back.
std::string windows_path_from_native(std::string_view native);
std::string native_path_from_windows(std::string_view windows);

}  // namespace varnel::platform
