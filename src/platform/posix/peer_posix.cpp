// Peers over Unix-domain stream sockets. A sender connects to the window's socket, writes
// one message and waits for the answer; the receiver answers and closes. The folder is
// private to the user and the receiver checks the sender's user all the same, since the
// folder's permissions are the only thing that keeps others out otherwise.
#include "platform/posix/peer_posix.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "base/bytes.h"
#include "base/md5.h"
#include "platform/errors.h"
#include "platform/peer.h"
#include "platform/posix/errno_map.h"

namespace varnel::platform {

namespace {

using base::make_error;
using Clock = std::chrono::steady_clock;

// One message on the wire: message number, wParam and lParam; the answer: one number.
// Every field is a u32 little-endian.
constexpr size_t kMessageOffset = 0;
// The offsets put the three fields back to back, so kRequestSize has to stay equal to the last
// offset plus 4. The answer is one field of kAnswerSize bytes.
constexpr size_t kWparamOffset = 4;
constexpr size_t kLparamOffset = 8;
constexpr size_t kRequestSize = 12;
constexpr size_t kAnswerSize = 4;

// The folder gets owner-only 0700 and the socket file 0600. is_private_folder refuses any folder
// that has a bit from kGroupAndOthers set.
constexpr mode_t kPrivateFolderMode = S_IRWXU;
constexpr mode_t kSocketMode = S_IRUSR | S_IWUSR;
constexpr mode_t kGroupAndOthers = S_IRWXG | S_IRWXO;
// When this many connections wait unaccepted, a nonblocking connect fails with EAGAIN, and
// connect_to retries every kBusyRetryMs until its deadline.
constexpr int kBacklog = 16;
// A connected peer hands over its message at once; one that does not is dropped after this.
constexpr std::chrono::milliseconds kRequestWait{1000};
// Between two tries to connect to a window whose queue of connections is full.
constexpr int kBusyRetryMs = 10;
// The uid is appended to the shared prefix, so euid 1000 gives /tmp/varnel-1000.
constexpr const char* kRuntimeSubfolder = "/varnel";
constexpr const char* kSharedTemporaryPrefix = "/tmp/varnel-";
constexpr char kNameSeparator = '.';

// Fd owns one descriptor and closes it when destroyed. Declaring the move members deletes copying.
// A moved-from Fd holds -1, or after assignment the target's old descriptor, which is closed when
// the source is destroyed.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// ceil rounds up, so 0.3 ms left waits 1 ms instead of ending at once. A passed deadline gives a
// negative count, clamped to 0, so poll returns immediately.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, std::numeric_limits<int>::max()));
}

// After a signal, poll restarts with the time left recomputed, so the deadline still holds. A
// timeout (0) or any other poll error returns false.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd ready{fd, events, 0};
    const int count = ::poll(&ready, 1, remaining_ms(deadline));
    if (count < 0 && errno == EINTR) continue;
    return count > 0;
  }
}

enum class Transfer { kDone, kTimedOut, kClosed };

// A stream recv may return fewer bytes than asked, so this loops until the span is full. recv
// returning 0 means the peer closed, and any bytes already read are dropped.
Transfer receive_exact(int fd, std::span<uint8_t> out, Clock::time_point deadline) {
  size_t used = 0;
  while (used < out.size()) {
    if (!wait_for(fd, POLLIN, deadline)) return Transfer::kTimedOut;
    const ssize_t count = ::recv(fd, out.data() + used, out.size() - used, 0);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) return Transfer::kClosed;
    used += static_cast<size_t>(count);
  }
  return Transfer::kDone;
}

// MSG_NOSIGNAL makes writing to a closed peer fail with EPIPE, reported as kClosed, instead of
// raising SIGPIPE.
Transfer send_all(int fd, std::span<const uint8_t> data, Clock::time_point deadline) {
  size_t used = 0;
  while (used < data.size()) {
    if (!wait_for(fd, POLLOUT, deadline)) return Transfer::kTimedOut;
    const ssize_t count = ::send(fd, data.data() + used, data.size() - used, MSG_NOSIGNAL);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) return Transfer::kClosed;
    used += static_cast<size_t>(count);
  }
  return Transfer::kDone;
}

// lstat does not follow links, so a symlink pointing to a private folder fails S_ISDIR and is
// refused.
bool is_private_folder(const char* path) {
  struct stat info {};
  if (::lstat(path, &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & kGroupAndOthers) == 0;
}

// EEXIST is tolerated so an existing folder is reused, but it must then pass the same ownership
// and mode check as a new one.
base::Result<std::string> private_folder(const std::string& path) {
  if (::mkdir(path.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) {
    return posix::error_from_errno(errno, "create the peer folder", path);
  }
  if (!is_private_folder(path.c_str())) {
    return make_error(base::error::kAccessDenied, "the peer folder " + path + " is not a private folder of this user");
  }
  return path;
}

// Paths as long as sun_path are refused, so the zero-initialised address always keeps a
// terminating zero after the copied bytes.
base::Result<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) {
    return make_error(error::kFilenameTooLong, "the peer socket path " + path + " is too long");
  }
  std::memcpy(address.sun_path, path.data(), path.size());
  return address;
}

