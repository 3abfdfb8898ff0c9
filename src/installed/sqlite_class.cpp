/*
 * Wraps one SQLite connection to the mod manager's database. The constructor loads the library,
 * and Open checks the path and that the mod table exists. GameId, ModExists, InsertMod and
 * UpdateMod then run statements built here, with every value bound as a parameter. Exec wraps a
 * single Query in begin/commit and rolls it back on failure; Query prepares, binds, steps once and
 * finalizes. SetValue fills the column texts, which RowParameters turns into integers or text by
 * kModColumns. Failures keep SQLite's code and message in last_result_ and last_error_.
 */
#include "installed/sqlite_class.h"

#include <charconv>
#include <climits>

#include "installed/mod_facts.h"
#include "platform/paths.h"

namespace varnel::installed {

namespace {

// How long a statement waits while the mod manager holds the database locked.
constexpr int kBusyTimeoutMilliseconds = 2000;
// Open stores this in last_value_ before checking for the table. If the SELECT returns no row, the
// value stays "null" and Open fails.
constexpr std::string_view kNoValue = "null";

// "X:\" and at least one more character.
constexpr size_t kDrivePrefixLength = 3;

// The path must be longer than the prefix: "C:\" alone is rejected and "c:\db" is accepted.
// Nothing after the prefix is checked.
bool is_drive_path(std::string_view path) {
  if (path.size() <= kDrivePrefixLength) return false;
  const bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
  return letter && path[1] == ':' && path[2] == '\\';
}

// Table names cannot be bound: only plain identifiers are accepted, and they are quoted.
bool is_identifier(std::string_view name) {
  // The name must be non-empty and not start with a digit; after that only letters, digits and '_'
  // are allowed. Such a name cannot contain a quote that would break quoted().
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// SQLite numbers parameters from 1, so column index 0 becomes "?1".
std::string parameter(size_t index) { return "?" + std::to_string(index + 1); }

// The whole text must be one decimal integer that fits int64_t: "-5" is accepted, while "", " 12",
// "+3" and "12a" are rejected.
bool parse_integer(std::string_view text, int64_t& value) {
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc() && stop == end;
}

// Builds INSERT INTO "mod_description" ("GAME_ID", ..., "LINK_NEWS") VALUES (?1, ..., ?18), naming
// the columns in kModColumns order.
std::string insert_statement(std::string_view table) {
  std::string names;
  std::string marks;
  for (size_t i = 0; i < kModColumnCount; ++i) {
    if (i != 0) {
      names += ", ";
      marks += ", ";
    }
    names += quoted(kModColumns[i].name);
    marks += parameter(i);
  }
  return "INSERT INTO " + quoted(table) + " (" + names + ") VALUES (" + marks + ")";
}

// The WHERE clause reuses ?1 (GAME_ID) and ?3 (ID), the same parameters the SET writes, so the key
// columns are rewritten with their own values.
std::string update_statement(std::string_view table) {
  std::string sets;
  for (size_t i = 0; i < kModColumnCount; ++i) {
    if (i != 0) sets += ", ";
    sets += quoted(kModColumns[i].name) + " = " + parameter(i);
  }
  const auto where = [](ModColumn column) {
    return quoted(kModColumns[column_index(column)].name) + " = " + parameter(column_index(column));
  };
  return "UPDATE " + quoted(table) + " SET " + sets + " WHERE " + where(ModColumn::GAME_ID) + " AND " +
         where(ModColumn::ID);
}

}  // namespace

// On failure api_ stays null, so Open returns false while the load error is kept in last_error_.
TSQLiteClass::TSQLiteClass(std::string_view library_path) {
  auto library = load_sqlite_library(library_path);
  if (!library) {
    last_error_ = library.error().message;
    return;
  }
  library_ = std::move(*library);
  api_ = &library_->api();
}

TSQLiteClass::~TSQLiteClass() { Close(); }

// db_ is reset so a later Close, such as the destructor's, does nothing.
void TSQLiteClass::Close() {
  if (db_ != nullptr) api_->close(db_);
  db_ = nullptr;
}

void TSQLiteClass::Fail(int result) {
  last_result_ = result;
  if (db_ != nullptr) last_error_ = api_->errmsg(db_);
}

bool TSQLiteClass::Open(std::string_view database_path) {
  // Opening again first closes any connection that is already open.
  Close();
  if (api_ == nullptr) return false;
  // The path comes from the registry: only a full path on a drive names a database file.
  const std::string native = is_drive_path(database_path) ? platform::native_path_from_windows(database_path) : "";
  if (native.empty()) {
    last_error_ = "not a full path: \"" + clean_text(database_path) + "\"";
    return false;
  }
  // Opened without creating: a missing database is the mod manager's to make.
  const int result = api_->open_v2(native.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
  if (result != SQLITE_OK) {
    Fail(result);
    Close();
    return false;
  }
  // The return value is ignored.
  api_->busy_timeout(db_, kBusyTimeoutMilliseconds);
  last_value_ = kNoValue;
  const SqlValue name[] = {std::string(kModTable)};
  // A row whose name equals the table replaces the sentinel; no row leaves it, and the check
  // fails.
  if (!Exec("SELECT name FROM sqlite_master WHERE name = ?1", name) || last_value_ == kNoValue) {
    Close();
    return false;
  }
  return true;
}

// No callback and no error text are requested; only SQLite's result code comes back.
int TSQLiteClass::Run(const char* sql) { return api_->exec(db_, sql, nullptr, nullptr, nullptr); }

int TSQLiteClass::Query(std::string_view sql, std::span<const SqlValue> parameters, std::string* first, bool* found) {
  if (found != nullptr) *found = false;
  sqlite3_stmt* statement = nullptr;
  // The byte length is passed, so the view need not be null-terminated.
  int result = api_->prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
  // Binding stops at the first failure, because the loop condition also checks result.
  for (size_t i = 0; result == SQLITE_OK && i < parameters.size(); ++i) {
    const int index = static_cast<int>(i + 1);
    if (const int64_t* number = std::get_if<int64_t>(&parameters[i])) {
      result = api_->bind_int64(statement, index, *number);
    } else {
      const std::string& text = std::get<std::string>(parameters[i]);
      // SQLITE_STATIC means SQLite keeps a pointer to the text rather than a copy. The text
      // outlives its use because the statement is finalized before this method returns.
      result = text.size() > INT_MAX ? SQLITE_TOOBIG
                                     : api_->bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                                                       SQLITE_STATIC);
    }
  }
  if (result == SQLITE_OK) {
    result = api_->step(statement);
    if (result == SQLITE_ROW) {
      // Only the first column of the first row is read. A NULL column gives an empty string.
      const unsigned char* text = api_->column_count(statement) > 0 ? api_->column_text(statement, 0) : nullptr;
      if (first != nullptr) first->assign(text != nullptr ? reinterpret_cast<const char*>(text) : "");
      if (found != nullptr) *found = true;
      // The statement is stepped only once: any further rows are never read. A row result and
      // SQLITE_DONE both count as success.
      result = SQLITE_OK;
    } else if (result == SQLITE_DONE) {
      result = SQLITE_OK;
    }
  }
  if (result != SQLITE_OK) Fail(result);
  // The statement is finalized on every path. If prepare failed, the statement is still null and
  // is skipped.
  if (statement != nullptr) api_->finalize(statement);
  return result;
}

bool TSQLiteClass::Exec(std::string_view sql, std::span<const SqlValue> parameters) {
  if (db_ == nullptr) return false;
  // An explicit transaction lets a failed statement be undone with rollback.
  last_result_ = Run("begin;");
  if (last_result_ != SQLITE_OK) {
    Fail(last_result_);
    return false;
  }
  std::string first;
  bool found = false;
  const int result = Query(sql, parameters, &first, &found);
  if (result != SQLITE_OK) {
    Run("rollback;");
    return false;
  }
  // With no row, last_value_ keeps its earlier value, which Open's sentinel check relies on.
  if (found) last_value_ = std::move(first);
  last_result_ = Run("commit;");
  if (last_result_ != SQLITE_OK) {
    Fail(last_result_);
    Run("rollback;");
    return false;
  }
  return true;
}

std::string TSQLiteClass::GameId(std::string_view game_folder) {
  last_value_.clear();
  if (db_ == nullptr) return "";
  const SqlValue folder[] = {clean_text(game_folder)};
  std::string id;
  bool found = false;
  // Looking the folder up runs outside a transaction. The folder text passes through clean_text
  // first.
  if (Query("SELECT ID FROM game_description WHERE PATH = ?1", folder, &id, &found) != SQLITE_OK) return "";
  if (!found) {
    // The new row is found again by the row id of this connection's insert, not by the
    // largest ID, which another writer may have added meanwhile.
    if (!Exec("INSERT INTO game_description (NAME, PATH) VALUES (?1, ?1)", folder)) return "";
    // last_insert_rowid reports the rowid of this connection's own most recent insert.
    const SqlValue row[] = {static_cast<int64_t>(api_->last_insert_rowid(db_))};
    if (Query("SELECT ID FROM game_description WHERE rowid = ?1", row, &id, &found) != SQLITE_OK || !found) return "";
  }
  // Clears what Exec's insert left in last_value_.
  last_value_.clear();
  return id;
}

bool TSQLiteClass::ModExists(std::string_view game_id, std::string_view mod_id) {
  int64_t game = 0;
  int64_t mod = 0;
  // Ids that are not integers count as "no row" without querying the database.
  if (db_ == nullptr || !parse_integer(game_id, game) || !parse_integer(mod_id, mod)) return false;
  const SqlValue key[] = {game, mod};
  bool found = false;
  return Query("SELECT ID FROM mod_description WHERE GAME_ID = ?1 AND ID = ?2", key, nullptr, &found) == SQLITE_OK &&
         found;
}

void TSQLiteClass::SetValue(ModColumn column, std::string_view text) {
  values_[column_index(column)] = clean_text(text);
}

// A number column holding "42" becomes 42. An empty or non-numeric text fails the whole row before
// any statement runs.
bool TSQLiteClass::RowParameters(std::array<SqlValue, kModColumnCount>& out) const {
  for (size_t i = 0; i < kModColumnCount; ++i) {
    if (!kModColumns[i].number) {
      out[i] = values_[i];
      continue;
    }
    int64_t number = 0;
    if (!parse_integer(values_[i], number)) return false;
    out[i] = number;
  }
  return true;
}

bool TSQLiteClass::InsertMod(std::string_view table) {
  std::array<SqlValue, kModColumnCount> row;
  // Both checks happen before the database is touched, so a rejected row leaves it unchanged.
  if (!is_identifier(table) || !RowParameters(row)) {
    last_error_ = "not a table name, or a number column without a number";
    return false;
  }
  return Exec(insert_statement(table), row);
}

bool TSQLiteClass::UpdateMod(std::string_view table) {
  std::array<SqlValue, kModColumnCount> row;
  // Same checks as InsertMod; a rejected row leaves the database unchanged.
  if (!is_identifier(table) || !RowParameters(row)) {
    last_error_ = "not a table name, or a number column without a number";
    return false;
  }
  return Exec(update_statement(table), row);
}

}  // namespace varnel::installed
