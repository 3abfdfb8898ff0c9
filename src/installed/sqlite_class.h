#pragma once
// TSQLiteClass: the mod manager's database, reached for a handful of statements while one
// mod is recorded. Every value reaches SQLite as a bound parameter of a prepared
// statement; no outside text is ever pasted into a statement.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "installed/mod_row.h"
#include "installed/sqlite_api.h"

namespace varnel::installed {

// A bound parameter: an integer or UTF-8 text.
using SqlValue = std::variant<int64_t, std::string>;

class TSQLiteClass {
 public:
  // Loads the SQLite library (load_sqlite_library); when that fails, Open fails.
  explicit TSQLiteClass(std::string_view library_path);
  // Closes the connection, then releases the library.
  ~TSQLiteClass();
  TSQLiteClass(const TSQLiteClass&) = delete;
  TSQLiteClass& operator=(const TSQLiteClass&) = delete;

  // Opens an existing database file (an absolute Windows-form path, "X:\..."; never
  // created) and checks that it holds `mod_description`. The working folder is not changed.
  bool Open(std::string_view database_path);
  // Runs one statement with its parameters inside "begin;" and "commit;". The first column
  // of the first row it returns becomes the last value. True only when the statement and
  // the commit both succeeded; a failed statement is rolled back.
  bool Exec(std::string_view sql, std::span<const SqlValue> parameters = {});
  // The `game_description` ID of the folder, adding a row (NAME and PATH := the folder)
  // when there is none; "" when it cannot be found or added.
  std::string GameId(std::string_view game_folder);
  // Whether the mod's own row for the game is present: `GAME_ID` and `ID` match.
  bool ModExists(std::string_view game_id, std::string_view mod_id);
  // Inserts the column values as a new row.
  bool InsertMod(std::string_view table);
  // Writes the column values over the mod's own row (`GAME_ID` and `ID` of the values).
  bool UpdateMod(std::string_view table);

  // The row's values, one text per column; number columns must hold decimal integers, or
  // the insert and the update fail without touching the database.
  void SetValue(ModColumn column, std::string_view text);
  const std::string& Value(ModColumn column) const { return values_[column_index(column)]; }

  const std::string& rLastValue() const { return last_value_; }
  int rLastResult() const { return last_result_; }
  // SQLite's message for the last failure, for diagnostics.
  const std::string& rLastError() const { return last_error_; }

 private:
  // Prepares, binds and steps the statement once; `first` receives the first column of the
  // first row when there is one. Returns SQLite's result (SQLITE_OK when it ran).
  int Query(std::string_view sql, std::span<const SqlValue> parameters, std::string* first, bool* found);
  int Run(const char* sql);
  bool RowParameters(std::array<SqlValue, kModColumnCount>& out) const;
  void Fail(int result);
  void Close();

  std::unique_ptr<SqliteLibrary> library_;  // declared first: released after the connection
  const SqliteApi* api_ = nullptr;
  sqlite3* db_ = nullptr;
  std::array<std::string, kModColumnCount> values_;
  std::string last_value_;
  int last_result_ = SQLITE_OK;
  std::string last_error_;
};

}  // namespace varnel::installed
