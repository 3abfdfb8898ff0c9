// The screenshot viewer: its size and frame around pictures of several sizes, the fades
// tick by tick, the arrows, dragging, and the main window alternating its two viewers.
#include "app/screenshot_viewer.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/main_window_fixture.h"
#include "ui/canvas.h"
#include "ui/ui_fixtures.h"

namespace varnel::app::testing {
namespace {

// A single-colour picture; only its size matters for the layout tests.
ui::Picture plain_picture(int width, int height) {
  ui::Picture picture = ui::make_picture(width, height).value();
  // kCopy writes the colour as given, alpha included, instead of blending it.
  ui::Canvas(picture).fill(ui::Rect{0, 0, width, height}, ui::Color{90, 120, 150, 255}, ui::Blend::kCopy);
  return picture;
}

// A sunset over hills, so that the golden picture shows a screenshot-like picture.
ui::Picture landscape(int width, int height) {
  ui::Picture picture = ui::make_picture(width, height).value();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The hill line lies two thirds down plus a triangle wave of period 160, divided by 3: x = 0
      // adds 0, x = 40 adds 13, x = 80 adds 26, x = 120 adds 13 again.
      const int hill = height * 2 / 3 + (x % 160 < 80 ? x % 80 : 80 - x % 80) / 3;
      uint8_t* p = picture.pixel(x, y);
      const bool ground = y > hill;
      // The sky's channels shift steadily with y; the ground is flat, with a ripple of period 7
      // rows in its second channel.
      p[0] = static_cast<uint8_t>(ground ? 40 : 240 - y * 40 / height);
      p[1] = static_cast<uint8_t>(ground ? 70 + y % 7 : 90 + y * 60 / height);
      p[2] = static_cast<uint8_t>(ground ? 30 : 120 - y * 80 / height);
      // Fully opaque, so the golden comparison sees no blending with what lies behind.
      p[3] = 255;
    }
  }
  return picture;
}

// The viewer alone, its owner faked: a strip of `count_` screenshots.
class ScreenshotViewer : public ::testing::Test {
 protected:
  // The owner is a set of lambdas over the fixture's fields, so tests set count_ and current_ and
  // read back what the viewer asked for.
  ScreenshotViewer() {
    viewer_ = TfrmScrinShot::make(*harness_.app, skin_,
                                  ScreenshotViewerOwner{
                                      .picture_count = [this] { return count_; },
                                      .current_index = [this] { return current_; },
                                      .choose = [this](int index) { chosen_.push_back(index); },
                                      .forget_shown = [this] { ++forgotten_; },
                                      .moved = [this](ui::Point centre) { centres_.push_back(centre); },
                                      .hide_others = [this](TfrmScrinShot&) { ++others_hidden_; },
                                  })
                  .value();
  }

  // Advances the fake clock by one fade interval and fires the timers due, so each call is exactly
  // one fade step.
  void tick() {
    harness_.clock->advance(TfrmScrinShot::kFadeInterval);
    harness_.app->timers().fire_due();
  }
  void ticks(int count) {
    for (int i = 0; i < count; ++i) tick();
  }
  // Sizes the viewer around a plain picture centred on kCentre, then shows it, which starts the
  // fade-in at opacity 0.
  void open(int width = 640, int height = 480) {
    viewer_->Prepare(plain_picture(width, height), kCentre);
    viewer_->Show();
  }
  // Positions are given in window coordinates; the screen position is added from the window's
  // bounds at the time of sending, so after a move the same point maps elsewhere on screen.
  void send(ui::InputKind kind, ui::Point at, int key = 0) {
    ui::InputEvent event;
    event.kind = kind;
    event.window = viewer_->window().native().id();
    event.at = at;
    const ui::Rect bounds = viewer_->window().bounds();
    event.screen = ui::Point{bounds.left + at.x, bounds.top + at.y};
    event.key = key;
    viewer_->window().dispatch(event);
  }

  // Screen point that every Prepare centres the viewer on.
  static constexpr ui::Point kCentre{700, 400};
  ui::testing::HeadlessApp harness_;
  Skin skin_;
  std::unique_ptr<TfrmScrinShot> viewer_;
  int count_ = 5;
  int current_ = 0;
  std::vector<int> chosen_;
  int forgotten_ = 0;
  std::vector<ui::Point> centres_;
  int others_hidden_ = 0;
};

