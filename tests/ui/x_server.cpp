/*
 * Runs a private Xvfb server for UI tests and drives it through one Xlib connection. start creates
 * a pipe, spawns Xvfb with -displayfd aimed at the pipe's write end, reads the display number back
 * within a deadline, and only then opens the connection. window_bounds, screen, request_close,
 * move_pointer and click all use that connection. launch starts programs with environment() merged
 * into the inherited environment, so they reach the same display. stop, run by the destructor,
 * closes the connection before ending Xvfb.
 */
#include "x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

#include "ui/blend.h"

// Last: Xlib defines macros (Status, None, Bool) that would clash with our headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace varnel::ui::testing {

namespace {

using Clock = std::chrono::steady_clock;

// The sleep between tries in poll_until, so the default 20 s limit allows at most about a thousand
// tries.
constexpr std::chrono::milliseconds kPollStep{20};
// How long stop lets Xvfb exit after SIGTERM before end_child kills it.
constexpr auto kStopLimit = std::chrono::seconds(5);
// Keeps a channel to eight bits after the shift, even when a mask is wider.
constexpr int kChannelMask = 0xFF;

// Windows can vanish between two requests; the default handler would end the process.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The line Xvfb writes to -displayfd once it takes connections, without waiting past `limit`.
std::optional<std::string> read_display_number(int fd, Clock::time_point limit) {
  // Reads accumulate because the number may arrive in pieces; only the text before the first
  // newline is kept.
  std::string got;
  while (got.find('\n') == std::string::npos) {
    // The time left is recomputed on every pass, so the whole wait stays within `limit` even
    // across EINTR retries.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd waiting{fd, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    // A result of 0 is poll's timeout.
    if (ready <= 0) return std::nullopt;
    std::array<char, 32> chunk{};
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n <= 0) return std::nullopt;  // the server ended before naming its display
    got.append(chunk.data(), static_cast<size_t>(n));
  }
  // For example "99\n" becomes "99", and anything written after the newline is dropped.
  got.resize(got.find('\n'));
  return got;
}

// Starts args[0] with its output thrown away and these variables added to the environment;
// `keep_fd`, when not -1, is passed on as descriptor `as_fd`. -1 when it cannot be started.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int keep_fd = -1,
            int as_fd = -1) {
  // The copies give argv and envp mutable storage that lives until posix_spawnp has returned.
  std::vector<std::string> owned_args = args;
  std::vector<char*> argv;
  for (std::string& a : owned_args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> owned_env = env;
  std::vector<char*> envp;
  for (std::string& e : owned_env) envp.push_back(e.data());
  // An inherited variable is skipped when `env` names the same variable, so `env` wins; for
  // example DISPLAY from `env` replaces the inherited DISPLAY.
  for (char** e = environ; *e; ++e) {
    const std::string_view name = std::string_view(*e).substr(0, std::string_view(*e).find('='));
    const bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string& ours) {
      return std::string_view(ours).substr(0, ours.find('=')) == name;
    });
    if (!replaced) envp.push_back(*e);
  }
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy made by dup2 in the child does not carry close-on-exec, so `as_fd` survives exec
  // while `keep_fd`, opened by start with O_CLOEXEC, does not.
  if (keep_fd != -1) posix_spawn_file_actions_adddup2(&actions, keep_fd, as_fd);
  // Only stdout and stderr are redirected; stdin is inherited.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawnp searches PATH when argv[0] has no slash and reports failure through its return
  // value, not errno.
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// The shift is the mask's count of trailing zero bits; for example mask 0xFF0000 on pixel 0x123456
// gives 0x12.
uint8_t channel(unsigned long pixel, unsigned long mask) {
  return static_cast<uint8_t>((pixel & mask) >> std::countr_zero(mask) & kChannelMask);
}

