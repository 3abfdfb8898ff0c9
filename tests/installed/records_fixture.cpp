/*
 * Supplies the shared fixture for installed-record tests. The fake host logs each call it
 * receives. StoreMod writes a sample mod's texts into the manager's data store under the section
 * and key names the records read. SetInstall gives the manager the game folder and the installer
 * and uninstaller names. The registry helpers turn a missing value into a marker ("<missing>", -1
 * or an empty list), so assertions compare plain values.
 */
#include "installed/records_fixture.h"

#include "base/bytes.h"
#include "base/md5.h"
#include "base/path_text.h"
#include "inifiles/mem_ini_file.h"

namespace varnel::installed::testing {

bool FakeHost::WriteMetka(const std::string& archive_path) {
  // Archive paths are kept in call order and the preset answer is returned, so a test can both
  // steer the outcome and inspect the calls.
  metka_calls.push_back(archive_path);
  return metka_answer;
}

RecordsTest::RecordsTest() : manager(platform::native_file_system()) {}

void RecordsTest::StoreMod(const SampleMod& mod) {
  inifiles::TSPMemIniFile& data = manager.ModData();
  data.WriteString("MOD_DESCRIPTION", "MOD_NAME", mod.name);
  data.WriteString("MOD_DESCRIPTION", "ID_MOD", mod.id_mod);
  data.WriteString("MOD_DESCRIPTION", "ID_GAME", mod.id_game);
  data.WriteString("MOD_DESCRIPTION", "PUBLISH", mod.publish);
  // As the description record keeps it: the bytes with their terminating zero.
  std::vector<uint8_t> bytes(mod.description.begin(), mod.description.end());
  // This trailing zero is what read_mod_facts is expected to drop when it reads the description
  // back.
  bytes.push_back(0);
  data.WriteBinaryStream("MOD_DESCRIPTION", "DESCRIPTION", base::MemoryStream(std::move(bytes)));
  data.WriteString("AUTOR_DESCRIPTION", "AUTOR_NAME", mod.author);
  data.WriteString("AUTOR_DESCRIPTION", "AUTOR_MAIL", mod.mail);
  data.WriteString("AUTOR_DESCRIPTION", "AUTOR_WEB", mod.web);
  data.WriteString("UPLOADER_DESCRIPTION", "UPLOADER_NAME", mod.uploader);
  // An empty replaced_model writes no RPM entry at all, so the reader's missing-entry default
  // applies.
  if (!mod.replaced_model.empty()) data.WriteString("RPM", "REPLASE_MODEL", mod.replaced_model);
}

void RecordsTest::SetInstall(std::string_view game_folder, std::string_view installer) {
  manager.wGamePath(game_folder);
  manager.wFileName(std::string(installer));
  // The uninstaller path is built from the game path as the manager returns it, joined with
  // Torlane\Uninstall and the installer's file name. With the default installer C:\Downloads\New
  // Carcols.exe the last part is "Uninstall New Carcols.exe".
  manager.uninstall_file_name =
      base::join_path(manager.rGamePath(), "Torlane\\Uninstall " + base::file_name_part(installer));
}

std::string RecordsTest::AccountKey(std::string_view folder) {
  // The key name is the MD5 hex of the folder text exactly as given, so a trailing separator or
  // different letter case gives a different key.
  return std::string(kGameKey) + "\\" + base::MD5Hex(folder);
}

std::string RecordsTest::Text(std::string_view key, std::string_view name, bool machine) {
  const auto root = machine ? platform::RegistryRoot::kLocalMachine : platform::RegistryRoot::kCurrentUser;
  auto text = registry.read_string(root, key, name);
  return text ? *text : "<missing>";
}

int64_t RecordsTest::Number(std::string_view key, std::string_view name) {
  auto number = registry.read_dword(platform::RegistryRoot::kLocalMachine, key, name);
  // The DWORD is widened to 64 bits, so -1 marks a missing value without clashing with any 32-bit
  // value.
  return number ? static_cast<int64_t>(*number) : -1;
}

std::vector<std::string> RecordsTest::ValueNames(std::string_view key) {
  std::vector<std::string> names;
  auto values = registry.list_values(platform::RegistryRoot::kLocalMachine, key);
  // A key that cannot be listed gives an empty vector, the same as a key without values.
  if (values) {
    for (const auto& value : *values) names.push_back(value.name);
  }
  return names;
}

}  // namespace varnel::installed::testing
