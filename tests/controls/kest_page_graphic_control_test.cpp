/*
 * Tests KestPageGraphicControl, a catalogue of pages shown as tabs, each page holding a grid of
 * pictures with names, ids, data and text in several languages. Layout tests use the CatalogueTest
 * fixture, whose margins keep every coordinate traceable, while picker-sized cases build a fresh
 * control for each row. Language tests feed text made of sections and key=value lines. SetLanguage
 * then renames tabs and pictures, sorts the pictures and picks the replaced word, and
 * SetDisabledNames marks models as replaced. Scrolling is deferred: Scroll arms a timer, and only
 * its firing asks for a paint.
 */
#include "controls/kest_page_graphic_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kest_fixtures.h"
#include "ui/blend.h"

namespace varnel::controls {
namespace {

using testing::solid;
using ui::Color;
using ui::Point;
using ui::Rect;

constexpr Color kTab{90, 90, 90, 255};
constexpr Color kActiveTab{200, 200, 200, 255};
constexpr Color kBack{10, 120, 10, 255};
constexpr Color kBackDisable{120, 10, 10, 255};
constexpr Color kLabel{250, 250, 0, 255};
constexpr Color kPicture{0, 0, 200, 255};
constexpr Color kMagenta{255, 0, 255, 255};

// One section per language. Entry 0 is the replaced-by phrase with a model placeholder and entry 1
// is the replaced word; German lacks entry 1, which the SetLanguage test relies on.
const std::vector<std::string> kLangs = {"[ru]", "0=Модель заменена на <model>", "1=Заменено",
                                         "[en]", "0=Model is replaced by <MODEL>", "1=Replaced",
                                         "[de]", "0=Das Modell wird durch <model> ersetzt"};

// A model's text: an [id] section, an en= line and an optional ru= line, each ending in CRLF.
std::string model_text(uint32_t id, const std::string& en, const std::string& ru = "") {
  std::string text = "[" + std::to_string(id) + "]\r\nen=" + en + "\r\n";
  if (!ru.empty()) text += "ru=" + ru + "\r\n";
  return text;
}

// A catalogue of small parts: tab skins 18 x 10, pictures 20 x 10, two columns, a 2 px
// tab top and margins that keep every number apart: the first row starts at
// 10 + 7 + 2 = 19, columns are 23 apart from 5, rows 14 apart.
class CatalogueTest : public ::testing::Test {
 protected:
  CatalogueTest() {
    catalogue.set_bounds(Rect::of_size(0, 0, 200, 100));
    catalogue.wTabSkin(solid(18, 10, kTab));
    catalogue.wActiveTabSkin(solid(18, 10, kActiveTab));
    // Middle width of a tab between the skin's halves; an inactive tab is 18 + 20 = 38 wide, as
    // the tab test shows.
    catalogue.MaxWidthTab = 20;
    catalogue.TabsTop = 2;
    catalogue.wLeftFirstImageMargin(5);
    catalogue.wTopFirstImageMargin(7);
    catalogue.wImageMargin(3);
    catalogue.wTopImageMargin(4);
    catalogue.wLineCount(2);
    catalogue.TabTransparentColor = kMagenta;
    catalogue.TransparentColor = kMagenta;
    catalogue.Langs = kLangs;
    catalogue.FontLabels = ui::Font{.size = 9};
    stage.add(catalogue);
  }
  void fill(int count, int page = 0) {
    for (int i = 0; i < count; ++i) {
      // Picture i gets id 100 + i and a 20 x 10 picture in the picture colour.
      catalogue.AddImage("m" + std::to_string(i), page, solid(20, 10, kPicture), true, "", "", 100 + i);
    }
  }
  // Reads the laid-out rect on the active page.
  Rect rect(int index) const { return catalogue.fImageDataList(catalogue.rActiveTabIndex(), index)->rect; }

