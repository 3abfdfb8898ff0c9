// Preloaded (LD_PRELOAD) into a real installer by the kill tests: counts the calls that
// change files and stops the process with SIGKILL at the one VARNEL_KILL_AT_CALL names.
// With VARNEL_CALL_COUNT_FILE set, a process that ends by itself writes how many such
// calls it made there: how a test spreads its kills over a whole run.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A single counter shared by every hook below. The first counted call makes it 1.
long calls = 0;

// Read from the environment once, on first use. Unset or non-numeric gives 0, and 0 never matches
// the counter, so no kill happens.
long kill_at() {
  static const long at = [] {
    const char* value = std::getenv("VARNEL_KILL_AT_CALL");
    return value != nullptr ? std::atol(value) : 0L;
  }();
  return at;
}

// Counts before the real call, so the call with the named number is killed before it reaches the
// file system.
void tick() {
  if (++calls == kill_at()) ::kill(::getpid(), SIGKILL);
}

// RTLD_NEXT finds the next definition after this library, which is the one the program would have
// called without the preload.
template <class Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

using WriteCall = ssize_t (*)(int, const void*, size_t);

// Runs at a normal exit, not on SIGKILL, so only a run that ends by itself reports. The real write
// is used so that reporting neither adds to the count nor can set off the kill.
__attribute__((destructor)) void report_count() {
  const char* path = std::getenv("VARNEL_CALL_COUNT_FILE");
  if (path == nullptr) return;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return;
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%ld\n", calls);
  static const WriteCall real_write = next<WriteCall>("write");
  (void)real_write(fd, text, static_cast<size_t>(length));
  ::close(fd);
}

}  // namespace

extern "C" {

// Each hook looks up its real function once into a function-local static, ticks, then forwards
// with its arguments unchanged.
ssize_t write(int fd, const void* data, size_t size) {
  static const WriteCall real = next<WriteCall>("write");
  tick();
  return real(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  tick();
  return real(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  tick();
  return real(fd, data, size, offset);
}

ssize_t copy_file_range(int in, off64_t* in_offset, int out, off64_t* out_offset, size_t size, unsigned flags) {
  static const auto real =
      next<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned)>("copy_file_range");
  tick();
  return real(in, in_offset, out, out_offset, size, flags);
}

int ftruncate(int fd, off_t length) {
  static const auto real = next<int (*)(int, off_t)>("ftruncate");
  tick();
  return real(fd, length);
}

int ftruncate64(int fd, off64_t length) {
  static const auto real = next<int (*)(int, off64_t)>("ftruncate64");
  tick();
  return real(fd, length);
}

int rename(const char* from, const char* to) {
  static const auto real = next<int (*)(const char*, const char*)>("rename");
  tick();
  return real(from, to);
}

int unlink(const char* path) {
  static const auto real = next<int (*)(const char*)>("unlink");
  tick();
  return real(path);
}

// Creating and removing folders counts as a change just as writes and renames do.
int mkdir(const char* path, mode_t mode) {
  static const auto real = next<int (*)(const char*, mode_t)>("mkdir");
  tick();
  return real(path, mode);
}

int rmdir(const char* path) {
  static const auto real = next<int (*)(const char*)>("rmdir");
  tick();
  return real(path);
}

}  // extern "C"