// kInvalidWindowHandle is the code send_peer_message skips over and PeerWindow::open takes as a
// stale socket file.
base::Error no_window(const std::string& path) {
  return make_error(error::kInvalidWindowHandle, "no window listens at " + path);
}

// ENOENT (no file) and ECONNREFUSED (a file with no listener) both mean no window. EAGAIN (full
// queue) is retried with short sleeps until the deadline.
base::Result<Fd> connect_to(const std::string& path, Clock::time_point deadline) {
  auto address = socket_address(path);
  if (!address) return address.error();
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return posix::error_from_errno(errno, "create a socket for", path);
  for (;;) {
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0) return fd;
    if (errno == EINTR) continue;
    if (errno == ENOENT || errno == ECONNREFUSED) return no_window(path);
    // Once no time is left, a still-full queue becomes kTimeout. Any other errno is mapped as it
    // stands.
    if (errno != EAGAIN || remaining_ms(deadline) == 0) {
      if (errno == EAGAIN) return make_error(error::kTimeout, "the window at " + path + " takes no more messages");
      return posix::error_from_errno(errno, "connect to", path);
    }
    ::poll(nullptr, 0, std::min(kBusyRetryMs, remaining_ms(deadline)));
  }
}

// The digest becomes a fixed-length upper-case hex string, so slashes or length in a class or
// title never reach the file name.
std::string md5_hex(std::string_view text) {
  return base::hex_upper(base::md5({reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
}

// The sockets of every window of the class, in a stable order.
std::vector<std::string> class_sockets(const std::string& folder, std::string_view window_class) {
  // An unreadable folder yields no paths. readdir order is unspecified, so sorting makes repeated
  // sends pick the same first window of a class.
  std::vector<std::string> paths;
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return paths;
  const std::string prefix = posix::peer_class_prefix(window_class);
  while (const dirent* entry = ::readdir(listing)) {
    if (std::string_view(entry->d_name).starts_with(prefix)) paths.push_back(folder + "/" + entry->d_name);
  }
  ::closedir(listing);
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The request and answer share the caller's deadline with the connect. If sending fails, receiving
// is skipped and the send result is reported. The process id stays 0 when SO_PEERCRED cannot be
// read.
base::Result<PeerReply> exchange(const Fd& fd, const std::string& path, const PeerMessage& message,
                                 Clock::time_point deadline) {
  std::array<uint8_t, kRequestSize> request{};
  base::store_u32le(request.data() + kMessageOffset, message.message);
  base::store_u32le(request.data() + kWparamOffset, message.wparam);
  base::store_u32le(request.data() + kLparamOffset, message.lparam);
  std::array<uint8_t, kAnswerSize> answer{};
  Transfer sent = send_all(fd.get(), request, deadline);
  Transfer received = sent == Transfer::kDone ? receive_exact(fd.get(), answer, deadline) : sent;
  if (received == Transfer::kTimedOut)
    return make_error(error::kTimeout, "the window at " + path + " did not answer in time");
  if (received == Transfer::kClosed) {
    return make_error(error::kInvalidWindowHandle, "the window at " + path + " closed without answering");
  }
  PeerReply reply{base::load_u32le(answer.data()), 0};
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0) {
    reply.process_id = static_cast<uint32_t>(credentials.pid);
  }
  return reply;
}

// Device and inode of the socket file are recorded at open, so the destructor can tell its own
// file from one bound later at the same path.
class SocketPeerWindow : public PeerWindow {
 public:
  SocketPeerWindow(Fd listener, std::string path, const struct stat& socket_file)
      : listener_(std::move(listener)),
        path_(std::move(path)),
        device_(socket_file.st_dev),
        inode_(socket_file.st_ino) {}

  // The socket file goes with the window, unless another window has taken its name since.
  ~SocketPeerWindow() override {
    struct stat info {};
    // If another window removed this file and bound the name anew, its inode differs and its file
    // is left alone.
    if (::lstat(path_.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_) ::unlink(path_.c_str());
  }

  // Each call handles at most one message: true after one, false when no connection arrives by the
  // deadline. Rejected or silent senders are dropped and waiting goes on. Each accepted connection
  // gets its own kRequestWait limits beyond that deadline.
  base::Result<bool> dispatch(std::chrono::milliseconds timeout, const Handler& handler) override {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
      if (!wait_for(listener_.get(), POLLIN, deadline)) return false;
      Fd peer(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (peer.get() < 0) {
        // A connection can vanish between poll and accept, giving EAGAIN or ECONNABORTED, so
        // waiting simply resumes.
        if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
        return posix::error_from_errno(errno, "accept a message at", path_);
      }
      ucred credentials{};
      socklen_t size = sizeof(credentials);
      // Rejecting any other uid here keeps other users out even if the folder's permissions were
      // loosened.
      if (::getsockopt(peer.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
          credentials.uid != ::geteuid()) {
        continue;
      }
      std::array<uint8_t, kRequestSize> request{};
      // A fresh one-second limit per connection keeps a sender that never writes from holding the
      // window.
      if (receive_exact(peer.get(), request, Clock::now() + kRequestWait) != Transfer::kDone) continue;
      const PeerMessage message{base::load_u32le(request.data() + kMessageOffset),
                                base::load_u32le(request.data() + kWparamOffset),
                                base::load_u32le(request.data() + kLparamOffset)};
      std::array<uint8_t, kAnswerSize> answer{};
      // The handler's return value becomes the 4-byte answer. The sender is identified by the pid
      // the kernel reports for the socket.
      base::store_u32le(answer.data(), handler(message, PeerSender{static_cast<uint32_t>(credentials.pid)}));
      // A sender that gave up meanwhile misses its answer; the message was handled all the same.
      (void)send_all(peer.get(), answer, Clock::now() + kRequestWait);
      return true;
    }
  }

 private:
  Fd listener_;
  std::string path_;
  dev_t device_;
  ino_t inode_;
};

}  // namespace

namespace posix {

base::Result<std::string> peer_runtime_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The first-character check rejects an empty or relative value. The subfolder below it is then
  // checked again by private_folder.
  if (runtime != nullptr && runtime[0] == '/' && is_private_folder(runtime)) {
    return private_folder(std::string(runtime) + kRuntimeSubfolder);
  }
  return private_folder(kSharedTemporaryPrefix + std::to_string(::geteuid()));
}

// A class prefix is 32 hex digits plus the dot. A full socket name is 65 characters.
std::string peer_class_prefix(std::string_view window_class) { return md5_hex(window_class) + kNameSeparator; }

std::string peer_socket_name(std::string_view window_class, std::string_view title) {
  return peer_class_prefix(window_class) + md5_hex(title);
}

}  // namespace posix

// One deadline covers the whole call. Without a title, the sockets of the class are tried in
// sorted order, and only the first that accepts a connection gets the message. A failed exchange
// is returned without trying the rest.
base::Result<PeerReply> send_peer_message(const PeerAddress& to, const PeerMessage& message,
                                          std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  auto folder = posix::peer_runtime_folder();
  if (!folder) return folder.error();
  std::vector<std::string> candidates;
  if (to.title) {
    candidates.push_back(*folder + "/" + posix::peer_socket_name(to.window_class, *to.title));
  } else {
    candidates = class_sockets(*folder, to.window_class);
  }
  for (const std::string& path : candidates) {
    auto fd = connect_to(path, deadline);
    // Any other connect failure, such as a full queue past the deadline, ends the search.
    if (!fd && fd.code() == error::kInvalidWindowHandle) continue;  // a window that has ended
    if (!fd) return fd.error();
    return exchange(*fd, path, message, deadline);
  }
  // No candidate answered, so the error names the class pattern with a wildcard.
  return no_window(*folder + "/" + posix::peer_class_prefix(to.window_class) + "*");
}

// bind creates the socket file. EADDRINUSE means some file already holds the name.
base::Result<std::unique_ptr<PeerWindow>> PeerWindow::open(const std::string& window_class, const std::string& title) {
  auto folder = posix::peer_runtime_folder();
  if (!folder) return folder.error();
  const std::string path = *folder + "/" + posix::peer_socket_name(window_class, title);
  auto address = socket_address(path);
  if (!address) return address.error();
  Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (listener.get() < 0) return posix::error_from_errno(errno, "create a socket for", path);
  auto bind = [&] { return ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)); };
  if (bind() != 0) {
    if (errno != EADDRINUSE) return posix::error_from_errno(errno, "bind", path);
    // A live window keeps its name; a program that ended without closing leaves a stale file.
    auto probe = connect_to(path, Clock::now() + kRequestWait);
    if (probe || probe.code() != error::kInvalidWindowHandle) {
      return make_error(base::error::kAlreadyExists,
                        "a window of class " + window_class + " and title " + title + " exists");
    }
    ::unlink(path.c_str());
    // If another process binds between the unlink and this call, the bind fails and its error is
    // returned.
    if (bind() != 0) return posix::error_from_errno(errno, "bind", path);
  }
  // errno is saved before unlink can overwrite it. The file is removed on failure so no socket
  // without a listener is left behind.
  struct stat socket_file {};
  if (::chmod(path.c_str(), kSocketMode) != 0 || ::lstat(path.c_str(), &socket_file) != 0 ||
      ::listen(listener.get(), kBacklog) != 0) {
    const int failure = errno;
    ::unlink(path.c_str());
    return posix::error_from_errno(failure, "listen at", path);
  }
  return std::unique_ptr<PeerWindow>(std::make_unique<SocketPeerWindow>(std::move(listener), path, socket_file));
}

}  // namespace varnel::platform
