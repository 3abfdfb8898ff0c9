/*
 * Tests TSQLiteClass, which opens the manager's database through the registered library path and
 * writes mod and game rows. The fixture creates the manager database before every test. Each test
 * opens it and drives GameId, SetValue with InsertMod or UpdateMod, ModExists or Exec. The results
 * are read back over a separate connection from the manager_database helpers. The cases cover
 * which files may be opened, binding of texts and integers, refusal of bad numbers and table
 * names, rollback after a failing statement, and resolving every library entry point.
 */
#include "installed/sqlite_class.h"

#include <gtest/gtest.h>

#include <set>

#include "installed/manager_database.h"
#include "platform/testing/test_files.h"

namespace varnel::installed {
namespace {

using testing::read_rows;
using testing::Row;

class SqliteClass : public testing::DatabaseTest {
 protected:
  SqliteClass() { testing::create_manager_database(database); }

  // Sets every column to a valid value for `mod_id` in game `game_id`.
  static void SetRow(TSQLiteClass& db, std::string_view game_id, std::string_view mod_id, std::string_view name) {
    // Number columns get 0 and text columns get "text", so every column holds a valid value before
    // the three key columns are overwritten.
    for (size_t i = 0; i < kModColumnCount; ++i) {
      db.SetValue(static_cast<ModColumn>(i), kModColumns[i].number ? "0" : "text");
    }
    db.SetValue(ModColumn::GAME_ID, game_id);
    db.SetValue(ModColumn::ID, mod_id);
    db.SetValue(ModColumn::NAME, name);
  }
};

TEST_F(SqliteClass, opens_only_a_database_that_holds_the_mod_table) {
  platform::FileSystem& files = platform::native_file_system();
  const std::string garbage = temp.join("garbage.db");
  // A file that exists but is not a SQLite database.
  ASSERT_TRUE(platform::testing::write_file(files, garbage, std::string(4096, 'x')));
  const std::string other = temp.join("other.db");
  // A real database without mod_description, so Open must check the schema and not only the file.
  testing::run_sql(other, "CREATE TABLE game_description (ID INTEGER PRIMARY KEY, NAME TEXT, PATH TEXT);");
  const std::string missing = temp.join("missing.db");

  const struct {
    std::string path;
    bool opens;
  } cases[] = {
      {database, true},
      {garbage, false},
      {other, false},
      {missing, false},
      {"mods.db", false},  // relative: would depend on the working folder
      {"\\\\server\\share\\mods.db", false},
      {"", false},
  };
  for (const auto& c : cases) {
    // A fresh wrapper for each case, so one case's connection state cannot affect the next.
    TSQLiteClass db(library);
    EXPECT_EQ(db.Open(c.path), c.opens) << c.path;
  }
  // Opening never creates the file the mod manager registered.
  EXPECT_FALSE(files.file_exists(missing));
}

TEST_F(SqliteClass, game_id_adds_the_folder_once_and_finds_it_again) {
  // The two existing folders take IDs 1 and 2, so the known folder returns 2 and the next new
  // folder gets 3.
  testing::run_sql(database, "INSERT INTO game_description (NAME, PATH) VALUES ('a', 'C:\\A\\'), ('b', 'C:\\B\\');");
  TSQLiteClass db(library);
  ASSERT_TRUE(db.Open(database));
  EXPECT_EQ(db.GameId("C:\\B\\"), "2");
  const std::string folder = "C:\\Игры\\O'Brien\\";
  EXPECT_EQ(db.GameId(folder), "3");
  // A second lookup finds the row the first one added instead of inserting a duplicate.
  EXPECT_EQ(db.GameId(folder), "3");
  const std::vector<Row> rows = read_rows(database, "game_description");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].at("NAME"), folder);
  EXPECT_EQ(rows[2].at("PATH"), folder);
  EXPECT_EQ(db.rLastValue(), "");
}

