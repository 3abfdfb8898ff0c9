// The replacement-model window: its elements at their places and its outline, the wheel,
// the slider and the tabs, dragging and closing; with the main window, "Change" and the
// choice of a model reaching the model card and the mod data store.
#include "app/model_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window_fixture.h"
#include "inifiles/mem_ini_file.h"
#include "platform/paths.h"
#include "platform/testing/test_files.h"
#include "records/presentation_payloads.h"
#include "records/replase_model.h"
#include "ui/picture_codec.h"

namespace varnel::app::testing {
namespace {

using ui::Point;
using ui::Rect;

constexpr uint32_t kInfernus = 411;
constexpr uint32_t kCheetah = 415;
const std::string kAllText = "[1]\r\nen=All\r\nru=Все\r\n";
const std::string kCarsText = "[2]\r\nen=Sports cars\r\nru=Спорткары\r\n";

// A model picture of the sample mod, as its package carries it.
std::string sample_model(const std::string& name) {
  // The path is converted to the Windows form that the platform file system takes.
  auto bytes = platform::testing::read_file(
      platform::native_file_system(),
      platform::windows_path_from_native(std::string(VARNEL_SOURCE_DIR) + "/examples/sample-mod/pictures/models/" +
                                         name + ".png"));
  // A missing picture fails the test but still returns an empty string, so the callers can
  // continue.
  EXPECT_TRUE(bytes) << name;
  return bytes ? *bytes : std::string();
}

// The picture as the main window's model card, which is its size, shows it.
ui::Picture decoded_model(const std::string& name) {
  const std::string bytes = sample_model(name);
  // The card is compared against the picture as decoded, at its own size, without any scaling.
  return ui::decode_picture(std::vector<uint8_t>(bytes.begin(), bytes.end())).value();
}

// Each model carries a .dff and a .txd named after it; the store checks below read them back as
// entries 0 and 1 of section N3.
std::string model_data(uint32_t id, const std::string& name) {
  return records::testing::model_data(id, name, {name + ".dff", name + ".txd"});
}

// Integer halves, so odd sizes round towards the top-left.
Point centre_of(const Rect& r) { return Point{r.left + r.width() / 2, r.top + r.height() / 2}; }

// A left click at `at` in `window`, queued for the next turn of the event loop.
void post_click(ui::HeadlessBackend& backend, ui::Window& window, Point at) {
  using ui::InputKind;
  // Move, down, up, in that order, so the control sees the hover before the press. They are posted
  // rather than dispatched so that a modal loop started later consumes them.
  for (const InputKind kind : {InputKind::kPointerMove, InputKind::kPointerDown, InputKind::kPointerUp}) {
    ui::InputEvent event;
    event.kind = kind;
    event.window = window.native().id();
    event.at = at;
    backend.post(event);
  }
}

class ModelWindow : public ::testing::Test {
 protected:
  // Builds the form from the harness's headless app; value() assumes the build succeeds.
  ModelWindow() : form_(TfrmRPM::make(*harness_.app).value()) {}

