/*
 * Builds the installer's set of components. The constructor creates the manager and one component
 * per record kind, keeps typed pointers to the presentation records for hook_views, and remembers
 * where the archive actions sit. load reads the package through the manager and then swaps in the
 * archive actions of the game the package names. It hands them the archive key taken from the
 * environment or given through set_archive_key.
 */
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
  // An unset variable gives no key; parse_archive_key decides what a set one yields.
  const char* text = std::getenv(kArchiveKeyVariable);
  return text == nullptr ? std::nullopt : archives::parse_archive_key(text);
}

}  // namespace

// manager_ is declared first and so is built before the components that link to it; the
// environment's key is read once, here.
Installer::Installer(platform::FileSystem& files, platform::Registry& registry)
    : manager_(std::make_unique<engine::TRVActionManager>(files)), files_(files),
      archive_key_(archive_key_from_environment()) {
  // The order of the window's components: it is the order of registration.
  description_ = add<records::TRVModDescriptionData>(files);
  screenshots_ = add<records::TRVScrinsReader>(files);
  auto& xtags = *add<records::TRVXTEGData>(files);
  author_ = add<records::TRVCustomHeaderData>(xtags, files);
  uploader_ = add<records::TRVUpploaderDescriptionData>(xtags, files);
  models_ = add<records::TRVReplaseModel>(files, &registry);
  add<actions::TRVCopyAction>(files);
  add<actions::TRVActionDelete>(files);
  // Until the package names its game: every game's archive records read alike.
  archive_at_ = components_.size();
  // The pair starts as San Andreas's, the default of archive_game_; archive_at_ marks its first
  // slot for later swaps.
  for (auto& action : actions::make_gta_archive_actions(archive_game_, files)) components_.push_back(std::move(action));
  add<actions::TRVActionReplaseString>(files);
  add<actions::TRVActionGTASettings>(files);
  add<actions::TRVRegistry>(registry, files);
  // Linking comes last, in one pass, so the manager receives the components in their vector order.
  for (auto& component : components_) component->wActionManager(manager_.get());
}

template <class T, class... Arguments>
T* Installer::add(Arguments&&... arguments) {
  auto component = std::make_unique<T>(std::forward<Arguments>(arguments)...);
  // The returned pointer stays valid while the vector grows, since only the unique_ptr moves.
  T* made = component.get();
  components_.push_back(std::move(component));
  return made;
}

void Installer::hook_views(const InstallerViews& views) {
  // A null view is handed on as it is, which is how unhook_views detaches every record.
  description_->wView(views.description);
  models_->wView(views.model);
  models_->wPageGraphicControl(views.catalogue);
  author_->wAutorName(views.author);
  author_->wEMail(views.mail);
  author_->wWeb(views.web);
  uploader_->wUploader(views.uploader);
}

void Installer::refresh_author_rows() {
  author_->RefreshDataControls();
  uploader_->RefreshDataControls();
}

// Components go before the manager so that they unlink from a living manager.
Installer::~Installer() { components_.clear(); }

base::Status Installer::load(const std::string& path) {
  manager_->wFileName(path);
  manager_->LoadData();
  // On a load error the archive actions stay those of the previous game.
  if (auto s = manager_->LoadError(); !s) return s;
  use_archive_actions(actions::gta_archive_game(manager_->game_number).game);
  return {};
}

void Installer::set_archive_key(const std::optional<archives::ArchiveKey>& key) {
  archive_key_ = key;
  // Only the first archive slot is looked at, and only a GTA IV install action takes the key. For
  // other games the key is only kept in archive_key_ for a later swap.
  if (auto* install = dynamic_cast<actions::TRVActionGTAInstallIV*>(components_[archive_at_].get())) {
    install->wArchiveKey(key);
  }
}

void Installer::use_archive_actions(actions::GtaArchiveGame game) {
  if (game == archive_game_) return;
  // Every component from archive_at_ on is unlinked, not only the pair, so that relinking puts the
  // later ones back after the new pair in the same order.
  for (size_t i = archive_at_; i < components_.size(); ++i) components_[i]->wActionManager(nullptr);
  std::vector<std::unique_ptr<engine::TRVAction>> pair = actions::make_gta_archive_actions(game, files_);
  for (size_t i = 0; i < pair.size(); ++i) components_[archive_at_ + i] = std::move(pair[i]);
  for (size_t i = archive_at_; i < components_.size(); ++i) components_[i]->wActionManager(manager_.get());
  archive_game_ = game;
  // The new pair is freshly made, so the stored key is handed on again.
  set_archive_key(archive_key_);
}

}  // namespace varnel::app
