// The main window from the install button to its close: the checks, the run with its
// progress, the error display, the end of the run with its records, the finish page with
// its offers, and the exit.
#include <algorithm>

#include "app/helpers.h"
#include "app/main_phrases.h"
#include "app/main_window.h"
#include "app/recovery.h"
#include "app/taskbar_progress.h"
#include "base/path_text.h"
#include "platform/shell.h"

namespace varnel::app {

namespace {

constexpr std::string_view kToolbarId = "{c6074749-68fe-323d-ba29-4499825786ce}";
constexpr std::string_view kDesktopLink = "Torlane.url";
constexpr std::string_view kFavorite = "\\Torlane.URL";
// A program part this small carries no package worth a progress bar.
constexpr uint32_t kSmallestInstaller = 8024;
constexpr int kPercent = 100;

}  // namespace

void TfrmMain::btnInstallClick() {
  engine::TRVActionManager& manager = this->manager();
  // A second press, or a start message, while a run is going on changes nothing.
  if (manager.busy || state_ == State::kStarting || state_ == State::kClosing) return;
  if (manager.AutoInstall && !finished_) {
    switch (check_automatic_run(manager, manager.rGamePath(), services_.game_running)) {
      case RunRefusal::kGameRunning:
        show_error_box(phrase(manager.Installator ? MainPhrase::kFinishGameToInstall : MainPhrase::kFinishGameToRemove));
        return;
      case RunRefusal::kNoGame:
        show_error_box(phrase(MainPhrase::kNoGameInFolder));
        return;
      case RunRefusal::kNone:
        break;
    }
  }
  if (finished_) {
    btnInstall.set_enabled(false);
    Finished();
    return;
  }
  if (manager.AutoInstall) {
    auto show = [this](const std::string& line) { show_error_box(line); };
    if (!recover_interrupted_runs(*services_.files, *services_.registry, manager.rGamePath(), show)) return;
    SetCreatingBacup(manager);
  }
  if (manager.FileSize(manager.rFileName()) > kSmallestInstaller) {
    for (ui::Control* c : std::initializer_list<ui::Control*>{&btnOpen, &imgPodlojkaEdt, &edtPath, &lblSelectFolder}) {
      c->set_visible(false);
    }
    Progress.set_visible(true);
  }
  for (ui::Control* c : std::initializer_list<ui::Control*>{&btnInstall, &btnTypeInstall, &chkSave}) c->set_enabled(false);
  state_ = State::kRunning;
  began_as_installer_ = manager.Installator;
  manager.Start();
  discard_rolled_back_journal(manager, began_as_installer_);
  // The uninstall package could not be made: the manager stopped without finishing, and the
  // window stays as the run left it; only exit is left.
  if (!finished_) state_ = State::kReady;
}

void TfrmMain::kxActionManagerProgress(engine::TRVActionManager& sender) {
  const uint64_t maximum = sender.rProgressMaximum();
  if (maximum == 0) return;
  // A rollback goes on counting over a shorter package: never show more than all.
  const uint64_t percent = std::min<uint64_t>(uint64_t{sender.rProgress()} * kPercent / maximum, kPercent);
  Progress.wPosition(static_cast<int>(percent));
  SetTaskbarProgress(*window_, std::min<uint64_t>(sender.rProgress(), maximum), maximum);
  application_.process_pending_events();
}

void TfrmMain::kxActionManagerError() {
  SPImageScroll.Clear();
  update_strip_arrows();
  Progress.wPosition(Progress.rMax());
}

void TfrmMain::kxActionManagerFinish(engine::TRVActionManager& sender) {
  const bool failed = sender.rollback_started;
  sender.self_delete = !failed;
  if (failed && began_as_installer_ && sender.undo_failures != 0) show_error_box(unfinished_rollback_text(sender));
  finished_ = true;
  state_ = State::kFinished;
  Progress.wPosition(kPercent);
  ShowFinishPage();
  if (!failed && sender.AutoInstall) {
    // Records that cannot be written are not the player's concern: the mod is in.
    (void)records_->write_after_success();
    if (sender.Installator) {
      make_uninstaller_executable(sender);
      CreateShorcutToProgramms();
    } else {
      DeleteUninstallShortcut();
    }
  }
  if (sender.AutoInstall && services_.notify_mod_manager) services_.notify_mod_manager();
  if (close_after_run_) Close();
}

void TfrmMain::ShowFinishPage() {
  if (ToolbarInstalled(kToolbarId, *services_.registry)) chkToolBar.wChecked(false);
  for (ui::Control* c : std::initializer_list<ui::Control*>{&btnInstall, &chkSave, &btnTypeInstall}) c->set_enabled(true);
  for (ui::Control* c : std::initializer_list<ui::Control*>{&btnOpen, &imgPodlojkaEdt, &edtPath, &lblSelectFolder, &Progress}) {
    c->set_visible(false);
  }
  languages_.ChangeLanguage(manager().rCurrentLanguage());
  for (ui::Control* c : std::initializer_list<ui::Control*>{&imgFinishFrame, &lblStatus, &lblToolBar, &lblToolBarAbout,
                                                            &lblFavorite, &lblShorcut, &chkToolBar, &chkFavorite,
                                                            &chkShorcut}) {
    c->set_visible(true);
  }
  // Nothing downloaded could be checked and started here: no offer.
  if (!start_toolbar_download) {
    chkToolBar.wChecked(false);
    for (ui::Control* c : std::initializer_list<ui::Control*>{&chkToolBar, &lblToolBar, &lblToolBarAbout}) {
      c->set_visible(false);
    }
  }
  btnInstall.wCaption(phrase(MainPhrase::kFinish));
}

std::string TfrmMain::start_menu_folder() {
  const uint32_t account = records().GetCurrentAccount(kGameName);
  const std::string programs = platform::shell_folder(platform::ShellFolder::kCommonPrograms);
  if (programs.empty()) return {};
  std::string folder = programs + "\\Torlane\\" + std::string(kGameName);
  if (account >= 2) folder += "(" + std::to_string(account) + ")";
  return folder + "\\";
}

void TfrmMain::CreateShorcutToProgramms() {
  engine::TRVActionManager& manager = this->manager();
  const std::string base_name = base::without_extension(base::file_name_part(manager.uninstall_file_name));
  const std::string folder = start_menu_folder();
  if (folder.empty()) return;
  const std::string path = folder + base_name + std::string(platform::shell_link_extension());
  if (services_.files->file_exists(path)) return;
  platform::ShellLink link;
  link.path = path;
  link.target = manager.uninstall_file_name;
  link.working_folder = base::folder_part(manager.uninstall_file_name);
  link.icon_file = manager.uninstall_file_name;
  (void)CreateShellLink(link, *services_.files);
}

void TfrmMain::DeleteUninstallShortcut() {
  const std::string base_name = base::without_extension(base::file_name_part(manager().rFileName()));
  const std::string folder = start_menu_folder();
  if (folder.empty()) return;
  (void)services_.files->delete_file(folder + base_name + std::string(platform::shell_link_extension()));
}

void TfrmMain::Finished() {
  engine::TRVActionManager& manager = this->manager();
  const std::string address = SitePage(manager.site_address, "");
  if (chkShorcut.rChecked()) CreateDesktopUrl(address, kDesktopLink, *services_.files);
  if (chkFavorite.rChecked()) AddFavoriteUrl(address, kFavorite, *services_.files);
  if (chkSave.rChecked()) (void)records().SaveSettingToRegistry(kGameName);
  (void)records().SaveGamePath(kGameName, edtPath.rText());
  // The download window is modal: the main window closes when it is done.
  if (chkToolBar.rChecked() && start_toolbar_download) start_toolbar_download();
  Close();
}

void TfrmMain::btnExitClick() {
  hide_screenshot_viewers();
  btnExit.set_enabled(false);
  if (manager().busy) return;
  if (finished_) {
    Finished();
    return;
  }
  Close();
}

void TfrmMain::Close() {
  if (window_->on_close) window_->on_close(*window_);
}

}  // namespace varnel::app