  // A page of `count` models, named "Model 00", "Model 01", ...
  int add_page(const std::string& text, uint16_t kind, int count) {
    // Every model on a page shares one picture, the Infernus for even counts and the Cheetah for
    // odd ones. Ids run from 400. Names below ten get a leading zero, so sorting by name keeps the
    // order in which they were added.
    CatalogueAdapter& catalogue = form_->catalogue();
    const int page = catalogue.AddPage(text, kind, "en");
    const std::string picture = sample_model(count % 2 == 0 ? "infernus" : "cheetah");
    for (int i = 0; i < count; ++i) {
      const uint32_t id = 400 + static_cast<uint32_t>(i);
      const std::string name = std::string("Model ") + (i < 10 ? "0" : "") + std::to_string(i);
      catalogue.AddImage(name, page, records::testing::bytes_of(picture), true, "", model_data(id, name), id);
    }
    // The language is set after the models are added, so that tab captions resolve from the "en"
    // entries.
    catalogue.SetLanguage("en");
    return page;
  }
  // Pictures and the outline are produced on first show and paint; most checks need both.
  void show() {
    form_->Show();
    form_->window().paint();
  }
  // Dispatched synchronously to the form's window. The screen point is the window's origin plus
  // `at`, e.g. (124, 230) in a window at (100, 50) gives (224, 280).
  void send(ui::InputKind kind, Point at, ui::MouseButton button = ui::MouseButton::kLeft, int wheel = 0) {
    ui::InputEvent event;
    event.kind = kind;
    event.window = form_->window().native().id();
    event.at = at;
    const Rect bounds = form_->window().bounds();
    event.screen = Point{bounds.left + at.x, bounds.top + at.y};
    event.button = button;
    event.wheel = wheel;
    form_->window().dispatch(event);
  }
  void click(Point at) {
    send(ui::InputKind::kPointerMove, at);
    send(ui::InputKind::kPointerDown, at);
    send(ui::InputKind::kPointerUp, at);
  }
  // The backend's record of this form's window, where shapes sent to the server are counted.
  ui::HeadlessWindow& native() { return *harness_.backend->window(form_->window().native().id()); }

