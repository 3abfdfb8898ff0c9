/*
 * Fills a SqliteApi function table through a caller-supplied symbol lookup, one SQLite name at a
 * time. resolve_one stores each found address into its slot and notes the first name that could
 * not be found. Every entry point is tried even after a miss, and any miss turns the whole result
 * into one error naming that first missing entry point.
 */
#include "installed/sqlite_api.h"

#include <string>

namespace varnel::installed {

namespace {

constexpr uint32_t kProcNotFound = 127;  // Windows: the entry point is missing

template <class Function>
bool resolve_one(const SymbolLookup& lookup, const char* name, Function& slot, std::string& missing) {
  // A null address counts as a missing entry point, and its slot keeps its nullptr default.
  void* address = lookup(name);
  if (address == nullptr) {
    if (missing.empty()) missing = name;
    return false;
  }
  // The void* address is cast straight to the slot's function-pointer type.
  slot = reinterpret_cast<Function>(address);
  return true;
}

}  // namespace

base::Result<SqliteApi> resolve_sqlite_api(const SymbolLookup& lookup) {
  SqliteApi api;
  std::string missing;
  // If, for example, sqlite3_exec and sqlite3_step were both absent, the error would name only
  // sqlite3_exec, the first one tried.
  resolve_one(lookup, "sqlite3_open_v2", api.open_v2, missing);
  resolve_one(lookup, "sqlite3_close", api.close, missing);
  resolve_one(lookup, "sqlite3_exec", api.exec, missing);
  resolve_one(lookup, "sqlite3_prepare_v2", api.prepare_v2, missing);
  resolve_one(lookup, "sqlite3_bind_int64", api.bind_int64, missing);
  resolve_one(lookup, "sqlite3_bind_text", api.bind_text, missing);
  resolve_one(lookup, "sqlite3_step", api.step, missing);
  resolve_one(lookup, "sqlite3_column_count", api.column_count, missing);
  resolve_one(lookup, "sqlite3_column_text", api.column_text, missing);
  resolve_one(lookup, "sqlite3_finalize", api.finalize, missing);
  resolve_one(lookup, "sqlite3_errmsg", api.errmsg, missing);
  resolve_one(lookup, "sqlite3_last_insert_rowid", api.last_insert_rowid, missing);
  resolve_one(lookup, "sqlite3_busy_timeout", api.busy_timeout, missing);
  if (!missing.empty()) {
    return base::make_error(kProcNotFound, "the SQLite library has no entry point \"" + missing + "\"");
  }
  return api;
}

}  // namespace varnel::installed
