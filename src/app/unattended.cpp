/*
 * Parses the unattended command line and drives one install or uninstall run without a window,
 * reporting every step to a log stream. parse_command_line only checks the switches.
 * run_unattended builds an Installer and lets the inner run load the package, settle the game
 * folder, check and recover that folder, start the manager and turn its end state into an exit
 * code. The Installer's scope closes before the emptied uninstaller folder is removed, so the
 * removal always comes after the manager is gone.
 */
#include "app/unattended.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "app/records_host.h"
#include "app/recovery.h"
#include "base/path_text.h"
#include "base/text.h"
#include "inifiles/mem_ini_file.h"
#include "platform/paths.h"
#include "records/mod_description_data.h"

namespace varnel::app {

namespace {

using base::make_error;

// The only values --language accepts. parse_command_line refuses anything else before a run
// starts.
constexpr std::array<std::string_view, 3> kLanguages = {"EN", "RU", "DE"};

}  // namespace

base::Result<CommandLine> parse_command_line(const std::vector<std::string>& arguments) {
  CommandLine command;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Takes the next argument as this switch's value and moves i past it, so the loop never reads
    // that value as a switch. At the end of the list it fails and names the switch:
    // ["--game-path"] gives "--game-path needs a value".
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
      // A repeated switch overwrites the earlier value, so the last one wins.
      command.game_path = *path;
    } else if (argument == "--language") {
      auto language = value();
      if (!language) return language.error();
      // The comparison is case-sensitive, so "en" is refused.
      if (std::find(kLanguages.begin(), kLanguages.end(), *language) == kLanguages.end()) {
        return make_error(base::error::kInvalidParameter, "--language takes EN, RU or DE, not " + *language);
      }
      command.language = *language;
    } else {
      return make_error(base::error::kInvalidParameter, "unknown argument " + argument);
    }
  }
  // This is checked after the loop, so switch order does not matter: "--manual --unattended"
  // passes, while "--manual" alone fails.
  if ((command.manual || command.game_path) && !command.unattended) {
    return make_error(base::error::kInvalidParameter, "--game-path and --manual go with --unattended");
  }
  return command;
}

namespace {

// What run hands back to run_unattended: the exit code, which is "nothing done" unless set, and a
// folder to remove once the Installer is gone.
struct Outcome {
  int exit_code = kExitNothingDone;
  // The folder that held a finished uninstaller: removed once the uninstaller is gone,
  // when nothing else is left in it.
  std::string emptied_folder;
};

// Every early return before Start gives the default Outcome, kExitNothingDone. A failed load, a
// missing folder or a running game therefore all end with exit code 2.
Outcome run(Installer& installer, const std::string& program, const CommandLine& command, std::ostream& log,
            platform::Registry& registry, const GameRunning& game_running) {
  engine::TRVActionManager& manager = installer.manager();
  platform::FileSystem& files = manager.files();
  if (auto loaded = installer.load(program); !loaded) {
    log << "varnel: " << platform::native_path_from_windows(program) << " " << loaded.error().message << "\n";
    return {};
  }
  // Only a run that succeeds lets an uninstaller remove itself.
  manager.self_delete = false;
  manager.wCurrentLanguage(command.language);
  RunWatch watch;
  watch_run(manager, log, watch);
  RunRecords records(manager, registry);

  // A package without an installator is run as an uninstaller. Without --game-path, its folder
  // comes from the default path in the package's own mod data.
  const bool uninstaller = !manager.Installator;
  std::string folder;
  if (command.game_path) {
    // A typed path is made absolute and normalized before conversion to Windows form, so a
    // relative path resolves against the current directory.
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
  // An uninstaller always runs automatically. An installer runs automatically only without
  // --manual; with it, the run just unpacks into the folder.
  manager.AutoInstall = uninstaller || !command.manual;
  if (manager.AutoInstall) {
    // Nothing is written before these checks, not even the account of the folder.
    if (!may_run_in(manager, folder, log, game_running)) return {};
    const bool recovered = recover_interrupted_runs(files, registry, folder,
                                                    [&log](const std::string& line) { log << "varnel: " << line << "\n"; });
    // Interrupted journals that cannot be rolled back stop the run with exit 3 before this run
    // writes anything.
    if (!recovered) return {kExitRollbackUnfinished, {}};
  }
  manager.wGamePath(folder);
  // A backup is made only in automatic runs.
  if (manager.AutoInstall) SetCreatingBacup(manager);
  manager.Start();
  discard_rolled_back_journal(manager, !uninstaller);
  // A run whose watch never saw the end counts as nothing done.
  if (!watch.finished) return {};
  if (manager.rollback_started) {
    log << "varnel: " << result_text(!uninstaller, true) << "\n";
    // Undo failures turn into exit 3 only for installers; a rolled-back uninstaller reports 1
    // either way.
    if (!uninstaller && manager.undo_failures != 0) {
      log << "varnel: " << unfinished_rollback_text(manager) << "\n";
      return {kExitRollbackUnfinished, {}};
    }
    return {kExitRolledBack, {}};
  }
  // A manual unpack ends here with success. It writes no records, makes no uninstaller executable
  // and does not notify the mod manager.
  if (!manager.AutoInstall) {
    log << "varnel: unpacked into " << platform::native_path_from_windows(manager.rGamePath()) << "\n";
    return {kExitSuccess, {}};
  }
  make_uninstaller_executable(manager);
  log << "varnel: " << result_text(!uninstaller, false) << "\n";
  // A failure to write the records is only logged, and the exit code stays 0.
  if (auto recorded = records.write_after_success(); !recorded) {
    log << "varnel: the installed-mod records were not written: " << recorded.error().message << "\n";
  }
  notify_mod_manager();
  return Outcome{kExitSuccess, emptied_uninstaller_folder(manager)};
}

}  // namespace

int run_unattended(const std::string& program, const CommandLine& command, std::ostream& log, platform::FileSystem& files,
                   const GameRunning& game_running, platform::Registry& registry) {
  Outcome outcome;
  {
    Installer installer(files);
    // The Installer lives only inside this block, so it is destroyed before the folder below is
    // removed.
    outcome = run(installer, program, command, log, registry, game_running);
  }
  // The uninstaller's file went with the manager; its folder goes when nothing is left in it.
  if (!outcome.emptied_folder.empty()) (void)files.remove_folder(outcome.emptied_folder);
  return outcome.exit_code;
}

}  // namespace varnel::app
