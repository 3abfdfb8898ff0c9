/*
 * Owns a native window and its root control, paints the control tree and any balloon hint into a
 * cached frame picture that it presents, and routes input from dispatch to controls. Pointer
 * events update hovered_ and pressed_, and a press captures the pointer until its release. The
 * wheel goes to the hovered control and keys go to the focused one, each bubbling up through the
 * parents. Controls call forget and withdraw so that these stored pointers are dropped when a
 * control leaves or becomes unusable. Two timers drive the balloon: one shows the hovered
 * control's hint after a pause, the other hides it.
 */
#include "ui/window.h"

#include <algorithm>

#include "ui/application.h"
#include "ui/text_layout.h"

namespace varnel::ui {

namespace {

// Balloons: below the pointer's arrow, wrapped at a readable width, in the skin's dark look:
// a panel with an amber edge and light text.
constexpr int kHintBelowPointer = 20;
constexpr int kBalloonPaddingX = 6;
constexpr int kBalloonPaddingY = 4;
constexpr int kBalloonRadius = 4;
constexpr int kBalloonTextWidth = 300;
constexpr Color kBalloonFill = color_from_bgr(0x251E1A);    // #1A1E25
constexpr Color kBalloonBorder = color_from_bgr(0x34B3F8);  // #F8B334
const Font kBalloonFont{"Arial", 11, false, false, false, color_from_bgr(0xF7F5F4)};  // #F4F5F7

// Used to turn window points into control points and to compute the move grab offset.
Point operator-(Point a, Point b) { return Point{a.x - b.x, a.y - b.y}; }

// The event's point in the control's own coordinates.
Point local(const Control& control, Point at) { return at - control.to_window(Point{}); }

// Offers an event to `from` and then to its parents until one handles it. Each parent is
// taken before the call, since a handler may destroy its own control.
template <class Handle>
void bubble(Control* from, Handle handle) {
  for (Control* c = from; c;) {
    Control* const parent = c->parent();
    if (handle(*c)) return;
    c = parent;
  }
}

// The control's rectangle in window coordinates, used to test whether the pointer is still over
// the pressed or releasing control.
Rect window_rect(const Control& control) {
  const Point origin = control.to_window(Point{});
  return Rect::of_size(origin.x, origin.y, control.width(), control.height());
}

}  // namespace

Window::Window(Application& application, std::unique_ptr<NativeWindow> native, std::optional<Color> transparent_color)
    : application_(application), native_(std::move(native)), transparent_color_(transparent_color) {
  const Rect b = native_->bounds();
  // The client starts at the client-area origin, so only the native width and height are taken.
  client_.set_bounds(Rect{0, 0, b.width(), b.height()});
  client_.set_window(this);
  // The tick stops its own timer, so a hint shows once per hover; with the pointer at (40,10) the
  // balloon goes to (40,30).
  hint_timer_.set_on_tick([this] {
    hint_timer_.stop();
    if (hovered_ && !hovered_->hint().empty()) {
      show_hint(hovered_->hint(), Point{pointer_.x, pointer_.y + kHintBelowPointer});
    }
  });
  hint_hide_timer_.set_on_tick([this] { hide_hint(); });
  application_.add(*this);
}

Window::~Window() {
  application_.remove(*this);
  // Iterates over a copy, since remove changes the children list.
  for (Control* child : std::vector<Control*>(client_.children())) client_.remove(*child);
}

void Window::set_bounds(Rect bounds) {
  native_->set_bounds(bounds);
  client_.set_bounds(Rect{0, 0, bounds.width(), bounds.height()});
  invalidate();
}

// Keeps the size; the client does not change, so no repaint is asked for.
void Window::move_to(Point at) {
  const Rect b = bounds();
  native_->set_bounds(Rect::of_size(at.x, at.y, b.width(), b.height()));
}

void Window::show() {
  const bool was_shown = shown_;
  shown_ = true;
  // A shaped window comes up with its outline, never first as the whole rectangle.
  if (!was_shown && transparent_color_) paint();
  native_->set_visible(true);
  invalidate();
  // on_show runs only on the hidden-to-shown change, not on repeated show calls.
  if (!was_shown && on_show) {
    const auto hook = on_show;  // the hook may replace itself
    hook(*this);
  }
}

void Window::hide() {
  shown_ = false;
  native_->set_visible(false);
  hide_hint();
  // The hovered control gets its leave, and the held press and move are dropped so the next show
  // starts fresh.
  set_hovered(nullptr);
  pressed_ = nullptr;
  moving_ = false;
}

void Window::set_opacity(uint8_t opacity) {
  opacity_ = opacity;
  native_->set_opacity(opacity);
}

void Window::set_background(Color color) {
  background_ = color;
  invalidate();
}

void Window::paint() {
  // Cleared first, so an invalidate made while painting asks for another paint.
  dirty_ = false;
  const int w = client_.width(), h = client_.height();
  if (w <= 0 || h <= 0) return;
  // The frame is reused while the client size matches; if a new one cannot be made nothing is
  // presented.
  if (frame_.width() != w || frame_.height() != h) {
    base::Result<Picture> made = make_picture(static_cast<uint64_t>(w), static_cast<uint64_t>(h));
    if (!made) return;
    frame_ = std::move(*made);
  }
  Canvas canvas(frame_);
  // kCopy replaces every pixel, alpha included, so nothing of the last frame remains.
  canvas.fill(Rect{0, 0, w, h}, background_, Blend::kCopy);
  client_.paint_tree(canvas);
  paint_balloon(canvas);
  // The shape is taken from the finished frame, balloon included, before it is presented.
  update_shape();
  native_->present(frame_);
}

void Window::update_shape() {
  if (!transparent_color_) return;
  WindowShape shape(frame_, *transparent_color_);
  // Most frames change what is drawn, not the outline; a new outline costs the server work.
  if (shape == shape_) return;
  shape_ = std::move(shape);
  native_->set_shape(shape_);
}

void Window::dispatch(const InputEvent& event) {
  switch (event.kind) {
    case InputKind::kPointerMove:
      pointer_move(event);
      break;
    case InputKind::kPointerDown:
      pointer_down(event);
      break;
    case InputKind::kPointerUp:
      pointer_up(event);
      break;
    case InputKind::kPointerLeave:
      // While a control holds the pointer, leaving the window keeps it hovered until the release.
      if (!pressed_) set_hovered(nullptr);
      break;
    case InputKind::kWheel:
      wheel(event);
      break;
    case InputKind::kKeyDown:
    case InputKind::kKeyUp:
    case InputKind::kText:
      key(event);
      break;
    case InputKind::kClose:
      // A set on_close replaces the default hide.
      if (on_close) {
        on_close(*this);
      } else {
        hide();
      }
      break;
    case InputKind::kExpose:
      invalidate();
      break;
  }
}

void Window::begin_move() {
  moving_ = true;
  const Rect b = bounds();
  // With the pointer at screen (300,200) and the window at (250,180), grab_ is (50,20); a move to
  // (320,230) puts the window at (270,210).
  grab_ = screen_pointer_ - Point{b.left, b.top};
}

void Window::pointer_move(const InputEvent& event) {
  pointer_ = event.at;
  screen_pointer_ = event.screen;
  // While moving, controls get no hover or move events.
  if (moving_) {
    move_to(event.screen - grab_);
    return;
  }
  set_hovered(target_at(event.at));
  // A pressed control receives every move, even away from it; otherwise the topmost control under
  // the point does.
  Control* receiver = pressed_ ? pressed_ : client_.control_at(event.at);
  if (receiver) receiver->on_pointer_move(PointerEvent{local(*receiver, event.at), event.button, event.modifiers});
}

void Window::pointer_down(const InputEvent& event) {
  pointer_ = event.at;
  screen_pointer_ = event.screen;
  hide_hint();
  // A second button pressed during a held press goes to the same control and changes neither
  // press_button_ nor double_press_.
  Control* target = pressed_;
  if (!target) {
    target = client_.control_at(event.at);
    if (!target) return;
    pressed_ = target;
    press_button_ = event.button;
    double_press_ = event.clicks >= 2;
    native_->capture_pointer(true);
    set_hovered(target);
  }
  bubble(target, [&](Control& c) {
    return c.on_pointer_down(PointerEvent{local(c, event.at), event.button, event.modifiers});
  });
  // Runs only if the handlers left the press in place and both the held press and this one were
  // double clicks.
  if (pressed_ == target && double_press_ && event.clicks >= 2) target->on_double_click();
}

void Window::pointer_up(const InputEvent& event) {
  pointer_ = event.at;
  screen_pointer_ = event.screen;
  if (!pressed_) {
    // The pressed control went away meanwhile; what is under the pointer now is hovered.
    set_hovered(target_at(event.at));
    return;
  }
  // A release of another button is only passed on; the press stays held and nothing bubbles.
  if (event.button != press_button_) {
    pressed_->on_pointer_up(PointerEvent{local(*pressed_, event.at), event.button, event.modifiers});
    return;
  }
  // Held in releasing_ so forget can clear it if a handler destroys the control.
  releasing_ = pressed_;
  pressed_ = nullptr;
  native_->capture_pointer(false);
  if (moving_) {
    // The press moved the window; it is not a click.
    moving_ = false;
    releasing_ = nullptr;
    set_hovered(target_at(event.at));
    return;
  }
  // Taken before the handlers, which may move or remove the control.
  const bool inside = Control::holds(window_rect(*releasing_), event.at);
  bubble(releasing_, [&](Control& c) {
    return c.on_pointer_up(PointerEvent{local(c, event.at), event.button, event.modifiers});
  });
  // The handlers above may have hidden, disabled or destroyed the control.
  if (releasing_ && inside && releasing_->usable() && event.button == MouseButton::kLeft && !double_press_) {
    releasing_->on_click();
  }
  releasing_ = nullptr;
  set_hovered(target_at(event.at));
}

void Window::wheel(const InputEvent& event) {
  // hovered_ is the pressed control only while the pointer is over it; with no control found
  // nothing is offered.
  bubble(hovered_ ? hovered_ : client_.control_at(event.at), [&](Control& c) {
    return c.on_wheel(WheelEvent{local(c, event.at), event.wheel, event.modifiers});
  });
}

void Window::key(const InputEvent& event) {
  const KeyEvent key{event.key, event.modifiers};
  bubble(focus_ ? focus_ : &client_, [&](Control& c) {
    // An unusable control is skipped but its parents are still offered the key.
    if (!c.usable()) return false;
    if (event.kind == InputKind::kKeyDown) return c.on_key_down(key);
    if (event.kind == InputKind::kKeyUp) return c.on_key_up(key);
    return c.on_text(TextEvent{event.text});
  });
}

void Window::set_focus(Control* control) {
  // A null control or one in another window clears the focus.
  Control* const focus = control && control->window() == this ? control : nullptr;
  if (focus == focus_) return;
  focus_ = focus;
  invalidate();  // controls show whether they have the focus (a text caret)
}

Control* Window::target_at(Point at) {
  if (!pressed_) return client_.control_at(at);
  // During a press only the pressed control can be under the pointer; dragged off it, nothing is,
  // so it gets its leave.
  return Control::holds(window_rect(*pressed_), at) ? pressed_ : nullptr;
}

void Window::set_hovered(Control* control) {
  if (control == hovered_) return;
  Control* old = hovered_;
  // Assigned before the leave handler runs; the later check sees whether that handler changed the
  // hover before enter is sent.
  hovered_ = control;
  hide_hint();
  native_->set_cursor(control ? control->cursor() : Cursor::kDefault);
  if (old) old->on_pointer_leave();
  if (control && hovered_ == control) {
    control->on_pointer_enter();
    if (!control->hint().empty()) hint_timer_.start(application_.timers(), hint_pause_);
  }
}

void Window::forget(const Control& control) {
  // is_within covers the control and its descendants; no leave is sent, since the control is
  // leaving the window.
  if (hovered_ && hovered_->is_within(control)) {
    hovered_ = nullptr;
    hide_hint();
  }
  if (pressed_ && pressed_->is_within(control)) {
    pressed_ = nullptr;
    moving_ = false;
    native_->capture_pointer(false);
  }
  if (releasing_ && releasing_->is_within(control)) releasing_ = nullptr;
  if (focus_ && focus_->is_within(control)) focus_ = nullptr;
}

void Window::withdraw(Control& control) {
  // Taken before forget clears hovered_, so the leave can still be delivered.
  Control* left = hovered_ && hovered_->is_within(control) ? hovered_ : nullptr;
  forget(control);
  if (left) {
    native_->set_cursor(Cursor::kDefault);
    left->on_pointer_leave();
  }
}

void Window::cursor_changed(const Control& control) {
  if (hovered_ == &control) native_->set_cursor(control.cursor());
}

void Window::show_hint(std::string text, Point at) {
  hint_timer_.stop();
  balloon_ = BalloonHint{std::move(text), at};
  native_->balloon_changed(balloon_);
  hint_hide_timer_.start(application_.timers(), hint_hide_pause_);
  invalidate();
}

void Window::hide_hint() {
  // Both timers stop even without a balloon, so a pending hint does not come up later.
  hint_timer_.stop();
  hint_hide_timer_.stop();
  if (!balloon_) return;
  balloon_.reset();
  native_->balloon_changed(balloon_);
  invalidate();
}

void Window::set_hint_pauses(Millis pause, Millis hide_pause) {
  hint_pause_ = pause;
  hint_hide_pause_ = hide_pause;
}

void Window::paint_balloon(Canvas& canvas) {
  if (!balloon_) return;
  TextEngine& text = application_.text();
  // The box is the widest wrapped line by the line count times the line height, plus padding on
  // each side.
  const std::vector<std::string> lines = wrap_text(text, kBalloonFont, balloon_->text, kBalloonTextWidth);
  int width = 0;
  for (const std::string& line : lines) width = std::max(width, text.width(kBalloonFont, line));
  const int height = static_cast<int>(lines.size()) * text.metrics(kBalloonFont).line_height();
  Rect box = Rect::of_size(balloon_->at.x, balloon_->at.y, width + 2 * kBalloonPaddingX,
                           height + 2 * kBalloonPaddingY);
  // Kept inside the client area, so that a hint near the right or bottom edge can be read.
  box = box.moved(std::min(0, client_.width() - box.right), std::min(0, client_.height() - box.bottom));
  // The move before this one shifts by the overhang: with a client width of 400, a box spanning
  // 350..450 moves by -50 to 300..400. This one pushes back when left or top is negative, so a box
  // larger than the client keeps its top-left corner visible.
  box = box.moved(std::max(0, -box.left), std::max(0, -box.top));
  canvas.fill_framed_rounded(box, kBalloonFill, kBalloonBorder, kBalloonRadius);
  const Rect inner{box.left + kBalloonPaddingX, box.top + kBalloonPaddingY, box.right - kBalloonPaddingX,
                   box.bottom - kBalloonPaddingY};
  // The lines start at the inner top, with no vertical alignment.
  draw_lines(canvas, text, kBalloonFont, lines, inner, HAlign::kLeft, inner.top);
}

}  // namespace varnel::ui
