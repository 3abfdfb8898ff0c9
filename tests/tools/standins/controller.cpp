// A stand-in for the controlling program: it opens its window, starts the installer with
// the command given after "--", starts the run when the installer reports that it is
// loaded, and logs every message it gets, with what the installed-mod records hold at that
// moment. With --send it only sends one message.
//
//   varnel-standin-controller --title T --log FILE [--records-key KEY] [--no-start]
//                             [--stranger-start] -- INSTALLER ARGS...
//   varnel-standin-controller --send CLASS TITLE CODE    exit 0 accepted, 1 ignored, 2 not delivered
#include <chrono>
#include <cstdlib>
#include <string>

#include "app/peer_codes.h"
#include "platform/peer.h"
#include "standin.h"

namespace {

using namespace varnel;
using namespace std::chrono_literals;

// Bounds every wait; a run of the test mods ends long before.
constexpr auto kRunLimit = 120s;
constexpr auto kPoll = 100ms;

constexpr int kAccepted = 0;
constexpr int kIgnored = 1;
constexpr int kNotDelivered = 2;

int send_one(const std::string& window_class, const std::string& title, uint32_t code) {
  auto reply =
      platform::send_peer_message({window_class, title}, {app::peer::kMessage, code, 0}, app::peer::kSendTimeout);
  if (!reply) return kNotDelivered;
  return reply->answer == app::peer::kAccepted ? kAccepted : kIgnored;
}

std::string outcome(int sent) {
  return sent == kAccepted ? "accepted" : sent == kIgnored ? "ignored" : "not delivered";
}

}  // namespace

int main(int argc, char** argv) {
  const standins::Arguments arguments = standins::split_arguments(argc, argv);
  if (arguments.flag("--send") && arguments.options.size() == 4) {
    return send_one(arguments.options[1], arguments.options[2],
                    static_cast<uint32_t>(std::stoul(arguments.options[3])));
  }
  const std::string title = arguments.option("--title");
  standins::EventLog log(arguments.option("--log"));
  auto window = platform::PeerWindow::open(std::string(app::peer::kControllerClass), title);
  if (!window) {
    log.line("cannot open the window: " + window.error().message);
    return EXIT_FAILURE;
  }
  const pid_t installer = standins::start_program(arguments.command);
  if (installer < 0) {
    log.line("cannot start the installer");
    return EXIT_FAILURE;
  }
  const std::string installer_title = title + std::string(app::peer::kInstallerTitleSuffix);
  const std::string installer_class(app::peer::kInstallerClass);
  const std::string records_key = arguments.option("--records-key");
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  std::optional<int> exit_code;
  bool result = false;
  while (!result && !exit_code && std::chrono::steady_clock::now() < deadline) {
    uint32_t code = 0;
    auto handled = (*window)->dispatch(kPoll, [&](const platform::PeerMessage& message, const platform::PeerSender&) {
      code = message.wparam;
      log.line("received " + std::to_string(code) + standins::records_state(records_key));
      return 0u;
    });
    if (!handled) break;
    if (code == app::peer::kLoaded && !arguments.flag("--no-start")) {
      if (arguments.flag("--stranger-start")) {
        // Another process of the same user tries to start the run first.
        const pid_t stranger = standins::start_program(
            {argv[0], "--send", installer_class, installer_title, std::to_string(app::peer::kStart)});
        log.line("stranger sent 20003: " + outcome(standins::program_exit(stranger, true).value_or(kNotDelivered)));
      }
      log.line("sent 20003: " + outcome(send_one(installer_class, installer_title, app::peer::kStart)));
    }
    result = code == app::peer::kSucceeded || code == app::peer::kFailed;
    if (!result) exit_code = standins::program_exit(installer, false);
  }
  if (!exit_code) exit_code = standins::program_exit(installer, true);
  log.line("installer exited " + std::to_string(exit_code.value_or(-1)));
  return EXIT_SUCCESS;
}
