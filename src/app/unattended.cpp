#include "app/unattended.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "base/path_text.h"
#include "base/text.h"
#include "inifiles/mem_ini_file.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "records/mod_description_data.h"

namespace varnel::app {

namespace {

using base::make_error;

constexpr std::array<std::string_view, 3> kLanguages = {"EN", "RU", "DE"};
constexpr std::string_view kGameExecutable = "gta_sa.exe";
constexpr std::string_view kUninstallFolder = "Torlane\\";
constexpr std::string_view kUninstallPrefix = "Uninstall ";
constexpr std::string_view kReplacementSection = "RPM";
constexpr std::string_view kReplacementNameKey = "REPLASE_MODEL_NAME";
constexpr unsigned kPercent = 100;

// Texts of the window's flow that unattended mode prints.
constexpr std::string_view kNoGame = "The selected folder does not contain GTA San Andreas!";
constexpr std::string_view kInstallWhileRunning = "Attention! To install the modification You should finish the game!";
constexpr std::string_view kRemoveWhileRunning = "Attention! To delete the modification You should finish the game!";
constexpr std::string_view kInstalled = "Installation successfully completed! Enjoy the game!";
constexpr std::string_view kRemoved = "Removal successfully completed! Enjoy the game!";
constexpr std::string_view kInstallFailed = "Installation failed!";
constexpr std::string_view kRemoveFailed = "Uninstalling failed!";

std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// Game folder + "Torlane\Uninstall " + installer file, with the replacement model's name
// in brackets when the mod replaces one.
std::string uninstall_file_name(engine::TRVActionManager& manager) {
  const std::string installer_file = base::file_name_part(manager.rFileName());
  const std::string model = manager.ModData().ReadString(kReplacementSection, kReplacementNameKey, "");
  const std::string name = model.empty() ? std::string(kUninstallPrefix) + installer_file
                                         : std::string("Uninstall(") + model + ")" + installer_file;
  return base::join_path(manager.rGamePath(), std::string(kUninstallFolder) + name);
}

}  // namespace

base::Result<CommandLine> parse_command_line(const std::vector<std::string>& arguments) {
  CommandLine command;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    auto value = [&]() -> base::Result<std::string> {
      if (i + 1 >= arguments.size()) return make_error(base::error::kInvalidParameter, argument + " needs a value");
      return arguments[++i];
    };
    if (argument == "--unattended") {
      command.unattended = true;
    } else if (argument == "--manual") {
      command.manual = true;
    } else if (argument == "--game-path") {
      auto path = value();
      if (!path) return path.error();
      command.game_path = *path;
    } else if (argument == "--language") {
      auto language = value();
      if (!language) return language.error();
      if (std::find(kLanguages.begin(), kLanguages.end(), *language) == kLanguages.end()) {
        return make_error(base::error::kInvalidParameter, "--language takes EN, RU or DE, not " + *language);
      }
      command.language = *language;
    } else {
      return make_error(base::error::kInvalidParameter, "unknown argument " + argument);
    }
  }
  if ((command.manual || command.game_path) && !command.unattended) {
    return make_error(base::error::kInvalidParameter, "--game-path and --manual go with --unattended");
  }
  return command;
}

