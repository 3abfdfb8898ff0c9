/*
 * Starts the installer with its window: it picks a UI backend from the environment, wires the main
 * window's services to platform calls, runs the event loop and turns the window's end state into
 * the same exit codes as unattended runs. native_main_window_services supplies the default
 * services. run_window replaces their error logger so that a failed FormCreate is not reported
 * twice.
 */
#include "app/window_start.h"

#include <cstdlib>
#include <string_view>

#include "app/browse_for_folder.h"
#include "app/language_picker.h"
#include "app/main_window.h"
#include "app/progress_window.h"
#include "app/records_host.h"
#include "app/unattended.h"
#include "platform/download.h"
#include "platform/shell.h"
#include "ui/application.h"

namespace varnel::app {

namespace {

// True only when the variable is set and equals value exactly; an unset variable never matches.
bool environment_is(const char* name, std::string_view value) {
  const char* set = std::getenv(name);
  return set != nullptr && value == set;
}

#ifndef _WIN32
// An empty value counts as unset, so DISPLAY= does not make a window available.
bool environment_set(const char* name) {
  const char* set = std::getenv(name);
  return set != nullptr && *set != '\0';
}
#endif

// The headless backend when VARNEL_BACKEND is exactly "headless"; otherwise the platform's native
// backend.
ui::BackendKind backend_kind() {
  if (environment_is(kBackendVariable, "headless")) return ui::BackendKind::kHeadless;
#ifdef _WIN32
  return ui::BackendKind::kWin32;
#else
  return ui::BackendKind::kSdl;
#endif
}

}  // namespace

MainWindowServices native_main_window_services(ui::Application& application) {
  MainWindowServices services;
  services.open_address = [](const std::string& address) { (void)platform::open_web_address(address); };
  services.browse = [](ui::Window& owner, const std::string& title, const std::string& start,
                       const std::string& check_file, bool validate) {
    return BrowseForFolder(owner.application(), &owner, title, start, check_file, validate);
  };
  // Captures application by reference, so these services must not outlive it.
  services.pick_language = [&application](TkxLangManager& languages, ui::Window* owner) {
    if (auto picker = TfrmLanguage::make(application, languages)) (*picker)->ShowModal(owner);
  };
  services.notify_mod_manager = notify_mod_manager;
  return services;
}

bool window_available() {
#ifdef _WIN32
  return true;
#else
  return backend_kind() == ui::BackendKind::kHeadless || environment_set("DISPLAY") ||
         environment_set("WAYLAND_DISPLAY");
#endif
}

int run_window(const std::string& program, std::ostream& log) {
  base::Result<std::unique_ptr<ui::Application>> application = ui::make_application(backend_kind());
  if (!application) {
    log << "varnel: no window can be opened: " << application.error().message << "\n";
    return kExitNothingDone;
  }
  ui::Application& app = **application;
  MainWindowServices services = native_main_window_services(app);
  bool error_logged = false;
  // Notes that an error line was written, so a later FormCreate failure is not logged a second
  // time.
  services.log_error = [&log, &error_logged](const std::string& line) {
    log << "varnel: " << line << "\n";
    error_logged = true;
  };
  TfrmMain main(app, std::move(services));
  if (auto created = main.FormCreate(program); !created) {
    if (!error_logged) log << "varnel: " << created.error().message << "\n";  // else its box said it
    return kExitNothingDone;
  }
  // Closing the main window quits the event loop, which lets app.run below return.
  main.on_closed = [&app] { app.quit(); };
  // The toolbar is offered only where a downloaded program's signature can be checked.
  if (platform::can_start_signed_programs()) {
    // Captures app and main by reference; both live until run_window returns.
    main.start_toolbar_download = [&app, &main] {
      ProgressWindowServices services = native_progress_window_services();
      services.phrase = [&main](MainPhrase number) { return phrase(main.languages(), number); };
      services.language = [&main] {
        const TkxLang* current = main.languages().rCurrent();
        return current != nullptr ? current->LangName : std::string();
      };
      if (auto form = TfrmProgress::make(app, std::move(services))) (*form)->ShowModalOver(main.window());
    };
  }
  main.Show();
  // Only the exact value "1" ends the process after one painted frame. No run has happened then,
  // yet the exit code is 0.
  if (environment_is(kExitAfterFirstFrameVariable, "1")) {
    main.window().paint();
    return kExitSuccess;
  }
  app.run();
  // A window closed before the run finished gives 2, and a finished run without rollback gives 0.
  // A rollback gives 3 only for an installer with undo failures, and 1 otherwise.
  if (!main.finished()) return kExitNothingDone;
  if (!main.manager().rollback_started) return kExitSuccess;
  return main.began_as_installer() && main.manager().undo_failures != 0 ? kExitRollbackUnfinished : kExitRolledBack;
}

}  // namespace varnel::app
