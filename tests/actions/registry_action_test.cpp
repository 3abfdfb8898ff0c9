// The registry action ("N7") through the run cycle: model keys below the game folder's
// account, their undo records, and an uninstall or rollback that gives the registry back.
#include <gtest/gtest.h>

#include "action_fixture.h"
#include "actions/delete_payload.h"
#include "actions/registry_action.h"
#include "engine/package_format.h"
#include "base/md5.h"
#include "platform/testing/memory_registry.h"

namespace varnel::actions {
namespace {

using platform::RegistryRoot;
using testing::copy_record;
using testing::Record;

// The game's key under the local-machine root; the account for game_ is a subkey of it named by
// the MD5 hex of game_.
constexpr std::string_view kGameKey = "SOFTWARE\\Torlane\\GTA San Andreas";

// Writes the entry count and then every entry. A refused entry fails the test through EXPECT, but
// the bytes written up to that point are still returned.
std::vector<uint8_t> registry_payload(const std::vector<TData>& entries) {
  base::MemorySink out;
  EXPECT_TRUE(write_registry_count(out, static_cast<uint32_t>(entries.size())));
  for (const TData& data : entries) EXPECT_TRUE(write_registry_entry(out, data));
  return out.take();
}

// Wraps the payload in a record with the identifier "N7".
Record registry_record(const std::vector<TData>& entries) { return {"N7", registry_payload(entries)}; }

// Every key and value of both roots, one line each, in the registry's order.
void dump_key(platform::Registry& registry, RegistryRoot root, const std::string& key, std::string& out) {
  out += "[" + std::string(platform::registry_root_name(root)) + (key.empty() ? "" : "\\" + key) + "]\n";
  auto values = registry.list_values(root, key);
  EXPECT_TRUE(values);
  for (const auto& value : values ? *values : std::vector<platform::RegistryValueInfo>{}) {
    std::string data = "<other type>";
    if (auto text = registry.read_string(root, key, value.name)) data = "\"" + *text + "\"";
    if (auto number = registry.read_dword(root, key, value.name)) data = "dword:" + std::to_string(*number);
    out += value.name + "=" + data + "\n";
  }
  auto subkeys = registry.list_subkeys(root, key);
  EXPECT_TRUE(subkeys);
  for (const std::string& subkey : subkeys ? *subkeys : std::vector<std::string>{}) {
    dump_key(registry, root, key.empty() ? subkey : key + "\\" + subkey, out);
  }
}

// Both roots in one text, so a before-and-after comparison also catches changes outside the game's
// keys.
std::string dump(platform::Registry& registry) {
  std::string out;
  for (RegistryRoot root : {RegistryRoot::kLocalMachine, RegistryRoot::kCurrentUser}) dump_key(registry, root, "", out);
  return out;
}

// One run of an installer program with the registry action.
struct RegistryInstaller {
  // All four actions share one manager. Each action's OnError and the manager's ErrorBox add to
  // this object's counters through a captured this, so the object must not move; it is always held
  // through a unique_ptr.
  RegistryInstaller(platform::FileSystem& files, platform::Registry& registry)
      : manager(files), description(files), copy(files), remove(files), action(registry, files) {
    for (engine::TRVAction* a : std::initializer_list<engine::TRVAction*>{&description, &copy, &remove, &action}) {
      a->wActionManager(&manager);
      a->OnError = [this](engine::TRVAction&) { ++errors; };
    }
    manager.ErrorBox = [this](const std::string& caption, const std::string& text) {
      boxes.push_back(caption + "|" + text);
    };
  }
  engine::TRVActionManager manager;
  records::TRVModDescriptionData description;
  TRVCopyAction copy;
  TRVActionDelete remove;
  TRVRegistry action;
  std::vector<std::string> boxes;
  int errors = 0;
};

class RegistryAction : public testing::ActionRun {
 protected:
  // Builds a package with a "V1" mod description followed by the given records and writes it to
  // the temp folder. It then loads and starts that package. before_start runs after every setting
  // here and just before Start, so it can override any of them, as game_name and OnProgress are
  // overridden below.
  std::unique_ptr<RegistryInstaller> install(const std::vector<Record>& records, bool automatic = true,
                                             const std::function<void(engine::TRVActionManager&)>& before_start = {}) {
    const std::string file = temp_.join("Mod.exe");
    const auto bytes = records::testing::build_package(
        {{"V1", records::testing::mod_description(records::testing::installer_header())}}, records);
    EXPECT_TRUE(platform::testing::write_file(platform::native_file_system(), file, std::string(bytes.begin(), bytes.end())));
    auto installer = std::make_unique<RegistryInstaller>(files_, registry_);
    engine::TRVActionManager& m = installer->manager;
    m.wFileName(file);
    m.LoadData();
    EXPECT_TRUE(m.LoadError()) << m.LoadError().error().message;
    m.wCurrentLanguage("EN");
    m.AutoInstall = automatic;
    // An automatic install edits game_; a manual one is given a separate output folder under temp.
    m.wGamePath(automatic ? game_ : temp_.join("out") + "\\");
    m.uninstall_file_name = uninstaller_;
    // An uninstaller is made only when none exists yet, so an uninstaller that is already there
    // keeps its bytes.
    m.create_uninstaller = !files_.file_exists(uninstaller_);
    if (before_start) before_start(m);
    m.Start();
    return installer;
  }

