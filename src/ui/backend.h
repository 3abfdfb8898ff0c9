#pragma once
// The window backends behind one interface: headless (frames kept in memory, scripted
// input; tests and runs without a display), SDL2 (Linux) and Win32 (Windows). Controls and
// windows never see which one runs.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "ui/clock.h"
#include "ui/color.h"
#include "ui/events.h"
#include "ui/geometry.h"
#include "ui/message_box.h"
#include "ui/picture.h"

namespace varnel::ui {

enum class BackendKind { kHeadless, kSdl, kWin32 };

struct WindowOptions {
  std::string title{};
  Rect bounds{};  // position on the screen and client size
  bool borderless = true;
  bool centered = false;  // centre on the screen, ignoring the position in `bounds`
  // Pixels painted in exactly this colour (alpha aside) are no part of the window: what lies
  // behind shows through them and gets their clicks, so that the painting gives the window
  // its outline.
  std::optional<Color> transparent_color{};
};

// The pixels that belong to a window with a transparent colour.
class WindowShape {
 public:
  WindowShape() = default;
  // Every pixel of `frame` whose colour is not `key`'s.
  WindowShape(const Picture& frame, Color key);

  int width() const { return width_; }
  int height() const { return height_; }
  // False outside the shape's size.
  bool contains(Point at) const;
  friend bool operator==(const WindowShape&, const WindowShape&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<bool> inside_;  // row by row
};

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  virtual uint32_t id() const = 0;
  virtual void set_title(std::string_view title) = 0;
  virtual Rect bounds() const = 0;
  virtual void set_bounds(Rect bounds) = 0;
  virtual void set_visible(bool visible) = 0;
  virtual void set_opacity(uint8_t opacity) = 0;  // 255 opaque
  virtual void set_cursor(Cursor cursor) = 0;
  // Keeps pointer input coming to this window while a button is held outside it.
  virtual void capture_pointer(bool capture) = 0;
  // Shows a finished frame of the client area (the window paints balloons into it).
  virtual void present(const Picture& frame) = 0;
  // Told when the window's balloon hint appears or goes (nullopt).
  virtual void balloon_changed(const std::optional<BalloonHint>& hint) = 0;
  // Shows the progress of a long run, value of total, on the window's taskbar button where
  // the system has one.
  virtual void set_taskbar_progress(uint64_t value, uint64_t total) = 0;
  // The outline of a window made with a transparent colour, as its frames change it.
  virtual void set_shape(const WindowShape& shape) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  virtual BackendKind kind() const = 0;
  virtual base::Result<std::unique_ptr<NativeWindow>> create_window(const WindowOptions& options) = 0;
  // Waits until input arrives, `timeout` passes (forever without one) or wake() is called.
  // False when no input can ever come again (a headless backend whose script is done).
  virtual bool wait(std::optional<Millis> timeout, Clock& clock) = 0;
  // Ends a wait early; the only call that other threads may make.
  virtual void wake() = 0;
  // Appends the input that has arrived, without waiting.
  virtual void take_events(std::vector<InputEvent>& out) = 0;
  // Shows a modal message box and returns the pressed button.
  virtual MessageResult message_box(const MessageBoxRequest& request, NativeWindow* owner) = 0;
  // The text on the system clipboard in UTF-8 ("" when it holds no text), and replacing it.
  virtual std::string clipboard_text() = 0;
  virtual void set_clipboard_text(std::string_view text) = 0;
};

// A backend of that kind; kWin32 exists only in Windows builds, kSdl needs a display. The
// headless one made here waits for posted tasks when idle (runs without a display).
base::Result<std::unique_ptr<Backend>> make_backend(BackendKind kind);

}  // namespace varnel::ui