  testing::Stage stage;
  KestPageGraphicControl catalogue;
};

struct MiddleCase {
  int width;
  int tabs;
  int max_tabs_width;
  int middle;
};

TEST(CatalogueTabs, middle_width_fits_the_tabs_into_the_allowed_run) {
  // The picker window: 18-pixel skins, MaxWidthTab 65, 40 pixels past the right edge.
  const MiddleCase cases[] = {{792, 9, 40, 65}, {792, 10, 40, 65}, {792, 12, 40, 51},
                              {100, 4, 0, 7},   {10, 5, 0, 0},     {500, 0, 40, 65}};
  // Tabs are fitted into width + MaxTabsWidth, with the middle capped at MaxWidthTab and floored
  // at 0. For 792 wide and 12 tabs, 832 / 12 - 18 = 51; with 10 tabs, 83 - 18 = 65 meets the cap;
  // for 100 wide and 4 tabs, 25 - 18 = 7; for 10 wide and 5 tabs the result is negative and gives
  // 0; with no tabs the cap, 65, is returned.
  for (const MiddleCase& c : cases) {
    KestPageGraphicControl catalogue;
    catalogue.wTabSkin(solid(18, 26, kTab));
    catalogue.MaxWidthTab = 65;
    catalogue.MaxTabsWidth = c.max_tabs_width;
    catalogue.set_bounds(Rect::of_size(0, 0, c.width, 100));
    for (int i = 0; i < c.tabs; ++i) catalogue.AddPage("t", "", 2);
    EXPECT_EQ(catalogue.middle_width(), c.middle) << c.width << " wide, " << c.tabs << " tabs";
  }
}

TEST_F(CatalogueTest, inactive_tabs_stand_a_skin_and_a_middle_apart_and_the_active_one_is_wider) {
  for (int i = 0; i < 3; ++i) catalogue.AddPage("t", "", 2);
  catalogue.SetActiveTab(1);
  stage.settle();
  // Inactive tab i starts at 38 * i, so tab 2 covers 76 to 114. Tops are TabsTop 2 and bottoms 2 +
  // 10.
  EXPECT_EQ(catalogue.page_data(0)->tab_rect, (Rect{0, 2, 38, 12}));
  EXPECT_EQ(catalogue.page_data(2)->tab_rect, (Rect{76, 2, 114, 12}));
  // Active: 9 + (9 + 20) + 9 pixels from 38, over the left of its right neighbour.
  EXPECT_EQ(catalogue.page_data(1)->tab_rect, (Rect{38, 2, 85, 12}));
  // The active tab reaches 85 and is drawn over tab 2, which starts at 76, so 80 shows the active
  // skin and 90 shows tab 2.
  EXPECT_EQ(stage.at(Point{80, 5}), kActiveTab);
  EXPECT_EQ(stage.at(Point{90, 5}), kTab);
}

TEST_F(CatalogueTest, pictures_lie_in_a_grid_of_line_count_columns_below_the_tabs) {
  catalogue.AddPage("t", "", 2);
  fill(14);
  stage.settle();
  EXPECT_EQ(rect(0), Rect::of_size(5, 19, 20, 10));
  EXPECT_EQ(rect(1), Rect::of_size(28, 19, 20, 10));
  EXPECT_EQ(rect(2), Rect::of_size(5, 33, 20, 10));
  EXPECT_EQ(rect(5), Rect::of_size(28, 47, 20, 10));
  // Visible rows (100 - 19) / 10 = 8, plus one: every picture of 14 is laid out.
  EXPECT_EQ(catalogue.laid_out_count(), 14);
  // Picture 5 is in row 2, column 1: left 5 + 23 = 28, top 19 + 2 * 14 = 47.
  EXPECT_EQ(stage.at(Point{6, 20}), kPicture);
}

TEST_F(CatalogueTest, only_the_rows_that_can_show_are_laid_out) {
  catalogue.set_height(40);  // (40 - 19) / 10 = 2 rows, plus one: 6 pictures
  catalogue.AddPage("t", "", 2);
  fill(14);
  stage.settle();
  EXPECT_EQ(catalogue.laid_out_count(), 6);
  catalogue.Scroll(30);  // 30 / 10 = 3 rows more
  // The new offset only takes effect once the repaint timer fires.
  stage.elapse(KestPageGraphicControl::kScrollRepaintDelay);
  stage.settle();
  // Three more rows of two give 6 + 6 = 12 pictures laid out.
  EXPECT_EQ(catalogue.laid_out_count(), 12);
}

TEST_F(CatalogueTest, line_count_below_one_behaves_as_one) {
  for (int value : {0, -3}) {
    // Stored as 1, so every picture goes in one column, with picture 1 at top 33 and picture 2 at
    // top 47.
    catalogue.wLineCount(value);
    EXPECT_EQ(catalogue.rLineCount(), 1) << value;
  }
  catalogue.AddPage("t", "", 2);
  fill(3);
  stage.settle();
  EXPECT_EQ(rect(1), Rect::of_size(5, 33, 20, 10));
  EXPECT_EQ(rect(2), Rect::of_size(5, 47, 20, 10));
}

TEST(CatalogueMargins, negative_margins_are_stored_as_zero) {
  KestPageGraphicControl catalogue;
  using Setter = void (KestPageGraphicControl::*)(int);
  using Getter = int (KestPageGraphicControl::*)() const;
  const std::pair<Setter, Getter> margins[] = {
      {&KestPageGraphicControl::wLeftFirstImageMargin, &KestPageGraphicControl::rLeftFirstImageMargin},
      {&KestPageGraphicControl::wTopFirstImageMargin, &KestPageGraphicControl::rTopFirstImageMargin},
      {&KestPageGraphicControl::wImageMargin, &KestPageGraphicControl::rImageMargin},
      {&KestPageGraphicControl::wTopImageMargin, &KestPageGraphicControl::rTopImageMargin}};
  // Each setter and getter pair is called through member pointers: -5 reads back as 0 and 12 reads
  // back unchanged.
  for (const auto& [set, get] : margins) {
    (catalogue.*set)(-5);
    EXPECT_EQ((catalogue.*get)(), 0);
    (catalogue.*set)(12);
    EXPECT_EQ((catalogue.*get)(), 12);
  }
}

TEST_F(CatalogueTest, scroll_moves_every_picture_up_after_a_pause_through_the_timer) {
  catalogue.AddPage("t", "", 2);
  fill(6);
  stage.settle();
  catalogue.Scroll(30);
  EXPECT_FALSE(stage.window->needs_paint()) << "the grid waits for the pause";
  EXPECT_EQ(stage.elapse(KestPageGraphicControl::kScrollRepaintDelay), 1);
  EXPECT_TRUE(stage.window->needs_paint());
  stage.settle();
  // Every row moves up by the full 30: picture i sits at 19 + 14 * (i / 2) - 30, so the first
  // row's top is -11.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rect(i).top, 19 + 14 * (i / 2) - 30) << i;
}

TEST_F(CatalogueTest, scroll_on_an_empty_page_changes_nothing) {
  catalogue.AddPage("t", "", 2);
  catalogue.AddPage("u", "", 3);
  fill(4, 1);
  // The active page 0 has no pictures, so the offset stays 0; a control with no pages ignores
  // Scroll too.
  catalogue.Scroll(30);
  EXPECT_EQ(catalogue.scroll_offset(), 0);
  KestPageGraphicControl without_pages;
  without_pages.Scroll(30);
  EXPECT_EQ(without_pages.scroll_offset(), 0);
}

struct RangeCase {
  int pictures;
  int range;
};

TEST(CatalogueScrollRange, follows_rows_beyond_the_visible_ones) {
  // The picker window: 736 high, margins 29 and 90, 26-pixel tab skin, three columns of
  // 115-pixel pictures; seven rows count as visible.
  const RangeCase cases[] = {{30, 1435}, {31, 1435}, {32, 1640}, {5, 0}, {7, 0}, {0, 0}};
  // One row step is 115 + 90 = 205 pixels, and each non-zero range expected here is a multiple of
  // it: 1435 = 7 * 205 and 1640 = 8 * 205. Few pictures give 0.
  for (const RangeCase& c : cases) {
    KestPageGraphicControl catalogue;
    catalogue.set_bounds(Rect::of_size(0, 0, 792, 736));
    catalogue.wTabSkin(solid(18, 26, kTab));
    catalogue.wTopFirstImageMargin(29);
    catalogue.wTopImageMargin(90);
    catalogue.wLineCount(3);
    catalogue.AddPage("t", "", 2);
    for (int i = 0; i < c.pictures; ++i) catalogue.AddImage("m", 0, solid(4, 115, kPicture), true, "", "", i);
    EXPECT_EQ(catalogue.GetScrollCount(), c.range) << c.pictures << " pictures";
  }
  // A control with no pages reports 0.
  EXPECT_EQ(KestPageGraphicControl().GetScrollCount(), 0);
}

TEST_F(CatalogueTest, set_language_retexts_and_sorts_with_the_skin_selector_first) {
  // The language given in upper case still picks the ru line for the tab.
  const int page = catalogue.AddPage("[2]\r\nen=Cars\r\nru=Машины\r\n", 2, "RU");
  EXPECT_EQ(catalogue.rTabs()[0], "Машины");
  const int other = catalogue.AddPage("[3]\r\nde=Boote\r\n", 3, "ru");
  // With no line in the requested language, the tab shows All.
  EXPECT_EQ(catalogue.rTabs()[other], "All");
  const std::pair<uint32_t, std::string> models[] = {
      {411, model_text(411, "infernus", "Инфернус")}, {43948, model_text(43948, "Skin Selector")},
      {415, model_text(415, "Cheetah")}, {541, model_text(541, "bullet")}, {400, model_text(400, "Admiral")}};
  for (const auto& [id, data] : models) catalogue.AddImage("", page, solid(20, 10, kPicture), true, "", data, id);

  catalogue.SetLanguage("en");
  const auto names = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < catalogue.image_count(page); ++i) out.push_back(catalogue.fImageDataList(page, i)->name);
    return out;
  };
  // Entry 43948 sorts first whatever its name. The others sort by name without regard to case, so
  // bullet falls between Admiral and Cheetah.
  EXPECT_EQ(names(), (std::vector<std::string>{"Skin Selector", "Admiral", "bullet", "Cheetah", "infernus"}));
  // Under en, the page that has only a de line gets an empty caption, not All.
  EXPECT_EQ(catalogue.rTabs(), (std::vector<std::string>{"Cars", ""}));
  // LabelDisableText is taken from entry 1 of the chosen language's section.
  EXPECT_EQ(catalogue.LabelDisableText, "Replaced");

