#pragma once
// A mod manager's database for tests: the two tables the manager creates, made with
// SQLite directly, and the rows read back for comparison.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "installed/records_fixture.h"

namespace varnel::installed::testing {

using Row = std::map<std::string, std::string>;  // column name -> text ("<null>" for NULL)

// Creates the database file at the Windows-form path with the manager's tables.
void create_manager_database(const std::string& path);
// Runs statements on the file (test set-up only).
void run_sql(const std::string& path, std::string_view sql);
// The rows of `table` in row id order.
std::vector<Row> read_rows(const std::string& path, std::string_view table);

// The records over a temporary folder that holds a registered manager database.
class DatabaseTest : public RecordsTest {
 protected:
  DatabaseTest();
  // Writes the manager's registration; an empty text leaves that value out.
  void Register(std::string_view database, std::string_view library);

  std::string database;  // Windows-form path of the database file
  std::string library;
};

}  // namespace varnel::installed::testing
