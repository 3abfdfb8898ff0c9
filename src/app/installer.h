#pragma once
// The installer as a process sees it: the action manager and one component per record
// kind, linked in the order of the window's components, reading the package behind the
// program's own file.
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "engine/action.h"
#include "engine/action_manager.h"
#include "platform/files.h"

namespace varnel::app {

class Installer {
 public:
  explicit Installer(platform::FileSystem& files = platform::native_file_system());
  ~Installer();
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;

  engine::TRVActionManager& manager() { return *manager_; }

  // Sets FileName and loads the package: the check of every record, then the
  // presentation records. The error says why nothing was loaded.
  base::Status load(const std::string& path);

 private:
  std::unique_ptr<engine::TRVActionManager> manager_;
  std::vector<std::unique_ptr<engine::TRVAction>> components_;
};

}  // namespace varnel::app
