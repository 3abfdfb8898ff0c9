// The SQLite linked into the program (every platform but Windows).
#include "installed/sqlite_api.h"

namespace varnel::installed {

namespace {

// Every slot points at the SQLite functions linked into the program, so none stays null and
// nothing is resolved at run time.
class LinkedSqlite final : public SqliteLibrary {
 public:
  LinkedSqlite() {
    api_.open_v2 = &sqlite3_open_v2;
    api_.close = &sqlite3_close;
    api_.exec = &sqlite3_exec;
    api_.prepare_v2 = &sqlite3_prepare_v2;
    api_.bind_int64 = &sqlite3_bind_int64;
    api_.bind_text = &sqlite3_bind_text;
    api_.step = &sqlite3_step;
    api_.column_count = &sqlite3_column_count;
    api_.column_text = &sqlite3_column_text;
    api_.finalize = &sqlite3_finalize;
    api_.errmsg = &sqlite3_errmsg;
    api_.last_insert_rowid = &sqlite3_last_insert_rowid;
    api_.busy_timeout = &sqlite3_busy_timeout;
  }
  // The table lives inside this object, so the returned reference stays valid only while the
  // object does.
  const SqliteApi& api() const override { return api_; }

 private:
  SqliteApi api_;
};

}  // namespace

// The path is ignored and this never fails.
base::Result<std::unique_ptr<SqliteLibrary>> load_sqlite_library(std::string_view) {
  return std::unique_ptr<SqliteLibrary>(std::make_unique<LinkedSqlite>());
}

}  // namespace varnel::installed
