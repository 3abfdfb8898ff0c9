// The folder picker on the headless backend, over folders made in a temporary folder:
// where it starts, how the tree, the path line and the buttons follow each other, the
// validation of the check file, making folders, and what it gives back.
#include "app/browse_for_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/testing/test_files.h"
#include "ui/ui_fixtures.h"

namespace varnel::app {
namespace {

using ui::Point;
using ui::Rect;

constexpr Rect kOwnerBounds = Rect::of_size(100, 80, 811, 601);

// The owner's bounds; the centring check computes the picker's expected corner from these numbers
// and the picker's own size, so no pixel position is fixed in the test.
class PickerTest : public ::testing::Test {
 protected:
  // The owner is made in the initializer list, which works only because members are initialised in
  // declaration order (h, temp, files, owner), so the headless app exists before its window is
  // asked for.
  PickerTest() : owner(h.app->create_window({"Varnel", kOwnerBounds}).value()) {
    // create_folders makes Games on the way to each of these; Games\.hidden is the entry the
    // listing check expects to be left out.
    for (const char* folder :
         {"Games\\GTA SA", "Games\\alpha\\Data", "Games\\Beta", "Games\\gamma", "Games\\.hidden"}) {
      EXPECT_TRUE(files.create_folders(path(folder)));
    }
    // A plain file next to the folders, so the check that only folders are listed has something to
    // leave out.
    EXPECT_TRUE(platform::testing::write_file(files, temp.path() + "Games\\readme.txt", "not a folder"));
  }

  // A folder below the temporary one, in Windows form ending in "\".
  std::string path(const std::string& relative) const { return temp.path() + relative + "\\"; }

  // Builds a picker over the real file system; with validate off and no check file, OK follows
  // only whether the line names an existing folder.
  std::unique_ptr<FolderPicker> open(const std::string& start, bool validate = false,
                                     const std::string& check_file = "") {
    return FolderPicker::make(*h.app, owner.get(),
                              FolderPickerRequest{.title = "Select the folder with the installed game:",
                                                  .start_folder = start,
                                                  .check_file = check_file,
                                                  .validate = validate},
                              files)
        .value();
  }

  // Input to the picker's window, at window points.
  static void click(FolderPicker& picker, Point at, int clicks = 1) {
    // A move comes before the press so the picker sees the pointer over that point first, as with
    // a real mouse.
    picker.window().dispatch({.kind = ui::InputKind::kPointerMove, .at = at});
    picker.window().dispatch({.kind = ui::InputKind::kPointerDown, .at = at, .clicks = clicks});
    picker.window().dispatch({.kind = ui::InputKind::kPointerUp, .at = at});
  }
  // The same, queued for the modal loop that run() starts.
  void post_click(FolderPicker& picker, Point at) {
    // Posted input goes through the backend's queue rather than straight to the window, so each
    // event carries the picker's native window id for routing.
    for (const ui::InputKind kind :
         {ui::InputKind::kPointerMove, ui::InputKind::kPointerDown, ui::InputKind::kPointerUp}) {
      h.backend->post({.kind = kind, .window = picker.window().native().id(), .at = at});
    }
  }
  // Only a key-down is sent, with no key-up.
  static void press(FolderPicker& picker, int key) {
    picker.window().dispatch({.kind = ui::InputKind::kKeyDown, .key = key});
  }
  // Takes the middle of a rectangle in the control's own coordinates and converts it to window
  // points; integer halving, so an area from 0 to 101 gives 50.
  static Point centre(const ui::Control& control, Rect area) {
    return control.to_window(Point{(area.left + area.right) / 2, (area.top + area.bottom) / 2});
  }
  static Point centre(const ui::Control& control) { return centre(control, control.client_rect()); }
  // The middle of a folder's row and of its arrow, scrolled into sight as a user would.
  static Point row(FolderPicker& picker, const std::string& folder) {
    // in_sight gives back a rectangle even when the row had first to be scrolled into view.
    return centre(picker.tree(), in_sight(picker, folder, picker.tree().row_rect(folder)));
  }
  static Point arrow(FolderPicker& picker, const std::string& folder) {
    // Scrolls first, because arrow_rect is asked after scrolling; a row without an arrow gives the
    // centre of an empty rectangle.
    in_sight(picker, folder, picker.tree().row_rect(folder));
    return centre(picker.tree(), picker.tree().arrow_rect(folder).value_or(Rect{}));
  }
  // row_rect has a value only for rows in sight; row_paths lists every row, so the row's index
  // there becomes the top row. If the folder has no row the expectation fails and the index passed
  // equals the row count.
  static Rect in_sight(FolderPicker& picker, const std::string& folder, std::optional<Rect> rect) {
    if (rect) return *rect;
    const std::vector<std::string> rows = picker.tree().row_paths();
    const auto found = std::find(rows.begin(), rows.end(), folder);
    EXPECT_NE(found, rows.end()) << folder << " has no row";
    picker.tree().set_top_row(static_cast<int>(found - rows.begin()));
    return picker.tree().row_rect(folder).value_or(Rect{});
  }
  // The rows shown directly below `folder`, which is open.
  std::vector<std::string> rows_inside(FolderPicker& picker, const std::string& folder) {
    std::vector<std::string> inside;
    for (const std::string& row : picker.tree().row_paths()) {
      const bool child = row.size() > folder.size() && row.starts_with(folder) &&
                         row.find('\\', folder.size()) == row.size() - 1;
      if (child) inside.push_back(row.substr(folder.size()));
    }
    return inside;
  }

