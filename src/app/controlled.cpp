#include "app/controlled.h"

#include <cctype>
#include <filesystem>

#include "app/installer.h"
#include "app/peer_codes.h"
#include "app/records_host.h"
#include "app/recovery.h"
#include "app/unattended.h"
#include "platform/paths.h"
#include "platform/peer.h"

namespace varnel::app {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kTargetSwitch = "h-";
constexpr std::string_view kTargetSwitchOther = "hm-";
constexpr std::string_view kTitleSwitch = "w-";
// Messages that arrive during the run are answered (and ignored) a few at a time, so that
// their senders are not left waiting and the run is not held up.
constexpr int kMessagesPerProgressStep = 8;

// A folder with a drive letter is taken in Windows form; anything else is a native folder.
std::string core_folder(const std::string& text) {
  if (text.empty()) return "";
  if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) != 0 && text[1] == ':') return text;
  return platform::windows_path_from_native(std::filesystem::absolute(text).lexically_normal().string());
}

class Controller {
 public:
  Controller(std::string title, std::ostream& log, const ControlledTimes& times)
      : address_{std::string(peer::kControllerClass), std::move(title)}, log_(log), times_(times) {}

  // The load message; false when there is no controller to drive the installer.
  bool announce_loaded() {
    auto reply = send(peer::kLoaded);
    if (!reply && reply.code() == platform::error::kInvalidWindowHandle) return false;
    // A controller that missed the message may still start the run in time.
    if (reply) process_id_ = reply->process_id;
    return true;
  }

  // Waits for the start message of the controller's process, acting on the first only.
  bool wait_for_start(platform::PeerWindow& window) {
    const Clock::time_point deadline = Clock::now() + times_.start_wait;
    bool started = false;
    while (!started) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) break;
      auto handled =
          window.dispatch(left, [&](const platform::PeerMessage& message, const platform::PeerSender& sender) {
            if (started || !is_start(message) || !from_controller(sender)) return peer::kIgnored;
            started = true;
            return peer::kAccepted;
          });
      if (!handled) {
        log_ << "varnel: " << handled.error().message << "\n";
        break;
      }
      if (!*handled) break;
    }
    return started;
  }

  // The result; sent synchronously, so the controller sees the records when it handles it.
  void report(bool succeeded) { (void)send(succeeded ? peer::kSucceeded : peer::kFailed); }

 private:
  base::Result<platform::PeerReply> send(uint32_t code) {
    auto reply = platform::send_peer_message(address_, {peer::kMessage, code, 0}, times_.send);
    if (!reply) log_ << "varnel: message " << code << " to the controller: " << reply.error().message << "\n";
    return reply;
  }
  static bool is_start(const platform::PeerMessage& message) {
    return message.message == peer::kMessage && message.wparam == peer::kStart;
  }
  // The process that took the load message is the controller; other processes of the user
  // cannot start the run in its place.
  bool from_controller(const platform::PeerSender& sender) const {
    return process_id_ == 0 || sender.process_id == 0 || sender.process_id == process_id_;
  }

  platform::PeerAddress address_;
  std::ostream& log_;
  ControlledTimes times_;
  uint32_t process_id_ = 0;
};

}  // namespace

std::optional<TMParams> parse_tmparams(const std::vector<std::string>& arguments) {
  TMParams params;
  bool controlled = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string next = i + 1 < arguments.size() ? arguments[i + 1] : std::string();
    if (arguments[i] == kTargetSwitch || arguments[i] == kTargetSwitchOther) {
      params.target_path = next;
      controlled = true;
    } else if (arguments[i] == kTitleSwitch) {
      params.controller_title = next;
    }
  }
  if (!controlled) return std::nullopt;
  return params;
}

int run_controlled(const std::string& program, const TMParams& params, std::ostream& log, const ControlledTimes& times,
                   platform::FileSystem& files, const GameRunning& game_running, platform::Registry& registry) {
  Installer installer(files);
  engine::TRVActionManager& manager = installer.manager();
  if (auto loaded = installer.load(program); !loaded) {
    log << "varnel: " << platform::native_path_from_windows(program) << " " << loaded.error().message << "\n";
    return kExitNothingDone;
  }
  manager.self_delete = false;
  RunWatch watch;
  watch_run(manager, log, watch);
  RunRecords records(manager, registry);
  const std::string folder = core_folder(params.target_path);
  manager.AutoInstall = true;
  manager.silent = true;

  Controller controller(params.controller_title, log, times);
  auto window = platform::PeerWindow::open(std::string(peer::kInstallerClass),
                                           params.controller_title + std::string(peer::kInstallerTitleSuffix));
  if (!window) {
    // The start message could never arrive: say so rather than leave the controller waiting.
    log << "varnel: " << window.error().message << "\n";
    controller.report(false);
    return kExitNothingDone;
  }
  if (!controller.announce_loaded()) {
    log << "varnel: no controller window titled " << params.controller_title << "\n";
    return kExitNothingDone;
  }
  if (!controller.wait_for_start(**window)) {
    log << "varnel: the controller did not start the run in time\n";
    controller.report(false);
    return kExitRolledBack;
  }
  if (folder.empty()) {
    log << "varnel: no target folder after h-\n";
    return kExitNothingDone;
  }
  if (!may_run_in(manager, folder, log, game_running)) return kExitNothingDone;
  if (!recover_interrupted_runs(files, registry, folder, [&log](const std::string& line) { log << "varnel: " << line << "\n"; })) {
    controller.report(false);
    return kExitRollbackUnfinished;
  }
  manager.wGamePath(folder);
  SetCreatingBacup(manager);

  auto progress = manager.OnProgress;
  manager.OnProgress = [&](engine::TRVActionManager& sender) {
    progress(sender);
    for (int i = 0; i < kMessagesPerProgressStep; ++i) {
      auto handled =
          (*window)->dispatch(std::chrono::milliseconds(0),
                              [](const platform::PeerMessage&, const platform::PeerSender&) { return peer::kIgnored; });
      if (!handled || !*handled) break;
    }
  };
  const bool installer_mode = manager.Installator;
  manager.Start();
  discard_rolled_back_journal(manager, installer_mode);
  if (!watch.finished) {
    // The uninstall package could not be written: the run never began, the controller is
    // told all the same.
    controller.report(false);
    return kExitNothingDone;
  }
  log << "varnel: " << result_text(installer_mode, manager.rollback_started) << "\n";
  if (manager.rollback_started) {
    controller.report(false);
    if (installer_mode && manager.undo_failures != 0) {
      log << "varnel: " << unfinished_rollback_text(manager) << "\n";
      return kExitRollbackUnfinished;
    }
    return kExitRolledBack;
  }
  make_uninstaller_executable(manager);
  if (auto recorded = records.write_after_success(); !recorded) {
    log << "varnel: the installed-mod records were not written: " << recorded.error().message << "\n";
  }
  controller.report(true);
  return kExitSuccess;
}

}  // namespace varnel::app
