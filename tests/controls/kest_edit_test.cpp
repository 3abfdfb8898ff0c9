/*
 * Tests KestEdit, a one-line text box that stores UTF-8 and edits by whole characters. The fixture
 * places the box on a testing Stage, feeds key, text and pointer input through the window's
 * dispatch, and records the text reported by every OnChange call. Each test can therefore check
 * both the final text and caret and the order of the changes. The tests cover moving and deleting
 * by character and by word, Shift selection, clipboard shortcuts, text set from code, keys passed
 * to the parent, pointer selection, double clicks, caret visibility, drawing and horizontal
 * scrolling.
 */
#include "controls/kest_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kest_fixtures.h"
#include "ui/blend.h"
#include "ui/text.h"
#include "ui/ui_fixtures.h"

namespace varnel::controls {
namespace {

using ui::Color;
using ui::Point;
using ui::Rect;
namespace key = ui::key;
namespace modifier = ui::modifier;

// The pixel tests compare against these colours, and the caret is drawn in kTextColor.
constexpr Color kDark{0x1A, 0x1E, 0x25, 255};
constexpr Color kTextColor{0xE6, 0xE6, 0xE6, 255};
// The box in window coordinates; point_before and the pixel scans derive their points from it.
constexpr Rect kBox = Rect::of_size(20, 30, 200, 16);

class EditTest : public ::testing::Test {
 protected:
  EditTest() {
    edit.set_bounds(kBox);
    stage.add(edit);
    // Each change records the whole text after it, so a test can compare the full list of
    // intermediate texts.
    edit.OnChange = [this](KestEdit& sender) { changes.push_back(sender.rText()); };
  }

  void press(int key, uint32_t modifiers = 0) {
    // Sends a key-down through the window, so it reaches whichever control has the focus.
    stage.window->dispatch({.kind = ui::InputKind::kKeyDown, .key = key, .modifiers = modifiers});
  }
  // Typed text arrives as its own text event, separate from key-downs.
  void type(const std::string& text) { stage.window->dispatch({.kind = ui::InputKind::kText, .text = text}); }
  // Focuses the box with a click at its start and types the text.
  void start_with(const std::string& text) {
    // A click one pixel inside the left edge gives the box the focus and puts the caret at the
    // start.
    stage.click(Point{kBox.left + 1, kBox.top + 5});
    type(text);
    // Clearing here leaves only the changes the test itself causes.
    changes.clear();
  }
  // The window point of the caret standing before byte `offset`.
  Point point_before(size_t offset) const { return Point{kBox.left + edit.x_of(offset), kBox.top + 8}; }
  void set_clipboard(const std::string& text) { stage.harness.backend->set_clipboard_text(text); }
  std::string clipboard_text() { return stage.harness.backend->clipboard_text(); }

