#pragma once
// A registry that lives only in memory, for tests of the code that records installed mods.
// It keeps the same rules as the real ones (case, names, types, error codes); each object
// starts empty.
#include <array>
#include <mutex>

#include "platform/registry_tree.h"

namespace varnel::platform::testing {

class MemoryRegistry final : public TreeRegistry {
 protected:
  Status with_tree(RegistryRoot root, bool changes, const Work& work) override;

 private:
  static constexpr size_t kRootCount = 2;
  std::mutex mutex_;
  std::array<RegistryKey, kRootCount> trees_;
};

}  // namespace varnel::platform::testing