  catalogue.SetLanguage("ru");
  // Only 411 has an ru name; the other pictures keep their en names.
  EXPECT_EQ(names(), (std::vector<std::string>{"Skin Selector", "Admiral", "bullet", "Cheetah", "Инфернус"}));
  EXPECT_EQ(catalogue.rTabs()[0], "Машины");
  EXPECT_EQ(catalogue.LabelDisableText, "Заменено");
  catalogue.SetLanguage("de");  // no replaced word in German: the English one
  EXPECT_EQ(catalogue.LabelDisableText, "Replaced");
}

TEST(CatalogueSort, compares_with_ascii_letters_upper_cased) {
  const auto compare = [](const char* a, const char* b) {
    TImageData x, y;
    x.name = a;
    y.name = b;
    // Returns negative, zero or positive, like a three-way compare.
    return KestPageGraphicControl::_SortByName(x, y);
  };
  EXPECT_EQ(compare("abc", "ABC"), 0);
  EXPECT_LT(compare("abc", "abd"), 0);
  EXPECT_GT(compare("b", "A"), 0);
  // "_" lies between the upper- and lower-case letters: after upper-casing it sorts last.
  EXPECT_LT(compare("z", "_"), 0);
}

class MarkingTest : public CatalogueTest {
 protected:
  MarkingTest() {
    catalogue.wPictureBack(solid(24, 12, kBack));
    catalogue.wPictureBackDisable(solid(24, 12, kBackDisable));
    catalogue.wPictureLabel(solid(4, 4, kLabel));
    catalogue.LabelDisableDeltaTop = 70;  // the word lies clear of the pictures
    catalogue.AddPage("t", "", 2);
    // In display order after any SetLanguage: the Skin Selector entry first, then by name.
    catalogue.AddImage("B", 0, solid(20, 10, kPicture), true, "", model_text(43948, "B"), 43948);
    catalogue.AddImage("A", 0, solid(20, 10, kPicture), true, "", model_text(411, "A"), 411);
    catalogue.AddImage("C", 0, solid(20, 10, kPicture), true, "", model_text(415, "C"), 415);
    // Entries are id=name: 411 and 43948 are listed as replaced, and 415 is not.
    catalogue.SetDisabledNames({"411=Super Mod", "43948=Other Mod"});
  }
  const TImageData& image(int index) const { return *catalogue.fImageDataList(0, index); }
};

