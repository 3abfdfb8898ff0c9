#pragma once
// A top-level window: a native window of the backend, the root control that fills its
// client area, the frame the controls paint into, and the routing of input to controls.
//
// Routing: the pointer is over the topmost showing, enabled control under it (right and
// bottom edges inside); that control gets enter and leave as the pointer comes and goes.
// A button press goes to that control, which then holds the pointer until the release:
// moves and the release go to it, it is "under the pointer" only while the pointer is over
// it, and a left release over it is its click. Disabled and hidden controls get nothing.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/backend.h"
#include "ui/control.h"
#include "ui/events.h"
#include "ui/message_box.h"
#include "ui/picture.h"
#include "ui/timers.h"

namespace varnel::ui {

class Application;

class Window {
 public:
  // Windows are made by Application::create_window. With a transparent colour each paint
  // gives the native window the outline of its frame (see WindowOptions).
  Window(Application& application, std::unique_ptr<NativeWindow> native,
         std::optional<Color> transparent_color = std::nullopt);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Application& application() const { return application_; }
  NativeWindow& native() const { return *native_; }
  // The root control; its size is the client size.
  Control& client() { return client_; }

  Rect bounds() const { return native_->bounds(); }
  void set_bounds(Rect bounds);
  void move_to(Point at);
  void set_title(std::string_view title) { native_->set_title(title); }
  void show();
  void hide();
  bool shown() const { return shown_; }
  uint8_t opacity() const { return opacity_; }
  void set_opacity(uint8_t opacity);
  // Painted behind every control.
  void set_background(Color color);
  const std::optional<Color>& transparent_color() const { return transparent_color_; }
  // The outline the last paint gave; empty for a window without a transparent colour.
  const WindowShape& shape() const { return shape_; }

  void invalidate() { dirty_ = true; }
  bool needs_paint() const { return dirty_ && shown_; }
  // Paints every showing control into the frame and hands it to the backend.
  void paint();
  const Picture& frame() const { return frame_; }

  void dispatch(const InputEvent& event);
  // From a pointer-down handler: the window follows the pointer until the button is
  // released, as when dragging a caption bar.
  void begin_move();
  bool moving() const { return moving_; }

  Control* hovered() const { return hovered_; }
  Control* pressed() const { return pressed_; }
  // Keys go to the focused control (the client when none), then up to its parents.
  void set_focus(Control* control);
  Control* focus() const { return focus_; }

  // Balloon hints. A control's hint appears when the pointer has rested on it for
  // hint_pause and goes after hint_hide_pause; show_hint puts one up at once.
  void show_hint(std::string text, Point at);
  void hide_hint();
  const std::optional<BalloonHint>& balloon() const { return balloon_; }
  void set_hint_pauses(Millis pause, Millis hide_pause);

  // Set by a modal window's controls to end Application::show_modal with this value.
  int modal_result() const { return modal_result_; }
  void set_modal_result(int result) { modal_result_ = result; }

  // The user asked to close the window (a close button or key of the system).
  std::function<void(Window&)> on_close;
  // The window went from hidden to shown.
  std::function<void(Window&)> on_show;

 private:
  friend class Control;
  // Drops every reference to the control and its descendants (it leaves the window).
  void forget(const Control& control);
  // The control was hidden or disabled: it and its descendants lose the pointer.
  void withdraw(Control& control);
  void cursor_changed(const Control& control);

  void pointer_move(const InputEvent& event);
  void pointer_down(const InputEvent& event);
  void pointer_up(const InputEvent& event);
  void wheel(const InputEvent& event);
  void key(const InputEvent& event);
  void set_hovered(Control* control);
  Control* target_at(Point at);
  void paint_balloon(Canvas& canvas);
  void update_shape();

  Application& application_;
  std::unique_ptr<NativeWindow> native_;
  std::optional<Color> transparent_color_;
  WindowShape shape_;
  Control client_;
  Picture frame_;
  Color background_{0, 0, 0, 255};
  bool dirty_ = true;
  bool shown_ = false;
  uint8_t opacity_ = 255;
  int modal_result_ = 0;

  Control* hovered_ = nullptr;
  Control* pressed_ = nullptr;
  Control* focus_ = nullptr;
  Control* releasing_ = nullptr;  // the control whose release is being handled
  MouseButton press_button_ = MouseButton::kLeft;
  bool double_press_ = false;  // the held press was the second of a double click
  Point pointer_{};
  Point screen_pointer_{};

  bool moving_ = false;
  Point grab_{};  // pointer position on the screen minus the window's position

  std::optional<BalloonHint> balloon_;
  Timer hint_timer_;
  Timer hint_hide_timer_;
  Millis hint_pause_{500};
  Millis hint_hide_pause_{3000};
};

}  // namespace varnel::ui
