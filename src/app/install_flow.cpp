/*
 * Runs the install button's logic without a window. watch_run sends the manager's error boxes and
 * progress to a text log and records in a RunWatch how far the run got. may_run_in, built on
 * check_automatic_run, refuses a run while the game runs or when the folder lacks the game's
 * program. SetCreatingBacup and uninstall_file_name decide where the uninstall package goes and
 * whether it is written. result_text, emptied_uninstaller_folder and make_uninstaller_executable
 * deal with the end of a run.
 */
#include "app/install_flow.h"

#include <algorithm>

#include "actions/gta_games.h"
#include "app/helpers.h"

#include "base/path_text.h"
#include "base/text.h"
#include "inifiles/mem_ini_file.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace varnel::app {

namespace {

constexpr std::string_view kUninstallPrefix = "Uninstall ";
constexpr std::string_view kReplacementSection = "RPM";
constexpr std::string_view kReplacementNameKey = "REPLASE_MODEL_NAME";
constexpr unsigned kPercent = 100;

// Texts of the window's flow that runs without a window print.
constexpr std::string_view kNoGame = "The selected folder does not contain ";
constexpr std::string_view kInstallWhileRunning = "Attention! To install the modification You should finish the game!";
constexpr std::string_view kRemoveWhileRunning = "Attention! To delete the modification You should finish the game!";
constexpr std::string_view kInstalled = "Installation successfully completed! Enjoy the game!";
constexpr std::string_view kRemoved = "Removal successfully completed! Enjoy the game!";
constexpr std::string_view kInstallFailed = "Installation failed!";
constexpr std::string_view kRemoveFailed = "Uninstalling failed!";

// Captions and texts may hold line breaks; turning them into spaces keeps each error on one log
// line.
std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

void watch_run(engine::TRVActionManager& manager, std::ostream& log, RunWatch& watch) {
  manager.ErrorBox = [&log](const std::string& caption, const std::string& text) {
    log << "varnel: " << one_line(caption) << " " << one_line(text) << "\n";
  };
  // The product is taken in 64 bits so that a large progress value times 100 cannot overflow.
  // Integer division rounds down, so 37 of 80 gives 46, and a rollback at 90 of 80 would give 112,
  // cut to 100.
  manager.OnProgress = [&log, &watch](engine::TRVActionManager& sender) {
    // A rollback goes on counting over a shorter package: never show more than all.
    const unsigned percent = static_cast<unsigned>(
        std::min<uint64_t>(uint64_t{sender.rProgress()} * kPercent / sender.rProgressMaximum(), kPercent));
    // Only changes are logged; shown_any lets the first value through even when it is 0.
    if (watch.shown_any && percent == watch.shown_percent) return;
    watch.shown_any = true;
    watch.shown_percent = percent;
    log << percent << "%\n";
  };
  manager.OnFinish = [&log, &watch](engine::TRVActionManager& sender) {
    watch.finished = true;
    // A run that logged nothing, or whose last logged value fell short of 100, still ends on a
    // 100% line; a rollback never gets one.
    if ((!watch.shown_any || watch.shown_percent != kPercent) && !sender.rollback_started) log << kPercent << "%\n";
    // Only a run that finished without a rollback may delete itself.
    sender.self_delete = !sender.rollback_started;
  };
  // Each action takes the manager's OnError as it stands at this call.
  for (engine::TRVAction* action : manager.rPresentationList()) action->OnError = manager.OnError;
  for (engine::TRVAction* action : manager.rInstallList()) action->OnError = manager.OnError;
}

std::string uninstall_file_name(engine::TRVActionManager& manager) {
  const std::string installer_file = base::file_name_part(manager.rFileName());
  const std::string model = manager.ModData().ReadString(kReplacementSection, kReplacementNameKey, "");
  // The model's name comes from the package: it may only ever add to the file name.
  const std::string name = model.empty() ? std::string(kUninstallPrefix) + installer_file
                                         : std::string("Uninstall(") + FileNameComponent(model) + ")" + installer_file;
  // For the installer file "mod.exe", no model gives "Uninstall mod.exe" and the model "car" gives
  // "Uninstall(car)mod.exe", both inside the game folder's "Torlane\" folder.
  return base::join_path(manager.rGamePath(), std::string(kUninstallFolder) + name);
}

RunRefusal check_automatic_run(engine::TRVActionManager& manager, std::string_view folder,
                               const GameRunning& game_running) {
  // Packages of games without an entry of their own keep San Andreas's program.
  const actions::GtaGameInfo& game = actions::gta_archive_game(manager.game_number);
  // The running game is checked first, so it wins over a missing program; the program is looked
  // for through the manager's own file system.
  if (game_running(game.executable)) return RunRefusal::kGameRunning;
  if (!manager.files().file_exists(base::join_path(folder, game.executable))) return RunRefusal::kNoGame;
  return RunRefusal::kNone;
}

void SetCreatingBacup(engine::TRVActionManager& manager) {
  platform::FileSystem& files = manager.files();
  (void)files.create_folders(base::join_path(manager.rGamePath(), kUninstallFolder));
  // The folder is made first and its result ignored; an uninstaller already at that name is kept
  // and not written again.
  manager.uninstall_file_name = uninstall_file_name(manager);
  manager.create_uninstaller = !files.file_exists(manager.uninstall_file_name);
}

bool may_run_in(engine::TRVActionManager& manager, std::string_view folder, std::ostream& log,
                const GameRunning& game_running) {
  switch (check_automatic_run(manager, folder, game_running)) {
    case RunRefusal::kGameRunning:
      // The wording follows the run's mode, installing or removing.
      log << "varnel: " << (manager.Installator ? kInstallWhileRunning : kRemoveWhileRunning) << "\n";
      return false;
    case RunRefusal::kNoGame:
      log << "varnel: " << kNoGame << actions::gta_archive_game(manager.game_number).title << "!\n";
      return false;
    case RunRefusal::kNone:
      break;
  }
  return true;
}

std::string emptied_uninstaller_folder(engine::TRVActionManager& manager) {
  // Only a non-silent uninstaller that is to delete itself and saw no rollback has a folder to
  // look at.
  if (manager.Installator || !manager.self_delete || manager.silent || manager.rollback_started) return {};
  const std::string own_folder = base::folder_part(manager.rFileName());
  // It must also stand in its game's "Torlane\" folder, compared without regard to case; an
  // uninstaller started from anywhere else gives "".
  if (!base::equal_ignoring_case(own_folder, base::join_path(manager.rGamePath(), kUninstallFolder))) return {};
  return own_folder;
}

std::string_view result_text(bool installer, bool failed) {
  if (failed) return installer ? kInstallFailed : kRemoveFailed;
  return installer ? kInstalled : kRemoved;
}

void make_uninstaller_executable(engine::TRVActionManager& manager) {
  // Only an install that writes its uninstaller in this run marks it executable; a failure of the
  // call is ignored.
  if (manager.Installator && manager.create_uninstaller) (void)platform::make_executable(manager.uninstall_file_name);
}

}  // namespace varnel::app
