#pragma once
// Files and folders: the only way the core reaches the disk. Paths are Windows-form texts
// ("\" separators, "X:\" drives); each implementation maps them to its native form at this
// boundary. Every call returns a Windows-style error code (base/result.h); nothing keeps a
// "last error" behind the caller's back.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"

namespace varnel::platform {

using base::Result;
using base::Status;

enum class Access { kRead, kWrite, kReadWrite };

// What other openers of the same file may do meanwhile (Windows sharing modes).
namespace share {
inline constexpr unsigned kNone = 0;
inline constexpr unsigned kRead = 1;
inline constexpr unsigned kWrite = 2;
inline constexpr unsigned kDelete = 4;
}  // namespace share

enum class Disposition {
  kOpenExisting,  // fails with 2 (or 3) when missing
  kCreateAlways,  // create, or truncate an existing file
  kOpenAlways,    // open, or create when missing
  kCreateNew,     // fails with 80 when it exists
};

enum class SeekFrom { kBegin, kCurrent, kEnd };

// Windows file attribute bits.
namespace attribute {
inline constexpr uint32_t kReadOnly = 0x1;
inline constexpr uint32_t kHidden = 0x2;
inline constexpr uint32_t kSystem = 0x4;
inline constexpr uint32_t kDirectory = 0x10;
inline constexpr uint32_t kArchive = 0x20;
inline constexpr uint32_t kNormal = 0x80;
}  // namespace attribute

// An open file. Reads and writes move the position; a short write is an error
// (112 when the disk is full), never a silent partial success.
class File : public base::ByteSource, public base::ByteSink {
 public:
  virtual Result<uint64_t> seek(int64_t offset, SeekFrom from) = 0;
  virtual Result<uint64_t> position() = 0;
  virtual Result<uint64_t> size() = 0;
  // Sets the end of the file at the current position.
  virtual Status truncate_here() = 0;
  // Forces what was written to the disk: after it returns, a power cut keeps the data.
  virtual Status flush() = 0;
  // Writes `data` at `offset` (beyond the end the file grows, the gap reads as zeros). The
  // position afterwards is not specified: seek before the next plain read or write.
  virtual Status write_at(uint64_t offset, std::span<const uint8_t> data);
  // Copies `count` bytes from this file's position to `target`'s position and moves both;
  // a file that ends first is an error (kHandleEof). Systems that copy between files in
  // the kernel do so; elsewhere the bytes pass through a buffer of kCopyChunkSize.
  virtual Status copy_to(File& target, uint64_t count);
  // The file that copy_to of another file writes `count` bytes into: a file standing in
  // front of another one readies it for that write (as its own write_all would) and hands
  // it out. Once asked, the copy goes to the file handed out.
  virtual Result<File*> write_target(uint64_t count) {
    (void)count;
    return this;
  }
};

inline constexpr size_t kCopyChunkSize = 1024 * 1024;

struct FolderEntry {
  std::string name;  // the component as it is spelled on disk
  bool is_folder = false;  // for a link: whether its target is a folder
  uint64_t size = 0;
  bool is_link = false;  // a symbolic link (Windows: a reparse point); walkers do not follow it
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual Result<std::unique_ptr<File>> open(std::string_view path, Access access, unsigned share_mode,
                                             Disposition disposition) = 0;
  virtual bool file_exists(std::string_view path) = 0;
  virtual bool folder_exists(std::string_view path) = 0;
  virtual Result<uint64_t> file_size(std::string_view path) = 0;
  virtual Status delete_file(std::string_view path) = 0;
  // Replaces `to` when it exists (the last step of a new-file-then-rename write).
  virtual Status rename(std::string_view from, std::string_view to) = 0;
  // A rename that has reached the disk when it returns (the last step of a journal). Where
  // the system cannot force a rename through, a plain rename.
  virtual Status rename_durably(std::string_view from, std::string_view to) { return rename(from, to); }
  virtual Result<uint32_t> attributes(std::string_view path) = 0;
  virtual Status set_attributes(std::string_view path, uint32_t attributes) = 0;
  // Creates the folder and every missing parent, with the spelling asked for.
  virtual Status create_folders(std::string_view path) = 0;
  // Removes an empty folder.
  virtual Status remove_folder(std::string_view path) = 0;
  virtual Result<std::vector<FolderEntry>> list(std::string_view folder) = 0;
  // The path with every link resolved, in Windows form; the longest existing prefix is
  // resolved and the missing rest appended unchanged.
  virtual Result<std::string> resolve(std::string_view path) = 0;
};

// The file system of this machine (posix or win32), created once per process.
FileSystem& native_file_system();

}  // namespace varnel::platform
