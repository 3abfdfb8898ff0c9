// Processes on Linux, read from /proc.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>

#include "base/path_text.h"
#include "base/text.h"
#include "platform/paths.h"
#include "platform/posix/errno_map.h"
#include "platform/posix/native_paths.h"
#include "platform/process.h"

namespace varnel::platform {

namespace {

constexpr const char* kProcFolder = "/proc";
constexpr const char* kOwnProgram = "/proc/self/exe";
// The kernel keeps a process name of at most this many bytes and cuts longer ones.
constexpr size_t kProcessNameLimit = 15;
// The first argument is all that is read of a command line.
constexpr size_t kCommandLineLimit = PATH_MAX;
constexpr mode_t kReadBits = S_IRUSR | S_IRGRP | S_IROTH;
// Read permission bits shifted onto the execute bits of the same class of users.
constexpr int kReadToExecuteShift = 2;

std::optional<std::string> read_link(const std::string& link) {
  std::string target(PATH_MAX, '\0');
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
  if (length < 0 || static_cast<size_t>(length) >= target.size()) return std::nullopt;
  target.resize(static_cast<size_t>(length));
  return target;
}

// At most `limit` bytes of a small /proc file; empty when it cannot be read.
std::string read_small_file(const std::string& path, size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text(limit, '\0');
  size_t used = 0;
  while (used < limit) {
    const ssize_t count = ::read(fd, text.data() + used, limit - used);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    used += static_cast<size_t>(count);
  }
  ::close(fd);
  text.resize(used);
  return text;
}

bool is_process_folder(const char* name) {
  if (*name == '\0') return false;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
  }
  return true;
}

// A process name as the kernel keeps it, possibly cut to its first bytes.
bool process_name_matches(std::string name, std::string_view wanted) {
  if (!name.empty() && name.back() == '\n') name.pop_back();
  if (name.empty()) return false;
  if (base::equal_ignoring_case(name, wanted)) return true;
  return name.size() == kProcessNameLimit && wanted.size() > kProcessNameLimit &&
         base::equal_ignoring_case(name, wanted.substr(0, kProcessNameLimit));
}

bool file_name_matches(std::string_view path, std::string_view wanted) {
  return !path.empty() && base::equal_ignoring_case(base::file_name_part(path), wanted);
}

bool runs(const std::string& folder, std::string_view wanted) {
  if (std::optional<std::string> program = read_link(folder + "/exe"); program && file_name_matches(*program, wanted)) {
    return true;
  }
  if (process_name_matches(read_small_file(folder + "/comm", kProcessNameLimit + 1), wanted)) return true;
  const std::string command_line = read_small_file(folder + "/cmdline", kCommandLineLimit);
  return file_name_matches(command_line.c_str(), wanted);
}

}  // namespace

void attach_parent_console() {}

std::string running_program_path() {
  std::optional<std::string> program = read_link(kOwnProgram);
  return program ? windows_path_from_native(*program) : std::string();
}

// A running program's file can be unlinked here.
base::Status delete_program_file(FileSystem& files, std::string_view path) { return files.delete_file(path); }

base::Status make_executable(std::string_view path) {
  const std::string native = posix::native_path(path);
  if (native.empty()) {
    return base::make_error(base::error::kPathNotFound, "no place on this machine for \"" + std::string(path) + "\"");
  }
  struct stat info {};
  if (::stat(native.c_str(), &info) != 0) return posix::error_from_errno(errno, "make executable", native);
  const mode_t mode = info.st_mode & ~S_IFMT;
  const mode_t wanted = mode | ((mode & kReadBits) >> kReadToExecuteShift);
  if (wanted != mode && ::chmod(native.c_str(), wanted) != 0) {
    return posix::error_from_errno(errno, "make executable", native);
  }
  return {};
}

bool process_running(std::string_view executable_name) {
  if (executable_name.empty()) return false;
  DIR* processes = ::opendir(kProcFolder);
  if (processes == nullptr) return false;
  const std::string own = std::to_string(::getpid());
  bool found = false;
  while (!found) {
    const dirent* entry = ::readdir(processes);
    if (entry == nullptr) break;
    if (!is_process_folder(entry->d_name) || own == entry->d_name) continue;
    found = runs(std::string(kProcFolder) + "/" + entry->d_name, executable_name);
  }
  ::closedir(processes);
  return found;
}

}  // namespace varnel::platform
