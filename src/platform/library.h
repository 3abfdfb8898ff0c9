#pragma once
// Libraries loaded while the program runs, by absolute path only: never through the
// system's search for a bare name (working folder, program folder, search path), which would
// let any file of that name be loaded in the library's place.
#include <memory>
#include <string_view>

#include "base/result.h"

namespace varnel::platform {

class Library {
 public:
  virtual ~Library() = default;
  // The exported entry point of that name; null when the library has none.
  virtual void* symbol(const char* name) const = 0;
};

// Errors: 87 for a path that is not absolute (with a drive or a UNC share), the system's own
// code (126 module not found, 193 not a library for this processor...) when loading fails.
// Available on Windows.
base::Result<std::unique_ptr<Library>> load_library(std::string_view absolute_path);

}  // namespace varnel::platform