TEST_F(ScreenshotViewer, starts_hidden_transparent_with_the_skin_pieces) {
  EXPECT_TRUE(skin_.status());
  EXPECT_FALSE(viewer_->window().shown());
  // Opacity is 0 before any showing, so the first Show fades in from nothing.
  EXPECT_EQ(viewer_->window().opacity(), 0);
  EXPECT_FALSE(viewer_->prew.visible());
  EXPECT_FALSE(viewer_->next.visible());
  EXPECT_EQ(viewer_->btnExit.bounds().width(), 34);
  EXPECT_EQ(viewer_->btnExit.bounds().height(), 32);
  // Before any Prepare the previous arrow sits at the origin with its skin size of 100 x 89.
  EXPECT_EQ(viewer_->prew.bounds(), ui::Rect::of_size(0, 0, 100, 89));
}

TEST_F(ScreenshotViewer, frames_the_picture_and_centres_the_window_on_the_centre) {
  struct Case {
    int width, height;
    int window_width, window_height;
  };
  // The frame adds 9 at the left, 11 at the right, 9 above and 9 below.
  for (const Case& c : {Case{640, 480, 660, 498}, Case{800, 600, 820, 618}, Case{18, 18, 38, 36},
                        Case{4000, 3000, 4020, 3018}, Case{1, 1, 21, 19}}) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    viewer_->Prepare(plain_picture(c.width, c.height), kCentre);
    // Centring halves by integer division: for 660 x 498 the left is 700 - 330 = 370 and the top
    // 400 - 249 = 151.
    EXPECT_EQ(viewer_->window().bounds(), ui::Rect::of_size(kCentre.x - c.window_width / 2,
                                                            kCentre.y - c.window_height / 2, c.window_width,
                                                            c.window_height));
    EXPECT_EQ(viewer_->imgScreen.bounds(), ui::Rect::of_size(9, 9, c.width, c.height));
    // The exit button is placed from the picture's width, e.g. at x = 610 for a 640-wide picture.
    EXPECT_EQ(viewer_->btnExit.bounds(), ui::Rect::of_size(c.width - 30, 13, 34, 32));
    if (c.width < 18 || c.height < 18) continue;  // the corners alone are wider than the picture
    // The frame's rows and columns close up with the window's edges.
    EXPECT_EQ(viewer_->Image(5).bounds().right, c.window_width);
    EXPECT_EQ(viewer_->Image(16).bounds().right, c.window_width);
    EXPECT_EQ(viewer_->Image(12).bounds().bottom, c.window_height);
    EXPECT_EQ(viewer_->Image(11).bounds().bottom, viewer_->Image(16).top());
    EXPECT_EQ(viewer_->Image(10).bounds().bottom, viewer_->Image(12).top());
  }
}

TEST_F(ScreenshotViewer, lays_out_the_frame_pieces_around_a_640_by_480_picture) {
  open(640, 480);
  // The top row runs at x = 0, 9, 18, 640 and 649, the right column being 11 wide; only the
  // stretched edges grow with the picture, 622 = 640 - 18 wide and 462 = 480 - 18 tall, and the
  // bottom row mirrors the top at y = 489.
  const ui::Rect expected[TfrmScrinShot::kFramePieceCount] = {
      ui::Rect::of_size(0, 0, 9, 9),       ui::Rect::of_size(9, 0, 9, 9),     ui::Rect::of_size(18, 0, 622, 9),
      ui::Rect::of_size(640, 0, 9, 9),     ui::Rect::of_size(649, 0, 11, 9),  ui::Rect::of_size(0, 9, 9, 9),
      ui::Rect::of_size(649, 9, 11, 9),    ui::Rect::of_size(0, 18, 9, 462),  ui::Rect::of_size(649, 18, 11, 462),
      ui::Rect::of_size(0, 480, 9, 9),     ui::Rect::of_size(649, 480, 11, 9), ui::Rect::of_size(0, 489, 9, 9),
      ui::Rect::of_size(9, 489, 9, 9),     ui::Rect::of_size(18, 489, 622, 9), ui::Rect::of_size(640, 489, 9, 9),
      ui::Rect::of_size(649, 489, 11, 9),
  };
  for (int n = 1; n <= TfrmScrinShot::kFramePieceCount; ++n) {
    EXPECT_EQ(viewer_->Image(n).bounds(), expected[n - 1]) << "Image" << n;
  }
  // The arrows sit on the picture's edges: prew starts at x = 9, next ends at 540 + 100 = 640.
  EXPECT_EQ(viewer_->prew.bounds(), ui::Rect::of_size(9, 196, 100, 89));
  EXPECT_EQ(viewer_->next.bounds(), ui::Rect::of_size(540, 196, 100, 89));
}

