#include "standin.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

#include "platform/registry.h"

extern char** environ;

namespace varnel::standins {

pid_t start_program(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  // posix_spawn takes non-const pointers, so argv points straight into the strings of `command`,
  // which must outlive the spawn call.
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // An empty command returns -1 before argv[0] (then the terminating null) is used; argv[0] is
  // taken as a path as it stands, since posix_spawn does not search PATH.
  if (command.empty() || ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

std::optional<int> program_exit(pid_t pid, bool wait) {
  int status = 0;
  const pid_t ended = ::waitpid(pid, &status, wait ? 0 : WNOHANG);
  // Without waiting, waitpid returns 0 while the child still runs and -1 on error; both give
  // nullopt.
  if (ended != pid) return std::nullopt;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string records_state(const std::string& key) {
  if (key.empty()) return "";
  return platform::native_registry().key_exists(platform::RegistryRoot::kLocalMachine, key) ? " records present"
                                                                                            : " records missing";
}

std::string Arguments::option(const std::string& name) const {
  auto found = std::find(options.begin(), options.end(), name);
  // A name that is the last option has no value after it and gives "", as does an absent name.
  return found != options.end() && found + 1 != options.end() ? *(found + 1) : std::string();
}

bool Arguments::flag(const std::string& name) const {
  return std::find(options.begin(), options.end(), name) != options.end();
}

Arguments split_arguments(int argc, char** argv) {
  Arguments arguments;
  bool command = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // Only the first "--" splits; any later "--" goes into the command as an ordinary argument.
    if (!command && argument == "--") {
      command = true;
    } else {
      (command ? arguments.command : arguments.options).push_back(argument);
    }
  }
  return arguments;
}

}  // namespace varnel::standins