// A depth-first walk of the whole tree below `parent`, appending each window whose WM_NAME equals
// `title` exactly, in the order XQueryTree lists children, and descending into matches too.
void find_windows(Display* display, ::Window parent, std::string_view title, std::vector<::Window>& found) {
  ::Window root = 0, up = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  // A window that vanished only ends this branch; ignore_x_error keeps the process alive.
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) {
    XTextProperty name{};
    if (XGetWMName(display, children[i], &name) && name.value) {
      // nitems bounds the name, so no terminating NUL is relied upon.
      if (std::string_view(reinterpret_cast<const char*>(name.value), name.nitems) == title) found.push_back(children[i]);
      XFree(name.value);
    }
    find_windows(display, children[i], title, found);
  }
  if (children) XFree(children);
}

}  // namespace

std::unique_ptr<XServer> XServer::start(std::string& why, int width, int height) {
  std::array<int, 2> ends{};
  // With O_CLOEXEC, neither end leaks into Xvfb or into programs started later; only the dup2 copy
  // does.
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
    why = "no pipe for Xvfb";
    return nullptr;
  }
  // The server's end is copied to a descriptor without close-on-exec.
  const int server_fd = ends[1] == 3 ? 4 : 3;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::unique_ptr<XServer> server(new XServer);
  // -displayfd makes Xvfb choose a free display and write its number there; -noreset keeps the
  // server from resetting when its last client disconnects.
  server->pid_ = spawn({"Xvfb", "-displayfd", std::to_string(server_fd), "-screen", "0", screen, "-nolisten", "tcp",
                        "-noreset"},
                       {}, ends[1], server_fd);
  ::close(ends[1]);
  if (server->pid_ == -1) {
    ::close(ends[0]);
    why = "Xvfb cannot be started (is the xvfb package installed?)";
    return nullptr;
  }
  // The parent's write end is already closed, so if Xvfb dies before writing, read returns 0 and
  // the wait ends early.
  const std::optional<std::string> number = read_display_number(ends[0], Clock::now() + kXWaitLimit);
  ::close(ends[0]);
  // Returning nullptr here destroys `server`, and its destructor stops the Xvfb that was started.
  if (!number || number->empty()) {
    why = "Xvfb did not come up";
    return nullptr;
  }
  server->display_name_ = ":" + *number;
  // The handler applies to every Xlib connection in the process, not only this one.
  XSetErrorHandler(ignore_x_error);
  server->connection_ = XOpenDisplay(server->display_name_.c_str());
  if (!server->connection_) {
    why = "no connection to Xvfb on " + server->display_name_;
    return nullptr;
  }
  return server;
}

XServer::~XServer() { stop(); }

// Resets both fields, so a second call does nothing.
void XServer::stop() {
  if (connection_) XCloseDisplay(connection_);
  connection_ = nullptr;
  if (pid_ <= 0) return;
  end_child(pid_, SIGTERM, kStopLimit);
  pid_ = -1;
}

std::vector<std::string> XServer::environment() const {
  return {"DISPLAY=" + display_name_, "SDL_VIDEODRIVER=x11", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"};
}

// XServer does not wait for these children; the caller ends them, for example with end_child.
pid_t XServer::launch(const std::vector<std::string>& args) { return spawn(args, environment()); }

std::optional<int> end_child(pid_t pid, int signal, std::chrono::milliseconds limit) {
  ::kill(pid, signal);
  int status = 0;
  // waitpid with WNOHANG returns the pid only once the child has ended, and it reaps the child
  // then.
  if (poll_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, {}, limit)) return status;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return std::nullopt;
}

// Returns the first match that is viewable; the place comes from translating the window's origin
// to root coordinates, and the size excludes the border.
std::optional<Rect> XServer::window_bounds(std::string_view title) {
  const ::Window root = DefaultRootWindow(connection_);
  std::vector<::Window> found;
  find_windows(connection_, root, title, found);
  for (const ::Window window : found) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(connection_, window, &attributes) || attributes.map_state != IsViewable) continue;
    int x = 0, y = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(connection_, window, root, 0, 0, &x, &y, &child)) continue;
    return Rect::of_size(x, y, attributes.width, attributes.height);
  }
  return std::nullopt;
}

