/*
 * Implements the one-line edit box. The helpers in the unnamed namespace find UTF-8 character and
 * word boundaries, and the members keep caret_, anchor_ and scroll_ consistent with the text.
 * Pointer and key handlers turn input into byte offsets through offset_at and step, then call
 * move_caret or replace_selection. Both of those end in keep_caret_in_sight, and every text change
 * also goes through changed, which raises OnChange. Hit-testing, scrolling and painting all
 * measure with text_x, so they agree on where each character stands.
 */
#include "controls/kest_edit.h"

#include "controls/caption_text.h"
#include "ui/application.h"
#include "ui/window.h"

namespace varnel::controls {

namespace {

// The text starts this far in from the left edge, so that a caret at its start shows.
constexpr int kMargin = 1;
constexpr ui::Color kTextColor = ui::color_from_bgr(0xE6E6E6);

// A byte of the form 10xxxxxx continues a UTF-8 sequence, and any other byte starts a character;
// for example, in "é" (C3 A9), A9 & C0 gives 0x80.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Any offset at or past the end gives the end. Otherwise it steps one byte and then over
// continuation bytes, so in "aé" a step from 1 leads to 3.
size_t next_char(std::string_view text, size_t at) {
  if (at >= text.size()) return text.size();
  ++at;
  while (at < text.size() && is_continuation(text[at])) ++at;
  return at;
}

// Offset 0 stays 0; otherwise it steps back to the lead byte of the previous character, so in "aé"
// a step back from 3 leads to 1.
size_t previous_char(std::string_view text, size_t at) {
  if (at == 0) return 0;
  --at;
  while (at > 0 && is_continuation(text[at])) --at;
  return at;
}

// Words of a folder text are separated by spaces and path separators.
bool is_word_char(char c) { return c != ' ' && c != '\\' && c != '/'; }

// From `at`, back or on over the characters that are (or are not) word characters.
size_t back_over(std::string_view text, size_t at, bool word) {
  while (at > 0 && is_word_char(text[previous_char(text, at)]) == word) at = previous_char(text, at);
  return at;
}

// Stops at the end or at the first character whose kind differs from `word`.
size_t on_over(std::string_view text, size_t at, bool word) {
  while (at < text.size() && is_word_char(text[at]) == word) at = next_char(text, at);
  return at;
}

// Where one step from `from` leads: a character or a word (to its start) either way.
size_t step(std::string_view text, size_t from, bool forward, bool by_word) {
  // Forward by word skips the rest of the word and then the separators after it; backward skips
  // separators and then the word. In "ab cd", forward from 0 goes 0 to 2 to 3, and backward from 3
  // goes 3 to 2 to 0.
  if (forward) return by_word ? on_over(text, on_over(text, from, true), false) : next_char(text, from);
  return by_word ? back_over(text, back_over(text, from, false), true) : previous_char(text, from);
}

// What a one-line box takes of typed or pasted text: the first line, without control
// characters.
std::string one_line(std::string_view typed) {
  std::string out;
  for (const char c : typed) {
    // Everything from the first line break on is dropped, and other control bytes are skipped.
    // Bytes from 0x80 up pass through, so UTF-8 survives; "a\tb\nc" gives "ab".
    if (c == '\r' || c == '\n') break;
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) continue;
    out += c;
  }
  return out;
}

}  // namespace

KestEdit::KestEdit() {
  set_font(ui::Font{.family = "Arial", .size = 11, .color = kTextColor});
  set_cursor(ui::Cursor::kIBeam);
}

void KestEdit::wText(std::string_view text) {
  // The same text changes nothing: no OnChange, and the caret stays where it is.
  if (text == text_) return;
  text_ = text;
  // The caret is reset before changed(), so the scroll is worked out for a caret at the start.
  caret_ = anchor_ = 0;
  changed();
}

void KestEdit::HideCaret() {
  caret_hidden_ = true;
  invalidate();
}

