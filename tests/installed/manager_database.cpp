/*
 * Builds and reads back a mod manager's SQLite database for the installed-record tests, using the
 * SQLite library directly instead of the code under test. Callers pass Windows-form paths, and
 * each helper converts them with the platform path mapping. Each helper opens its own connection
 * and closes it before returning, so no connection outlives a call and files can be deleted or
 * replaced between cases. DatabaseTest places the database and library paths under a Halden folder
 * in the fixture's temporary folder. Register writes the manager's key into the fixture's
 * registry, which the records read.
 */
#include "installed/manager_database.h"

#include <sqlite3.h>

#include "platform/paths.h"

namespace varnel::installed::testing {

namespace {

// The manager's two tables. mod_description declares no key, so the only row identity the helpers
// rely on is rowid.
constexpr std::string_view kSchema =
    "CREATE TABLE game_description (ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT, PATH TEXT);"
    "CREATE TABLE mod_description (GAME_ID INTEGER, PUBLISHED INTEGER, ID INTEGER, NAME TEXT, DESCRIPTION TEXT,"
    " MODEL_NAME TEXT, AUTOR TEXT, EMAIL TEXT, SITE TEXT, VERSION TEXT, AUTOR_ID TEXT, DATE INTEGER, MARKA TEXT,"
    " MODEL TEXT, CONVERTER TEXT, CLEO INTEGER, CATEGORY INTEGER, LINK_NEWS TEXT);";

// A failed open is recorded as a non-fatal gtest expectation that names the path, so the test
// keeps running and also reports later mismatches.
sqlite3* open_file(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  const int result = sqlite3_open_v2(platform::native_path_from_windows(path).c_str(), &db, flags, nullptr);
  EXPECT_EQ(result, SQLITE_OK) << path;
  return db;
}

}  // namespace

void run_sql(const std::string& path, std::string_view sql) {
  sqlite3* db = open_file(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  char* error = nullptr;
  // The error text is streamed only when sqlite3_exec set one; sqlite3_free afterwards releases it
  // and does nothing for a null pointer.
  EXPECT_EQ(sqlite3_exec(db, std::string(sql).c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error != nullptr ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

void create_manager_database(const std::string& path) { run_sql(path, kSchema); }

std::vector<Row> read_rows(const std::string& path, std::string_view table) {
  std::vector<Row> rows;
  sqlite3* db = open_file(path, SQLITE_OPEN_READONLY);
  sqlite3_stmt* statement = nullptr;
  // Ordering by rowid gives tests a fixed order to compare the n-th row against, independent of
  // the query plan.
  const std::string sql = "SELECT * FROM " + std::string(table) + " ORDER BY rowid";
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
  // A failed prepare leaves statement null; this check skips the loop, so an empty vector comes
  // back along with the recorded expectation failure.
  while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
    Row row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const unsigned char* text = sqlite3_column_text(statement, i);
      // Every column is read as text, so numbers come back as decimal strings, and NULL becomes
      // "<null>" so it stays distinct from an empty string.
      row[sqlite3_column_name(statement, i)] = text != nullptr ? reinterpret_cast<const char*>(text) : "<null>";
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

DatabaseTest::DatabaseTest() {
  // Only the folder is created here; the database file is left to each test, so cases can also
  // cover a missing file.
  database = temp.join("Halden\\mods.db");
  library = temp.join("Halden\\sqlite3.dll");
  EXPECT_TRUE(platform::native_file_system().create_folders(temp.join("Halden")));
}

// ASSERT_ macros return only from this helper, so the calling test continues even when a registry
// write failed.
void DatabaseTest::Register(std::string_view database_path, std::string_view library_path) {
  const auto root = platform::RegistryRoot::kLocalMachine;
  ASSERT_TRUE(registry.create_key(root, "SOFTWARE\\Halden"));
  if (!database_path.empty()) {
    ASSERT_TRUE(registry.write_string(root, "SOFTWARE\\Halden", "data", database_path));
  }
  if (!library_path.empty()) {
    ASSERT_TRUE(registry.write_string(root, "SOFTWARE\\Halden", "SQLite", library_path));
  }
}

}  // namespace varnel::installed::testing
