// The mod's row in the mod manager's database, with the registry record as the fallback.
#include <exception>

#include "engine/action_manager.h"
#include "inifiles/mem_ini_file.h"
#include "installed/mod_records.h"
#include "engine/registry_layout.h"
#include "installed/sqlite_class.h"

namespace varnel::installed {

using namespace engine::registry_layout;

// Both values under the manager key on the local machine must be present. If either is missing
// there are no paths, and SaveModInfo goes straight to the registry record.
std::optional<ManagerDatabasePaths> ReadManagerDatabasePaths(platform::Registry& registry) {
  auto database = registry.read_string(RegistryRoot::kLocalMachine, kManagerKey, kManagerDatabaseValue);
  auto library = registry.read_string(RegistryRoot::kLocalMachine, kManagerKey, kManagerLibraryValue);
  if (!database || !library) return std::nullopt;
  return ManagerDatabasePaths{std::move(*database), std::move(*library)};
}

// The database row is tried first. Every way it can fail ends in SaveModInfoToRegisry: no paths,
// WriteModRow returning false, or a std::exception. Only that registry write's failure is returned
// as an error.
base::Result<RecordedIn> ModRecords::SaveModInfo() {
  // The facts are read once, so the database row and the registry record describe the same mod.
  const ModFacts facts = read_mod_facts(manager_.ModData());
  if (auto paths = ReadManagerDatabasePaths(registry_)) {
    bool written = false;
    try {
      // Only std::exception is caught here, so any other thrown type still leaves this method.
      written = WriteModRow(*paths, facts);
    } catch (const std::exception&) {
      written = false;  // the registry record below takes its place
    }
    if (written) return RecordedIn::kDatabase;
  }
  base::Status saved = SaveModInfoToRegisry(installer_base_name(manager_.rFileName()), manager_.game_name,
                                            manager_.rGamePath(), facts.id_mod);
  if (!saved) return saved.error();
  return RecordedIn::kRegistry;
}

// False when the row could not be written: the mod is then recorded in the registry, so
// that the mod manager lists it either way.
bool ModRecords::WriteModRow(const ManagerDatabasePaths& paths, const ModFacts& facts) {
  // The connection is closed and the library released when this object goes out of scope, on every
  // return below.
  TSQLiteClass database(paths.library);
  if (!database.Open(paths.database)) return false;
  const std::string game_id = database.GameId(manager_.rGamePath());
  // GameId returns "" when the game folder can neither be found nor added, so no row can be keyed.
  if (game_id.empty()) return false;

  // SetValue indexes by column, so the order here does not matter. Each of the 18 columns is set
  // once. GAME_ID, PUBLISHED, ID, DATE, CLEO and CATEGORY must hold decimal integers, or the
  // insert or update fails.
  const std::pair<ModColumn, std::string_view> row[] = {
      {ModColumn::GAME_ID, game_id},
      {ModColumn::PUBLISHED, facts.publish},
      {ModColumn::ID, facts.id_mod},
      {ModColumn::NAME, facts.mod_name},
      {ModColumn::DESCRIPTION, facts.description},
      {ModColumn::MODEL_NAME, kNoModel},
      {ModColumn::AUTOR, facts.author_name},
      {ModColumn::EMAIL, facts.author_mail},
      {ModColumn::SITE, facts.author_web},
      {ModColumn::VERSION, kInstallerVersionMark},
      {ModColumn::AUTOR_ID, facts.uploader_name},
      {ModColumn::DATE, kZero},
      {ModColumn::MARKA, ""},
      {ModColumn::MODEL, kNoModel},
      {ModColumn::CONVERTER, ""},
      {ModColumn::CLEO, kZero},
      {ModColumn::CATEGORY, facts.id_game},
      {ModColumn::LINK_NEWS, ""},
  };
  for (const auto& [column, text] : row) database.SetValue(column, text);
  // A non-integer id_mod makes ModExists false. InsertMod then also fails in RowParameters, so the
  // method returns false and the registry record is written instead.
  return database.ModExists(game_id, facts.id_mod) ? database.UpdateMod(kModTable) : database.InsertMod(kModTable);
}

}  // namespace varnel::installed