TEST_F(SqliteClass, a_folder_text_shaped_like_sql_matches_only_itself) {
  testing::run_sql(database, "INSERT INTO game_description (NAME, PATH) VALUES ('a', 'C:\\A\\');");
  TSQLiteClass db(library);
  ASSERT_TRUE(db.Open(database));
  // Texts shaped like SQL are bound as values. Each one becomes a new folder with the next ID,
  // without matching the existing row or changing the schema.
  EXPECT_EQ(db.GameId("x' OR '1'='1"), "2");
  EXPECT_EQ(db.GameId("'; DROP TABLE game_description; --"), "3");
  EXPECT_EQ(read_rows(database, "game_description").size(), 3u);
}

TEST_F(SqliteClass, game_id_is_the_new_rows_even_when_larger_ids_exist) {
  // An ID assigned by the manager above the row ids of later inserts.
  testing::run_sql(database,
                   "DROP TABLE game_description;"
                   "CREATE TABLE game_description (ID INTEGER, NAME TEXT, PATH TEXT);"
                   "INSERT INTO game_description (ID, NAME, PATH) VALUES (90, 'a', 'C:\\A\\');");
  // The trigger rewrites the new row's ID to 7, below the existing 90, so GameId must return the
  // inserted row's own ID, not the largest one.
  testing::run_sql(database, "CREATE TRIGGER number AFTER INSERT ON game_description WHEN NEW.ID IS NULL BEGIN "
                             "UPDATE game_description SET ID = 7 WHERE rowid = NEW.rowid; END;");
  TSQLiteClass db(library);
  ASSERT_TRUE(db.Open(database));
  EXPECT_EQ(db.GameId("C:\\New\\"), "7");
}

TEST_F(SqliteClass, tricky_texts_are_stored_unchanged) {
  // Quotes, Cyrillic with guillemets, an SQL fragment, parameter markers in each SQLite style, and
  // control characters.
  const std::string texts[] = {
      "O'Brien's \"Carcols\"",
      "Жигули ВАЗ-2107 «Классика»",
      "'); DROP TABLE mod_description; --",
      "?1 ?2 :name @x $y",
      "line\r\nbreak\ttab",
  };
  TSQLiteClass db(library);
  ASSERT_TRUE(db.Open(database));
  int64_t id = 1;
  for (const std::string& text : texts) {
    SetRow(db, "5", std::to_string(id++), text);
    db.SetValue(ModColumn::DESCRIPTION, text);
    // rLastError is streamed, so a failing insert shows the library's message.
    ASSERT_TRUE(db.InsertMod("mod_description")) << db.rLastError();
  }
  const std::vector<Row> rows = read_rows(database, "mod_description");
  ASSERT_EQ(rows.size(), std::size(texts));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].at("NAME"), texts[i]);
    EXPECT_EQ(rows[i].at("DESCRIPTION"), texts[i]);
  }
}

TEST_F(SqliteClass, number_columns_are_bound_as_integers) {
  TSQLiteClass db(library);
  ASSERT_TRUE(db.Open(database));
  SetRow(db, "5", "15067", "x");
  // -1 is still a valid integer for a number column.
  db.SetValue(ModColumn::PUBLISHED, "-1");
  ASSERT_TRUE(db.InsertMod("mod_description"));
  // read_rows returns only text, so each column's storage class is first copied into a table with
  // typeof.
  testing::run_sql(database, "CREATE TABLE kinds AS SELECT typeof(GAME_ID) AS g, typeof(ID) AS i, typeof(PUBLISHED) "
                             "AS p, typeof(NAME) AS n FROM mod_description;");
  const std::vector<Row> rows = read_rows(database, "kinds");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (Row{{"g", "integer"}, {"i", "integer"}, {"p", "integer"}, {"n", "text"}}));
}

