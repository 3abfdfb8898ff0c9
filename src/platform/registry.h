#pragma once
// The registry: keys below two roots, each holding subkeys and named values. Key paths are
// texts like "SOFTWARE\Torlane\GTA San Andreas" (one leading and one trailing "\" are
// allowed; an empty path is the root itself). Key and value names compare without regard
// to case, as on Windows, and keep the spelling they were first created with; the empty
// value name is the key's default value. Every call returns a Windows-style error code:
// 2 for a missing key or value, 87 for a path or name the registry cannot hold, 1630 for a
// value of another type than asked for.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace varnel::platform {

using base::Result;
using base::Status;

enum class RegistryRoot { kLocalMachine, kCurrentUser };
inline constexpr size_t kRegistryRootCount = 2;

// "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER".
std::string_view registry_root_name(RegistryRoot root);

// Windows value types; the registry keeps any of them, its calls read and write the first
// four kinds below.
namespace value_type {
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kString = 1;
inline constexpr uint32_t kExpandString = 2;
inline constexpr uint32_t kBinary = 3;
inline constexpr uint32_t kDword = 4;
}  // namespace value_type

namespace error {
inline constexpr uint32_t kUnsupportedType = 1630;
}  // namespace error

struct RegistryValueInfo {
  std::string name;
  uint32_t type = value_type::kNone;
};

class Registry {
 public:
  virtual ~Registry() = default;

  // False as well for a path the registry cannot hold.
  virtual bool key_exists(RegistryRoot root, std::string_view key) = 0;
  // Creates the key and every missing parent; an existing key is left as it is.
  virtual Status create_key(RegistryRoot root, std::string_view key) = 0;
  // Deletes the key with all its subkeys and values; the root cannot be deleted (87).
  virtual Status delete_key(RegistryRoot root, std::string_view key) = 0;
  // Subkey names in Windows order: sorted by their upper-case form.
  virtual Result<std::vector<std::string>> list_subkeys(RegistryRoot root, std::string_view key) = 0;
  // Values: the file and memory stores keep the order they were first written; the system's
  // registry lists them in an order of its own.
  virtual Result<std::vector<RegistryValueInfo>> list_values(RegistryRoot root, std::string_view key) = 0;

  // A string value (plain or expandable, read unexpanded), up to its first zero character.
  virtual Result<std::string> read_string(RegistryRoot root, std::string_view key, std::string_view name) = 0;
  virtual Result<uint32_t> read_dword(RegistryRoot root, std::string_view key, std::string_view name) = 0;
  // Writes into an existing key (2 when it is missing), replacing a value of any type. Text
  // must be valid UTF-8 without zero bytes (87 otherwise).
  virtual Status write_string(RegistryRoot root, std::string_view key, std::string_view name,
                              std::string_view text) = 0;
  virtual Status write_dword(RegistryRoot root, std::string_view key, std::string_view name, uint32_t value) = 0;
  virtual Status delete_value(RegistryRoot root, std::string_view key, std::string_view name) = 0;

  // Whether the key exists and holds the value.
  bool value_exists(RegistryRoot root, std::string_view key, std::string_view name);

  // A scope of changes, opened on one thread and closed by it (RegistryChanges below does
  // both): a store that rewrites a file per change keeps the changes made in between and
  // writes them once when the outermost scope closes; calls still answer at once, and
  // another process's changes are neither lost nor overwritten. Registries that keep each
  // change at once need nothing here.
  virtual Status begin_changes() { return {}; }
  // Closes the scope opened by the matching begin_changes that succeeded; the outermost one
  // keeps the changes, and a failure to keep them is its result.
  virtual Status end_changes() { return {}; }
};

// Opens a scope of changes for its lifetime. commit() closes it and says whether the
// changes were kept; a scope left without commit closes all the same. When the scope
// cannot be opened, each change is kept on its own as usual.
class RegistryChanges {
 public:
  explicit RegistryChanges(Registry& registry);
  ~RegistryChanges();
  RegistryChanges(const RegistryChanges&) = delete;
  RegistryChanges& operator=(const RegistryChanges&) = delete;
  Status commit();

 private:
  Registry& registry_;
  bool open_ = false;
};

// The components of a key path; refused (87) when a component is empty, longer than 255
// UTF-16 units, holds a control character or is not valid UTF-8, or when the path is
// deeper than 512 keys. Control characters are refused, though Windows allows them,
// because no registry export file could hold them.
Result<std::vector<std::string>> split_key_path(std::string_view key);
// A value name: at most 16383 UTF-16 units, valid UTF-8, no control characters (87).
Status check_value_name(std::string_view name);
// Text for a string value: valid UTF-8 without zero bytes (87).
Status check_string_text(std::string_view text);

// The registry of this machine, created once per process: on Windows the system registry
// in the view that 32-bit programs see; elsewhere the file store (registry_file.h) in the
// folder that registry_folder_from_environment names.
Registry& native_registry();

}  // namespace varnel::platform
