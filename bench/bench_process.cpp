/*
 * Starts benchmark programs as child processes with fork and exec, their output and errors sent to
 * a log file, and reads what the kernel counted for them. run_child and start_child share spawn:
 * run_child then waits with wait4 and turns the rusage into a Child, while start_child hands back
 * the process id for stop_child to end with SIGTERM and reap. own_cpu_seconds and
 * own_resident_memory measure the benchmark process itself.
 */
#include "bench_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace varnel::bench {

namespace {

constexpr uint64_t kKiB = 1024;

double seconds_of(const timeval& time) {
  constexpr double kMicrosecondsPerSecond = 1e6;
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / kMicrosecondsPerSecond;
}

// For example, 1 s 500000 µs of user time and 0 s 250000 µs of system time give 1.75.
double cpu_seconds(const struct rusage& usage) { return seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime); }

pid_t spawn(const std::vector<std::string>& arguments, const std::filesystem::path& log, unsigned time_limit_seconds) {
  std::vector<char*> argv;
  // The pointers point into `arguments`, and the forked child gets a copy of that memory.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  // The parent returns here with the child's id, or with -1 when fork failed.
  if (pid != 0) return pid;
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // Exit code 127 marks a log that could not be opened or a program that could not be run, so
  // run_child reports it as a failed exit. O_CLOEXEC closes only the original descriptor at exec,
  // not the dup2 copies.
  if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(127);
  // A pending alarm outlives the exec.
  if (time_limit_seconds > 0) ::alarm(time_limit_seconds);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

}  // namespace

Child run_child(const std::vector<std::string>& arguments, const std::filesystem::path& log,
                unsigned time_limit_seconds) {
  const pid_t pid = spawn(arguments, log, time_limit_seconds);
  if (pid < 0) return Child{};
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) return Child{};
  Child child;
  // A child ended by a signal gets exit code -1 and that signal.
  child.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  child.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  // On Linux ru_maxrss is in kilobytes.
  child.peak_memory = static_cast<uint64_t>(usage.ru_maxrss) * kKiB;
  child.cpu = cpu_seconds(usage);
  return child;
}

int start_child(const std::vector<std::string>& arguments, const std::filesystem::path& log) {
  return spawn(arguments, log, 0);
}

void stop_child(int pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

double own_cpu_seconds() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return cpu_seconds(usage);
}

uint64_t own_resident_memory() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0, resident = 0;
  statm >> pages >> resident;
  // The second field of statm is the number of resident pages.
  return resident * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace varnel::bench
