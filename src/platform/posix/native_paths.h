#pragma once
// Windows-form path texts to native paths on this machine. Drive Z: is the file-system
// root, other drives are folders set by set_drive_folder or VARNEL_DRIVE_<letter>; a path
// without a drive is relative to the working folder; "/x" is taken as the native "/x".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::platform::posix {

// A mapped path: the native folder a drive stands for, and the components below it with
// "." and ".." folded (never above the root) and trailing dots and spaces dropped, as
// Windows does.
struct NativeParts {
  std::string root;
  std::vector<std::string> below;
  bool trailing_separator = false;
};

// Empty when the text names no place on this machine: an unmapped drive, a UNC or device
// path, a colon past the drive, or a zero byte.
std::optional<NativeParts> split_windows_path(std::string_view windows);

// Replaces each component that is missing under its exact name by the entry of its folder
// that matches it ignoring case; stops at the first component that matches nothing, so the
// rest keeps the spelling asked for.
void match_case(const std::string& root, std::vector<std::string>& below);
// The same, telling how many leading components exist on disk once matched.
size_t match_case_prefix(const std::string& root, std::vector<std::string>& below);
// The first `count` components.
std::vector<std::string> leading(const std::vector<std::string>& parts, size_t count);

std::string join_native(const std::string& root, const std::vector<std::string>& below);
// The non-empty components between "/" separators.
std::vector<std::string> split_native(std::string_view native);

// The native path for a Windows-form text with case matched on disk; empty when
// split_windows_path refuses it.
std::string native_path(std::string_view windows);

// The configured folder of a drive letter, if any.
std::optional<std::string> drive_folder(char letter);
// Takes the drive folders from the environment again, forgetting those set since.
void reload_drive_folders();

}  // namespace varnel::platform::posix