TEST_F(MarkingTest, a_replaced_picture_gets_the_disabled_look_and_the_hint) {
  catalogue.SetLanguage("en");
  stage.settle();
  EXPECT_FALSE(image(1).enabled);
  // The placeholder is filled with the listed name; the en phrase writes it in upper case and the
  // ru phrase in lower case, and both are replaced.
  EXPECT_EQ(image(1).hint, "Model is replaced by Super Mod");
  // Replaced: the disabled background beside the picture, the overlay on its corner.
  EXPECT_EQ(stage.at(Point{28 + 21, 20}), kBackDisable);
  EXPECT_EQ(stage.at(Point{28, 19}), kLabel);
  EXPECT_EQ(stage.at(Point{28 + 10, 19 + 6}), kPicture);
  // The Skin Selector entry and an unlisted model stay as they are.
  EXPECT_TRUE(image(0).enabled);
  EXPECT_EQ(image(0).hint, "");
  // Picture 0 is at column 0: plain background and no overlay.
  EXPECT_EQ(stage.at(Point{5 + 21, 20}), kBack);
  EXPECT_EQ(stage.at(Point{5, 19}), kPicture);
  EXPECT_TRUE(image(2).enabled);
  // Picture 2 starts the second row, at top 33.
  EXPECT_EQ(stage.at(Point{5 + 21, 33 + 1}), kBack);
}