namespace {

struct Outcome {
  int exit_code = kExitNothingDone;
  // The folder that held a finished uninstaller: removed once the uninstaller is gone,
  // when nothing else is left in it.
  std::string emptied_folder;
};

Outcome run(Installer& installer, const std::string& program, const CommandLine& command, std::ostream& log,
            const GameRunning& game_running) {
  engine::TRVActionManager& manager = installer.manager();
  platform::FileSystem& files = manager.files();
  if (auto loaded = installer.load(program); !loaded) {
    log << "varnel: " << platform::native_path_from_windows(program) << " " << loaded.error().message << "\n";
    return {};
  }
  // Only a run that succeeds lets an uninstaller remove itself.
  manager.self_delete = false;
  manager.wCurrentLanguage(command.language);
  manager.ErrorBox = [&log](const std::string& caption, const std::string& text) {
    log << "varnel: " << one_line(caption) << " " << one_line(text) << "\n";
  };
  unsigned shown_percent = kPercent + 1;
  manager.OnProgress = [&](engine::TRVActionManager& sender) {
    // A rollback goes on counting over a shorter package: never show more than all.
    const unsigned percent = static_cast<unsigned>(
        std::min<uint64_t>(uint64_t{sender.rProgress()} * kPercent / sender.rProgressMaximum(), kPercent));
    if (percent == shown_percent) return;
    shown_percent = percent;
    log << percent << "%\n";
  };
  bool finished = false;
  manager.OnFinish = [&](engine::TRVActionManager& sender) {
    finished = true;
    if (shown_percent != kPercent && !sender.rollback_started) log << kPercent << "%\n";
    sender.self_delete = !sender.rollback_started;
  };
  for (engine::TRVAction* action : manager.rPresentationList()) action->OnError = manager.OnError;
  for (engine::TRVAction* action : manager.rInstallList()) action->OnError = manager.OnError;

  const bool uninstaller = !manager.Installator;
  std::string folder;
  if (command.game_path) {
    folder = platform::windows_path_from_native(std::filesystem::absolute(*command.game_path).lexically_normal().string());
  } else if (uninstaller) {
    folder = manager.ModData().ReadString(records::kModDescriptionSection, records::kDefaultPathKey, "");
  }
  if (folder.empty()) {
    log << "varnel: --game-path is needed\n";
    return {};
  }
  if (!files.folder_exists(folder)) {
    log << "varnel: the game folder " << platform::native_path_from_windows(folder) << " does not exist\n";
    return {};
  }
  manager.wGamePath(folder);
  manager.AutoInstall = uninstaller || !command.manual;
  if (manager.AutoInstall) {
    if (game_running(kGameExecutable)) {
      log << "varnel: " << (uninstaller ? kRemoveWhileRunning : kInstallWhileRunning) << "\n";
      return {};
    }
    if (!files.file_exists(base::join_path(manager.rGamePath(), kGameExecutable))) {
      log << "varnel: " << kNoGame << "\n";
      return {};
    }
    (void)files.create_folders(base::join_path(manager.rGamePath(), kUninstallFolder));
    manager.uninstall_file_name = uninstall_file_name(manager);
    manager.create_uninstaller = !files.file_exists(manager.uninstall_file_name);
  }
  manager.Start();
  if (!finished) return {};
  if (manager.rollback_started) {
    log << "varnel: " << (uninstaller ? kRemoveFailed : kInstallFailed) << "\n";
    return {kExitRolledBack, {}};
  }
  if (!manager.AutoInstall) {
    log << "varnel: unpacked into " << platform::native_path_from_windows(manager.rGamePath()) << "\n";
    return {kExitSuccess, {}};
  }
  // Files written through the file system carry no execute permission on Linux, and the
  // uninstaller has to be started like the installer was.
  if (!uninstaller && manager.create_uninstaller) (void)platform::make_executable(manager.uninstall_file_name);
  log << "varnel: " << (uninstaller ? kRemoved : kInstalled) << "\n";
  Outcome outcome{kExitSuccess, {}};
  const std::string own_folder = base::folder_part(manager.rFileName());
  if (uninstaller && base::equal_ignoring_case(own_folder, base::join_path(manager.rGamePath(), kUninstallFolder))) {
    outcome.emptied_folder = own_folder;
  }
  return outcome;
}

}  // namespace

int run_unattended(const std::string& program, const CommandLine& command, std::ostream& log, platform::FileSystem& files,
                   const GameRunning& game_running) {
  Outcome outcome;
  {
    Installer installer(files);
    outcome = run(installer, program, command, log, game_running);
  }
  // The uninstaller's file went with the manager; its folder goes when nothing is left in it.
  if (!outcome.emptied_folder.empty()) (void)files.remove_folder(outcome.emptied_folder);
  return outcome.exit_code;
}

}  // namespace varnel::app
