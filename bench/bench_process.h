#pragma once
// Programs run as child processes by the benchmarks, with what the system counts for each
// when it ends: its exit, its peak resident memory and its processor time.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace varnel::bench {

struct Child {
  int exit_code = -1;  // -1 when it did not exit by itself
  int signal = 0;      // the signal that ended it, or 0
  uint64_t peak_memory = 0;  // bytes
  double cpu = 0;            // user and system seconds
};

// Runs `arguments` (the program first; a name without "/" is looked up on PATH) with its
// output and errors in `log` and waits for it.
// With a time limit the child is ended by SIGALRM once that many seconds have passed. The
// peak memory is that of the child alone, plus what it shared with this process from its
// start up to its exec (own_resident_memory tells how much that can be).
Child run_child(const std::vector<std::string>& arguments, const std::filesystem::path& log,
                unsigned time_limit_seconds = 0);

// Starts `arguments` as run_child does but without waiting for it: a server beside the bench.
// Returns its process id, or -1 when it could not be started.
int start_child(const std::vector<std::string>& arguments, const std::filesystem::path& log);
// Ends a child from start_child (SIGTERM) and waits for it.
void stop_child(int pid);

// User and system seconds this process has used.
double own_cpu_seconds();
// This process's resident memory now, in bytes.
uint64_t own_resident_memory();

std::string read_text(const std::filesystem::path& path);

}  // namespace varnel::bench
