#include "app/installer.h"

#include "actions/copy_action.h"
#include "actions/delete_action.h"
#include "actions/gta_delete_sa.h"
#include "actions/gta_install_sa.h"
#include "actions/registry_action.h"
#include "actions/replace_string_action.h"
#include "actions/settings_action.h"
#include "records/mod_description_data.h"
#include "records/replase_model.h"
#include "records/scrins_reader.h"
#include "records/xtag_display.h"

namespace varnel::app {

Installer::Installer(platform::FileSystem& files) : manager_(std::make_unique<engine::TRVActionManager>(files)) {
  // The order of the window's components: it is the order of registration.
  components_.push_back(std::make_unique<records::TRVModDescriptionData>(files));
  components_.push_back(std::make_unique<records::TRVScrinsReader>(files));
  auto& xtags = static_cast<records::TRVXTEGData&>(*components_.emplace_back(std::make_unique<records::TRVXTEGData>(files)));
  components_.push_back(std::make_unique<records::TRVCustomHeaderData>(xtags, files));
  components_.push_back(std::make_unique<records::TRVUpploaderDescriptionData>(xtags, files));
  components_.push_back(std::make_unique<records::TRVReplaseModel>(files));
  components_.push_back(std::make_unique<actions::TRVCopyAction>(files));
  components_.push_back(std::make_unique<actions::TRVActionDelete>(files));
  components_.push_back(std::make_unique<actions::TRVActionGTAInstallSA>(files));
  components_.push_back(std::make_unique<actions::TRVActionGTADeleteSA>(files));
  components_.push_back(std::make_unique<actions::TRVActionReplaseString>(files));
  components_.push_back(std::make_unique<actions::TRVActionGTASettings>(files));
  components_.push_back(std::make_unique<actions::TRVRegistry>(platform::native_registry(), files));
  for (auto& component : components_) component->wActionManager(manager_.get());
}

// Components go before the manager so that they unlink from a living manager.
Installer::~Installer() { components_.clear(); }

base::Status Installer::load(const std::string& path) {
  manager_->wFileName(path);
  manager_->LoadData();
  return manager_->LoadError();
}

}  // namespace varnel::app