  testing::Stage stage;
  KestEdit edit;
  std::vector<std::string> changes;
};

TEST_F(EditTest, typing_inserts_at_the_caret_and_every_change_is_reported) {
  start_with("abc");
  EXPECT_EQ(edit.rText(), "abc");
  EXPECT_EQ(edit.caret(), 3u);
  press(key::kLeft);
  type("X");
  press(key::kBack);
  press(key::kBack);
  press(key::kDelete);
  // Left puts the caret at 2, so X gives "abXc" with the caret at 3. The first Backspace removes X
  // and the second removes b, giving "ac" with the caret at 1. Delete then removes c, leaving "a".
  EXPECT_EQ(changes, (std::vector<std::string>{"abXc", "abc", "ac", "a"}));
  // Nothing to delete is no change.
  press(key::kDelete);
  press(key::kHome);
  press(key::kBack);
  // Delete at the end and Backspace at the start change nothing, so no fifth change is reported.
  EXPECT_EQ(changes.size(), 4u);
}

// A named key sequence, pressed after End on kMixed, with the text and the byte caret expected
// afterwards.
struct CharacterCase {
  std::string name;
  std::vector<int> keys;  // pressed after End
  std::string text;       // what remains
  size_t caret;
};

class EditCharacterTest : public EditTest, public ::testing::WithParamInterface<CharacterCase> {};

// "aЖb€": Ж takes two bytes, € three.
const std::string kZhe = "\xD0\x96", kEuro = "\xE2\x82\xAC";
// Bytes of kMixed: a at 0, Ж at 1 to 2, b at 3, € at 4 to 6, seven in all; every caret in the
// cases falls on one of these boundaries.
const std::string kMixed = "a" + kZhe + "b" + kEuro;

TEST_P(EditCharacterTest, keys_move_and_delete_by_whole_characters) {
  start_with(kMixed);
  press(key::kEnd);
  for (const int k : GetParam().keys) press(k);
  EXPECT_EQ(edit.rText(), GetParam().text);
  EXPECT_EQ(edit.caret(), GetParam().caret);
}

// Tracing delete_takes_the_zhe: End puts the caret at 7. Three Lefts step over € to 4, b to 3 and
// Ж to 1. Delete then removes both bytes of Ж, leaving the caret at 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditCharacterTest,
    ::testing::Values(CharacterCase{"backspace_takes_the_euro", {key::kBack}, "a" + kZhe + "b", 4},
                      CharacterCase{"left_steps_over_three_bytes", {key::kLeft}, kMixed, 4},
                      CharacterCase{"delete_takes_the_zhe", {key::kLeft, key::kLeft, key::kLeft, key::kDelete},
                                    "ab" + kEuro, 1},
                      CharacterCase{"right_at_the_end_stays", {key::kRight}, kMixed, 7},
                      CharacterCase{"home_then_right_passes_one_letter", {key::kHome, key::kRight, key::kRight},
                                    kMixed, 3}),
    [](const ::testing::TestParamInfo<CharacterCase>& info) { return info.param.name; });

TEST_F(EditTest, shift_extends_the_selection_and_typing_replaces_it) {
  start_with("Z:\\Games\\SA");
  // Each Shift+Left moves the caret back one character and keeps the anchor at the end.
  press(key::kLeft, modifier::kShift);
  press(key::kLeft, modifier::kShift);
  EXPECT_EQ(edit.selected_text(), "SA");
  press(key::kHome, modifier::kShift);
  EXPECT_EQ(edit.selected_text(), "Z:\\Games\\SA");
  // Shift+Home moves the caret to 0 with the anchor still at the end; Shift+Right then moves it to
  // 1, so the selection runs from 1 to the end.
  press(key::kRight, modifier::kShift);
  EXPECT_EQ(edit.selected_text(), ":\\Games\\SA");
  // An arrow without Shift collapses the selection to its side.
  press(key::kRight);
  EXPECT_EQ(edit.caret(), edit.rText().size());
  EXPECT_EQ(edit.selected_text(), "");
  // Bytes 3 to 8 hold "Games". Typing replaces them, and the caret lands after "Mods" at 3 + 4 =
  // 7.
  edit.select(3, 8);
  type("Mods");
  EXPECT_EQ(edit.rText(), "Z:\\Mods\\SA");
  EXPECT_EQ(edit.caret(), 7u);
}

TEST_F(EditTest, control_arrows_and_backspace_go_by_words) {
  start_with("Z:\\Program Files\\Game");
  // Backslash and space both separate words. In this text "Game" starts at byte 17 and "Files" at
  // byte 11.
  press(key::kLeft, modifier::kControl);
  EXPECT_EQ(edit.caret(), 17u);  // before "Game"
  press(key::kLeft, modifier::kControl);
  EXPECT_EQ(edit.caret(), 11u);  // before "Files"
  press(key::kRight, modifier::kControl);
  EXPECT_EQ(edit.caret(), 17u);
  press(key::kEnd);
  // Control+Backspace from the end removes only the last word and keeps the separator before it.
  press(key::kBack, modifier::kControl);
  EXPECT_EQ(edit.rText(), "Z:\\Program Files\\");
}

TEST_F(EditTest, control_keys_copy_cut_and_paste_through_the_clipboard) {
  start_with("Z:\\Games\\SA");
  // Shortcuts are plain letter codes pressed with the Control modifier.
  press('A', modifier::kControl);
  EXPECT_EQ(edit.selected_text(), "Z:\\Games\\SA");
  press('C', modifier::kControl);
  EXPECT_EQ(clipboard_text(), "Z:\\Games\\SA");
  // Copying leaves the text alone, so no change is reported.
  EXPECT_TRUE(changes.empty());
  // Bytes 8 to 11 hold the backslash and "SA", which the cut removes.
  edit.select(8, 11);
  press('X', modifier::kControl);
  EXPECT_EQ(clipboard_text(), "\\SA");
  EXPECT_EQ(edit.rText(), "Z:\\Games");
  press(key::kHome);
  press('V', modifier::kControl);
  // The paste goes in at the start, and the caret ends after the three pasted bytes.
  EXPECT_EQ(edit.rText(), "\\SAZ:\\Games");
  EXPECT_EQ(edit.caret(), 3u);
  // A one-line box takes the first line of what is pasted, without control characters.
  set_clipboard("a\tb\r\nsecond line");
  press(key::kEnd);
  press('V', modifier::kControl);
  // The tab is dropped, and everything from the line break onward is discarded, so only "ab" is
  // inserted.
  EXPECT_EQ(edit.rText(), "\\SAZ:\\Gamesab");
  // The copy raised nothing, while the cut and each paste raised one change each.
  EXPECT_EQ(changes, (std::vector<std::string>{"Z:\\Games", "\\SAZ:\\Games", "\\SAZ:\\Gamesab"}));
}

TEST_F(EditTest, text_from_code_is_a_change_only_when_it_differs) {
  // Setting the same text twice reports one change; setting empty text reports a second.
  edit.wText("C:\\Games\\");
  edit.wText("C:\\Games\\");
  edit.wText("");
  EXPECT_EQ(changes, (std::vector<std::string>{"C:\\Games\\", ""}));
  start_with("typed");
  press(key::kEnd);
  // Setting text from code resets the caret to 0 and clears any selection.
  edit.wText("D:\\");
  EXPECT_EQ(edit.caret(), 0u);
  EXPECT_EQ(edit.selected_text(), "");
}

TEST_F(EditTest, keys_the_box_does_not_use_go_on_to_the_parent) {
  std::vector<int> passed;
  // The client's handler records every key-down that the box passes on.
  stage.window->client().handlers.key_down = [&](ui::Control&, const ui::KeyEvent& event) {
    passed.push_back(event.key);
  };
  start_with("x");
  // Of these, only the plain letter stays with the box. Return, Escape, Tab and F1, and then
  // Control+S, reach the client in the order pressed.
  for (const int k : {key::kReturn, key::kEscape, key::kTab, static_cast<int>('Q'), key::kF1}) press(k);
  press('S', modifier::kControl);
  EXPECT_EQ(passed, (std::vector<int>{key::kReturn, key::kEscape, key::kTab, key::kF1, 'S'}));
}

TEST_F(EditTest, pointer_places_the_caret_and_selects) {
  start_with("Z:\\Games\\Grand Theft\\SA");
  // A click at a caret position moves the caret there and leaves no selection.
  stage.click(point_before(9));
  EXPECT_EQ(edit.caret(), 9u);
  EXPECT_EQ(edit.selected_text(), "");
  // With Shift a press extends the selection from the caret.
  const Point end = point_before(14);
  // A Shift press at byte 14 extends from the caret at 9, selecting bytes 9 to 14.
  stage.window->dispatch({.kind = ui::InputKind::kPointerDown, .at = end, .modifiers = modifier::kShift});
  stage.up(end);
  EXPECT_EQ(edit.selected_text(), "Grand");
  // A drag selects from the press to the pointer.
  stage.down(point_before(3));
  stage.move(point_before(8));
  stage.up(point_before(8));
  EXPECT_EQ(edit.selected_text(), "Games");
}

TEST_F(EditTest, double_click_selects_the_word_or_everything) {
  start_with("Z:\\Games\\Grand Theft\\SA");
  const auto double_click = [this](Point p) {
    // A double click is a plain click followed by a press that carries a click count of 2.
    stage.click(p);
    stage.window->dispatch({.kind = ui::InputKind::kPointerDown, .at = p, .clicks = 2});
    stage.up(p);
  };
  // A point just past byte 11, inside "Grand", selects that whole word, stopping at the space.
  double_click(Point{point_before(11).x + 2, kBox.top + 8});
  EXPECT_EQ(edit.selected_text(), "Grand");
  edit.wText("  ");
  // Text of only spaces has no word, so a double click there selects all of it.
  double_click(point_before(1));
  EXPECT_EQ(edit.selected_text(), "  ");
}

TEST_F(EditTest, caret_shows_with_the_focus_unless_hidden) {
  stage.window->set_background(kDark);
  edit.wText("abc");
  // Setting text from code does not show the caret; the box must have the focus.
  EXPECT_FALSE(edit.caret_shown());
  stage.click(point_before(3));
  EXPECT_TRUE(edit.caret_shown());
  // The caret is drawn in the text colour at its x position.
  EXPECT_EQ(stage.at(point_before(3)), kTextColor);
  edit.HideCaret();
  EXPECT_FALSE(edit.caret_shown());
  // HideCaret hides it while the box still has the focus, so the background shows there.
  EXPECT_EQ(stage.at(point_before(3)), kDark);
  type(" ");  // typing still edits
  EXPECT_EQ(edit.rText(), "abc ");
  EXPECT_EQ(stage.at(point_before(4)), kDark);
  edit.ShowCaret();
  EXPECT_EQ(stage.at(point_before(4)), kTextColor);
  // Losing the focus hides the caret again, even after ShowCaret.
  stage.window->set_focus(nullptr);
  EXPECT_FALSE(edit.caret_shown());
  EXPECT_EQ(stage.at(point_before(4)), kDark);
}

TEST_F(EditTest, draws_only_its_text_over_what_lies_behind_and_tints_the_selection) {
  stage.window->set_background(kDark);
  start_with("WWWW");
  stage.settle();
  const ui::Picture& frame = stage.window->frame();
  int text_pixels = 0;
  // Scans the whole box, with left and top inclusive and right and bottom exclusive.
  for (int y = kBox.top; y < kBox.bottom; ++y) {
    for (int x = kBox.left; x < kBox.right; ++x) {
      const Color c = ui::load(frame.pixel(x, y));
      if (c == kTextColor) ++text_pixels;
      // Every pixel lies between the background and the text colour: no fill, no border.
      EXPECT_TRUE(c.r >= kDark.r && c.r <= kTextColor.r && c.g >= kDark.g && c.g <= kTextColor.g &&
                  c.b >= kDark.b && c.b <= kTextColor.b)
          << x << "," << y;
    }
  }
  // More than ten pixels must exactly match the text colour, so the glyphs are really drawn and
  // not only faint blended edges.
  EXPECT_GT(text_pixels, 10);
  press('A', modifier::kControl);
  // Samples just before the right end of the selected text, one row below the top, where the
  // selection tint lies.
  const Color tinted = stage.at(Point{kBox.left + edit.x_of(4) - 1, kBox.top + 1});
  // The tint must raise red well above the background and above blue.
  EXPECT_GT(tinted.r, kDark.r + 40);
  EXPECT_GT(tinted.r, tinted.b + 40);  // amber, not grey
}

TEST_F(EditTest, long_text_scrolls_to_keep_the_caret_in_sight) {
  std::string long_text = "Z:\\";
  // "Z:\" plus twelve "folderN\" parts, long enough that a caret at the end needs scrolling.
  for (int i = 0; i < 12; ++i) long_text += "folder" + std::to_string(i) + "\\";
  start_with(long_text);
  EXPECT_GT(edit.scroll_offset(), 0);
  // x_of gives a position relative to the box after scrolling, and the caret's position must lie
  // inside the box's width.
  const int caret_x = edit.x_of(edit.caret());
  EXPECT_GE(caret_x, 0);
  EXPECT_LT(caret_x, kBox.width());
  press(key::kHome);
  EXPECT_EQ(edit.scroll_offset(), 0);
  // At scroll 0 the first character stands at x 1, one pixel in from the box's left edge.
  EXPECT_EQ(edit.x_of(0), 1);
  // Cutting the end off leaves no empty room behind what remains.
  press(key::kEnd);
  const size_t kept = 20;
  // The selection runs from the end back to byte 20, so Backspace removes everything after the
  // first 20 bytes.
  edit.select(edit.rText().size(), kept);
  press(key::kBack);
  EXPECT_EQ(edit.rText(), long_text.substr(0, kept));
  // The remaining text fits the box, so the scroll returns to 0 instead of leaving empty room
  // where the tail was.
  EXPECT_EQ(edit.scroll_offset(), 0);
}

}  // namespace
}  // namespace varnel::controls
