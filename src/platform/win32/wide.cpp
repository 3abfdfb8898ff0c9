/*
 * Converts between the program's UTF-8 and the UTF-16 of the wide-character calls. It builds
 * "\\?\" absolute paths through GetFullPathNameW and turns the thread's last system error into a
 * program error. long_path relies on wide.
 */
#include "platform/win32/wide.h"

#include <windows.h>

#include "base/text.h"
#include "platform/errors.h"

namespace varnel::platform::win32 {

namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kUncStart = L"\\\\";

}  // namespace

std::wstring wide(std::string_view text) {
  std::u16string units = base::utf8_to_utf16(text);
  // wchar_t is 16 bits on Windows, so the units are copied one to one.
  return std::wstring(units.begin(), units.end());
}

std::string narrow(std::wstring_view text) {
  return base::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

std::wstring long_path(std::string_view path) {
  // An embedded zero would cut the path short at the system boundary.
  if (path.empty() || path.find('\0') != std::string_view::npos) return {};
  std::wstring asked = wide(path);
  // A path already in long form is returned as given, with no slash conversion and no resolving.
  if (asked.starts_with(kLongPrefix)) return asked;
  for (wchar_t& c : asked) {
    if (c == L'/') c = L'\\';
  }
  // The full path of a long name does not fit a fixed buffer: ask for its length first.
  DWORD length = ::GetFullPathNameW(asked.c_str(), 0, nullptr, nullptr);
  if (length == 0) return {};
  std::wstring full(length, L'\0');
  length = ::GetFullPathNameW(asked.c_str(), length, full.data(), nullptr);
  // A fitting second call returns the length without its terminator. A length at or above the
  // buffer size means the result no longer fits.
  if (length == 0 || length >= full.size()) return {};
  full.resize(length);
  // Example: "\\server\share\x" becomes "\\?\UNC\server\share\x".
  if (full.starts_with(kUncStart)) return std::wstring(kLongUncPrefix) + full.substr(kUncStart.size());
  return std::wstring(kLongPrefix) + full;
}

base::Error last_error(std::string_view operation, std::string_view path) {
  const DWORD code = ::GetLastError();
  // A zero code is replaced, so the error never carries a success code; the message still shows 0.
  return base::make_error(code == 0 ? error::kGenFailure : code,
                          std::string(operation) + " \"" + std::string(path) + "\" failed (error " +
                              std::to_string(code) + ")");
}

}  // namespace varnel::platform::win32
