// The file store's own behaviour: its files on disk, replacing them whole, corrupt files,
// and where its folder is.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "base/text.h"
#include "platform/paths.h"
#include "platform/registry_file.h"
#include "platform/registry_text.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/testing/test_files.h"

namespace varnel::platform {
namespace {

using testing::Fault;
using testing::FaultyFileSystem;
using testing::Operation;
using testing::read_file;
using testing::write_file;

constexpr RegistryRoot kMachine = RegistryRoot::kLocalMachine;
constexpr RegistryRoot kUser = RegistryRoot::kCurrentUser;

// Each test gets a registry in its own temporary folder; machine_file and user_file are the paths
// the tests expect for the two roots.
class RegistryFileTest : public ::testing::Test {
 protected:
  std::string machine_file() const { return temp_.join("HKEY_LOCAL_MACHINE.reg"); }
  std::string user_file() const { return temp_.join("HKEY_CURRENT_USER.reg"); }

  testing::TempFolder temp_;
  // Declared after temp_, so the folder exists before the registry is built from its path.
  FileRegistry registry_{native_file_system(), temp_.path()};
};

TEST_F(RegistryFileTest, each_root_is_an_export_file_that_editors_import) {
  ASSERT_TRUE(registry_.create_key(kMachine, "SOFTWARE\\Torlane\\GTA San Andreas"));
  ASSERT_TRUE(registry_.write_dword(kMachine, "SOFTWARE\\Torlane\\GTA San Andreas", "Account", 1));
  ASSERT_TRUE(registry_.create_key(kUser, "Torlane"));
  ASSERT_TRUE(registry_.write_string(kUser, "Torlane", "Language", "RU"));

  EXPECT_EQ(registry_.file_path(kMachine), machine_file());
  auto machine = read_file(native_file_system(), machine_file());
  ASSERT_TRUE(machine) << machine.error().message;
  // The file begins with the FF FE byte order mark and holds UTF-16LE text with CRLF line ends.
  // Each ancestor key has its own section, although only the deepest key was created.
  EXPECT_EQ(*machine, "\xFF\xFE" + base::utf16le_bytes(base::utf8_to_utf16(
                                       "Windows Registry Editor Version 5.00\r\n\r\n"
                                       "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\r\n"
                                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Torlane]\r\n\r\n"
                                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Torlane\\GTA San Andreas]\r\n"
                                       "\"Account\"=dword:00000001\r\n\r\n")));
  auto user = read_file(native_file_system(), user_file());
  ASSERT_TRUE(user);
  // The key is looked up in upper case and still found, so find matches names without regard to
  // case.
  EXPECT_EQ(parse_registry_file(*user, kUser)->find({"TORLANE"})->values.size(), 1u);
  // Only the two files and the writers' lock are left in the folder.
  auto listed = native_file_system().list(temp_.path());
  ASSERT_TRUE(listed);
  std::vector<std::string> names;
  for (const FolderEntry& entry : *listed) names.push_back(entry.name);
  // No temporary .new file or other leftover may remain after the writes.
  EXPECT_EQ(names, (std::vector<std::string>{"HKEY_CURRENT_USER.reg", "HKEY_LOCAL_MACHINE.reg", "registry.lock"}));
}

// Two registry objects share one folder; each change one object makes is visible to the other, and
// other writes with a differently cased path.
TEST_F(RegistryFileTest, changes_made_by_another_object_are_seen) {
  FileRegistry other(native_file_system(), temp_.path());
  ASSERT_TRUE(registry_.create_key(kUser, "Torlane"));
  ASSERT_TRUE(other.write_string(kUser, "TORLANE", "Language", "DE"));
  EXPECT_EQ(registry_.read_string(kUser, "Torlane", "Language").value(), "DE");
  ASSERT_TRUE(registry_.delete_key(kUser, "Torlane"));
  EXPECT_FALSE(other.key_exists(kUser, "Torlane"));
}