TEST_F(ScreenshotViewer, fades_in_in_seventeen_ticks_and_hides_the_other_on_the_eighteenth) {
  open();
  EXPECT_TRUE(viewer_->window().shown());
  EXPECT_EQ(viewer_->window().opacity(), 0);
  ticks(16);
  // Opacity rises 15 per tick: 16 x 15 = 240, and the seventeenth tick reaches 255.
  EXPECT_EQ(viewer_->window().opacity(), 240);
  tick();
  EXPECT_EQ(viewer_->window().opacity(), 255);
  EXPECT_TRUE(viewer_->Timer1.running());
  EXPECT_EQ(others_hidden_, 0);
  tick();
  EXPECT_FALSE(viewer_->Timer1.running());
  // hide_others is called once, on the tick after full opacity, and the timer stops there, so
  // later ticks do not repeat it.
  EXPECT_EQ(others_hidden_, 1);
  ticks(3);
  EXPECT_EQ(others_hidden_, 1);
}

TEST_F(ScreenshotViewer, closing_fades_out_in_seventeen_ticks_and_hides_on_the_eighteenth) {
  open();
  // Eighteen ticks complete the fade-in before closing starts.
  ticks(18);
  viewer_->btnExitClick();
  // forget_shown is called right on the click, before the fade-out begins.
  EXPECT_EQ(forgotten_, 1);
  EXPECT_TRUE(viewer_->closing());
  ticks(16);
  // Falling 15 per tick: 255 - 16 x 15 = 15, and the seventeenth tick reaches 0 while the window
  // is still shown.
  EXPECT_EQ(viewer_->window().opacity(), 15);
  tick();
  EXPECT_EQ(viewer_->window().opacity(), 0);
  EXPECT_TRUE(viewer_->window().shown());
  tick();
  EXPECT_FALSE(viewer_->window().shown());
  EXPECT_FALSE(viewer_->Timer1.running());
  EXPECT_FALSE(viewer_->closing());
}

TEST_F(ScreenshotViewer, shows_the_arrows_that_lead_somewhere) {
  struct Case {
    int count, current;
    bool prew, next;
  };
  for (const Case& c : {Case{5, 0, false, true}, Case{5, 4, true, false}, Case{5, 2, true, true}, Case{1, 0, false, false}}) {
    SCOPED_TRACE(::testing::Message() << c.current << " of " << c.count);
    count_ = c.count;
    current_ = c.current;
    // Each case hides the window first, so open() shows it again from hidden.
    viewer_->window().hide();
    open();
    EXPECT_EQ(viewer_->current_index(), c.current);
    EXPECT_EQ(viewer_->prew.visible(), c.prew);
    // prew shows only when current > 0, next only when current < count - 1, so a single picture
    // shows neither.
    EXPECT_EQ(viewer_->next.visible(), c.next);
  }
}

TEST_F(ScreenshotViewer, arrow_keys_move_through_the_strip_only_between_fades) {
  current_ = 1;
  open();
  send(ui::InputKind::kKeyDown, ui::Point{}, ui::key::kRight);
  // A key pressed during the fade-in is ignored.
  EXPECT_TRUE(chosen_.empty());
  ticks(18);
  send(ui::InputKind::kKeyDown, ui::Point{}, ui::key::kRight);
  send(ui::InputKind::kKeyDown, ui::Point{}, ui::key::kLeft);
  send(ui::InputKind::kKeyDown, ui::Point{}, ui::key::kLeft);
  // The fake owner never updates current_, yet the sequence goes 2, 1, 0, so the viewer moves from
  // the index it last chose itself.
  EXPECT_EQ(chosen_, (std::vector<int>{2, 1, 0}));
  // Nothing before the first or after the last.
  viewer_->prewClick();
  // At index 0 the previous arrow chooses nothing.
  EXPECT_EQ(chosen_.size(), 3u);
  current_ = 4;
  viewer_->window().hide();
  open();
  ticks(18);
  // At the last index of five the next arrow chooses nothing.
  viewer_->nextClick();
  EXPECT_EQ(chosen_.size(), 3u);
}

