#pragma once
// A private X server for the tests that open real windows: Xvfb on a display number it
// picks itself, and a connection to it that reads back what reached the screen. Every wait
// here is bounded, so that a test cannot hang when the server or a window never comes.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/geometry.h"
#include "ui/picture.h"

struct _XDisplay;

namespace varnel::ui::testing {

inline constexpr auto kXWaitLimit = std::chrono::seconds(20);

class XServer {
 public:
  // Starts Xvfb with one 24-bit screen of the given size; nullptr, with the reason in
  // `why`, when it is not installed or does not come up in time.
  static std::unique_ptr<XServer> start(std::string& why, int width = 1280, int height = 1024);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // What a program needs in its environment to show its windows here ("NAME=value"): the
  // display, SDL's X11 driver, and a session bus that does not exist, so that nothing starts
  // one through this display.
  std::vector<std::string> environment() const;

  // The top-level window with this title, once it is mapped: its place on the screen.
  std::optional<Rect> window_bounds(std::string_view title);
  // That part of the screen as the server holds it (opaque RGBA).
  Picture screen(Rect area);
  // Asks the top-level window with this title to close, as a window manager's close button
  // does; false when there is no such window.
  bool request_close(std::string_view title);
  // Puts the pointer at that point of the screen.
  void move_pointer(Point at);
  // A left click at that point of the screen, delivered by the server as a user's would be.
  void click(Point at);

  // Starts a program (found on PATH unless the path has a slash) that shows its windows
  // here, with its output thrown away; -1 when it cannot be started.
  pid_t launch(const std::vector<std::string>& args);

 private:
  XServer() = default;
  void stop();

  pid_t pid_ = -1;
  std::string display_name_;
  _XDisplay* connection_ = nullptr;
};

// Polls `done` until it holds or `limit` passes, calling `between` (e.g. to let a window's
// events through) before each try; says whether it held.
bool poll_until(const std::function<bool()>& done, const std::function<void()>& between = {},
                std::chrono::milliseconds limit = kXWaitLimit);

// Sends `signal` to a child and waits for it to end; its wait status, or nullopt when it
// did not end within `limit` (it is then killed).
std::optional<int> end_child(pid_t pid, int signal, std::chrono::milliseconds limit);

// Sets environment variables for its lifetime and then puts back what was there.
class ScopedEnv {
 public:
  explicit ScopedEnv(const std::vector<std::string>& assignments);  // "NAME=value"
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> old_;
};

// The pixels whose red, green or blue differ between the two pictures (alpha is not
// compared: the screen has none); every pixel counts when the sizes differ.
int differing_pixels(const Picture& a, const Picture& b, int tolerance = 0);

}  // namespace varnel::ui::testing
