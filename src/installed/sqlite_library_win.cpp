// Windows: the SQLite library the mod manager registers, loaded at run time by its absolute
// path only, so that no other file of that name (in the working folder, beside the
// installer, on the search path) can be loaded in its place.
#include <utility>

#include "installed/sqlite_api.h"
#include "platform/library.h"

namespace varnel::installed {

namespace {

class LoadedSqlite final : public SqliteLibrary {
 public:
  LoadedSqlite(std::unique_ptr<platform::Library> library, SqliteApi api)
      : library_(std::move(library)), api_(api) {}
  const SqliteApi& api() const override { return api_; }

 private:
  std::unique_ptr<platform::Library> library_;  // released last, after every use of api_
  SqliteApi api_;
};

}  // namespace

base::Result<std::unique_ptr<SqliteLibrary>> load_sqlite_library(std::string_view library_path) {
  auto library = platform::load_library(library_path);
  if (!library) return library.error();
  platform::Library& loaded = **library;
  auto api = resolve_sqlite_api([&loaded](const char* name) { return loaded.symbol(name); });
  if (!api) return api.error();
  return std::unique_ptr<SqliteLibrary>(std::make_unique<LoadedSqlite>(std::move(*library), *api));
}

}  // namespace varnel::installed