TEST_F(ScreenshotViewer, highlights_the_arrow_of_the_half_under_the_pointer) {
  current_ = 2;
  open(640, 480);
  ticks(18);
  // The window is 660 wide, so x = 200 lies in its left half and x = 500 in its right half.
  send(ui::InputKind::kPointerMove, ui::Point{200, 40});
  EXPECT_TRUE(viewer_->prew_highlighted());
  EXPECT_FALSE(viewer_->next_highlighted());
  // A highlighted arrow swaps its rBitmapDisable image for the hover one and back to the plain one
  // when it loses the highlight.
  EXPECT_EQ(viewer_->prew.rBitmapDisable(), skin_["viewer_prev_hover"]);
  send(ui::InputKind::kPointerMove, ui::Point{500, 40});
  EXPECT_FALSE(viewer_->prew_highlighted());
  EXPECT_TRUE(viewer_->next_highlighted());
  EXPECT_EQ(viewer_->prew.rBitmapDisable(), skin_["viewer_prev"]);
  EXPECT_TRUE(viewer_->prew.visible());
  // Leaving the picture clears every highlight and restores the plain image.
  viewer_->imgScreenMouseLeave();
  EXPECT_FALSE(viewer_->next_highlighted());
  EXPECT_EQ(viewer_->next.rBitmapDisable(), skin_["viewer_next"]);
}

TEST_F(ScreenshotViewer, a_drag_moves_the_window_and_tells_its_new_centre) {
  open(640, 480);
  ticks(18);
  const ui::Rect before = viewer_->window().bounds();
  send(ui::InputKind::kPointerDown, ui::Point{300, 40});
  send(ui::InputKind::kPointerMove, ui::Point{330, 60});
  // The window stays where the move put it when the button is released.
  send(ui::InputKind::kPointerUp, ui::Point{300, 40});
  const ui::Rect after = viewer_->window().bounds();
  EXPECT_EQ(after, before.moved(30, 20));
  ASSERT_EQ(centres_.size(), 1u);
  // The centre is the moved window's left and top plus half its 660 x 498 size, told once for this
  // drag.
  EXPECT_EQ(centres_[0], (ui::Point{after.left + 330, after.top + 249}));
  // Without the button held the pointer only highlights.
  send(ui::InputKind::kPointerMove, ui::Point{100, 100});
  EXPECT_EQ(viewer_->window().bounds(), after);
}

// The viewer over a landscape, the next arrow highlighted, on the dark skin.
TEST_F(ScreenshotViewer, looks_as_it_did) {
  current_ = 2;
  viewer_->Prepare(landscape(480, 300), kCentre);
  viewer_->Show();
  ticks(18);
  // The window is 480 + 20 = 500 wide, so x = 300 is right of its half at 250 and highlights next.
  send(ui::InputKind::kPointerMove, ui::Point{300, 40});
  // Compared against the stored golden image, so any change to layout, skin or fade state shows up
  // here.
  expect_like_golden(viewer_->window(), "screenshot_viewer.png");
}

class MainWindowScreenshots : public ::testing::Test, public MainWindowFixture {
 protected:
  // Writes a sample installer with three screenshots and opens it in the main window; this open is
  // the fixture's own, not the viewer's.
  void SetUp() override {
    InstallerRecipe recipe = sample_installer();
    recipe.screenshots = 3;
    ASSERT_TRUE(open(write_installer(recipe)));
  }
  // Integer halving, the same as the viewer's centring.
  ui::Point main_centre() {
    const ui::Rect bounds = main().window().bounds();
    return ui::Point{bounds.left + bounds.width() / 2, bounds.top + bounds.height() / 2};
  }
  static ui::Point centre_of(ui::Window& window) {
    const ui::Rect bounds = window.bounds();
    return ui::Point{bounds.left + bounds.width() / 2, bounds.top + bounds.height() / 2};
  }
};

TEST_F(MainWindowScreenshots, the_first_opens_in_a_over_the_main_window) {
  main().SPImageScroll.fPicture(1);
  TfrmScrinShot& a = main().viewer_a();
  EXPECT_TRUE(a.window().shown());
  EXPECT_FALSE(main().viewer_b().window().shown());
  EXPECT_EQ(a.Tag, 3);
  EXPECT_EQ(main().last_shown_screenshot(), 1);
  // The first viewer is centred on the main window until a drag moves it.
  EXPECT_EQ(main().viewer_centre(), main_centre());
  // 64 x 48 screenshots in a frame of 84 x 66.
  EXPECT_EQ(a.window().bounds(), ui::Rect::of_size(main_centre().x - 42, main_centre().y - 33, 84, 66));
  EXPECT_EQ(a.current_index(), 1);
}