void KestEdit::ShowCaret() {
  caret_hidden_ = false;
  invalidate();
}

bool KestEdit::caret_shown() const { return !caret_hidden_ && window() && window()->focus() == this; }

std::string KestEdit::selected_text() const {
  return text_.substr(selection_start(), selection_end() - selection_start());
}

void KestEdit::select(size_t anchor, size_t caret) {
  // Clamps to the text's length and moves an offset that falls inside a character back to that
  // character's lead byte.
  const auto boundary = [this](size_t offset) {
    offset = std::min(offset, text_.size());
    while (offset > 0 && offset < text_.size() && is_continuation(text_[offset])) --offset;
    return offset;
  };
  anchor_ = boundary(anchor);
  // The anchor is set first and kept by the extend flag, so the selection runs from it to the
  // caret.
  move_caret(boundary(caret), true);
}

int KestEdit::text_x(size_t offset) const {
  return caption_width(*this, font(), std::string_view(text_).substr(0, offset));
}

int KestEdit::x_of(size_t offset) const { return kMargin + text_x(offset) - scroll_; }

size_t KestEdit::offset_at(int x) const {
  // Converts a box x into an unscrolled text x.
  const int target = x - kMargin + scroll_;
  size_t before = 0;
  int before_x = 0;
  while (before < text_.size()) {
    const size_t after = next_char(text_, before);
    const int after_x = text_x(after);
    // A point left of a character's middle goes before it: for a character spanning x 0 to 10, a
    // target of 4 gives `before`, and a target of 5 moves on.
    if (target < (before_x + after_x) / 2) return before;
    before = after;
    before_x = after_x;
  }
  return text_.size();
}

void KestEdit::move_caret(size_t to, bool extend) {
  caret_ = to;
  if (!extend) anchor_ = to;
  keep_caret_in_sight();
  invalidate();
}

void KestEdit::replace_selection(std::string_view typed) {
  const std::string insert = one_line(typed);
  const size_t start = selection_start(), end = selection_end();
  // With no selection and nothing to insert, it returns early without raising OnChange.
  if (insert.empty() && start == end) return;
  text_.replace(start, end - start, insert);
  // The caret and the anchor collapse just after the inserted text.
  caret_ = anchor_ = start + insert.size();
  changed();
}

void KestEdit::copy_selection() const {
  if (window() && selection_start() != selection_end()) {
    window()->application().backend().set_clipboard_text(selected_text());
  }
}

void KestEdit::paste() {
  if (window()) replace_selection(window()->application().backend().clipboard_text());
}

void KestEdit::keep_caret_in_sight() {
  // For example, a width of 100 leaves a view of 97.
  const int view = width() - 2 * kMargin - 1;  // the caret's own pixel must fit as well
  const int caret_x = text_x(caret_);
  // A caret past the right edge scrolls the text just far enough to show it at that edge; a caret
  // left of the scroll brings it to the left edge.
  if (caret_x - scroll_ > view) scroll_ = caret_x - view;
  if (caret_x < scroll_) scroll_ = caret_x;
  // No empty room after the text while part of it is scrolled out.
  scroll_ = std::clamp(scroll_, 0, std::max(0, text_x(text_.size()) - view));
}

void KestEdit::changed() {
  keep_caret_in_sight();
  invalidate();
  if (OnChange) {
    const auto handler = OnChange;  // the handler may replace itself
    handler(*this);
  }
}

void KestEdit::paint(ui::Canvas& canvas) {
  ui::TextEngine* engine = text_engine();
  // Without a text engine nothing is drawn.
  if (!engine) return;
  const int line = engine->metrics(font()).line_height();
  const int top = (height() - line) / 2;
  const bool focused = window()->focus() == this;
  // The selection is shaded only while the box has the focus.
  if (focused && selection_start() != selection_end()) {
    canvas.fill(ui::Rect{x_of(selection_start()), top, x_of(selection_end()), top + line}, SelectionColor);
  }
  draw_caption(canvas, *this, font(), ui::Point{kMargin - scroll_, top}, text_);
  // The caret is a one-pixel bar in the font colour, as tall as a line.
  if (caret_shown()) canvas.fill(ui::Rect::of_size(x_of(caret_), top, 1, line), font().color);
}