TEST_F(MarkingTest, a_language_without_the_phrase_marks_nothing_and_a_new_list_enables_again) {
  // There is no fr section, so there is no phrase and nothing is marked.
  catalogue.SetLanguage("fr");
  stage.settle();
  EXPECT_TRUE(image(1).enabled);
  catalogue.SetLanguage("ru");
  stage.settle();
  EXPECT_EQ(image(1).hint, "Модель заменена на Super Mod");
  EXPECT_FALSE(image(1).enabled);
  // An empty list re-enables at once, and the next paint leaves the hint empty.
  catalogue.SetDisabledNames({});
  EXPECT_TRUE(image(1).enabled);
  stage.settle();
  EXPECT_TRUE(image(1).enabled);
  EXPECT_EQ(image(1).hint, "");
}

TEST_F(MarkingTest, disabled_alpha_fades_a_replaced_picture_once) {
  struct Case {
    int percent;
    uint8_t alpha;
  };
  catalogue.DisabledAlpha = true;
  // Alpha is 255 * (100 - percent) / 100 with percent held within 0 to 100: 40 gives 153, 150
  // gives 0 and -20 gives 255.
  for (const Case& c : {Case{40, 153}, Case{150, 0}, Case{-20, 255}}) {
    // Each case fades a fresh opaque picture of a replaced model, the last on the page.
    catalogue.AddImage("", 0, solid(20, 10, kPicture), true, "", model_text(411, "Z"), 411);
    const int last = catalogue.image_count(0) - 1;
    catalogue.DisableAlphaValue = c.percent;
    catalogue.SetDisabledNames({"411=Super Mod"});
    catalogue.SetLanguage("en");
    stage.settle();
    catalogue.invalidate();
    stage.settle();  // a second paint fades nothing more
    EXPECT_TRUE(image(last).faded);
    EXPECT_EQ(image(last).picture.pixel(0, 0)[ui::kAlpha], c.alpha) << c.percent;
    // No background and no overlay while fading.
    EXPECT_EQ(stage.at(Point{5 + 21, 20}), testing::kBackground);
  }
}