Picture XServer::screen(Rect area) {
  const Rect whole = Rect::of_size(0, 0, DisplayWidth(connection_, DefaultScreen(connection_)),
                                   DisplayHeight(connection_, DefaultScreen(connection_)));
  // Clipping to the screen: on 1280x1024, a 200x100 area at (1200, 1000) becomes 80x24; an area
  // fully off screen returns an empty Picture.
  area = area.intersect(whole);
  if (area.empty()) return {};
  XImage* image = XGetImage(connection_, DefaultRootWindow(connection_), area.left, area.top,
                            static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()), AllPlanes,
                            ZPixmap);
  if (!image) return {};
  Picture out = make_picture(static_cast<uint64_t>(area.width()), static_cast<uint64_t>(area.height())).value();
  for (int y = 0; y < area.height(); ++y) {
    for (int x = 0; x < area.width(); ++x) {
      // XGetPixel deals with the image's depth and byte order, and each channel is cut out with
      // the image's own masks.
      const unsigned long pixel = XGetPixel(image, x, y);
      store(out.pixel(x, y), Color{channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                                   channel(pixel, image->blue_mask), kOpaque});
    }
  }
  XDestroyImage(image);
  return out;
}

// Sends the WM_DELETE_WINDOW protocol message to the first match, so no window manager is needed.
// It returns once the server has the event, without waiting for the window to close.
bool XServer::request_close(std::string_view title) {
  std::vector<::Window> found;
  find_windows(connection_, DefaultRootWindow(connection_), title, found);
  if (found.empty()) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = found.front();
  event.xclient.message_type = XInternAtom(connection_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(connection_, found.front(), False, NoEventMask, &event);
  XSync(connection_, False);
  return true;
}

void XServer::move_pointer(Point at) {
  // With source None, the pointer moves to absolute root coordinates.
  XWarpPointer(connection_, None, DefaultRootWindow(connection_), 0, 0, 0, 0, at.x, at.y);
  XSync(connection_, False);
}

// A press and a release with no delay; the XSync returns only after the server has handled both.
void XServer::click(Point at) {
  move_pointer(at);
  constexpr unsigned kLeftButton = 1;
  XTestFakeButtonEvent(connection_, kLeftButton, True, CurrentTime);
  XTestFakeButtonEvent(connection_, kLeftButton, False, CurrentTime);
  XSync(connection_, False);
}

// `between` and `done` each run at least once, even with a zero limit, and `done` is checked
// before the deadline, so a success on the last try still counts.
bool poll_until(const std::function<bool()>& done, const std::function<void()>& between,
                std::chrono::milliseconds limit) {
  const Clock::time_point end = Clock::now() + limit;
  while (true) {
    if (between) between();
    if (done()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(kPollStep);
  }
}

ScopedEnv::ScopedEnv(const std::vector<std::string>& assignments) {
  for (const std::string& assignment : assignments) {
    const size_t equals = assignment.find('=');
    std::string name = assignment.substr(0, equals);
    // The old value is copied into a string before setenv can invalidate the pointer getenv
    // returned.
    const char* old = std::getenv(name.c_str());
    old_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), assignment.substr(equals + 1).c_str(), 1);
  }
}

ScopedEnv::~ScopedEnv() {
  // Restoring in reverse order means a name assigned twice ends up with the value it had before
  // the first assignment.
  for (auto it = old_.rbegin(); it != old_.rend(); ++it) {
    if (it->second) {
      ::setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      ::unsetenv(it->first.c_str());
    }
  }
}

int differing_pixels(const Picture& a, const Picture& b, int tolerance) {
  // For example, 10x10 against 10x20 returns 200.
  if (a.width() != b.width() || a.height() != b.height()) return std::max(a.width() * a.height(), b.width() * b.height());
  int differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const Color p = load(a.pixel(x, y)), q = load(b.pixel(x, y));
      // The largest per-channel difference is compared with `tolerance`; with tolerance 2, red
      // values 100 and 103 make the pixel count.
      const int worst = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
      if (worst > tolerance) ++differing;
    }
  }
  return differing;
}

}  // namespace varnel::ui::testing