  // Loads the uninstaller the install wrote and runs it on game_; the loaded package must not
  // report itself as an installer.
  std::unique_ptr<RegistryInstaller> uninstall() {
    auto installer = std::make_unique<RegistryInstaller>(files_, registry_);
    engine::TRVActionManager& m = installer->manager;
    m.wFileName(uninstaller_);
    m.LoadData();
    EXPECT_TRUE(m.LoadError()) << m.LoadError().error().message;
    EXPECT_FALSE(m.Installator);
    m.wGamePath(game_);
    m.Start();
    return installer;
  }

  // Reads the uninstaller, or the journal when no uninstaller exists, and returns the identifiers
  // of its install records in order. A failure returns a single placeholder line, so the
  // comparison shows what went wrong.
  std::vector<std::string> undo_records() {
    // A run that was rolled back left its journal, not an uninstaller.
    platform::FileSystem& files = platform::native_file_system();
    const std::string package = files.file_exists(uninstaller_) ? uninstaller_ : engine::journal_name(uninstaller_);
    auto file = files.open(package, platform::Access::kRead, platform::share::kRead, platform::Disposition::kOpenExisting);
    if (!file) return {"<no uninstall package>"};
    auto index = engine::walk_package(**file, [](std::string_view id) -> const engine::RecordKind* {
      for (const engine::RecordKind* kind :
           {&records::mod_description_record_kind(), &copy_record_kind(), &delete_record_kind(), &registry_record_kind()}) {
        if (kind->identifier == id) return kind;
      }
      return nullptr;
    });
    if (!index) return {"<invalid uninstall package: " + index.error().message + ">"};
    std::vector<std::string> ids;
    for (const engine::RecordEntry& entry : index->install) ids.push_back(entry.identifier);
    return ids;
  }

  // Built from the exact text of game_, as the action names the account.
  std::string account_key() const { return std::string(kGameKey) + "\\" + base::MD5Hex(game_); }
  std::string model_key(uint32_t model) const { return account_key() + "\\Models\\" + std::to_string(model); }

  // Lists every value as name=text in the registry's order; the expected lists in the tests depend
  // on that order.
  std::vector<std::string> value_lines(std::string_view key) {
    std::vector<std::string> lines;
    auto values = registry_.list_values(RegistryRoot::kLocalMachine, key);
    if (!values) return {"<no key>"};
    for (const auto& value : *values) {
      auto text = registry_.read_string(RegistryRoot::kLocalMachine, key, value.name);
      lines.push_back(value.name + "=" + (text ? *text : "<not text>"));
    }
    return lines;
  }

