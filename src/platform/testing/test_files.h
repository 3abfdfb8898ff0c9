#pragma once
// Files for tests: a fresh temporary folder per test, and whole-file reads and writes to
// build fixtures and check results in a line.
#include <string>
#include <string_view>

#include "platform/files.h"

namespace varnel::platform::testing {

// A new empty folder below $TMPDIR (else /tmp), removed with all it holds when the object
// goes; links inside are removed, never followed. Ends the test program when no folder
// can be made, since no test could go on.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Windows form, ending in "\", for FileSystem calls.
  const std::string& path() const { return path_; }
  const std::string& native() const { return native_; }
  // The folder's path joined with a relative one ("/" or "\" separators).
  std::string join(std::string_view relative) const;

 private:
  std::string native_;
  std::string path_;
};

// Creates or replaces the file, creating missing folders on the way.
Status write_file(FileSystem& files, std::string_view path, std::string_view bytes);
Result<std::string> read_file(FileSystem& files, std::string_view path);

// A symbolic link at `link_path` (Windows form; its name is taken exactly as given, even
// when another spelling of it exists) pointing to `target`, a native path as the link
// should hold it (absolute, or relative to the link's folder).
Status create_link(std::string_view link_path, std::string_view target);

}  // namespace varnel::platform::testing