TEST_F(SqliteClass, a_number_column_without_a_number_or_a_strange_table_name_writes_nothing) {
  TSQLiteClass db(library);
  ASSERT_TRUE(db.Open(database));
  // Empty text, trailing letters, an SQL fragment and a value beyond the 64-bit range are each
  // refused before anything is written, for both insert and update.
  for (std::string_view bad : {"", "12a", "1 OR 1=1", "99999999999999999999"}) {
    SetRow(db, "5", "15067", "x");
    db.SetValue(ModColumn::CATEGORY, bad);
    EXPECT_FALSE(db.InsertMod("mod_description")) << bad;
    EXPECT_FALSE(db.UpdateMod("mod_description")) << bad;
  }
  SetRow(db, "5", "15067", "x");
  // Table names carrying extra SQL or quotes are refused as well.
  EXPECT_FALSE(db.InsertMod("mod_description; DROP TABLE game_description"));
  EXPECT_FALSE(db.InsertMod("\"mod_description\""));
  EXPECT_TRUE(read_rows(database, "mod_description").empty());
  EXPECT_EQ(read_rows(database, "game_description").size(), 0u);
}

TEST_F(SqliteClass, the_mods_own_row_is_keyed_by_game_and_mod) {
  TSQLiteClass db(library);
  ASSERT_TRUE(db.Open(database));
  SetRow(db, "5", "100", "first");
  ASSERT_TRUE(db.InsertMod("mod_description"));
  SetRow(db, "5", "200", "second");
  ASSERT_TRUE(db.InsertMod("mod_description"));

  const struct {
    std::string_view game;
    std::string_view mod;
    bool exists;
  } cases[] = {
      {"5", "100", true}, {"5", "200", true}, {"6", "100", false}, {"5", "300", false}, {"", "100", false},
      {"5", "x", false},
  };
  // A row matches only when both GAME_ID and ID match; an empty game or a non-numeric mod ID finds
  // nothing.
  for (const auto& c : cases) EXPECT_EQ(db.ModExists(c.game, c.mod), c.exists) << c.game << "/" << c.mod;

  SetRow(db, "5", "200", "second, updated");
  // UpdateMod selects the row by the game and mod values set, leaving the other mod's row
  // untouched.
  ASSERT_TRUE(db.UpdateMod("mod_description"));
  const std::vector<Row> rows = read_rows(database, "mod_description");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("NAME"), "first");
  EXPECT_EQ(rows[1].at("NAME"), "second, updated");
}

TEST_F(SqliteClass, a_failing_statement_is_rolled_back_and_reported) {
  TSQLiteClass db(library);
  ASSERT_TRUE(db.Open(database));
  // A statement on a missing table fails and leaves a message in rLastError.
  EXPECT_FALSE(db.Exec("INSERT INTO no_such_table VALUES (1)"));
  EXPECT_NE(db.rLastError(), "");
  // The connection is usable afterwards: no transaction was left open.
  const SqlValue folder[] = {std::string("C:\\A\\")};
  // ?1 appears twice, so the one bound value fills both NAME and PATH.
  EXPECT_TRUE(db.Exec("INSERT INTO game_description (NAME, PATH) VALUES (?1, ?1)", folder));
  EXPECT_TRUE(db.Exec("SELECT PATH FROM game_description"));
  // After the SELECT, rLastValue holds the selected PATH.
  EXPECT_EQ(db.rLastValue(), "C:\\A\\");
}

TEST(SqliteEntryPoints, every_entry_point_must_be_found) {
  std::set<std::string> asked;
  int marker = 0;
  // Every name gets a non-null address, so the resolver can complete its table while the set
  // records every name it asked for.
  auto all = resolve_sqlite_api([&](const char* name) -> void* {
    asked.insert(name);
    return &marker;
  });
  ASSERT_TRUE(all);
  EXPECT_TRUE(asked.count("sqlite3_prepare_v2"));
  EXPECT_TRUE(asked.count("sqlite3_bind_text"));
  EXPECT_NE(all->step, nullptr);

  // Withholding each asked name in turn must make resolution fail with code 127 and a message
  // naming that entry point.
  for (const std::string& missing : asked) {
    auto api = resolve_sqlite_api([&](const char* name) -> void* { return missing == name ? nullptr : &marker; });
    ASSERT_FALSE(api) << missing;
    EXPECT_EQ(api.code(), 127u);
    EXPECT_NE(api.error().message.find(missing), std::string::npos);
  }
}

}  // namespace
}  // namespace varnel::installed
