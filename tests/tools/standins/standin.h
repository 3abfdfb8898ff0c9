#pragma once
// What the stand-in peers share: a log of one line per event, the program they start and
// wait for, and a look at the installed-mod records at the moment a message arrives.
#include <sys/types.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace varnel::standins {

class EventLog {
 public:
  explicit EventLog(const std::string& path) : out_(path, std::ios::app) {}
  void line(const std::string& text) { out_ << text << "\n" << std::flush; }

 private:
  std::ofstream out_;
};

// Starts `command` (program and arguments) with this process's environment; -1 on failure.
pid_t start_program(const std::vector<std::string>& command);
// The exit code once the program has ended (without waiting when `wait` is false); -1 for
// a program that ended by a signal.
std::optional<int> program_exit(pid_t pid, bool wait);

// " records present" or " records missing" for the registry key (below
// HKEY_LOCAL_MACHINE), "" without a key: what the peer sees while it handles a message.
std::string records_state(const std::string& key);

// The arguments after "--"; the options before it, taken as "--name value" pairs or
// "--flag" alone, are read by `option` and `flag`.
struct Arguments {
  std::vector<std::string> options;
  std::vector<std::string> command;
  std::string option(const std::string& name) const;
  bool flag(const std::string& name) const;
};
Arguments split_arguments(int argc, char** argv);

}  // namespace varnel::standins