  ui::testing::HeadlessApp harness_;
  std::unique_ptr<TfrmRPM> form_;
};

// Checks each control's rectangle and cursor before the window is shown; the drag areas Image4 to
// Image10 all show the size-all cursor.
TEST_F(ModelWindow, places_every_element_at_its_rectangle) {
  EXPECT_EQ(form_->window().client().width(), 809);
  EXPECT_EQ(form_->window().client().height(), 743);
  EXPECT_FALSE(form_->window().shown());
  struct Case {
    const char* name;
    ui::Control* control;
    Rect bounds;
    ui::Cursor cursor;
  };
  const Case cases[] = {
      {"catalogue", &form_->KestPageGraphicControl1, Rect::of_size(0, 0, 792, 736), ui::Cursor::kDefault},
      {"slider", &form_->KestSlider1, Rect::of_size(616, 217, 16, 506), ui::Cursor::kHand},
      {"shadow", &form_->Image3, Rect::of_size(0, 735, 656, 8), ui::Cursor::kDefault},
      {"close", &form_->KestImageButton1, Rect::of_size(607, 162, 34, 32), ui::Cursor::kHand},
      {"Image4", &form_->Image(4), Rect::of_size(425, 1, 368, 150), ui::Cursor::kSizeAll},
      {"Image5", &form_->Image(5), Rect::of_size(646, 52, 147, 691), ui::Cursor::kSizeAll},
      {"Image6", &form_->Image(6), Rect::of_size(0, 145, 793, 7), ui::Cursor::kSizeAll},
      {"Image7", &form_->Image(7), Rect::of_size(568, 151, 38, 584), ui::Cursor::kSizeAll},
      {"Image8", &form_->Image(8), Rect::of_size(604, 195, 10, 542), ui::Cursor::kSizeAll},
      {"Image9", &form_->Image(9), Rect::of_size(629, 249, 18, 488), ui::Cursor::kSizeAll},
      {"Image10", &form_->Image(10), Rect::of_size(615, 194, 32, 23), ui::Cursor::kSizeAll},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.control->bounds(), c.bounds) << c.name;
    EXPECT_EQ(c.control->cursor(), c.cursor) << c.name;
  }
  // Before first show the slider keeps 100 as its range; showing replaces it with the active
  // page's range.
  EXPECT_EQ(form_->KestSlider1.Max, 100) << "until first shown";
  // The pictures the Part gives sizes for, decoded when the window first shows.
  EXPECT_TRUE(form_->Image3.picture.empty());
  show();
  EXPECT_EQ(form_->Image3.picture.width(), 656);
  // The shadow picture is 7 pixels high, although its control is 8.
  EXPECT_EQ(form_->Image3.picture.height(), 7);
  EXPECT_EQ(form_->KestImageButton1.rSkinImage().width(), 136);
  EXPECT_EQ(form_->KestSlider1.rSliderButton().width(), 32);
  EXPECT_EQ(form_->KestSlider1.rSliderButton().height(), 44);
}

// The shape sent to the backend must equal the window's own shape. Points on painted parts count
// as inside, and points on empty parts count as outside.
TEST_F(ModelWindow, its_outline_is_what_is_painted_outside_the_magenta) {
  add_page(kCarsText, 2, 3);
  show();
  const ui::WindowShape& shape = native().shape();
  ASSERT_EQ(shape.width(), 809);
  ASSERT_EQ(shape.height(), 743);
  EXPECT_EQ(shape, form_->window().shape());
  struct Case {
    Point at;
    bool inside;
  };
  const Case cases[] = {
      {{5, 5}, false},      // above the tabs, left of the splash
      {{9, 130}, true},     // the only tab
      {{300, 400}, true},   // the panel behind the models
      {{124, 230}, true},   // a model
      {{624, 400}, true},   // the slider's groove
      {{700, 700}, false},  // right of the panel, below the splash
      {{805, 20}, false},   // the window's last columns
      {{300, 742}, false},  // below the shadow's stipple
  };
  for (const Case& c : cases) EXPECT_EQ(shape.contains(c.at), c.inside) << c.at.x << ", " << c.at.y;
  // The splash stands out above the panel at the top right.
  int splash = 0;
  // The splash region is 368 by 140 pixels; more than 2000 of them inside the outline shows the
  // splash was cut into the shape.
  for (int y = 0; y < 140; ++y) {
    for (int x = 425; x < 793; ++x) splash += shape.contains(Point{x, y}) ? 1 : 0;
  }
  EXPECT_GT(splash, 2000);
  // Hovering repaints, but the outline stays: no new shape for the server.
  const int shapes = native().shapes();
  send(ui::InputKind::kPointerMove, Point{9, 130});
  form_->window().paint();
  EXPECT_EQ(native().shapes(), shapes);
}

// Each case builds a new form, so the range comes from one page alone. 2 and 10 models fit and
// give 0; 30 models give 1435, seven steps of 205.
TEST_F(ModelWindow, showing_takes_the_slider_range_from_the_active_page) {
  struct Case {
    int models;
    int range;
  };
  // Three models a row, 205 pixels a row; the catalogue counts seven rows as visible.
  for (const Case& c : {Case{2, 0}, Case{10, 0}, Case{11, 205}, Case{30, 1435}}) {
    form_ = TfrmRPM::make(*harness_.app).value();
    add_page(kCarsText, 2, c.models);
    show();
    EXPECT_EQ(form_->KestSlider1.Max, c.range) << c.models << " models";
    EXPECT_EQ(form_->KestSlider1.Max, form_->KestPageGraphicControl1.GetScrollCount());
  }
}

// Traced from the cases: deltas below 120 in size are ignored. Deltas up to 480 move a quarter of
// the delta, truncated, against its sign: 200 moves 50, -199 moves 49. Larger deltas move by the
// whole delta, e.g. 700 with 600 ends at 100. Results are clamped to 0 and 1435. The page offset
// is always the negated position.
TEST_F(ModelWindow, the_wheel_moves_the_slider_and_the_page_by_a_quarter_of_a_notch_or_by_a_large_delta) {
  add_page(kCarsText, 2, 30);
  show();
  ASSERT_EQ(form_->KestSlider1.Max, 1435);
  struct Case {
    int start;
    int delta;
    int position;
  };
  const Case cases[] = {
      {400, 119, 400},  {400, -119, 400},   {400, 60, 400},  {400, 120, 370},  {400, -120, 430},
      {400, 121, 370},  {400, 200, 350},    {400, -199, 449}, {400, 480, 280},  {400, -480, 520},
      {400, 481, 0},    {1400, -481, 1435}, {700, 600, 100}, {100, -600, 700}, {10, 120, 0},
  };
  // Anywhere over the window: over a model, a drag area, the slider.
  const Point places[] = {{124, 230}, {700, 300}, {624, 400}};
  // The same cases run over a model, a drag area and the slider; the wheel acts wherever the
  // pointer is.
  for (const Point at : places) {
    for (const Case& c : cases) {
      form_->KestSlider1.wPosition(c.start);
      send(ui::InputKind::kWheel, at, ui::MouseButton::kLeft, c.delta);
      EXPECT_EQ(form_->KestSlider1.rPosition(), c.position) << c.start << " " << c.delta;
      EXPECT_EQ(form_->KestPageGraphicControl1.scroll_offset(), -c.position) << c.start << " " << c.delta;
    }
  }
}

// With a range of 0, no delta moves the slider or the page off zero, in either direction.
TEST_F(ModelWindow, on_a_page_that_fits_neither_slider_nor_wheel_move_it) {
  add_page(kCarsText, 2, 4);
  show();
  ASSERT_EQ(form_->KestSlider1.Max, 0);
  for (const int delta : {120, -120, 600, -600}) {
    send(ui::InputKind::kWheel, Point{300, 400}, ui::MouseButton::kLeft, delta);
    EXPECT_EQ(form_->KestSlider1.rPosition(), 0);
    EXPECT_EQ(form_->KestPageGraphicControl1.scroll_offset(), 0);
  }
}

// Switching tabs resets the position to 0 and takes the new page's range: 0 for two bikes.
// Switching back restores 1435 but keeps the position at 0.
TEST_F(ModelWindow, a_tab_click_puts_the_slider_back_at_the_top_with_the_new_pages_range) {
  add_page(kCarsText, 2, 30);
  add_page("[3]\r\nen=Bikes\r\n", 3, 2);
  show();
  form_->KestSlider1.wPosition(300);
  ASSERT_EQ(form_->KestPageGraphicControl1.scroll_offset(), -300);
  const controls::TObjectData* bikes = form_->KestPageGraphicControl1.page_data(1);
  // Tab rectangles come from the catalogue's page data, so the click lands on the Bikes tab
  // wherever it is drawn.
  click(centre_of(bikes->tab_rect));
  EXPECT_EQ(form_->KestPageGraphicControl1.rActiveTabIndex(), 1);
  EXPECT_EQ(form_->KestSlider1.rPosition(), 0);
  EXPECT_EQ(form_->KestSlider1.Max, 0);
  EXPECT_EQ(form_->KestPageGraphicControl1.scroll_offset(), 0);
  form_->window().paint();
  click(centre_of(form_->KestPageGraphicControl1.page_data(0)->tab_rect));
  EXPECT_EQ(form_->KestSlider1.Max, 1435);
  EXPECT_EQ(form_->KestSlider1.rPosition(), 0);
}

// For each drag area, a left drag of (+30, -20) moves the window from (100, 50) to (130, 30); a
// right drag leaves it in place.
TEST_F(ModelWindow, every_drag_area_moves_the_window_with_the_left_button_only) {
  show();
  for (int n = TfrmRPM::kFirstDragArea; n <= TfrmRPM::kLastDragArea; ++n) {
    for (const ui::MouseButton button : {ui::MouseButton::kLeft, ui::MouseButton::kRight}) {
      form_->window().move_to(Point{100, 50});
      const Rect area = form_->Image(n).bounds();
      const Point grab{area.left + 2, area.top + 2};
      send(ui::InputKind::kPointerDown, grab, button);
      send(ui::InputKind::kPointerMove, Point{grab.x + 30, grab.y - 20}, button);
      send(ui::InputKind::kPointerUp, Point{grab.x + 30, grab.y - 20}, button);
      const Point expected = button == ui::MouseButton::kLeft ? Point{130, 30} : Point{100, 50};
      EXPECT_EQ((Point{form_->window().bounds().left, form_->window().bounds().top}), expected) << "Image" << n;
    }
  }
  // Once released, moving over an area moves nothing.
  form_->window().move_to(Point{100, 50});
  // Without a pressed button, a move over a drag area must not move the window.
  send(ui::InputKind::kPointerMove, Point{700, 300});
  EXPECT_EQ(form_->window().bounds().left, 100);
}

// A click is posted before each ShowModal, so that the modal loop finds it and closes the window.
// The first click hits the close button; the second selects a model.
TEST_F(ModelWindow, shown_modally_over_its_owner_until_the_close_button_or_a_selection) {
  add_page(kCarsText, 2, 3);
  auto owner = harness_.app->create_window({"owner", Rect::of_size(100, 60, 1095, 601)}).value();
  // Routes a model click to Select; the selection is what ends the modal run.
  form_->KestPageGraphicControl1.OnImageClick = [this](controls::KestPageGraphicControl&, const std::string& name,
                                                       const std::string&, int index, const std::string& tab,
                                                       uint32_t&) { form_->catalogue().Select(name, index, tab); };
  // The first model's cell: three rows of margins and tabs above it, 60 pixels in.
  const Point first_model{60 + 64, 175 + 57};
  for (const Point at : {centre_of(form_->KestImageButton1.bounds()), first_model}) {
    post_click(*harness_.backend, form_->window(), at);
    form_->ShowModal(owner.get());
    EXPECT_FALSE(form_->window().shown());
    // Centred on the owner: left 100 + (1095 - 809) / 2 = 243, top 60 + (601 - 743) / 2 = -11, so
    // the window may stand above its owner.
    EXPECT_EQ(form_->window().bounds(), Rect::of_size(100 + (1095 - 809) / 2, 60 + (601 - 743) / 2, 809, 743));
  }
}

TEST_F(ModelWindow, looks_as_it_did) {
  add_page(kAllText, 1, 5);
  add_page(kCarsText, 2, 2);
  // Id 402 is "Model 02" on the All page; its entry appears under the given name in the picture.
  form_->catalogue().SetDisabledNames({"402=Street Kings"});
  show();
  // The pointer rests on the second tab, so its hover look is part of the golden picture.
  send(ui::InputKind::kPointerMove, centre_of(form_->KestPageGraphicControl1.page_data(1)->tab_rect));
  expect_like_golden(form_->window(), "model_window.png");
}

// --- with the main window ---

class MainWindowModels : public ::testing::Test, public MainWindowFixture {
 protected:
  // The All page is given no models of its own, yet it lists both; the Sports cars page holds the
  // Infernus and the Cheetah.
  void SetUp() override {
    InstallerRecipe recipe = sample_installer();
    recipe.models = records::testing::catalogue(
        records::kChangeableMarker,
        {{1, kAllText, {}},
         {2, kCarsText,
          {{kInfernus, sample_model("infernus"), model_data(kInfernus, "Infernus")},
           {kCheetah, sample_model("cheetah"), model_data(kCheetah, "Cheetah")}}}});
    ASSERT_TRUE(open(write_installer(recipe)));
  }
  // "Change", then a click at `at` in the model window once it is up.
  void change_and_click(Point at) {
    // The model window's click is queued from a task posted after the Change click, so it arrives
    // once that window is open. process_pending_events then drains both.
    post_click(main().btnRPM);
    harness_.app->post([this, at] { testing::post_click(backend(), main().frmRPM().window(), at); });
    harness_.app->process_pending_events();
  }
  std::string store(std::string_view section, std::string_view key) {
    // A missing key reads as "", which the tests use for "nothing stored".
    return main().manager().ModData().ReadString(section, key, "");
  }
};

TEST_F(MainWindowModels, the_record_fills_the_model_windows_catalogue) {
  const controls::KestPageGraphicControl& catalogue = main().frmRPM().KestPageGraphicControl1;
  EXPECT_EQ(catalogue.rTabs(), (std::vector<std::string>{"All", "Sports cars"}));
  EXPECT_EQ(catalogue.image_count(0), 2);
  EXPECT_TRUE(main().btnRPM.visible());
  EXPECT_FALSE(main().lblReplaseModelText.visible()) << "the mod names no default model";
}

// Cells are 128 wide with 60-pixel gaps, so x = 60 + 128 + 60 + 64 = 312 is the centre of the
// second cell, the Infernus.
TEST_F(MainWindowModels, change_opens_the_window_and_a_chosen_model_reaches_the_card_and_the_store) {
  // The "All" page sorts by name: Cheetah first, then Infernus.
  change_and_click(Point{60 + 128 + 60 + 64, 175 + 57});
  EXPECT_FALSE(main().frmRPM().window().shown());
  EXPECT_TRUE(main().lblReplaseModelText.visible());
  EXPECT_EQ(main().lblReplaseModelText.rCaption(), "Infernus");
  EXPECT_TRUE(main().imgReplaseModel.picture == decoded_model("infernus")) << "the card shows another model";
  EXPECT_EQ(store(records::kReplaceSection, records::kReplaceModelNameKey), "Infernus");
  EXPECT_EQ(store(records::kReplaceSection, records::kReplaceModelKey), "411");
  // The choice is written into the replace section, into the XTags id and into the N3 file list.
  EXPECT_EQ(store("XTags", "10_ID"), "411");
  EXPECT_EQ(store("N3", "0"), "Infernus.dff");
  // Chosen again, the other one wins.
  change_and_click(Point{60 + 64, 175 + 57});
  EXPECT_EQ(main().lblReplaseModelText.rCaption(), "Cheetah");
  EXPECT_TRUE(main().imgReplaseModel.picture == decoded_model("cheetah")) << "the card shows another model";
  EXPECT_EQ(store(records::kReplaceSection, records::kReplaceModelNameKey), "Cheetah");
  EXPECT_EQ(store("N3", "1"), "Cheetah.txd");
}

// A run after choosing the Cheetah succeeds without rollback. Its uninstaller carries the model in
// its name, and opening it shows a catalogue reduced to that one model.
TEST_F(MainWindowModels, the_uninstaller_of_a_run_after_a_choice_carries_the_chosen_model) {
  change_and_click(Point{60 + 64, 175 + 57});  // the Cheetah
  click(main().btnInstall);
  settle();
  ASSERT_EQ(main().state(), TfrmMain::State::kFinished);
  EXPECT_FALSE(main().manager().rollback_started);
  EXPECT_FALSE(main().btnRPM.visible()) << "the run's end hides \"Change\"";
  click(main().btnInstall);  // "Finish"
  settle();
  // Named after the chosen model.
  const std::string uninstaller = game_ + "Torlane\\Uninstall(Cheetah)New Carcols.exe";
  ASSERT_TRUE(platform::native_file_system().file_exists(uninstaller));
  ASSERT_TRUE(open(uninstaller));
  EXPECT_FALSE(main().btnRPM.visible()) << "an uninstaller's model is fixed";
  // Its catalogue holds the chosen model alone.
  const controls::KestPageGraphicControl& catalogue = main().frmRPM().KestPageGraphicControl1;
  ASSERT_EQ(catalogue.page_count(), 1);
  ASSERT_EQ(catalogue.image_count(0), 1);
  EXPECT_EQ(catalogue.fImageDataList(0, 0)->id, kCheetah);
}

TEST_F(MainWindowModels, closing_the_window_changes_nothing) {
  // The close button leaves the label hidden and the store without a model name.
  change_and_click(centre_of(main().frmRPM().KestImageButton1.bounds()));
  EXPECT_FALSE(main().frmRPM().window().shown());
  EXPECT_FALSE(main().lblReplaseModelText.visible());
  EXPECT_EQ(store(records::kReplaceSection, records::kReplaceModelNameKey), "");
}

}  // namespace
}  // namespace varnel::app::testing
