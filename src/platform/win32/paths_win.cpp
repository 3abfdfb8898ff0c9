// Paths on Windows: the native form is the Windows form itself. Drive letters are the
// system's, so none can be mapped to a folder here.
#include <windows.h>

#include "base/path_text.h"
#include "platform/paths.h"
#include "platform/win32/wide.h"

namespace varnel::platform {

namespace {

constexpr size_t kDriveLength = 2;  // "X:"

// A colon anywhere but after a leading drive letter would name a data stream.
bool names_a_place(std::string_view path) {
  const size_t colon = path.find(':');
  return colon == std::string_view::npos || (colon + 1 == kDriveLength && path.find(':', kDriveLength) == std::string_view::npos);
}

std::string with_backslashes(std::string_view path) {
  std::string text(path);
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

}  // namespace

std::string windows_path_from_native(std::string_view native) {
  const std::wstring full = win32::long_path(native);
  if (full.empty()) return {};
  constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
  constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";
  if (full.starts_with(kLongUncPrefix)) return "\\\\" + win32::narrow(std::wstring_view(full).substr(kLongUncPrefix.size()));
  std::string windows = win32::narrow(std::wstring_view(full).substr(kLongPrefix.size()));
  if ((native.ends_with('/') || native.ends_with('\\')) && !windows.ends_with('\\')) windows += '\\';
  return windows;
}

std::string native_path_from_windows(std::string_view windows) {
  if (windows.empty() || !names_a_place(windows)) return {};
  return with_backslashes(windows);
}

base::Status set_drive_folder(char letter, std::string_view) {
  return base::make_error(base::error::kInvalidParameter,
                          std::string("drive ") + letter + ": is the system's own on Windows and cannot be mapped");
}

}  // namespace varnel::platform