// A hand-written UTF-8 file with LF line ends is read, and after one change it is rewritten as
// UTF-16LE with the mark, keeping the hex(7) value byte for byte.
TEST_F(RegistryFileTest, a_file_edited_by_hand_in_utf8_is_read_and_rewritten) {
  ASSERT_TRUE(write_file(native_file_system(), user_file(),
                         "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Torlane]\n"
                         "\"Language\"=\"EN\"\n\"Blob\"=hex(7):41,00,00,00,00,00\n"));
  EXPECT_EQ(registry_.read_string(kUser, "Torlane", "Language").value(), "EN");
  ASSERT_TRUE(registry_.write_string(kUser, "Torlane", "Language", "RU"));
  auto bytes = read_file(native_file_system(), user_file());
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(bytes->starts_with("\xFF\xFE"));
  RegistryKey tree = parse_registry_file(*bytes, kUser).value();
  RegistryValue* blob = tree.find({"Torlane"})->find_value("Blob");
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(blob->type, 7u);
  EXPECT_EQ(blob->data, (std::vector<uint8_t>{0x41, 0, 0, 0, 0, 0}));
  EXPECT_EQ(registry_.read_string(kUser, "Torlane", "Language").value(), "RU");
}

// The third line, "a"=dword:zz, cannot be parsed. key_exists only answers false, while every call
// that reads or changes the root reports kInvalidData, naming the line and the file, and the file
// bytes stay as they were.
TEST_F(RegistryFileTest, a_corrupt_file_is_refused_and_left_as_it_was) {
  const std::string corrupt = "Windows Registry Editor Version 5.00\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"a\"=dword:zz\r\n";
  ASSERT_TRUE(write_file(native_file_system(), machine_file(), corrupt));
  EXPECT_FALSE(registry_.key_exists(kMachine, "SOFTWARE"));
  auto read = registry_.read_string(kMachine, "SOFTWARE", "a");
  EXPECT_EQ(read.code(), base::error::kInvalidData);
  EXPECT_NE(read.error().message.find("line 3"), std::string::npos) << read.error().message;
  EXPECT_NE(read.error().message.find("HKEY_LOCAL_MACHINE.reg"), std::string::npos) << read.error().message;
  EXPECT_EQ(registry_.create_key(kMachine, "SOFTWARE\\Torlane").code(), base::error::kInvalidData);
  EXPECT_EQ(registry_.delete_key(kMachine, "SOFTWARE").code(), base::error::kInvalidData);
  EXPECT_EQ(registry_.list_subkeys(kMachine, "").code(), base::error::kInvalidData);
  EXPECT_EQ(read_file(native_file_system(), machine_file()).value(), corrupt);

  // The other root has a file of its own and goes on working.
  ASSERT_TRUE(registry_.create_key(kUser, "Torlane"));
  // A corrupt machine file does not block the user root.
  EXPECT_TRUE(registry_.key_exists(kUser, "Torlane"));
}

// Each fault hits one step of a write: opening the .new file, writing it (only the first 10 bytes
// go out), flushing it, renaming it, creating folders, opening the lock, or reading the current
// file. Every step must return the fault's code after exactly one injection, leave the old file
// and leave no .new file.
TEST_F(RegistryFileTest, a_failed_change_leaves_the_old_file_and_no_new_one) {
  ASSERT_TRUE(registry_.create_key(kMachine, "SOFTWARE\\Torlane"));
  ASSERT_TRUE(registry_.write_string(kMachine, "SOFTWARE\\Torlane", "kept", "old"));
  const std::string before = read_file(native_file_system(), machine_file()).value();
  const Fault faults[] = {
      Fault::nth_call(Operation::kOpen, 1).on_paths_containing(".reg.new"),
      Fault::nth_call(Operation::kWrite, 1).on_paths_containing(".reg.new").writing_first(10),
      Fault::nth_call(Operation::kFlush, 1).on_paths_containing(".reg.new"),
      Fault::nth_call(Operation::kRename, 1),
      Fault::nth_call(Operation::kCreateFolders, 1).with_code(base::error::kAccessDenied),
      Fault::nth_call(Operation::kOpen, 1).on_paths_containing("registry.lock").with_code(base::error::kAccessDenied),
      Fault::nth_call(Operation::kRead, 1).on_paths_containing("HKEY_LOCAL_MACHINE.reg").with_code(
          base::error::kLockViolation),
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(std::string(testing::operation_name(fault.operation)));
    // A new wrapper for each fault starts its call counts at zero, so nth_call(…, 1) hits the
    // first matching call of this write.
    FaultyFileSystem faulty(native_file_system());
    faulty.add_fault(fault);
    FileRegistry registry(faulty, temp_.path());
    Status written = registry.write_string(kMachine, "SOFTWARE\\Torlane", "kept", "new");
    EXPECT_EQ(written.code(), fault.code);
    EXPECT_EQ(faulty.injected(), 1u);
    EXPECT_EQ(read_file(native_file_system(), machine_file()).value(), before);
    EXPECT_FALSE(native_file_system().file_exists(machine_file() + ".new"));
    // An independent object on the real file system still reads the old value.
    EXPECT_EQ(registry_.read_string(kMachine, "SOFTWARE\\Torlane", "kept").value(), "old");
  }
}