TEST_F(MainWindowScreenshots, another_screenshot_cross_fades_into_the_other_viewer) {
  main().SPImageScroll.fPicture(0);
  settle();
  main().SPImageScroll.fPicture(2);
  TfrmScrinShot& a = main().viewer_a();
  TfrmScrinShot& b = main().viewer_b();
  EXPECT_TRUE(a.window().shown());
  // During the cross-fade both viewers are shown; once it settles only the new one is left, fully
  // opaque.
  EXPECT_TRUE(b.window().shown());
  EXPECT_EQ(b.Tag, 2);
  settle();
  EXPECT_FALSE(a.window().shown());
  EXPECT_EQ(b.window().opacity(), 255);
  // The viewer's own arrow goes back through the strip, into A again.
  b.prewClick();
  EXPECT_EQ(main().SPImageScroll.current_index(), 1);
  EXPECT_TRUE(a.window().shown());
  EXPECT_EQ(a.Tag, 1);
  settle();
  EXPECT_FALSE(b.window().shown());
}

// The strip keeps its pictures small; the viewer shows the screenshot whole.
TEST(MainWindowLargeScreenshots, the_strip_holds_a_thumbnail_and_the_viewer_the_whole_picture) {
  MainWindowFixture fixture;
  InstallerRecipe recipe = sample_installer();
  recipe.screenshots = 2;
  recipe.screenshot_size = ui::Point{640, 480};
  ASSERT_TRUE(fixture.open(fixture.write_installer(recipe)));
  TfrmMain& main = fixture.main();
  // The strip's cell size, used to check that the stored thumbnail is scaled down near it.
  const int cell = main.SPImageScroll.rMaxImageHeight();
  const ui::Picture& thumbnail = *main.SPImageScroll.fPicture(1);
  EXPECT_GE(thumbnail.width(), cell);
  EXPECT_LT(thumbnail.width(), 2 * cell);
  // The viewer still frames the full 640 x 480 picture: 640 + 20 by 480 + 18.
  EXPECT_EQ(main.viewer_a().window().bounds().width(), 660);
  EXPECT_EQ(main.viewer_a().window().bounds().height(), 498);
}

TEST_F(MainWindowScreenshots, the_shown_screenshot_opens_again_only_after_closing) {
  main().SPImageScroll.fPicture(0);
  settle();
  main().SPImageScroll.fPicture(0);
  // Choosing the screenshot already shown opens nothing, not even in the other viewer.
  EXPECT_FALSE(main().viewer_b().window().shown());
  main().viewer_a().btnExitClick();
  settle();
  EXPECT_FALSE(main().viewer_a().window().shown());
  // Closing resets the last shown index to -1, so the same screenshot can open again in A.
  EXPECT_EQ(main().last_shown_screenshot(), -1);
  main().SPImageScroll.fPicture(0);
  EXPECT_TRUE(main().viewer_a().window().shown());
}

TEST_F(MainWindowScreenshots, a_dragged_viewer_places_the_next_screenshot) {
  main().SPImageScroll.fPicture(0);
  settle();
  ui::Window& a = main().viewer_a().window();
  const ui::Rect bounds = a.bounds();
  // By the right edge of the frame: over so small a picture the arrows cover the rest.
  for (auto [kind, at] : {std::pair{ui::InputKind::kPointerDown, ui::Point{78, 30}},
                          std::pair{ui::InputKind::kPointerMove, ui::Point{-22, 130}},
                          std::pair{ui::InputKind::kPointerUp, ui::Point{-22, 130}}}) {
    ui::InputEvent event;
    event.kind = kind;
    event.window = a.native().id();
    event.at = at;
    event.screen = ui::Point{bounds.left + at.x, bounds.top + at.y};
    a.dispatch(event);
  }
  // The pointer moved from (78, 30) to (-22, 130), a shift of -100 across and +100 down.
  EXPECT_EQ(a.bounds(), bounds.moved(-100, 100));
  EXPECT_EQ(main().viewer_centre(), centre_of(a));
  main().SPImageScroll.fPicture(1);
  // The main window keeps the dragged centre, and the next screenshot opens in B there.
  EXPECT_EQ(centre_of(main().viewer_b().window()), centre_of(a));
}

TEST_F(MainWindowScreenshots, the_exit_button_hides_the_viewers) {
  main().SPImageScroll.fPicture(0);
  settle();
  main().SPImageScroll.fPicture(1);
  // The main window's exit hides both viewers, including B while it is still fading in.
  main().btnExitClick();
  EXPECT_FALSE(main().viewer_a().window().shown());
  EXPECT_FALSE(main().viewer_b().window().shown());
}

}  // namespace
}  // namespace varnel::app::testing
