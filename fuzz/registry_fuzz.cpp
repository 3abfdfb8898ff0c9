// Feeds arbitrary bytes to the registry file reader. Checks, beyond memory safety, that
// every tree it accepts is written out and read back unchanged, that writing is stable,
// and that every key and value it holds could have been made through the interface.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry.h"
#include "platform/registry_text.h"
#include "platform/registry_tree.h"

namespace {

using varnel::platform::RegistryKey;
using varnel::platform::RegistryRoot;

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckNames(const RegistryKey& key) {
  for (const auto& value : key.values) {
    Require(varnel::platform::check_value_name(value.name).ok());
    (void)varnel::platform::text_of_string_data(value.data);
  }
  for (const RegistryKey& subkey : key.subkeys) {
    auto path = varnel::platform::split_key_path(subkey.name);
    Require(path.ok() && path->size() == 1);
    CheckNames(subkey);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const RegistryRoot root = (data[0] & 1) != 0 ? RegistryRoot::kCurrentUser : RegistryRoot::kLocalMachine;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  auto tree = varnel::platform::parse_registry_file(bytes, root);
  if (!tree) {
    Require(tree.code() != 0 && !tree.error().message.empty());
    return 0;
  }
  CheckNames(*tree);
  const std::string written = varnel::platform::format_registry_file(*tree, root);
  auto again = varnel::platform::parse_registry_file(written, root);
  Require(again.ok() && *again == *tree);
  Require(varnel::platform::format_registry_file(*again, root) == written);
  return 0;
}