  // The registry of a machine that already knows this game folder and other things.
  void prepare_known_machine() {
    constexpr RegistryRoot kMachine = RegistryRoot::kLocalMachine;
    ASSERT_TRUE(registry_.create_key(kMachine, "SOFTWARE\\Halden"));
    ASSERT_TRUE(registry_.write_string(kMachine, "SOFTWARE\\Halden", "data", "C:\\Halden\\mods.db"));
    ASSERT_TRUE(registry_.create_key(kMachine, std::string(kGameKey)));
    ASSERT_TRUE(registry_.write_dword(kMachine, kGameKey, "Account", 3));
    ASSERT_TRUE(registry_.create_key(kMachine, model_key(400)));
    ASSERT_TRUE(registry_.write_dword(kMachine, account_key(), "AccountNum", 3));
    ASSERT_TRUE(registry_.write_string(kMachine, account_key(), "GameName", "GTA San Andreas(3)"));
    ASSERT_TRUE(registry_.write_string(kMachine, account_key(), "install", game_));
    ASSERT_TRUE(registry_.write_string(kMachine, model_key(400), "Name", "Landstalker"));
    ASSERT_TRUE(registry_.create_key(RegistryRoot::kCurrentUser, "Torlane"));
    ASSERT_TRUE(registry_.write_string(RegistryRoot::kCurrentUser, "Torlane", "Language", "EN"));
  }

