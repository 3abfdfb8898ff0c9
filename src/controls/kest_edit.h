#pragma once
// KestEdit: a one-line text box without border or background, drawn over whatever the
// window paints behind it (the folder box shows its frame picture through it). The text is
// UTF-8; the caret and the selection move by whole characters.
//
// A press takes the window's focus and places the caret; dragging or a press with Shift
// selects; a double click selects the word under the pointer, or everything when there is
// no word there. With the focus the box shows its caret (unless hidden) and edits: typing,
// Backspace, Delete, Home, End, Left and Right (with Ctrl by words, with Shift selecting),
// Ctrl+A, and Ctrl+C, Ctrl+X and Ctrl+V through the system clipboard. Other keys (Enter,
// Escape, Tab) go on to the parent. The text scrolls sideways so that the caret stays in
// sight. OnChange follows every change of the text, the user's and wText's alike.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "ui/color.h"
#include "ui/control.h"

namespace varnel::controls {

class KestEdit : public ui::Control {
 public:
  // Arial 11 in #E6E6E6, with the text cursor.
  KestEdit();

  const std::string& rText() const { return text_; }
  // Replaces the text and puts the caret at its start; raises OnChange when the text differs.
  void wText(std::string_view text);
  std::function<void(KestEdit& sender)> OnChange;

  // A hidden caret stays hidden, while typing still edits, until ShowCaret.
  void HideCaret();
  void ShowCaret();
  bool caret_hidden() const { return caret_hidden_; }
  // Whether the caret is drawn: the box has its window's focus and the caret is not hidden.
  bool caret_shown() const;

  // Byte offsets into the text, always at character boundaries. The selection runs between
  // the anchor and the caret.
  size_t caret() const { return caret_; }
  size_t selection_start() const { return std::min(anchor_, caret_); }
  size_t selection_end() const { return std::max(anchor_, caret_); }
  std::string selected_text() const;
  // Offsets past the text are taken as its end, offsets inside a character as its start.
  void select(size_t anchor, size_t caret);
  void select_all() { select(0, text_.size()); }

  // Pixels of the text scrolled out of sight at the left.
  int scroll_offset() const { return scroll_; }
  // Where the caret stands before the character at `offset`, in the box's coordinates.
  int x_of(size_t offset) const;

  ui::Color SelectionColor = ui::color_from_bgr(0x34B3F8).with_alpha(0x70);

  void paint(ui::Canvas& canvas) override;
  bool on_pointer_down(const ui::PointerEvent& event) override;
  bool on_pointer_move(const ui::PointerEvent& event) override;
  bool on_pointer_up(const ui::PointerEvent& event) override;
  void on_double_click() override;
  bool on_key_down(const ui::KeyEvent& event) override;
  bool on_text(const ui::TextEvent& event) override;

 protected:
  void resized() override { keep_caret_in_sight(); }
  void font_changed() override { keep_caret_in_sight(); }
  void window_changed() override { keep_caret_in_sight(); }

 private:
  // The width of the text before `offset`, unscrolled.
  int text_x(size_t offset) const;
  // The character boundary nearest to x (box coordinates).
  size_t offset_at(int x) const;
  // Moves the caret; with `extend` the anchor stays, else it follows.
  void move_caret(size_t to, bool extend);
  // Replaces the selection with `typed` (control characters left out).
  void replace_selection(std::string_view typed);
  void copy_selection() const;
  void paste();
  void keep_caret_in_sight();
  void changed();

  std::string text_;
  size_t caret_ = 0;
  size_t anchor_ = 0;
  int scroll_ = 0;
  bool caret_hidden_ = false;
  bool dragging_ = false;
};

}  // namespace varnel::controls
