#pragma once
// Path texts from outside input (packages, undo records, archives, command lines) and the
// mapping between Windows-form paths and this machine's native paths.
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/files.h"

namespace varnel::platform {

// The separators a path from outside input may use: "\" and "/".
inline bool is_separator(char c) { return c == '\\' || c == '/'; }

// Whether a relative path taken from outside input may be joined onto a folder: refuses
// empty paths, absolute paths, drive letters, UNC and device paths, ":" anywhere, ".." and
// "." components, empty components, control characters, and components that end in a dot
// or a space. Accepts "/" and "\" as separators.
base::Status check_relative_path(std::string_view relative);

// Joins a checked relative path onto a folder and confirms, after links are resolved, that
// the target stays inside the folder. Returns the joined path in Windows form.
base::Result<std::string> join_inside(FileSystem& files, std::string_view folder, std::string_view relative);

// The same, keeping what the check found: the folder and the target with links resolved.
struct JoinedPath {
  std::string path;
  std::string resolved_folder;
  std::string resolved_target;
};
base::Result<JoinedPath> join_inside_resolved(FileSystem& files, std::string_view folder, std::string_view relative);
// The same below a folder already resolved: a caller joining many paths onto one folder
// resolves it once.
struct ResolvedFolder {
  std::string path;      // as given
  std::string resolved;  // with links resolved (FileSystem::resolve)
};
base::Result<ResolvedFolder> resolve_folder(FileSystem& files, std::string_view folder);
base::Result<JoinedPath> join_inside_resolved(FileSystem& files, const ResolvedFolder& folder, std::string_view relative);

// A native path of this machine in Windows form ("/home/u/sa" -> "Z:\home\u\sa"), and back.
// Drive Z: is the file-system root; a path inside a folder given to another drive letter is
// written with that letter. A Windows-form path without a drive is relative to the working
// folder, and "/x" is taken as the native "/x". Going to the native form, each component
// that is missing under its exact name takes the spelling of the entry that matches it
// ignoring case; the rest keeps the spelling asked for. The native path is empty for a text
// that names no place here (an unmapped drive, a UNC or device path, a colon past the
// drive).
std::string windows_path_from_native(std::string_view native);
std::string native_path_from_windows(std::string_view windows);

// Maps a drive letter other than Z: to a native folder; an empty folder removes the
// mapping. The environment variable VARNEL_DRIVE_<letter> (VARNEL_DRIVE_C=/x/drive_c) sets
// the starting value. Refused (87) for Z: and for a folder that is not absolute.
base::Status set_drive_folder(char letter, std::string_view native_folder);

}  // namespace varnel::platform