  platform::testing::MemoryRegistry registry_;
};

// Each entry makes its own model key and its own N7 undo record. Model 400 and account 3 stay
// untouched, and the uninstall brings every dumped line back.
TEST_F(RegistryAction, install_writes_the_model_keys_and_uninstall_gives_the_registry_back_exactly) {
  prepare_known_machine();
  const std::string before = dump(registry_);
  auto run = install({registry_record({{411, 15067, "Infernus"}, {522, 15067, "NRG-500"}})});
  EXPECT_FALSE(run->manager.rollback_started);
  EXPECT_EQ(value_lines(model_key(411)), (std::vector<std::string>{"15067=", "ID=15067", "Name=Infernus"}));
  EXPECT_EQ(value_lines(model_key(522)), (std::vector<std::string>{"15067=", "ID=15067", "Name=NRG-500"}));
  EXPECT_EQ(value_lines(model_key(400)), (std::vector<std::string>{"Name=Landstalker"}));
  EXPECT_EQ(undo_records(), (std::vector<std::string>{"N7", "N7"}));

  auto removal = uninstall();
  EXPECT_FALSE(removal->manager.rollback_started);
  EXPECT_EQ(dump(registry_), before);
}

// On an empty registry the install makes account 1 and a count of 1. The uninstall removes only
// the model key, so the account, its empty Models key and the count remain.
TEST_F(RegistryAction, first_install_makes_account_one_which_stays_after_the_uninstall) {
  install({registry_record({{411, 15067, "Infernus"}})});
  EXPECT_EQ(value_lines(model_key(411)), (std::vector<std::string>{"15067=", "ID=15067", "Name=Infernus"}));
  uninstall();
  const std::string md5 = base::MD5Hex(game_);
  EXPECT_EQ(dump(registry_), "[HKEY_LOCAL_MACHINE]\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Torlane]\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Torlane\\GTA San Andreas]\n"
                             "Account=dword:1\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Torlane\\GTA San Andreas\\" + md5 + "]\n"
                             "AccountNum=dword:1\n"
                             "GameName=\"GTA San Andreas\"\n"
                             "install=\"" + game_ + "\"\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Torlane\\GTA San Andreas\\" + md5 + "\\Models]\n"
                             "[HKEY_CURRENT_USER]\n");
}

// The earlier "900" value and the old Name of model 411 do not survive: after the install the key
// holds only the new entry's values.
TEST_F(RegistryAction, a_registered_model_is_replaced_whole) {
  prepare_known_machine();
  ASSERT_TRUE(registry_.create_key(RegistryRoot::kLocalMachine, model_key(411)));
  ASSERT_TRUE(registry_.write_string(RegistryRoot::kLocalMachine, model_key(411), "900", ""));
  ASSERT_TRUE(registry_.write_string(RegistryRoot::kLocalMachine, model_key(411), "Name", "Old mod"));
  install({registry_record({{411, 15067, "Infernus"}})});
  EXPECT_EQ(value_lines(model_key(411)), (std::vector<std::string>{"15067=", "ID=15067", "Name=Infernus"}));
}

// A manual install writes to the output folder, so the registry dump stays equal to the one taken
// before.
TEST_F(RegistryAction, manual_install_and_reinstall_write_as_they_should) {
  prepare_known_machine();
  const std::string before = dump(registry_);
  ASSERT_TRUE(files_.create_folders(temp_.join("out")));
  install({registry_record({{411, 15067, "Infernus"}})}, false);
  EXPECT_EQ(dump(registry_), before) << "a manual install records nothing";

  // An uninstaller already there: the keys are written, no uninstall package is made.
  ASSERT_TRUE(platform::testing::write_file(files_, uninstaller_, "an earlier uninstaller"));
  // The uninstaller file already exists, so this automatic run writes the keys but must leave that
  // file's bytes unchanged.
  install({registry_record({{411, 15067, "Infernus"}})});
  EXPECT_EQ(value_lines(model_key(411)), (std::vector<std::string>{"15067=", "ID=15067", "Name=Infernus"}));
  auto kept = platform::testing::read_file(files_, uninstaller_);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, "an earlier uninstaller");
}

TEST_F(RegistryAction, rollback_of_a_later_failing_step_removes_the_model_keys) {
  prepare_known_machine();
  const std::string before = dump(registry_);
  // The first open of new.txt is refused, so the copy step after the registry step fails and
  // starts the rollback.
  files_.add_fault({platform::testing::Operation::kOpen, 1, "new.txt", base::error::kAccessDenied});
  auto run = install({registry_record({{411, 15067, "Infernus"}}), copy_record({{"new.txt", "n"}})});
  EXPECT_TRUE(run->manager.rollback_started);
  // The rollback leaves the journal behind, which lists the registry record and then the copy's
  // record; the dump shows that both were undone.
  EXPECT_EQ(undo_records(), (std::vector<std::string>{"N7", "N2"}));
  EXPECT_EQ(dump(registry_), before);
}

TEST_F(RegistryAction, an_undo_record_that_cannot_be_written_stops_the_install_before_its_key) {
  prepare_known_machine();
  const std::string before = dump(registry_);
  // The first progress is the N7 record's header: every write to the uninstall package
  // from then on fails, as on a full disk.
  bool armed = false;
  auto run = install({registry_record({{411, 15067, "Infernus"}})}, true, [&](engine::TRVActionManager& m) {
    m.OnProgress = [&](engine::TRVActionManager&) {
      if (armed) return;
      armed = true;
      files_.add_fault(platform::testing::Fault::nth_call(platform::testing::Operation::kWrite, 1)
                           .on_paths_containing("Uninstall Mod.exe")
                           .and_every_later_call());
    };
  });
  EXPECT_TRUE(run->manager.rollback_started);
  EXPECT_EQ(run->errors, 1);
  // Exactly one error and one message box, with the text the manager shows.
  EXPECT_EQ(run->boxes, (std::vector<std::string>{"Installation error!|Installation cannot be continued. Error code - 112"}));
  EXPECT_EQ(dump(registry_), before);
}

// A game name with a backslash in it cannot name one key. So no account is made, no key appears
// under the first part of the name, no undo record is written and no rollback starts.
TEST_F(RegistryAction, without_an_account_nothing_is_written_or_undone) {
  auto run = install({registry_record({{411, 15067, "Infernus"}})}, true, [](engine::TRVActionManager& m) {
    m.game_name = "GTA\\San Andreas";  // not one key name: no account can be made for it
  });
  EXPECT_FALSE(run->manager.rollback_started);
  EXPECT_FALSE(registry_.key_exists(RegistryRoot::kLocalMachine, "SOFTWARE\\Torlane\\GTA"));
  EXPECT_EQ(undo_records(), std::vector<std::string>{});
}

}  // namespace
}  // namespace varnel::actions