TEST_F(MarkingTest, prepared_pictures_lie_over_the_background_of_their_state) {
  // A prepared picture lays the 20 x 10 picture at the top-left of the 24 x 12 background of its
  // state, so 22,11 shows only the background.
  const ui::Picture& replaced = catalogue.GetPreparedPicture(1, 0, false);
  EXPECT_EQ(ui::load(replaced.pixel(22, 11)), kBackDisable);
  EXPECT_EQ(ui::load(replaced.pixel(0, 0)), kPicture);
  EXPECT_EQ(ui::load(catalogue.GetPreparedPicture(2, 0, false).pixel(22, 11)), kBack);
  // The Skin Selector entry is never shown as replaced.
  EXPECT_EQ(ui::load(catalogue.GetPreparedPicture(0, 0, false).pixel(22, 11)), kBack);
  // With true, the bare 20-wide picture comes back; an index past the page's pictures gives an
  // empty one.
  EXPECT_EQ(catalogue.GetPreparedPicture(2, 0, true).width(), 20);
  EXPECT_TRUE(catalogue.GetPreparedPicture(7, 0, false).empty());
  // A 2 x 2 picture drawn with false lies over the disabled background, and 5,5 falls in that
  // background.
  EXPECT_EQ(ui::load(catalogue.DrawMainPicture(solid(2, 2, kPicture), false).pixel(5, 5)), kBackDisable);
  EXPECT_EQ(catalogue.FGetPicture(1)->width(), 20);
  // Null when the index has no picture.
  EXPECT_EQ(catalogue.FGetPicture(3), nullptr);
}

TEST_F(CatalogueTest, a_long_caption_is_shortened_and_hinted_in_full) {
  // 25 pixels is too narrow for the first caption, so it is shortened and its full text is kept
  // for the balloon.
  catalogue.MaxWidthTab = 25;
  catalogue.AddPage("Sportwagen der Oberklasse", "", 2);
  catalogue.AddPage("Boote", "", 3);
  catalogue.AddImage("A very long model name", 0, solid(20, 10, kPicture), true, "", "", 1);
  catalogue.AddImage("Car", 0, solid(20, 10, kPicture), true, "", "", 2);
  stage.settle();
  EXPECT_TRUE(catalogue.page_data(0)->caption_shortened);
  EXPECT_EQ(catalogue.fImageDataList(0, 0)->hint, "A very long model name");
  // A name that fits gets no hint.
  EXPECT_EQ(catalogue.fImageDataList(0, 1)->hint, "");

  const Rect tab = catalogue.page_data(0)->tab_rect;
  stage.move(Point{tab.left + 5, tab.top + 1});  // the zone ends a label font's height above the bottom
  EXPECT_EQ(catalogue.hovered_tab(), 0);
  ASSERT_TRUE(stage.window->balloon());
  EXPECT_EQ(stage.window->balloon()->text, "Sportwagen der Oberklasse");
  // 6,21 is inside picture 0, so the tab loses the hover and the balloon shows the full name.
  stage.move(Point{6, 21});
  EXPECT_EQ(catalogue.hovered_picture(), 0);
  EXPECT_EQ(catalogue.hovered_tab(), -1);
  ASSERT_TRUE(stage.window->balloon());
  EXPECT_EQ(stage.window->balloon()->text, "A very long model name");
  // Picture 1's name fits, so no balloon remains.
  stage.move(Point{29, 21});
  EXPECT_EQ(catalogue.hovered_picture(), 1);
  EXPECT_FALSE(stage.window->balloon());
  // 150,90 lies past every picture.
  stage.move(Point{150, 90});
  EXPECT_EQ(catalogue.hovered_picture(), -1);
}

TEST_F(CatalogueTest, shortening_drops_whole_characters_and_keeps_four) {
  struct Case {
    std::string text;
    int width;
    std::string shown;
    bool cut;
  };
  // At width 0 the first character and three dots are kept, four characters in all, counting
  // characters rather than bytes. Car, shorter than that, is kept whole, and so is a text that
  // fits within 1000.
  const Case cases[] = {{"Sportwagen", 0, "S...", true},
                        {"Спорткары", 0, "С...", true},
                        {"Abcde", 0, "A...", true},
                        {"Car", 0, "Car", false},
                        {"Sportwagen", 1000, "Sportwagen", false}};
  stage.settle();  // in a window, where text can be measured
  for (const Case& c : cases) {
    // cut starts opposite to the expected value, so the check proves shortened sets it in both
    // directions.
    bool cut = !c.cut;
    EXPECT_EQ(catalogue.shortened(catalogue.FontLabels, c.text, c.width, cut), c.shown) << c.text;
    EXPECT_EQ(cut, c.cut) << c.text;
  }
  bool cut = false;
  // At 60 pixels the text is cut partway and ends in dots.
  const std::string middle = catalogue.shortened(catalogue.FontLabels, "Sportwagen der Oberklasse", 60, cut);
  EXPECT_TRUE(cut);
  EXPECT_TRUE(middle.ends_with("...")) << middle;
  EXPECT_LT(middle.size(), std::string("Sportwagen der Oberklasse").size());
}

