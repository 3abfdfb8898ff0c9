#pragma once
// The SQLite 3 entry points the mod database uses, as one table of functions, so that the
// same code runs on the SQLite linked into the program (Linux) and on the library the mod
// manager registers, loaded at run time (Windows).
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string_view>

#include "base/result.h"

namespace varnel::installed {

struct SqliteApi {
  int (*open_v2)(const char* file_name, sqlite3** db, int flags, const char* vfs) = nullptr;
  int (*close)(sqlite3* db) = nullptr;
  int (*exec)(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**), void* context,
              char** error) = nullptr;
  int (*prepare_v2)(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** statement, const char** tail) = nullptr;
  int (*bind_int64)(sqlite3_stmt* statement, int index, sqlite3_int64 value) = nullptr;
  int (*bind_text)(sqlite3_stmt* statement, int index, const char* text, int bytes,
                   void (*destructor)(void*)) = nullptr;
  int (*step)(sqlite3_stmt* statement) = nullptr;
  int (*column_count)(sqlite3_stmt* statement) = nullptr;
  const unsigned char* (*column_text)(sqlite3_stmt* statement, int column) = nullptr;
  int (*finalize)(sqlite3_stmt* statement) = nullptr;
  const char* (*errmsg)(sqlite3* db) = nullptr;
  sqlite3_int64 (*last_insert_rowid)(sqlite3* db) = nullptr;
  int (*busy_timeout)(sqlite3* db, int milliseconds) = nullptr;
};

// Fills the table from a library's exported symbols, looked up by their SQLite names.
// Fails (127, naming the entry point) when any of them is missing.
using SymbolLookup = std::function<void*(const char* name)>;
base::Result<SqliteApi> resolve_sqlite_api(const SymbolLookup& lookup);

// The SQLite library the database is reached through; released when the object goes.
class SqliteLibrary {
 public:
  virtual ~SqliteLibrary() = default;
  virtual const SqliteApi& api() const = 0;
};

// Loads the SQLite library registered by the mod manager. On Windows the file is loaded by
// its absolute path only (never through the library search path) and every entry point
// must be present. Elsewhere the SQLite linked into the program serves and the path is
// not used: any SQLite 3 build behaves the same for these statements.
base::Result<std::unique_ptr<SqliteLibrary>> load_sqlite_library(std::string_view library_path);

}  // namespace varnel::installed
