// The running program, execute permission, and finding a running game by its file name.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "base/path_text.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/testing/test_files.h"

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSleeper = "/bin/sleep";
constexpr int kSettleTries = 5000;
constexpr useconds_t kSettlePause = 1000;

TEST(Process, running_program_path_names_this_test_program) {
  const std::string self = running_program_path();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(base::file_name_part(self), "platform_tests");
  EXPECT_TRUE(native_file_system().file_exists(self));
}

TEST(Process, make_executable_lets_readers_run_the_file) {
  testing::TempFolder temp;
  const std::string path = temp.join("Torlane\\Uninstall Mod.exe");
  ASSERT_TRUE(testing::write_file(native_file_system(), path, "program"));
  const fs::path native = native_path_from_windows(path);
  fs::permissions(native, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(make_executable(path));
  EXPECT_EQ(fs::status(native).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec |
                                                   fs::perms::group_read | fs::perms::group_exec);
}

TEST(Process, make_executable_of_a_missing_file_fails) {
  testing::TempFolder temp;
  EXPECT_EQ(make_executable(temp.join("missing.exe")).code(), base::error::kFileNotFound);
}

// A child process that waits until it is killed, started in one of the ways a game shows up.
enum class Disguise {
  kProgramFile,    // the program's file carries the name
  kFirstArgument,  // a loader runs with the game's Windows path as its first argument
  kProcessName,    // only the process name was set
};

// Returns once the child runs under its new name: its end of the pipe closes on exec, or
// it writes a byte once it has renamed itself.
pid_t start_child(Disguise disguise, const std::string& name, const testing::TempFolder& temp) {
  std::string program = kSleeper;
  if (disguise == Disguise::kProgramFile) {
    program = temp.native() + "/" + name;
    fs::copy_file(kSleeper, program);
  }
  const std::string first = disguise == Disguise::kFirstArgument ? "C:\\Games\\SA\\" + name : program;
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    if (disguise == Disguise::kProcessName) {
      ::prctl(PR_SET_NAME, name.c_str());
      const char byte = 1;
      if (::write(ready[1], &byte, 1) != 1) ::_exit(127);
      while (true) ::pause();
    }
    std::vector<char*> arguments = {const_cast<char*>(first.c_str()), const_cast<char*>("600"), nullptr};
    ::execv(program.c_str(), arguments.data());
    ::_exit(127);
  }
  ::close(ready[1]);
  char byte = 0;
  while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(ready[0]);
  return child;
}

void stop_child(pid_t child) {
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
}

struct RunningCase {
  const char* what;
  Disguise disguise;
  std::string started_as;
  std::string asked_for;
};

TEST(Process, process_running_finds_a_program_by_any_of_its_names) {
  // Names no other process has: this test program's process number is in each.
  const std::string unique = std::to_string(::getpid());
  const std::string long_name = "VarnelGameWithALongName" + unique + ".exe";
  const std::vector<RunningCase> cases = {
      {"program file", Disguise::kProgramFile, "Probe" + unique + ".EXE", "probe" + unique + ".exe"},
      {"first argument", Disguise::kFirstArgument, "Probe" + unique + ".exe", "PROBE" + unique + ".EXE"},
      {"process name", Disguise::kProcessName, "P" + unique + ".exe", "p" + unique + ".exe"},
      // The kernel keeps only the first 15 bytes of a process name.
      {"cut process name", Disguise::kProcessName, long_name.substr(0, 15), long_name},
  };
  for (const RunningCase& test : cases) {
    SCOPED_TRACE(test.what);
    testing::TempFolder temp;
    EXPECT_FALSE(process_running(test.asked_for));
    const pid_t child = start_child(test.disguise, test.started_as, temp);
    ASSERT_GT(child, 0);
    // The kernel fills in the new arguments just after the exec has closed the pipe.
    bool seen = process_running(test.asked_for);
    for (int tries = 0; tries < kSettleTries && !seen; ++tries) {
      ::usleep(kSettlePause);
      seen = process_running(test.asked_for);
    }
    EXPECT_TRUE(seen);
    EXPECT_FALSE(process_running("x" + test.asked_for));
    stop_child(child);
    EXPECT_FALSE(process_running(test.asked_for));
  }
}

TEST(Process, process_running_does_not_count_this_process) {
  char saved[16] = {};
  ASSERT_EQ(::prctl(PR_GET_NAME, saved), 0);
  const std::string name = "Self" + std::to_string(::getpid()) + ".exe";
  ASSERT_EQ(::prctl(PR_SET_NAME, name.c_str()), 0);
  const bool found = process_running(name);
  ::prctl(PR_SET_NAME, saved);
  EXPECT_FALSE(found);
  EXPECT_FALSE(process_running(""));
}

}  // namespace
}  // namespace varnel::platform
