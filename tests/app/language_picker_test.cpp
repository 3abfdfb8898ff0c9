// The language picker on the headless backend: its rows, choosing by pointer and keys, and
// its look.
#include "app/language_picker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_phrases.h"
#include "app/main_window_fixture.h"
#include "ui/blend.h"
#include "ui/ui_fixtures.h"

namespace varnel::app {
namespace {

using ui::Point;
using ui::Rect;

class LanguagePickerTest : public ::testing::Test {
 protected:
  LanguagePickerTest() {
    // The constructor body runs after every member is built, so RU, EN and DE are already
    // registered here. Russian is made current before the callback is set, so this switch never
    // appears in `raised`.
    EXPECT_TRUE(manager.ChangeLanguage("RU"));
    manager.OnLangChange = [this](TkxLangManager&, const std::string& language) { raised.push_back(language); };
    // make reports failure through its result, and the error's message is printed with the
    // expectation.
    auto made = TfrmLanguage::make(*harness.app, manager);
    EXPECT_TRUE(made) << made.error().message;
    picker = std::move(*made);
  }

  // Every posted event must carry this id, or the backend would not route it to the picker's
  // window.
  uint32_t window_id() { return picker->window().native().id(); }

  // Events are only queued on the backend and are handled once the picker's modal loop runs. That
  // is why each test posts its input before it calls ShowModal.
  void post(ui::InputKind kind, Point at = {}, int key = 0) {
    ui::InputEvent event;
    event.kind = kind;
    event.window = window_id();
    event.at = at;
    event.key = key;
    harness.backend->post(event);
  }
  // Move, press and release at one point: the sequence a real left click produces.
  void click(Point at) {
    post(ui::InputKind::kPointerMove, at);
    post(ui::InputKind::kPointerDown, at);
    post(ui::InputKind::kPointerUp, at);
  }
  void press(int key) { post(ui::InputKind::kKeyDown, {}, key); }

  // The centre is in the coordinates that left() and top() use. For example, a caption at (32, 48)
  // sized 200 by 24 gives (132, 60).
  static Point centre(const ui::Control& control) {
    return Point{control.left() + control.width() / 2, control.top() + control.height() / 2};
  }

