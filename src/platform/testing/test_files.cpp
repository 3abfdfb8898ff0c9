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
constexpr size_t kReadChunk = 64 * 1024;

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  ::remove(path);
  return 0;
}

}  // namespace

TempFolder::TempFolder() {
  const char* base = std::getenv("TMPDIR");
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

TempFolder::~TempFolder() { ::nftw(native_.c_str(), remove_entry, kOpenFoldersWhileRemoving, FTW_DEPTH | FTW_PHYS); }

std::string TempFolder::join(std::string_view relative) const { return base::join_path(path_, relative); }

Status write_file(FileSystem& files, std::string_view path, std::string_view bytes) {
  std::string folder = base::folder_part(path);
  if (!folder.empty()) {
    Status made = files.create_folders(folder);
    if (!made) return made;
  }
  Result<std::unique_ptr<File>> file = files.open(path, Access::kWrite, share::kNone, Disposition::kCreateAlways);
  if (!file) return file.error();
  return (*file)->write_all({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

Result<std::string> read_file(FileSystem& files, std::string_view path) {
  Result<std::unique_ptr<File>> file = files.open(path, Access::kRead, share::kRead, Disposition::kOpenExisting);
  if (!file) return file.error();
  std::string bytes;
  std::vector<uint8_t> chunk(kReadChunk);
  while (true) {
    Result<size_t> count = (*file)->read_some(chunk);
    if (!count) return count.error();
    if (*count == 0) return bytes;
    bytes.append(reinterpret_cast<const char*>(chunk.data()), *count);
  }
}

Status create_link(std::string_view link_path, std::string_view target) {
  std::string folder = native_path_from_windows(base::folder_part(link_path));
  if (folder.empty()) folder = native_path_from_windows(".");
  if (!folder.ends_with('/')) folder += '/';
  std::string native = folder + base::file_name_part(link_path);
  if (::symlink(std::string(target).c_str(), native.c_str()) != 0) {
    return posix::error_from_errno(errno, "create link", native);
  }
  return {};
}

}  // namespace varnel::platform::testing