bool KestEdit::on_pointer_down(const ui::PointerEvent& event) {
  if (event.button == ui::MouseButton::kLeft) {
    if (window()) window()->set_focus(this);
    // A left press focuses the box and places the caret; with Shift the anchor stays, which
    // extends the selection.
    move_caret(offset_at(event.at.x), (event.modifiers & ui::modifier::kShift) != 0);
    dragging_ = true;
  }
  Control::on_pointer_down(event);
  return true;
}

bool KestEdit::on_pointer_move(const ui::PointerEvent& event) {
  // While the button is held, moves keep the anchor and extend the selection.
  if (dragging_) move_caret(offset_at(event.at.x), true);
  return Control::on_pointer_move(event);
}

bool KestEdit::on_pointer_up(const ui::PointerEvent& event) {
  dragging_ = false;
  Control::on_pointer_up(event);
  return true;
}

void KestEdit::on_double_click() {
  dragging_ = false;
  // Finds the run of word characters around the caret. When the caret has separators on both
  // sides, start equals end and everything is selected; in "a  b" with the caret at 2, both calls
  // give 2.
  const size_t start = back_over(text_, caret_, true), end = on_over(text_, caret_, true);
  if (start == end) {
    select_all();
  } else {
    select(start, end);
  }
  Control::on_double_click();
}

bool KestEdit::on_key_down(const ui::KeyEvent& event) {
  // Alt combinations go to the parent untouched.
  if (event.modifiers & ui::modifier::kAlt) return Control::on_key_down(event);
  const bool shift = (event.modifiers & ui::modifier::kShift) != 0;
  const bool control = (event.modifiers & ui::modifier::kControl) != 0;
  const bool selection = selection_start() != selection_end();
  switch (event.key) {
    case ui::key::kLeft:
    case ui::key::kRight: {
      const bool forward = event.key == ui::key::kRight;
      // A plain arrow over a selection collapses it to the edge on that side instead of moving on
      // from the caret.
      if (selection && !shift && !control) {
        move_caret(forward ? selection_end() : selection_start(), false);
      } else {
        move_caret(step(text_, caret_, forward, control), shift);
      }
      break;
    }
    case ui::key::kHome:
      move_caret(0, shift);
      break;
    case ui::key::kEnd:
      move_caret(text_.size(), shift);
      break;
    case ui::key::kBack:
    case ui::key::kDelete:
      // Without a selection, the anchor is put one step away (forward for Delete, back for
      // Backspace, a whole word with Ctrl), so the empty replacement deletes that span; at either
      // end of the text the step leads nowhere and nothing changes.
      if (!selection) anchor_ = step(text_, caret_, event.key == ui::key::kDelete, control);
      replace_selection("");
      break;
    case 'A':
      if (control) select_all();
      break;
    case 'C':
      if (control) copy_selection();
      break;
    case 'X':
      if (control) {
        copy_selection();
        replace_selection("");
      }
      break;
    case 'V':
      if (control) paste();
      break;
    default: {
      // Keys that type (their text comes as its own event) stay here; the rest go on.
      const bool types = event.key == ui::key::kSpace || (event.key >= '0' && event.key <= '9') ||
                         (event.key >= 'A' && event.key <= 'Z');
      // Plain letters, digits and Space are swallowed here, because their text arrives through
      // on_text; with Ctrl, or for any other key, the base handler's answer is returned.
      if (!types || control) return Control::on_key_down(event);
    }
  }
  Control::on_key_down(event);
  return true;
}

bool KestEdit::on_text(const ui::TextEvent& event) {
  // Typed text goes through the same filtering as pasted text.
  replace_selection(event.text);
  Control::on_text(event);
  return true;
}

}  // namespace varnel::controls