  // The picker writes the owner's title through this app, and posted input reaches run() through
  // its backend.
  ui::testing::HeadlessApp h;
  platform::testing::TempFolder temp;
  platform::FileSystem& files = platform::native_file_system();
  // Declared after h, so it is destroyed before the app it belongs to.
  std::unique_ptr<ui::Window> owner;
};

// The start folder is selected, its ancestors are open, and its row is in view.
TEST_F(PickerTest, starts_on_the_start_folder_with_its_parents_open) {
  const std::string start = path("Games\\GTA SA");
  auto picker = open(start);
  EXPECT_EQ(picker->tree().selected_path(), start);
  EXPECT_TRUE(picker->tree().is_open(temp.path()));
  EXPECT_TRUE(picker->tree().is_open(path("Games")));
  // row_rect has a value only for a row in sight, so this checks the scroll.
  EXPECT_TRUE(picker->tree().row_rect(start)) << "scrolled into sight";
  EXPECT_EQ(picker->path_line().rText(), start);
  EXPECT_EQ(picker->status_text(), status_text_of(start));
  EXPECT_TRUE(picker->ok_enabled());
  // Folders only, hidden ones left out, sorted without regard to letter case.
  EXPECT_EQ(rows_inside(*picker, path("Games")),
            (std::vector<std::string>{"alpha\\", "Beta\\", "gamma\\", "GTA SA\\"}));
  // Centred over its owner.
  const Rect b = picker->window().bounds();
  // Expected left is the owner's left plus half its width minus half the picker's width; with the
  // owner at 100 and 811 wide, that is 100 + 405 - b.width() / 2.
  EXPECT_EQ(b.left, kOwnerBounds.left + kOwnerBounds.width() / 2 - b.width() / 2);
  EXPECT_EQ(b.top, kOwnerBounds.top + kOwnerBounds.height() / 2 - b.height() / 2);
}

// The start folder is found regardless of letter case and of a final backslash.
TEST_F(PickerTest, a_start_folder_without_a_final_backslash_or_in_other_letter_case_is_found) {
  std::string start = path("games\\gta sa");
  // Drops the final backslash that path() adds.
  start.pop_back();
  auto picker = open(start);
  // The tree shows the folder's spelling on disk.
  EXPECT_EQ(picker->tree().selected_path(), path("Games\\GTA SA"));
  // The line keeps the caller's letter case; only the final backslash is added.
  EXPECT_EQ(picker->path_line().rText(), start + "\\");
}

TEST_F(PickerTest, selecting_a_folder_updates_the_line_the_status_and_the_owners_title) {
  auto picker = open(path("Games\\GTA SA"));
  click(*picker, row(*picker, path("Games\\alpha")));
  EXPECT_EQ(picker->tree().selected_path(), path("Games\\alpha"));
  EXPECT_EQ(picker->path_line().rText(), path("Games\\alpha"));
  EXPECT_EQ(picker->status_text(), status_text_of(path("Games\\alpha")));
  // The owner's title is read from the backend's window for its native id, so this checks what the
  // platform was actually given.
  EXPECT_EQ(h.backend->window(owner->native().id())->title(), path("Games\\alpha"));
}

TEST_F(PickerTest, typing_a_folders_path_selects_it) {
  auto picker = open(path("Games\\GTA SA"));
  // Focus starts on the tree, and Tab moves it to the path line.
  EXPECT_EQ(picker->window().focus(), &picker->tree());
  press(*picker, ui::key::kTab);
  EXPECT_EQ(picker->window().focus(), &picker->path_line());
  // Everything is selected so the typed text replaces the line instead of being added to it.
  picker->path_line().select_all();
  picker->window().dispatch({.kind = ui::InputKind::kText, .text = path("Games\\Beta")});
  EXPECT_EQ(picker->tree().selected_path(), path("Games\\Beta"));
  // A path that names no folder leaves the selection and disables OK.
  picker->window().dispatch({.kind = ui::InputKind::kText, .text = "x"});
  EXPECT_EQ(picker->tree().selected_path(), path("Games\\Beta"));
  EXPECT_FALSE(picker->ok_enabled());
  // A native path of this machine counts as well.
  picker->path_line().wText(temp.native() + "/Games/gamma");
  EXPECT_EQ(picker->tree().selected_path(), path("Games\\gamma"));
  EXPECT_TRUE(picker->ok_enabled());
}

TEST_F(PickerTest, arrows_keys_and_double_clicks_open_and_close_folders) {
  // Only the start folder's parents are opened, so Games itself starts closed.
  auto picker = open(path("Games"));
  FolderTree& tree = picker->tree();
  EXPECT_FALSE(tree.is_open(path("Games")));
  click(*picker, arrow(*picker, path("Games")));
  EXPECT_TRUE(tree.is_open(path("Games")));
  // Down from an open folder moves to its first child, alpha in the case-blind order.
  press(*picker, ui::key::kDown);
  EXPECT_EQ(tree.selected_path(), path("Games\\alpha"));
  // The first Left moves from the child to its parent; the second, on an open parent, closes it.
  press(*picker, ui::key::kLeft);
  EXPECT_EQ(tree.selected_path(), path("Games"));
  press(*picker, ui::key::kLeft);
  EXPECT_FALSE(tree.is_open(path("Games")));
  press(*picker, ui::key::kRight);
  EXPECT_TRUE(tree.is_open(path("Games")));
  // Closing the folder that holds the selection selects it.
  click(*picker, row(*picker, path("Games\\GTA SA")));
  EXPECT_EQ(tree.selected_path(), path("Games\\GTA SA"));
  click(*picker, arrow(*picker, path("Games")));
  EXPECT_FALSE(tree.is_open(path("Games")));
  EXPECT_EQ(tree.selected_path(), path("Games"));
  // A double click on a row opens it; one on its arrow opens and closes it again.
  click(*picker, row(*picker, path("Games")));
  click(*picker, row(*picker, path("Games")), 2);
  EXPECT_TRUE(tree.is_open(path("Games")));
  // The first click opens alpha; the double click's press then toggles it again.
  click(*picker, arrow(*picker, path("Games\\alpha")));
  click(*picker, arrow(*picker, path("Games\\alpha")), 2);
  EXPECT_FALSE(tree.is_open(path("Games\\alpha")));
}

TEST_F(PickerTest, the_wheel_and_the_slider_scroll_a_long_tree) {
  // The names run 100 to 139, all three digits, so text order matches number order.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(files.create_folders(path("Many\\folder " + std::to_string(100 + i))));
  auto picker = open(path("Many\\folder 100"));
  FolderTree& tree = picker->tree();
  // The test needs more rows than a page holds, or neither scrolling nor End would move anything.
  ASSERT_GT(tree.row_count(), tree.page_rows());
  const int top = tree.top_row();
  const Point over_tree = centre(tree);
  // The pointer is moved over the tree first so the wheel goes to it.
  picker->window().dispatch({.kind = ui::InputKind::kPointerMove, .at = over_tree});
  // Two notches towards the user scroll 6 rows, i.e. three rows per notch by this expectation.
  picker->window().dispatch({.kind = ui::InputKind::kWheel, .at = over_tree, .wheel = -2 * ui::kWheelNotch});
  EXPECT_EQ(tree.top_row(), top + 6);
  // End selects the last row and scrolls so it sits on the page's last line: top = row_count -
  // page_rows.
  press(*picker, ui::key::kEnd);
  EXPECT_EQ(tree.top_row(), tree.row_count() - tree.page_rows());
  EXPECT_TRUE(tree.row_rect(tree.selected_path()));
}

// folder is relative to the temporary folder; enabled is the expected state of OK once that folder
// is selected.
struct ValidationCase {
  std::string name;
  std::string folder;
  bool enabled;
};

class PickerValidationTest : public PickerTest, public ::testing::WithParamInterface<ValidationCase> {};

// The check file is asked for in upper case, while the files on disk are spelled in different
// cases.
TEST_P(PickerValidationTest, ok_is_enabled_only_on_folders_that_hold_the_check_file) {
  ASSERT_TRUE(platform::testing::write_file(files, path("Games\\GTA SA") + "gta_sa.exe", "MZ"));
  ASSERT_TRUE(platform::testing::write_file(files, path("Games\\Beta") + "GTA_SA.EXE", "MZ"));
  ASSERT_TRUE(platform::testing::write_file(files, path("Games\\gamma") + "gta_sa.exe.bak", "MZ"));
  // The picker starts on alpha, which holds no check file, so OK begins disabled.
  auto picker = open(path("Games\\alpha"), true, "GTA_SA.EXE");
  EXPECT_FALSE(picker->ok_enabled());
  click(*picker, row(*picker, path(GetParam().folder)));
  EXPECT_EQ(picker->ok_enabled(), GetParam().enabled);
  // Enter answers only when OK is enabled.
  press(*picker, ui::key::kReturn);
  // modal_result is nonzero only once Enter has answered the dialog.
  EXPECT_EQ(picker->window().modal_result() != 0, GetParam().enabled);
  // With validation on, the make-folder button is hidden.
  EXPECT_FALSE(picker->make_folder_button().visible());
}

// Each case's name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Folders, PickerValidationTest,
    ::testing::Values(ValidationCase{"lower_case_file", "Games\\GTA SA", true},
                      // The name is looked for in lower case; this system matches it to the file's spelling.
                      ValidationCase{"upper_case_file", "Games\\Beta", true},
                      ValidationCase{"only_a_similar_name", "Games\\gamma", false},
                      ValidationCase{"no_file", "Games\\alpha", false}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return info.param.name; });

TEST_F(PickerTest, make_folder_makes_a_new_folder_inside_the_selected_one) {
  auto picker = open(path("Games"));
  ASSERT_TRUE(picker->make_folder_button().visible());
  // The new folder goes inside the selected Games and is then selected itself.
  click(*picker, centre(picker->make_folder_button()));
  EXPECT_TRUE(files.folder_exists(path("Games\\New Folder")));
  EXPECT_EQ(picker->tree().selected_path(), path("Games\\New Folder"));
  EXPECT_EQ(picker->path_line().rText(), path("Games\\New Folder"));
  // Selecting Games again means the second new folder takes the next free name, "New Folder (2)".
  click(*picker, row(*picker, path("Games")));
  click(*picker, centre(picker->make_folder_button()));
  EXPECT_TRUE(files.folder_exists(path("Games\\New Folder (2)")));
  // The new folders sort after "GTA SA" because the comparison ignores letter case.
  EXPECT_EQ(rows_inside(*picker, path("Games")),
            (std::vector<std::string>{"alpha\\", "Beta\\", "gamma\\", "GTA SA\\", "New Folder\\", "New Folder (2)\\"}));
}

TEST_F(PickerTest, a_missing_start_folder_stays_in_the_line_and_make_folder_makes_it) {
  // Neither Mods nor the folder inside it exists yet.
  const std::string start = path("Mods\\Torlane mods");
  auto picker = open(start);
  // Mods is missing too, so the nearest existing parent is the temporary folder itself.
  EXPECT_EQ(picker->tree().selected_path(), temp.path()) << "its nearest existing parent";
  EXPECT_EQ(picker->path_line().rText(), start);
  EXPECT_EQ(picker->status_text(), status_text_of(start));
  EXPECT_FALSE(picker->ok_enabled());
  // make_folder, called directly, makes the whole missing path from the line, Mods included.
  picker->make_folder();
  EXPECT_TRUE(files.folder_exists(start));
  EXPECT_EQ(picker->tree().selected_path(), start);
  EXPECT_TRUE(picker->ok_enabled());
}

TEST_F(PickerTest, a_picked_folder_comes_back_with_a_final_backslash) {
  auto picker = open(path("Games\\GTA SA"));
  // Both clicks are queued before run(), so its modal loop handles them in order and ends on OK.
  post_click(*picker, row(*picker, path("Games\\Beta")));
  post_click(*picker, centre(picker->ok_button()));
  EXPECT_EQ(picker->run(), path("Games\\Beta"));
  // run() hides the picker before it returns.
  EXPECT_FALSE(picker->window().shown());
}

// The picker as the main window calls it, answered by a key once it shows.
struct AnswerCase {
  std::string name;
  int key;
  ui::InputKind kind;
  std::string expected;  // relative to the temporary folder; "-" for nothing
};

// Built on PickerTest for its app, owner and folders; this test does not use the picker fixture's
// open().
class BrowseForFolderTest : public PickerTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(BrowseForFolderTest, gives_the_folder_on_ok_and_nothing_otherwise) {
  std::string start = path("Games\\GTA SA");
  start.pop_back();
  // post runs the lambda once the modal loop is going, so modal() is the picker's window by then;
  // a failed ASSERT there returns only from the lambda.
  h.app->post([&] {
    ui::Window* picker = h.app->modal();
    ASSERT_NE(picker, nullptr);
    // For the close case the key is 0 and only the kind matters.
    picker->dispatch({.kind = GetParam().kind, .window = picker->native().id(), .key = GetParam().key});
  });
  // The start has no final backslash and validation is off, so Enter answers with the start
  // folder, backslash added.
  const std::string chosen = BrowseForFolder(*h.app, owner.get(), "Select", start, "gta_sa.exe", false, files);
  EXPECT_EQ(chosen, GetParam().expected == "-" ? "" : path(GetParam().expected));
  // No modal window is left once BrowseForFolder returns.
  EXPECT_EQ(h.app->modal(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, BrowseForFolderTest,
    ::testing::Values(AnswerCase{"enter", ui::key::kReturn, ui::InputKind::kKeyDown, "Games\\GTA SA"},
                      AnswerCase{"escape", ui::key::kEscape, ui::InputKind::kKeyDown, "-"},
                      AnswerCase{"close", 0, ui::InputKind::kClose, "-"}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

TEST_F(PickerTest, cancel_button_gives_nothing) {
  auto picker = open(path("Games\\GTA SA"));
  post_click(*picker, centre(picker->cancel_button()));
  EXPECT_EQ(picker->run(), "");
}

TEST(StatusText, a_path_past_52_characters_is_cut_to_52_and_three_dots) {
  const std::string exactly(52, 'a');
  EXPECT_EQ(status_text_of(exactly), exactly);
  // "Z:\" plus 57 letters is 60 characters; the first 52 are "Z:\" and 49 letters, then the three
  // dots.
  EXPECT_EQ(status_text_of("Z:\\" + std::string(57, 'b')), "Z:\\" + std::string(49, 'b') + "...");
  EXPECT_EQ(status_text_of(""), "");
  // Characters, not bytes: 60 Cyrillic letters keep 52 of them.
  std::string cyrillic;
  // Each letter is two bytes, so 52 letters are the first 104 bytes.
  for (int i = 0; i < 60; ++i) cyrillic += "\xD0\x96";
  EXPECT_EQ(status_text_of(cyrillic), cyrillic.substr(0, 104) + "...");
}

TEST_F(PickerTest, the_status_line_shows_a_long_selected_path_cut) {
  std::string deep = "Games";
  while ((temp.path() + deep).size() < 70) deep += "\\deeper";
  ASSERT_TRUE(files.create_folders(path(deep)));
  auto picker = open(path(deep));
  EXPECT_EQ(picker->status_text(), path(deep).substr(0, kStatusCharacters) + "...");
}

}  // namespace
}  // namespace varnel::app
