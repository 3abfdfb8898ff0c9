#pragma once
// The registry as files, for systems without one: HKEY_LOCAL_MACHINE.reg and
// HKEY_CURRENT_USER.reg in one folder, each a registry export file (registry_text.h) that
// a user can import into a compatibility layer's registry (in a 64-bit prefix with the
// 32-bit editor, syswow64\regedit.exe, so that HKEY_LOCAL_MACHINE\SOFTWARE lands in the view
// the 32-bit mod manager reads, as the Windows registry does). Each call reads the file again,
// so that other processes' changes are seen; each change writes a new file beside the old
// one and renames it over, under a lock file that serialises writers across processes. A
// file that cannot be read as a registry export is refused (13) and never overwritten.
// Inside a scope of changes (Registry::begin_changes) the lock is held from the start of
// the scope, each root is read once under it, and every changed root is written once at
// the end: a crash inside the scope leaves the files as they were before it.
#include <array>
#include <mutex>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/registry_tree.h"

namespace varnel::platform {

class FileRegistry final : public TreeRegistry {
 public:
  // `folder` in Windows form; created at the first change. With an empty folder every
  // call fails with 3.
  FileRegistry(FileSystem& files, std::string folder);

  // The file that holds a root.
  std::string file_path(RegistryRoot root) const;

  // Scopes nest; other threads wait while one is open.
  Status begin_changes() override;
  Status end_changes() override;

 protected:
  Status with_tree(RegistryRoot root, bool changes, const Work& work) override;

 private:
  // A root's tree as read in the open scope, and whether the scope changed it.
  struct ScopeTree {
    std::optional<RegistryKey> tree;
    bool changed = false;
  };

  Status with_scope_tree(RegistryRoot root, bool changes, const Work& work);
  Result<RegistryKey> load(RegistryRoot root);
  Status save(RegistryRoot root, const RegistryKey& tree);
  Result<std::unique_ptr<File>> lock();

  FileSystem& files_;
  std::string folder_;
  // Held by the open scope from its start to its end, and by every call while it runs.
  std::recursive_mutex mutex_;
  int scope_depth_ = 0;
  std::unique_ptr<File> scope_lock_;
  std::array<ScopeTree, kRegistryRootCount> scope_trees_;
};

// The folder of this machine's registry files in Windows form: the environment variable
// VARNEL_REGISTRY when set (a relative folder is below the working folder), else
// $XDG_DATA_HOME/varnel/registry, else ~/.local/share/varnel/registry; empty when none of
// them names a place.
std::string registry_folder_from_environment();

}  // namespace varnel::platform
