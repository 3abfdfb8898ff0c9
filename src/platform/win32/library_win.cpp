// Libraries on Windows. The libraries a loaded one depends on are looked up in its own
// folder first (LOAD_WITH_ALTERED_SEARCH_PATH), as they would be beside its program.
#include <windows.h>

#include "platform/library.h"
#include "platform/win32/wide.h"

namespace varnel::platform {

namespace {

// Owns one loaded module and frees it when destroyed. Copying is deleted so each load is freed
// exactly once.
class LoadedLibrary final : public Library {
 public:
  explicit LoadedLibrary(HMODULE module) : module_(module) {}
  ~LoadedLibrary() override { ::FreeLibrary(module_); }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  // Returns null when the module does not export name.
  void* symbol(const char* name) const override {
    return reinterpret_cast<void*>(::GetProcAddress(module_, name));
  }

 private:
  HMODULE module_;
};

bool is_absolute(std::string_view path) {
  // For example, "C:\x" and "C:/x" count, but drive-relative "C:x" and rooted "\x" do not.
  const bool drive = path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  const bool share = path.starts_with("\\\\") || path.starts_with("//");
  return drive || share;
}

}  // namespace

base::Result<std::unique_ptr<Library>> load_library(std::string_view absolute_path) {
  // Relative names are refused before any system search, so a library is never picked up from the
  // search path.
  if (!is_absolute(absolute_path)) {
    return base::make_error(base::error::kInvalidParameter,
                            "a library is loaded by its absolute path only, not \"" + std::string(absolute_path) + "\"");
  }
  const std::wstring native = win32::long_path(absolute_path);
  if (native.empty()) return base::make_error(base::error::kPathNotFound, "no library at \"" + std::string(absolute_path) + "\"");
  HMODULE module = ::LoadLibraryExW(native.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) return win32::last_error("load library", absolute_path);
  return std::unique_ptr<Library>(std::make_unique<LoadedLibrary>(module));
}

}  // namespace varnel::platform
