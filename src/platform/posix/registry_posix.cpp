// The registry of a system that has none: the file store, in the folder the environment
// names when the process first asks for it.
#include "platform/registry.h"
#include "platform/registry_file.h"

namespace varnel::platform {

Registry& native_registry() {
  static FileRegistry registry(native_file_system(), registry_folder_from_environment());
  return registry;
}

}  // namespace varnel::platform
