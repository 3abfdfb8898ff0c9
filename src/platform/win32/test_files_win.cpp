// Temporary folders and links for tests on Windows.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "base/path_text.h"
#include "platform/testing/test_files.h"
#include "platform/win32/wide.h"

namespace varnel::platform::testing {

namespace {

// Each folder name begins with this, then process id, tick count and attempt number.
constexpr wchar_t kNamePrefix[] = L"varnel-test-";
// Bounds the loop, so a folder that cannot be made ends in abort instead of an endless retry.
constexpr int kNameAttempts = 100;

// Removes a folder and all it holds; links (reparse points) are removed, never followed.
void remove_tree(const std::wstring& folder) {
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, 0);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring_view name = found.cFileName;
      // Skipping these keeps the recursion from walking into the folder itself or its parent.
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + std::wstring(name);
      ::SetFileAttributesW(path.c_str(), found.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
      const bool is_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      const bool is_link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      // Only real folders are recursed into. A folder link is removed with RemoveDirectoryW, which
      // leaves its target's contents alone.
      if (is_folder && !is_link) {
        remove_tree(path);
      } else if (is_folder) {
        ::RemoveDirectoryW(path.c_str());
      } else {
        ::DeleteFileW(path.c_str());
      }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }
  ::RemoveDirectoryW(folder.c_str());
}

}  // namespace

TempFolder::TempFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  // A constructor cannot return a status, so a test without a temporary folder stops here.
  if (length == 0) {
    std::fprintf(stderr, "no temporary folder (error %lu)\n", ::GetLastError());
    std::abort();
  }
  // GetTempPathW's result ends in a backslash, so names are appended directly.
  std::wstring base(temp, length);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::wstring candidate = base + kNamePrefix + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(::GetTickCount64()) + L"-" + std::to_wstring(attempt);
    // Fails when the name already exists, so the next attempt tries another name.
    if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
      native_ = win32::narrow(candidate);
      // native_ keeps the form without the trailing backslash; the destructor removes the tree
      // from it.
      path_ = base::with_trailing_backslash(native_);
      return;
    }
  }
  std::fprintf(stderr, "cannot make a temporary folder in %s (error %lu)\n", win32::narrow(base).c_str(),
               ::GetLastError());
  std::abort();
}

TempFolder::~TempFolder() { remove_tree(win32::long_path(native_)); }

Status create_link(std::string_view link_path, std::string_view target) {
  std::wstring wide_target = win32::wide(target);
  for (wchar_t& c : wide_target) {
    // Backslashes are needed because the target is stored in the link exactly as given.
    if (c == L'/') c = L'\\';
  }
  const std::wstring link = win32::long_path(link_path);
  const DWORD target_attributes = ::GetFileAttributesW(win32::long_path(target).c_str());
  // Allows creation without elevation where the system permits it.
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  // A folder target needs the folder flag. A missing target gets a file link.
  if (target_attributes != INVALID_FILE_ATTRIBUTES && (target_attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  }
  if (!::CreateSymbolicLinkW(link.c_str(), wide_target.c_str(), flags)) return win32::last_error("create link", link_path);
  // A compatibility layer may report success and make no link: a test must not go on as
  // if there were one.
  const DWORD made = ::GetFileAttributesW(link.c_str());
  if (made == INVALID_FILE_ATTRIBUTES || (made & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return base::make_error(ERROR_NOT_SUPPORTED, "this system made no symbolic link at \"" + std::string(link_path) + "\"");
  }
  return {};
}

}  // namespace varnel::platform::testing
