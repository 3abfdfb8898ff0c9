// A stand-in for the mod manager: it opens its main window, runs the command given after
// "--" and logs every message it gets while the command runs, with what the installed-mod
// records hold at that moment.
//
//   varnel-standin-modmanager --log FILE [--class CLASS] [--records-key KEY] -- PROGRAM ARGS...
#include <chrono>
#include <cstdlib>
#include <string>

#include "app/peer_codes.h"
#include "platform/peer.h"
#include "standin.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kPoll = 100ms;
constexpr const char* kTitle = "Halden";

}  // namespace

int main(int argc, char** argv) {
  using namespace varnel;
  const standins::Arguments arguments = standins::split_arguments(argc, argv);
  standins::EventLog log(arguments.option("--log"));
  std::string window_class = arguments.option("--class");
  if (window_class.empty()) window_class = app::peer::kModManagerClass;
  auto window = platform::PeerWindow::open(window_class, kTitle);
  if (!window) {
    log.line("cannot open the window: " + window.error().message);
    return EXIT_FAILURE;
  }
  const pid_t program = standins::start_program(arguments.command);
  if (program < 0) {
    log.line("cannot start the program");
    return EXIT_FAILURE;
  }
  const std::string records_key = arguments.option("--records-key");
  std::optional<int> exit_code;
  // The program bounds its own run; its messages are handled until it ends, and the ones
  // it left behind after that.
  for (bool handled = true; !exit_code || handled;) {
    if (!exit_code) exit_code = standins::program_exit(program, false);
    auto result = (*window)->dispatch(
        exit_code ? 0ms : kPoll, [&](const platform::PeerMessage& message, const platform::PeerSender&) {
          log.line("received " + std::to_string(message.wparam) + standins::records_state(records_key));
          return 0u;
        });
    handled = result && *result;
  }
  log.line("program exited " + std::to_string(*exit_code));
  return EXIT_SUCCESS;
}
