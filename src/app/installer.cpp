#include "app/installer.h"

#include <cstdlib>

#include "actions/copy_action.h"
#include "actions/delete_action.h"
#include "actions/gta_install_iv.h"
#include "actions/registry_action.h"
#include "actions/replace_string_action.h"
#include "actions/settings_action.h"
#include "records/mod_description_data.h"
#include "records/replase_model.h"
#include "records/scrins_reader.h"
#include "records/xtag_display.h"

namespace varnel::app {

namespace {

std::optional<archives::ArchiveKey> archive_key_from_environment() {
  const char* text = std::getenv(kArchiveKeyVariable);
  return text == nullptr ? std::nullopt : archives::parse_archive_key(text);
}

}  // namespace

Installer::Installer(platform::FileSystem& files)
    : manager_(std::make_unique<engine::TRVActionManager>(files)), files_(files),
      archive_key_(archive_key_from_environment()) {
  // The order of the window's components: it is the order of registration.
  components_.push_back(std::make_unique<records::TRVModDescriptionData>(files));
  components_.push_back(std::make_unique<records::TRVScrinsReader>(files));
  auto& xtags = static_cast<records::TRVXTEGData&>(*components_.emplace_back(std::make_unique<records::TRVXTEGData>(files)));
  components_.push_back(std::make_unique<records::TRVCustomHeaderData>(xtags, files));
  components_.push_back(std::make_unique<records::TRVUpploaderDescriptionData>(xtags, files));
  components_.push_back(std::make_unique<records::TRVReplaseModel>(files));
  components_.push_back(std::make_unique<actions::TRVCopyAction>(files));
  components_.push_back(std::make_unique<actions::TRVActionDelete>(files));
  // Until the package names its game: every game's archive records read alike.
  archive_at_ = components_.size();
  for (auto& action : actions::make_gta_archive_actions(archive_game_, files)) components_.push_back(std::move(action));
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
  if (auto s = manager_->LoadError(); !s) return s;
  use_archive_actions(actions::gta_archive_game(manager_->game_number).game);
  return {};
}

void Installer::set_archive_key(const std::optional<archives::ArchiveKey>& key) {
  archive_key_ = key;
  if (auto* install = dynamic_cast<actions::TRVActionGTAInstallIV*>(components_[archive_at_].get())) {
    install->wArchiveKey(key);
  }
}

void Installer::use_archive_actions(actions::GtaArchiveGame game) {
  if (game == archive_game_) return;
  for (size_t i = archive_at_; i < components_.size(); ++i) components_[i]->wActionManager(nullptr);
  std::vector<std::unique_ptr<engine::TRVAction>> pair = actions::make_gta_archive_actions(game, files_);
  for (size_t i = 0; i < pair.size(); ++i) components_[archive_at_ + i] = std::move(pair[i]);
  for (size_t i = archive_at_; i < components_.size(); ++i) components_[i]->wActionManager(manager_.get());
  archive_game_ = game;
  set_archive_key(archive_key_);
}

}  // namespace varnel::app
