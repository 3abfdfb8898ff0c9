#include "app/installer.h"

#include <filesystem>

#include "actions/copy_action.h"
#include "actions/delete_action.h"
#include "actions/replace_string_action.h"
#include "actions/settings_action.h"
#include "platform/paths.h"
#include "records/mod_description_data.h"

namespace varnel::app {

Installer::Installer(platform::FileSystem& files) : manager_(std::make_unique<engine::TRVActionManager>(files)) {
  // The order of the window's components: it is the order of registration.
  components_.push_back(std::make_unique<records::TRVModDescriptionData>(files));
  components_.push_back(std::make_unique<actions::TRVCopyAction>(files));
  components_.push_back(std::make_unique<actions::TRVActionDelete>(files));
  components_.push_back(std::make_unique<actions::TRVActionReplaseString>(files));
  components_.push_back(std::make_unique<actions::TRVActionGTASettings>(files));
  for (auto& component : components_) component->wActionManager(manager_.get());
}

// Components go before the manager so that they unlink from a living manager.
Installer::~Installer() { components_.clear(); }

base::Status Installer::load(const std::string& path) {
  manager_->wFileName(path);
  manager_->LoadData();
  return manager_->LoadError();
}

std::string running_program_path() {
  std::error_code failed;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", failed);
  return failed ? std::string() : platform::windows_path_from_native(self.string());
}

}  // namespace varnel::app
