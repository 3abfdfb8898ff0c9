/*
 * Runs each work item on one of two in-memory trees, one call at a time under the mutex.
 */
#include "platform/testing/memory_registry.h"

namespace varnel::platform::testing {

Status MemoryRegistry::with_tree(RegistryRoot root, bool, const Work& work) {
  std::lock_guard guard(mutex_);
  return work(trees_[root == RegistryRoot::kLocalMachine ? 0 : 1]);
}

}  // namespace varnel::platform::testing
