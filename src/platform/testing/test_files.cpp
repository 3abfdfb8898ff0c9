/*
 * Makes and removes the per-test temporary folder on POSIX systems, and makes symbolic links in
 * native form. The constructor builds a mkdtemp pattern under $TMPDIR when that is an absolute
 * path, else under /tmp, and keeps both the native path and its Windows form. The destructor
 * removes the tree depth-first without following links.
 */
#include "platform/testing/test_files.h"

#include <ftw.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/path_text.h"
#include "platform/paths.h"
#include "platform/posix/errno_map.h"

namespace varnel::platform::testing {

namespace {

constexpr char kDefaultTemp[] = "/tmp";
constexpr char kNameTemplate[] = "/varnel-test-XXXXXX";
constexpr int kOpenFoldersWhileRemoving = 16;

// A failed removal is ignored and the walk always goes on, since it returns 0.
int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  ::remove(path);
  return 0;
}

}  // namespace

TempFolder::TempFolder() {
  const char* base = std::getenv("TMPDIR");
  // A relative or empty TMPDIR is passed over for /tmp.
  std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : kDefaultTemp) + kNameTemplate;
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) {
    std::fprintf(stderr, "cannot make a temporary folder from %s: %s\n", pattern.c_str(), std::strerror(errno));
    std::abort();
  }
  native_ = buffer.data();
  path_ = base::with_trailing_backslash(windows_path_from_native(native_));
}

// FTW_DEPTH visits a folder's contents before the folder, so each folder is empty when it is
// removed; FTW_PHYS removes links themselves.
TempFolder::~TempFolder() { ::nftw(native_.c_str(), remove_entry, kOpenFoldersWhileRemoving, FTW_DEPTH | FTW_PHYS); }

Status create_link(std::string_view link_path, std::string_view target) {
  std::string folder = native_path_from_windows(base::folder_part(link_path));
  // A link path with no folder part goes into the current folder.
  if (folder.empty()) folder = native_path_from_windows(".");
  if (!folder.ends_with('/')) folder += '/';
  std::string native = folder + base::file_name_part(link_path);
  if (::symlink(std::string(target).c_str(), native.c_str()) != 0) {
    return posix::error_from_errno(errno, "create link", native);
  }
  return {};
}

}  // namespace varnel::platform::testing