  // Order matters: `manager` must exist before `languages`, which takes it by reference and
  // registers into it. `picker` is declared last, so it is destroyed first.
  ui::testing::HeadlessApp harness;
  TkxLangManager manager;
  MainLanguages languages{manager};
  std::vector<std::string> raised;
  std::unique_ptr<TfrmLanguage> picker;
};

TEST_F(LanguagePickerTest, one_row_of_flag_and_name_per_registered_language_in_order) {
  const auto& entries = picker->entries();
  ASSERT_EQ(entries.size(), 3u);
  const char* codes[] = {"RU", "EN", "DE"};
  const char* names[] = {"Русский", "English", "Deutsch"};
  const int width = picker->window().client().width();
  for (size_t i = 0; i < entries.size(); ++i) {
    // Rows stack with no gap, each starting at i times kRowHeight. Three rows with a client height
    // of 72 fit rows 24 pixels high.
    const int top = static_cast<int>(i) * TfrmLanguage::kRowHeight;
    EXPECT_EQ(entries[i]->code, codes[i]);
    EXPECT_EQ(entries[i]->caption.rCaption(), names[i]);
    // The flag spans x 2 to 30. The caption starts at 32 and takes the rest of the client width,
    // so a client width W leaves W - 32 for the name.
    EXPECT_EQ(entries[i]->flag.bounds(), Rect::of_size(2, top, 28, 24)) << i;
    EXPECT_EQ(entries[i]->caption.bounds(), Rect::of_size(32, top, width - 32, 24)) << i;
    EXPECT_EQ(entries[i]->flag.Picture.width(), 28) << "the flag comes from the skin";
    EXPECT_EQ(entries[i]->flag.Picture.height(), 24);
    EXPECT_EQ(entries[i]->flag.cursor(), ui::Cursor::kHand);
    EXPECT_EQ(entries[i]->caption.cursor(), ui::Cursor::kHand);
  }
  EXPECT_EQ(picker->window().client().height(), 72);
  // The widest name is measured in the caption's own font.
  const int widest = harness.app->text().width(entries[0]->caption.font(), "Русский");
  EXPECT_GT(width - 32, widest) << "the names fit beside the flags";
}

TEST_F(LanguagePickerTest, a_click_on_a_name_or_a_flag_changes_the_language_and_closes_the_picker) {
  // Row 2 is German. The queued click is handled inside ShowModal, and true means a language was
  // chosen.
  click(centre(picker->entries()[2]->caption));
  EXPECT_TRUE(picker->ShowModal());
  EXPECT_EQ(manager.rDefaultLanguage(), "DE");
  // Only "DE" appears, because the switch to Russian happened before the callback was set.
  EXPECT_EQ(raised, std::vector<std::string>{"DE"});
  EXPECT_FALSE(picker->window().shown());

  // Row 1 is English. This time the click lands on the flag of the same picker object, which was
  // reused after it closed.
  click(centre(picker->entries()[1]->flag));
  EXPECT_TRUE(picker->ShowModal()) << "the shared picker serves again";
  EXPECT_EQ(manager.rDefaultLanguage(), "EN");
}

TEST_F(LanguagePickerTest, keys_move_the_highlight_from_the_current_language_choose_or_close) {
  // The highlight starts on the current language, Russian in row 0. The three Downs move it 0 to 1
  // to 2 to 2, Up brings it back to 1, and Return picks English.
  press(ui::key::kDown);
  press(ui::key::kDown);
  press(ui::key::kDown);  // stays on the last row
  press(ui::key::kUp);
  press(ui::key::kReturn);
  EXPECT_TRUE(picker->ShowModal());
  EXPECT_EQ(manager.rDefaultLanguage(), "EN");

  // English is now current, so Down moves the highlight to German. Escape then closes without
  // choosing: ShowModal returns false and nothing more is raised.
  press(ui::key::kDown);
  press(ui::key::kEscape);
  EXPECT_FALSE(picker->ShowModal());
  EXPECT_EQ(manager.rDefaultLanguage(), "EN");
  EXPECT_EQ(raised, std::vector<std::string>{"EN"});
  EXPECT_FALSE(picker->window().shown());
}

TEST_F(LanguagePickerTest, shown_with_its_title_centred_on_its_owner) {
  // The owner's centre is (100 + 547, 50 + 300) = (647, 350). The picker's left edge plus half its
  // width, and its top edge plus half its height, must land on that point.
  auto owner = harness.app->create_window(ui::WindowOptions{.bounds = Rect::of_size(100, 50, 1095, 601)});
  ASSERT_TRUE(owner);
  // Escape is queued first, so the modal loop ends right after the picker is placed and shown.
  press(ui::key::kEscape);
  picker->ShowModal(owner->get());
  const Rect shown = picker->window().bounds();
  EXPECT_EQ(shown.left + shown.width() / 2, 100 + 1095 / 2);
  EXPECT_EQ(shown.top + shown.height() / 2, 50 + 601 / 2);
  // The title is read from the backend's native window, not from the ui window.
  const auto* native = harness.backend->window(window_id());
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(native->title(), "Varnel 3.0");
}

TEST_F(LanguagePickerTest, draws_light_names_centred_in_their_rows_on_the_dark_background) {
  // The window is painted directly here, without a modal loop.
  picker->window().show();
  picker->window().paint();
  const ui::Picture& frame = picker->window().frame();
  const ui::Color background = ui::color_from_bgr(TfrmLanguage::kBackgroundBgr);
  const ui::Color ink = ui::color_from_bgr(TfrmLanguage::kCaptionBgr);
  // Russian is current: its row is highlighted, the others show the background.
  for (int row = 1; row < 3; ++row) {
    const Rect caption = picker->entries()[static_cast<size_t>(row)]->caption.bounds();
    // The rectangle starts inverted (right, bottom, left, top), so the first non-background pixel
    // sets all four sides through min and max.
    Rect inked{caption.right, caption.bottom, caption.left, caption.top};
    bool full_ink = false;
    for (int y = caption.top; y < caption.bottom; ++y) {
      for (int x = caption.left; x < caption.right; ++x) {
        const ui::Color pixel = ui::load(frame.pixel(x, y));
        if (pixel == background) continue;
        // Antialiased edges blend into the background, so the check only asks for at least one
        // pixel in exactly the caption colour.
        full_ink = full_ink || pixel == ink;
        inked = Rect{std::min(inked.left, x), std::min(inked.top, y), std::max(inked.right, x + 1),
                     std::max(inked.bottom, y + 1)};
      }
    }
    ASSERT_FALSE(inked.empty()) << row;
    EXPECT_TRUE(full_ink) << row;
    // The ink's left and right margins may differ by at most 2 pixels; the vertical check below
    // allows 3.
    EXPECT_LE(std::abs((inked.left - caption.left) - (caption.right - inked.right)), 2) << row;
    EXPECT_LE(std::abs((inked.top - caption.top) - (caption.bottom - inked.bottom)), 3) << row;
    // x = 0 lies left of the flag, which starts at x = 2, so this pixel shows the row's own fill.
    // It must be the background, since rows 1 and 2 are not highlighted.
    EXPECT_EQ(ui::load(frame.pixel(0, caption.top)), background) << row;
  }
  // The first row is the highlighted one, and the centre of its flag must not be background.
  const Point russian_flag = centre(picker->entries()[0]->flag);
  EXPECT_NE(ui::load(frame.pixel(russian_flag.x, russian_flag.y)), background);
}

// Russian current, the keyboard's highlight moved on to English.
TEST_F(LanguagePickerTest, looks_as_it_did) {
  // Down moves the highlight from Russian to English while Russian stays current. After the loop,
  // selected() reports row 1.
  press(ui::key::kDown);
  picker->ShowModal();
  ASSERT_EQ(picker->selected(), 1);
  app::testing::expect_like_golden(picker->window(), "language_picker.png");
}

// No MainLanguages is created, so the manager has no language to list. ShowModal returns false and
// the window is never shown.
TEST(LanguagePicker, with_no_language_to_offer_shows_nothing) {
  ui::testing::HeadlessApp harness;
  TkxLangManager manager;
  auto picker = TfrmLanguage::make(*harness.app, manager);
  ASSERT_TRUE(picker);
  EXPECT_FALSE((*picker)->ShowModal());
  EXPECT_FALSE((*picker)->window().shown());
}

}  // namespace
}  // namespace varnel::app
