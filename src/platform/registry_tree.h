#pragma once
// A registry held as a tree in memory: what the file store reads and writes and what the
// in-memory registry for tests keeps. Values hold their Windows type and raw data (strings
// as UTF-16LE with the terminating zero), so that values of kinds this program never
// writes pass through a file unchanged.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace varnel::platform {

struct RegistryValue {
  std::string name;
  uint32_t type = value_type::kNone;
  std::vector<uint8_t> data;

  bool operator==(const RegistryValue&) const = default;
};

struct RegistryKey {
  std::string name;    // as first created
  std::string folded;  // upper-case name: the order and identity of subkeys
  std::vector<RegistryValue> values;  // in the order of first writing
  std::vector<RegistryKey> subkeys;   // sorted by `folded`

  bool operator==(const RegistryKey&) const = default;

  RegistryKey* find_subkey(std::string_view subkey_name);
  // The subkey of that name, created when missing.
  RegistryKey& add_subkey(std::string_view subkey_name);
  bool remove_subkey(std::string_view subkey_name);
  RegistryKey* find(const std::vector<std::string>& path);
  RegistryKey& add(const std::vector<std::string>& path);

  RegistryValue* find_value(std::string_view value_name);
  // Replaces the type and data of an existing value (keeping its spelling and place).
  void set_value(std::string_view value_name, uint32_t type, std::vector<uint8_t> data);
  bool remove_value(std::string_view value_name);
};

// String data as the registry holds it: UTF-16LE with a terminating zero.
std::vector<uint8_t> string_data(std::string_view text);
// The text of string data up to its first zero unit (an odd last byte is dropped).
std::string text_of_string_data(const std::vector<uint8_t>& data);

// The registry interface over one tree per root. Implementations say where the trees live
// and whether a changed tree is kept.
class TreeRegistry : public Registry {
 public:
  bool key_exists(RegistryRoot root, std::string_view key) final;
  Status create_key(RegistryRoot root, std::string_view key) final;
  Status delete_key(RegistryRoot root, std::string_view key) final;
  Result<std::vector<std::string>> list_subkeys(RegistryRoot root, std::string_view key) final;
  Result<std::vector<RegistryValueInfo>> list_values(RegistryRoot root, std::string_view key) final;
  Result<std::string> read_string(RegistryRoot root, std::string_view key, std::string_view name) final;
  Result<uint32_t> read_dword(RegistryRoot root, std::string_view key, std::string_view name) final;
  Status write_string(RegistryRoot root, std::string_view key, std::string_view name, std::string_view text) final;
  Status write_dword(RegistryRoot root, std::string_view key, std::string_view name, uint32_t value) final;
  Status delete_value(RegistryRoot root, std::string_view key, std::string_view name) final;

 protected:
  using Work = std::function<Status(RegistryKey& tree)>;
  // Runs `work` on the tree of `root`. With `changes`, a tree on which `work` succeeded is
  // kept; a failure of keeping it is the call's result.
  virtual Status with_tree(RegistryRoot root, bool changes, const Work& work) = 0;

 private:
  // Runs `work` on the key that `key` names; 2 when it is missing.
  Status with_key(RegistryRoot root, std::string_view key, bool changes,
                  const std::function<Status(RegistryKey& found)>& work);
  Status write_value(RegistryRoot root, std::string_view key, std::string_view name, uint32_t type,
                     std::vector<uint8_t> data);
};

}  // namespace varnel::platform