// Four processes write 25 distinct names each, 100 in all; a change lost between concurrent
// read-modify-write cycles would show up as fewer values.
TEST_F(RegistryFileTest, writers_in_several_processes_lose_no_change) {
  constexpr int kWriters = 4;
  constexpr int kWritesEach = 25;
  ASSERT_TRUE(registry_.create_key(kUser, "Torlane"));
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Each child builds its own registry after the fork, and a failed write ends it with exit
      // code 1.
      FileRegistry own(native_file_system(), temp_.path());
      for (int i = 0; i < kWritesEach; ++i) {
        std::string name = std::to_string(writer) + "-" + std::to_string(i);
        if (!own.write_dword(kUser, "Torlane", name, static_cast<uint32_t>(i))) ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto values = registry_.list_values(kUser, "Torlane");
  ASSERT_TRUE(values) << values.error().message;
  EXPECT_EQ(values->size(), static_cast<size_t>(kWriters * kWritesEach));
}

// Creating an existing key in other case, writing the same value under a differently cased name,
// and deleting a missing value must cause no write and no rename; changing 2 to 3 must rename
// once.
TEST_F(RegistryFileTest, calls_that_change_nothing_write_nothing) {
  ASSERT_TRUE(registry_.create_key(kMachine, "SOFTWARE\\Torlane"));
  ASSERT_TRUE(registry_.write_dword(kMachine, "SOFTWARE\\Torlane", "Account", 2));
  FaultyFileSystem counting(native_file_system());
  FileRegistry registry(counting, temp_.path());
  EXPECT_TRUE(registry.create_key(kMachine, "software\\torlane"));
  EXPECT_TRUE(registry.write_dword(kMachine, "SOFTWARE\\Torlane", "account", 2));
  EXPECT_FALSE(registry.delete_value(kMachine, "SOFTWARE\\Torlane", "missing"));
  EXPECT_EQ(registry.read_dword(kMachine, "SOFTWARE\\Torlane", "Account").value(), 2u);
  EXPECT_EQ(counting.calls(Operation::kRename), 0u);
  EXPECT_EQ(counting.calls(Operation::kWrite), 0u);
  EXPECT_TRUE(registry.write_dword(kMachine, "SOFTWARE\\Torlane", "Account", 3));
  EXPECT_EQ(counting.calls(Operation::kRename), 1u);
}

// Scopes nest: inner.commit writes nothing, and the outer scope's end writes each changed root
// once, so seven machine changes and one user change cost two renames.
TEST_F(RegistryFileTest, a_scope_of_changes_writes_each_changed_root_once_at_its_end) {
  ASSERT_TRUE(registry_.create_key(kMachine, "SOFTWARE\\Torlane"));
  ASSERT_TRUE(registry_.write_string(kMachine, "SOFTWARE\\Torlane", "kept", "old"));
  const std::string before = read_file(native_file_system(), machine_file()).value();
  FaultyFileSystem counting(native_file_system());
  FileRegistry registry(counting, temp_.path());
  {
    RegistryChanges outer(registry);
    ASSERT_TRUE(registry.create_key(kMachine, "SOFTWARE\\Torlane\\GTA"));
    for (uint32_t i = 0; i < 5; ++i) ASSERT_TRUE(registry.write_dword(kMachine, "SOFTWARE\\Torlane\\GTA", std::to_string(i), i));
    {
      RegistryChanges inner(registry);
      ASSERT_TRUE(registry.write_string(kMachine, "SOFTWARE\\Torlane", "kept", "new"));
      ASSERT_TRUE(registry.create_key(kUser, "Torlane"));
      EXPECT_TRUE(inner.commit());
    }
    // A change that fails inside the scope changes nothing and is reported at once.
    EXPECT_EQ(registry.write_dword(kMachine, "SOFTWARE\\Missing", "x", 1).code(), base::error::kFileNotFound);
    // Calls inside the scope see its changes; the files and other readers do not yet.
    EXPECT_EQ(registry.read_dword(kMachine, "SOFTWARE\\Torlane\\GTA", "4").value(), 4u);
    EXPECT_EQ(registry.read_string(kMachine, "SOFTWARE\\Torlane", "kept").value(), "new");
    // No file has been replaced yet: the changes exist only inside this registry object.
    EXPECT_EQ(counting.calls(Operation::kRename), 0u);
    EXPECT_EQ(read_file(native_file_system(), machine_file()).value(), before);
    EXPECT_FALSE(native_file_system().file_exists(user_file()));
    EXPECT_EQ(registry_.read_string(kMachine, "SOFTWARE\\Torlane", "kept").value(), "old");
    EXPECT_TRUE(outer.commit());
  }
  EXPECT_EQ(counting.calls(Operation::kRename), 2u);
  EXPECT_EQ(registry_.read_dword(kMachine, "SOFTWARE\\Torlane\\GTA", "4").value(), 4u);
  EXPECT_EQ(registry_.read_string(kMachine, "SOFTWARE\\Torlane", "kept").value(), "new");
  EXPECT_TRUE(registry_.key_exists(kUser, "Torlane"));
  EXPECT_FALSE(registry_.key_exists(kMachine, "SOFTWARE\\Missing"));
}

TEST_F(RegistryFileTest, a_scope_that_cannot_keep_its_changes_says_so_and_leaves_the_old_file) {
  ASSERT_TRUE(registry_.create_key(kMachine, "SOFTWARE\\Torlane"));
  ASSERT_TRUE(registry_.write_string(kMachine, "SOFTWARE\\Torlane", "kept", "old"));
  const Fault faults[] = {
      Fault::nth_call(Operation::kFlush, 1).on_paths_containing(".reg.new"),
      Fault::nth_call(Operation::kRename, 1),
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(std::string(testing::operation_name(fault.operation)));
    FaultyFileSystem faulty(native_file_system());
    faulty.add_fault(fault);
    FileRegistry registry(faulty, temp_.path());
    const std::string before = read_file(native_file_system(), machine_file()).value();
    RegistryChanges changes(registry);
    ASSERT_TRUE(registry.write_string(kMachine, "SOFTWARE\\Torlane", "kept", "new"));
    EXPECT_EQ(changes.commit().code(), fault.code);
    EXPECT_EQ(read_file(native_file_system(), machine_file()).value(), before);
    EXPECT_FALSE(native_file_system().file_exists(machine_file() + ".new"));
    // The lock went with the scope: the next change is kept.
    ASSERT_TRUE(registry.write_string(kMachine, "SOFTWARE\\Torlane", "after", "yes"));
    // The failed scope's "new" is not carried into the later write.
    EXPECT_EQ(registry_.read_string(kMachine, "SOFTWARE\\Torlane", "kept").value(), "old");
  }
}

// The go pipe releases the child only while the scope is open; the child's write must wait and
// then keep both parent values as well as its own.
TEST_F(RegistryFileTest, a_writer_in_another_process_loses_nothing_to_an_open_scope) {
  ASSERT_TRUE(registry_.create_key(kUser, "Torlane"));
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char signal = 0;
    if (::read(go[0], &signal, 1) != 1) ::_exit(2);
    FileRegistry own(native_file_system(), temp_.path());
    ::_exit(own.write_dword(kUser, "Torlane", "child", 1) ? 0 : 1);
  }
  {
    // The child is told to write while the scope holds the store; it waits for the lock,
    // and the scope's own read of the file came after any change made before it.
    RegistryChanges changes(registry_);
    ASSERT_TRUE(registry_.write_dword(kUser, "Torlane", "parent", 1));
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ASSERT_TRUE(registry_.write_dword(kUser, "Torlane", "parent again", 2));
    EXPECT_TRUE(changes.commit());
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(go[0]);
  ::close(go[1]);
  for (const char* name : {"parent", "parent again", "child"}) EXPECT_TRUE(registry_.value_exists(kUser, "Torlane", name)) << name;
}

// Reading does not create the folder; the first change creates each missing level.
TEST_F(RegistryFileTest, a_missing_folder_is_created_at_the_first_change) {
  FileRegistry registry(native_file_system(), temp_.join("a\\b\\registry"));
  EXPECT_FALSE(registry.key_exists(kUser, "Torlane"));
  EXPECT_FALSE(native_file_system().folder_exists(temp_.join("a")));
  ASSERT_TRUE(registry.create_key(kUser, "Torlane"));
  EXPECT_TRUE(native_file_system().file_exists(temp_.join("a\\b\\registry\\HKEY_CURRENT_USER.reg")));
}

// With an empty folder every change or listing fails with kPathNotFound, while key_exists just
// answers false.
TEST_F(RegistryFileTest, without_a_folder_every_call_fails) {
  FileRegistry registry(native_file_system(), "");
  EXPECT_EQ(registry.create_key(kUser, "Torlane").code(), base::error::kPathNotFound);
  EXPECT_EQ(registry.list_subkeys(kUser, "").code(), base::error::kPathNotFound);
  EXPECT_FALSE(registry.key_exists(kUser, ""));
}

// Sets environment variables for one test and puts back what was there.
class ScopedEnvironment {
 public:
  // The earlier value is saved before anything changes; a null value unsets the variable.
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Values are restored in reverse order, so a variable set twice ends with the value it had
  // before the first set.
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(RegistryFolder, comes_from_the_environment_in_order) {
  struct Case {
    const char* varnel_registry;
    const char* xdg_data_home;
    const char* home;
    const char* expected;
  };
  // Order of use: VARNEL_REGISTRY; then an absolute XDG_DATA_HOME plus varnel\registry; then HOME
  // plus .local/share/varnel/registry; with none of these, an empty string. A relative or empty
  // XDG_DATA_HOME is skipped, a trailing slash in HOME adds no extra separator, and results are
  // given as Z: paths.
  const Case cases[] = {
      {"/srv/reg", "/data", "/home/u", "Z:\\srv\\reg"},
      {nullptr, "/data", "/home/u", "Z:\\data\\varnel\\registry"},
      {nullptr, "relative/data", "/home/u", "Z:\\home\\u\\.local\\share\\varnel\\registry"},
      {nullptr, nullptr, "/home/u", "Z:\\home\\u\\.local\\share\\varnel\\registry"},
      {nullptr, "", "/home/u/", "Z:\\home\\u\\.local\\share\\varnel\\registry"},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ScopedEnvironment environment;
    environment.set("VARNEL_REGISTRY", c.varnel_registry);
    environment.set("XDG_DATA_HOME", c.xdg_data_home);
    environment.set("HOME", c.home);
    EXPECT_EQ(registry_folder_from_environment(), c.expected);
  }
}

// A relative VARNEL_REGISTRY is taken from the working folder and converted like any native path.
TEST(RegistryFolder, a_relative_folder_is_below_the_working_folder) {
  ScopedEnvironment environment;
  environment.set("VARNEL_REGISTRY", "reg");
  EXPECT_EQ(registry_folder_from_environment(), windows_path_from_native("reg"));
  EXPECT_TRUE(registry_folder_from_environment().ends_with("\\reg"));
}

}  // namespace
}  // namespace varnel::platform
