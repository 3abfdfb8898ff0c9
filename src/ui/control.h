#pragma once
// Windowless controls: each has bounds in its parent's coordinates, visibility, an enabled
// state, a font, a cursor and a hint, and paints onto its window's canvas. Children are
// kept in z-order, the last on top. Controls do not own each other: a window's controls are
// usually members of the window's class, and a control leaves its parent when destroyed.
//
// Input reaches a control through the on_* methods, which say whether the control handled
// the event; an unhandled wheel, key or pointer-button event goes on to the parent. The
// default methods call the hooks in `handlers`, which the owning window sets (a hook that is
// set counts as handling). A control that overrides a method does its own work first and
// then calls the base method, so that the window's hooks still run.
#include <functional>
#include <string>
#include <vector>

#include "ui/canvas.h"
#include "ui/events.h"
#include "ui/font.h"
#include "ui/geometry.h"

namespace varnel::ui {

class Window;
class TextEngine;
class TimerService;

class Control;

struct ControlHandlers {
  std::function<void(Control&)> click;
  std::function<void(Control&)> double_click;
  std::function<void(Control&)> pointer_enter;
  std::function<void(Control&)> pointer_leave;
  std::function<void(Control&, const PointerEvent&)> pointer_down;
  std::function<void(Control&, const PointerEvent&)> pointer_up;
  std::function<void(Control&, const PointerEvent&)> pointer_move;
  std::function<void(Control&, const WheelEvent&)> wheel;
  std::function<void(Control&, const KeyEvent&)> key_down;
  std::function<void(Control&, const KeyEvent&)> key_up;
  std::function<void(Control&, const TextEvent&)> text;
};

class Control {
 public:
  Control() = default;
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // Geometry, in the parent's coordinates.
  Rect bounds() const { return bounds_; }
  int left() const { return bounds_.left; }
  int top() const { return bounds_.top; }
  int width() const { return bounds_.width(); }
  int height() const { return bounds_.height(); }
  void set_bounds(Rect bounds);
  void set_left(int left) { set_bounds(Rect::of_size(left, top(), width(), height())); }
  void set_top(int top) { set_bounds(Rect::of_size(left(), top, width(), height())); }
  void set_width(int width) { set_bounds(Rect::of_size(left(), top(), width, height())); }
  void set_height(int height) { set_bounds(Rect::of_size(left(), top(), width(), height)); }
  // The control's own rectangle: (0, 0) to its size.
  Rect client_rect() const { return Rect{0, 0, width(), height()}; }
  // Point tests of the controls count the right and bottom edges as inside.
  static bool holds(Rect area, Point p) {
    return p.x >= area.left && p.x <= area.right && p.y >= area.top && p.y <= area.bottom;
  }

  bool visible() const { return visible_; }
  void set_visible(bool visible);
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Visible and enabled, and so are all its parents.
  bool showing() const;
  bool usable() const;

  const Font& font() const { return font_; }
  void set_font(const Font& font);
  void set_font_color(Color color);
  Cursor cursor() const { return cursor_; }
  void set_cursor(Cursor cursor);
  const std::string& hint() const { return hint_; }
  void set_hint(std::string hint) { hint_ = std::move(hint); }

  // The tree. add() puts the child on top of its siblings (taking it from any old parent).
  void add(Control& child);
  void remove(Control& child);
  Control* parent() const { return parent_; }
  const std::vector<Control*>& children() const { return children_; }
  void bring_to_front();
  void send_to_back();
  bool is_within(const Control& ancestor) const;

  // The window showing this control, when it is in one; and that window's services.
  Window* window() const { return window_; }
  TextEngine* text_engine() const;
  TimerService* timers() const;
  // Asks the window for a repaint.
  void invalidate();

  // This control's point in its window's client coordinates.
  Point to_window(Point p) const;
  // The topmost showing, enabled control under `p` (own coordinates): a descendant, this
  // control, or nothing when `p` is outside.
  Control* control_at(Point p);

  // Paints this control and then its children, each clipped to its bounds.
  void paint_tree(Canvas& canvas);

  virtual void paint(Canvas& canvas);

  virtual bool on_pointer_enter();
  virtual bool on_pointer_leave();
  virtual bool on_pointer_down(const PointerEvent& event);
  virtual bool on_pointer_up(const PointerEvent& event);
  virtual bool on_pointer_move(const PointerEvent& event);
  virtual bool on_wheel(const WheelEvent& event);
  virtual bool on_key_down(const KeyEvent& event);
  virtual bool on_key_up(const KeyEvent& event);
  virtual bool on_text(const TextEvent& event);
  // A left press and release over the control (the release counts inside on the edges).
  virtual void on_click();
  virtual void on_double_click();

  ControlHandlers handlers;

 protected:
  // After the size changed, from set_bounds.
  virtual void resized() {}
  // After set_font (or set_font_color) changed the font; a control that fits itself to its
  // text measures again here.
  virtual void font_changed() {}
  // After the control came into a window or left one.
  virtual void window_changed() {}

 private:
  friend class Window;
  void set_window(Window* window);

  Rect bounds_{};
  bool visible_ = true;
  bool enabled_ = true;
  Font font_{};
  Cursor cursor_ = Cursor::kDefault;
  std::string hint_;
  Control* parent_ = nullptr;
  std::vector<Control*> children_;
  Window* window_ = nullptr;
};

}  // namespace varnel::ui