TEST_F(CatalogueTest, clicks_report_pictures_and_tabs) {
  catalogue.AddPage("Cars", "", 2);
  catalogue.AddPage("Boats", "", 3);
  catalogue.AddImage("A", 0, solid(20, 10, kPicture), false, "", "data A", 411);
  catalogue.AddImage("B", 0, solid(20, 10, kPicture), true, "", "data B", 415);
  std::vector<std::string> reported;
  catalogue.OnImageClick = [&](KestPageGraphicControl&, const std::string& name, const std::string& data, int index,
                               const std::string& tab, uint32_t& id) {
    reported.push_back(name + "|" + data + "|" + std::to_string(index) + "|" + tab + "|" + std::to_string(id));
  };
  int plain_clicks = 0;
  catalogue.handlers.click = [&](ui::Control&) { ++plain_clicks; };
  std::vector<int> tabs;
  catalogue.OnTabClick = [&](KestPageGraphicControl&, const std::string&, int index) { tabs.push_back(index); };
  stage.settle();

  // 28 + 20 and 19 + 10 lie one past the last pixel of picture 1, which starts at 28,19.
  stage.click(Point{28 + 20, 19 + 10});  // the right and bottom edges count as inside
  stage.click(Point{5, 22});
  // The handler gets name, data, index, the active tab's caption and id; A, added with false,
  // still reports its click.
  EXPECT_EQ(reported, (std::vector<std::string>{"B|data B|1|Cars|415", "A|data A|0|Cars|411"}));
  stage.click(Point{100, 80});  // beside every picture
  stage.click(Point{150, 15});  // not below the first row's band
  // Clicks that miss every picture reach the plain click handler.
  EXPECT_EQ(plain_clicks, 2);

  // Clicking tab 1 reports it and makes it active; SetActiveTab(7), with no such page, leaves it
  // active.
  stage.click(Point{catalogue.page_data(1)->tab_rect.right - 2, 5});
  EXPECT_EQ(tabs, (std::vector<int>{1}));
  EXPECT_EQ(catalogue.rActiveTabIndex(), 1);
  catalogue.SetActiveTab(7);
  EXPECT_EQ(catalogue.rActiveTabIndex(), 1);
}

TEST_F(CatalogueTest, a_record_added_as_a_whole_is_copied) {
  catalogue.AddPage("t", "", 2);
  TImageData record;
  record.name = "Admiral";
  record.id = 445;
  record.picture = solid(20, 10, kPicture);
  record.faded = true;
  catalogue.AddImage(record, 0);
  catalogue.AddImage(record, 5);  // no such page
  ASSERT_EQ(catalogue.image_count(0), 1);
  EXPECT_EQ(catalogue.fImageDataList(0, 0)->name, "Admiral");
  EXPECT_EQ(catalogue.fImageDataList(0, 0)->id, 445u);
  // The copy does not keep the record's faded flag, and adding the record to page 5 added nothing.
  EXPECT_FALSE(catalogue.fImageDataList(0, 0)->faded);
  EXPECT_EQ(catalogue.FGetPicture(0)->width(), 20);
}

TEST_F(CatalogueTest, a_first_picture_without_pixels_lays_out_nothing) {
  catalogue.AddPage("t", "", 2);
  // An empty first picture leaves nothing laid out, not even the three real pictures after it.
  catalogue.AddImage("empty", 0, ui::Picture{}, true, "", "", 1);
  fill(3);
  stage.settle();
  EXPECT_EQ(catalogue.laid_out_count(), 0);
}

}  // namespace
}  // namespace varnel::controls
