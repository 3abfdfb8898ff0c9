/*
 * Keeps the tree of windowless controls: parent and child links, the window pointer shared by
 * every control in a subtree, and the state changes that ask for a repaint. Changes to bounds,
 * visibility, enabled state, font and z-order call invalidate(), which reaches a window only when
 * the control is in one. Hit testing walks children from last to first so the topmost wins, while
 * painting walks them from first to last, each through a canvas narrowed to its bounds. The
 * default on_* methods run the matching hook in `handlers` and report whether a hook was set.
 */
#include "ui/control.h"

#include <algorithm>

#include "ui/application.h"
#include "ui/window.h"

namespace varnel::ui {

// Children are not owned, so they stay alive. They are cut loose instead: their parent link is
// cleared, and they and their subtrees leave the window.
Control::~Control() {
  if (parent_) parent_->remove(*this);
  if (window_) window_->forget(*this);
  for (Control* child : children_) {
    child->parent_ = nullptr;
    child->set_window(nullptr);
  }
}

void Control::set_bounds(Rect bounds) {
  // A negative size collapses to zero at the left or top edge. {10, 0, 5, 4} becomes {10, 0, 10,
  // 4}.
  if (bounds.right < bounds.left) bounds.right = bounds.left;
  if (bounds.bottom < bounds.top) bounds.bottom = bounds.top;
  if (bounds == bounds_) return;
  // Moving without resizing only invalidates. resized() runs after bounds_ already holds the new
  // size.
  const bool resizing = bounds.width() != bounds_.width() || bounds.height() != bounds_.height();
  bounds_ = bounds;
  invalidate();
  if (resizing) resized();
}

void Control::set_visible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  // Only hiding calls the window's withdraw; showing again does not.
  if (!visible && window_) window_->withdraw(*this);
  invalidate();
}

void Control::set_enabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (!enabled && window_) window_->withdraw(*this);
  invalidate();
}

// Only visibility is checked up the chain. usable() below checks the enabled state as well.
bool Control::showing() const {
  for (const Control* c = this; c; c = c->parent_) {
    if (!c->visible_) return false;
  }
  return true;
}

bool Control::usable() const {
  for (const Control* c = this; c; c = c->parent_) {
    if (!c->visible_ || !c->enabled_) return false;
  }
  return true;
}

void Control::set_font(const Font& font) {
  // An equal font changes nothing and skips font_changed().
  if (font == font_) return;
  font_ = font;
  invalidate();
  font_changed();
}

void Control::set_font_color(Color color) {
  Font font = font_;
  font.color = color;
  set_font(font);
}

void Control::set_cursor(Cursor cursor) {
  cursor_ = cursor;
  if (window_) window_->cursor_changed(*this);
}

void Control::add(Control& child) {
  // is_within(child) is true when the child is this control or one of its ancestors. Adding it
  // would make a cycle.
  if (&child == this || is_within(child)) return;
  // Re-adding an existing child removes it first, so it moves to the end, on top of its siblings.
  if (child.parent_) child.parent_->remove(child);
  child.parent_ = this;
  children_.push_back(&child);
  // The window pointer is handed down through the child's whole subtree.
  child.set_window(window_);
  invalidate();
}

void Control::remove(Control& child) {
  const auto found = std::find(children_.begin(), children_.end(), &child);
  if (found == children_.end()) return;
  children_.erase(found);
  child.parent_ = nullptr;
  child.set_window(nullptr);
  invalidate();
}

void Control::bring_to_front() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  // The last sibling is the topmost, both in hit testing and in painting order.
  std::erase(siblings, this);
  siblings.push_back(this);
  invalidate();
}

void Control::send_to_back() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  std::erase(siblings, this);
  siblings.insert(siblings.begin(), this);
  invalidate();
}

bool Control::is_within(const Control& ancestor) const {
  for (const Control* c = this; c; c = c->parent_) {
    if (c == &ancestor) return true;
  }
  return false;
}

// Both services return null while the control is in no window.
TextEngine* Control::text_engine() const { return window_ ? &window_->application().text() : nullptr; }

TimerService* Control::timers() const { return window_ ? &window_->application().timers() : nullptr; }

void Control::invalidate() {
  if (window_) window_->invalidate();
}

Point Control::to_window(Point p) const {
  // The loop stops at the root, whose own bounds are not added, so the root's coordinates serve as
  // client coordinates. A child at left 10 inside a panel at left 20 maps p.x to p.x + 30.
  for (const Control* c = this; c->parent_; c = c->parent_) {
    p.x += c->bounds_.left;
    p.y += c->bounds_.top;
  }
  return p;
}

Control* Control::control_at(Point p) {
  // holds() counts the right and bottom edges as inside. A hidden or disabled control also hides
  // its children from hit testing.
  if (!visible_ || !enabled_ || !holds(client_rect(), p)) return nullptr;
  for (auto child = children_.rbegin(); child != children_.rend(); ++child) {
    const Rect b = (*child)->bounds_;
    // The point is made relative to the child's own top-left corner before the child tests it.
    if (Control* hit = (*child)->control_at(Point{p.x - b.left, p.y - b.top})) return hit;
  }
  return this;
}

void Control::paint_tree(Canvas& canvas) {
  if (!visible_) return;
  Canvas own = canvas.sub(bounds_);
  // A fully clipped control paints nothing, and neither do its children, whose clips lie within
  // its own.
  if (own.clip().empty()) return;
  paint(own);
  for (Control* child : children_) child->paint_tree(own);
}

void Control::paint(Canvas&) {}

namespace {

// Calls a copy: a handler may destroy the control, and with it the stored hook.
template <class Hook, class... Args>
bool call(const Hook& hook, Args&&... args) {
  if (!hook) return false;
  const Hook running = hook;
  running(std::forward<Args>(args)...);
  // The result is true whenever a hook is set, whatever the hook does.
  return true;
}

}  // namespace

bool Control::on_pointer_enter() { return call(handlers.pointer_enter, *this); }
bool Control::on_pointer_leave() { return call(handlers.pointer_leave, *this); }
bool Control::on_pointer_down(const PointerEvent& event) { return call(handlers.pointer_down, *this, event); }
bool Control::on_pointer_up(const PointerEvent& event) { return call(handlers.pointer_up, *this, event); }
bool Control::on_pointer_move(const PointerEvent& event) { return call(handlers.pointer_move, *this, event); }
bool Control::on_wheel(const WheelEvent& event) { return call(handlers.wheel, *this, event); }
bool Control::on_key_down(const KeyEvent& event) { return call(handlers.key_down, *this, event); }
bool Control::on_key_up(const KeyEvent& event) { return call(handlers.key_up, *this, event); }
bool Control::on_text(const TextEvent& event) { return call(handlers.text, *this, event); }
void Control::on_click() { call(handlers.click, *this); }
void Control::on_double_click() { call(handlers.double_click, *this); }

void Control::set_window(Window* window) {
  if (window == window_) return;
  // The old window forgets this control before the switch. The recursion makes each control in the
  // subtree do the same, and window_changed() runs after the children are updated.
  if (window_) window_->forget(*this);
  window_ = window;
  for (Control* child : children_) child->set_window(window);
  window_changed();
}

}  // namespace varnel::ui
