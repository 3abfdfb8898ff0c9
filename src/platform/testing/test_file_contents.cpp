// The parts of the test files that go through the file-system interface alone, the same on
// every system.
#include <vector>

#include "base/path_text.h"
#include "platform/testing/test_files.h"

namespace varnel::platform::testing {

namespace {

// Chunk size for read_file's loop, which never asks the file's size in advance.
constexpr size_t kReadChunk = 64 * 1024;

}  // namespace

std::string TempFolder::join(std::string_view relative) const { return base::join_path(path_, relative); }

// Makes missing parent folders first, so a fixture can be written at any depth in one call;
// kCreateAlways then empties any file already there.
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

// Appends chunks until read_some returns zero bytes, which returns everything gathered; a read
// error drops the bytes read so far.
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

}  // namespace varnel::platform::testing
