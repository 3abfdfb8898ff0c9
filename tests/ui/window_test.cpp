// Input routing on a headless window: enter and leave, presses, clicks after release,
// disabled and hidden controls, z-order with inclusive edges, bubbling, hints, dragging.
#include "ui/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui/blend.h"
#include "ui_fixtures.h"

namespace varnel::ui {
namespace {

using Log = std::vector<std::string>;

// Writes a point as "x,y" for the log lines the tests compare.
std::string at(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Logs what reaches it; `handles` says whether it claims button, wheel and key events.
class Recorder : public Control {
 public:
  // Every handler logs first. Enter, leave and move are always claimed. Down, up, wheel and key
  // are claimed only while handles is true, and otherwise go on to the parent.
  Recorder(std::string name, Log& log, Rect bounds) : name_(std::move(name)), log_(log) { set_bounds(bounds); }
  bool handles = true;

  bool on_pointer_enter() override { return note("enter"); }
  bool on_pointer_leave() override { return note("leave"); }
  bool on_pointer_down(const PointerEvent& e) override { return note("down " + at(e.at)) && handles; }
  bool on_pointer_up(const PointerEvent& e) override { return note("up " + at(e.at)) && handles; }
  bool on_pointer_move(const PointerEvent& e) override { return note("move " + at(e.at)); }
  bool on_wheel(const WheelEvent& e) override { return note("wheel " + std::to_string(e.delta)) && handles; }
  bool on_key_down(const KeyEvent& e) override { return note("key " + std::to_string(e.key)) && handles; }
  // After logging, the base on_click runs as well. That is what lets a handlers.click set on a
  // Recorder still fire, as the click-destroy and modal tests rely on.
  void on_click() override {
    note("click");
    Control::on_click();
  }
  void on_double_click() override { note("double click"); }

 private:
  // Always returns true, so `note(...) && handles` comes out as handles alone.
  bool note(const std::string& what) {
    log_.push_back(name_ + " " + what);
    return true;
  }
  std::string name_;
  Log& log_;
};

class WindowTest : public ::testing::Test {
 protected:
  // The window lies at (100, 50) and is 200 x 100. Showing it at once lets the tests send input
  // without further set-up.
  WindowTest() : window(h.app->create_window({"test", Rect::of_size(100, 50, 200, 100)}).value()) { window->show(); }

  // Input is stamped with this window's id, queued on the headless backend and processed before
  // returning, so each helper call is fully handled when it ends.
  void send(InputEvent event) {
    event.window = window->native().id();
    h.backend->post(std::move(event));
    h.app->process_pending_events();
  }
  void move(Point p) { send({.kind = InputKind::kPointerMove, .at = p}); }
  void down(Point p, int clicks = 1) { send({.kind = InputKind::kPointerDown, .at = p, .clicks = clicks}); }
  void up(Point p) { send({.kind = InputKind::kPointerUp, .at = p}); }
  // What was logged since the last call.
  Log taken() { return std::exchange(log, {}); }
  // The backend's own window, looked up by id, shows what reached the system side: capture,
  // frames, cursor and balloons.
  HeadlessWindow& native() { return *h.backend->window(window->native().id()); }

  testing::HeadlessApp h;
  std::unique_ptr<Window> window;
  Log log;
};

TEST_F(WindowTest, EnterAndLeaveFollowThePointer) {
  Recorder a("a", log, Rect::of_size(10, 10, 40, 20));
  Recorder b("b", log, Rect::of_size(60, 10, 40, 20));
  window->client().add(a);
  window->client().add(b);
  move(Point{5, 5});
  // (5, 5) lies on the client but outside a, and the client itself logs nothing.
  EXPECT_EQ(taken(), Log{});
  move(Point{20, 20});
  // Positions reach a in its own coordinates: (20, 20) minus a's corner (10, 10) gives 10,10. The
  // enter comes before the move.
  EXPECT_EQ(taken(), (Log{"a enter", "a move 10,10"}));
  move(Point{25, 20});
  EXPECT_EQ(taken(), (Log{"a move 15,10"}));
  move(Point{70, 20});
  // The old control's leave is logged before the new one's enter.
  EXPECT_EQ(taken(), (Log{"a leave", "b enter", "b move 10,10"}));
  // A leave event carries no point. It means the pointer has left the whole window.
  send({.kind = InputKind::kPointerLeave});
  EXPECT_EQ(taken(), (Log{"b leave"}));
  EXPECT_EQ(window->hovered(), nullptr);
}

TEST_F(WindowTest, ClickComesOnlyAfterAReleaseInside) {
  const struct {
    Point press;
    Point release;
    Log expected;
  } cases[] = {
      {{20, 20}, {25, 25}, {"a enter", "a down 10,10", "a up 15,15", "a click"}},
      // the right and bottom edges count as inside
      {{20, 20}, {50, 30}, {"a enter", "a down 10,10", "a up 40,20", "a click"}},
      {{10, 10}, {10, 10}, {"a enter", "a down 0,0", "a up 0,0", "a click"}},
      {{20, 20}, {51, 30}, {"a enter", "a down 10,10", "a up 41,20", "a leave"}},
      {{20, 20}, {150, 80}, {"a enter", "a down 10,10", "a up 140,70", "a leave"}},
      // a press elsewhere released over the control is not its click
      {{150, 80}, {20, 20}, {"a enter"}},
  };
  for (const auto& c : cases) {
    Recorder a("a", log, Rect::of_size(10, 10, 40, 20));
    window->client().add(a);
    down(c.press);
    up(c.release);
    EXPECT_EQ(taken(), c.expected) << at(c.press) << " to " << at(c.release);
    // Removing the control lets the next case start over with a fresh Recorder and a fresh enter.
    window->client().remove(a);
  }
}

TEST_F(WindowTest, PressedControlHoldsThePointerUntilRelease) {
  Recorder a("a", log, Rect::of_size(10, 10, 40, 20));
  Recorder b("b", log, Rect::of_size(60, 10, 40, 20));
  window->client().add(a);
  window->client().add(b);
  down(Point{20, 20});
  // A press on a control captures the pointer at the native window until the release.
  EXPECT_TRUE(native().captured());
  move(Point{70, 20});  // over b, but a holds the pointer
  move(Point{30, 20});
  up(Point{30, 20});
  // While a holds the pointer, moving over b sends b nothing. Instead a gets leave and then the
  // move in its own coordinates (60, 10). Coming back gives a enter again, and the release inside
  // gives the click.
  EXPECT_EQ(taken(), (Log{"a enter", "a down 10,10", "a leave", "a move 60,10", "a enter", "a move 20,10",
                          "a up 20,10", "a click"}));
  EXPECT_FALSE(native().captured());
}

TEST_F(WindowTest, DisabledAndHiddenControlsGetNothing) {
  Recorder below("below", log, Rect::of_size(10, 10, 40, 20));
  Recorder above("above", log, Rect::of_size(10, 10, 40, 20));
  window->client().add(below);
  window->client().add(above);
  // First the upper control is disabled; then it is enabled but hidden. In both rounds it sits
  // exactly over below, yet below gets every event. The wheel notch is logged as 120.
  for (const bool hide : {false, true}) {
    if (hide) {
      above.set_enabled(true);
      above.set_visible(false);
    } else {
      above.set_enabled(false);
    }
    down(Point{20, 20});
    up(Point{20, 20});
    send({.kind = InputKind::kWheel, .at = Point{20, 20}, .wheel = kWheelNotch});
    EXPECT_EQ(taken(), (Log{"below enter", "below down 10,10", "below up 10,10", "below click", "below wheel 120"}))
        << hide;
    // Leaving resets the hover, so the next round logs "below enter" again.
    send({.kind = InputKind::kPointerLeave});
    taken();
  }
}

TEST_F(WindowTest, DisablingTheControlUnderThePointerMakesItLeaveWithoutAClick) {
  Recorder a("a", log, Rect::of_size(10, 10, 40, 20));
  window->client().add(a);
  down(Point{20, 20});
  // Disabling the pressed control under the pointer sends it leave. Its release and click never
  // come, and the press is dropped.
  a.set_enabled(false);
  up(Point{20, 20});
  EXPECT_EQ(taken(), (Log{"a enter", "a down 10,10", "a leave"}));
  EXPECT_EQ(window->pressed(), nullptr);
}

// a spans x 0..20 and b spans x 20..40, with edges inclusive, so both contain x = 20 and the
// later-added b is on top. c is b's child at b-local (5, 5), covering window x 25..30 and y 5..10.
// The client reaches up to and including (200, 100); (201, 5) hits nothing.
TEST_F(WindowTest, TopmostControlWinsAndSharedEdgesBelongToIt) {
  Recorder a("a", log, Rect::of_size(0, 0, 20, 20));
  Recorder b("b", log, Rect::of_size(20, 0, 20, 20));
  Recorder c("c", log, Rect::of_size(5, 5, 5, 5));
  window->client().add(a);
  window->client().add(b);
  b.add(c);
  Control& client = window->client();
  const auto name_at = [&](Point p) -> std::string {
    const Control* hit = client.control_at(p);
    if (hit == &a) return "a";
    if (hit == &b) return "b";
    if (hit == &c) return "c";
    return hit == &client ? "client" : "none";
  };
  const struct {
    Point p;
    const char* name;
  } on_top_b[] = {{{0, 0}, "a"},  {{19, 5}, "a"},  {{20, 5}, "b"},  {{40, 20}, "b"},     {{41, 5}, "client"},
                  {{25, 5}, "c"}, {{30, 10}, "c"}, {{31, 10}, "b"}, {{200, 100}, "client"}, {{201, 5}, "none"}};
  for (const auto& t : on_top_b) EXPECT_EQ(name_at(t.p), t.name) << at(t.p);
  // Bringing a to the front gives it the shared edge, including the shared corner (20, 20).
  // Sending it to the back returns the edge to b.
  a.bring_to_front();
  EXPECT_EQ(name_at(Point{20, 5}), "a");
  EXPECT_EQ(name_at(Point{20, 20}), "a");
  a.send_to_back();
  EXPECT_EQ(name_at(Point{20, 5}), "b");
  b.set_visible(false);
  EXPECT_EQ(name_at(Point{25, 5}), "client");  // a hidden parent hides its children
}

TEST_F(WindowTest, UnhandledEventsGoOnToTheParent) {
  Recorder parent("parent", log, Rect::of_size(10, 10, 100, 50));
  Recorder child("child", log, Rect::of_size(10, 10, 20, 20));
  window->client().add(parent);
  parent.add(child);
  // The child claims nothing, so wheel, press and key go on to the parent, in the parent's
  // coordinates. The child sits at (10, 10) in a parent at (10, 10), so window (25, 25) is child
  // (5, 5) and parent (15, 15). The keys log as 40 and 38.
  child.handles = false;
  move(Point{25, 25});
  send({.kind = InputKind::kWheel, .at = Point{25, 25}, .wheel = -kWheelNotch});
  down(Point{25, 25});
  window->set_focus(&child);
  send({.kind = InputKind::kKeyDown, .key = key::kDown});
  // Enter and move are always claimed by a Recorder, so only the child logs them and the parent
  // never gets an enter.
  EXPECT_EQ(taken(), (Log{"child enter", "child move 5,5", "child wheel -120", "parent wheel -120", "child down 5,5",
                          "parent down 15,15", "child key 40", "parent key 40"}));
  child.handles = true;
  send({.kind = InputKind::kKeyDown, .key = key::kUp});
  EXPECT_EQ(taken(), (Log{"child key 38"}));
}

TEST_F(WindowTest, SecondPressOfADoubleClickIsNoClick) {
  Recorder a("a", log, Rect::of_size(10, 10, 40, 20));
  window->client().add(a);
  down(Point{20, 20});
  up(Point{20, 20});
  // The second press carries clicks = 2. It gives the double click on the press itself, and its
  // release gives no click.
  down(Point{20, 20}, 2);
  up(Point{20, 20});
  EXPECT_EQ(taken(), (Log{"a enter", "a down 10,10", "a up 10,10", "a click", "a down 10,10", "a double click",
                          "a up 10,10"}));
}

TEST_F(WindowTest, ControlsDestroyedWhileHeldAreForgotten) {
  auto a = std::make_unique<Recorder>("a", log, Rect::of_size(10, 10, 40, 20));
  window->client().add(*a);
  window->set_focus(a.get());
  down(Point{20, 20});
  // Destroying the control while it is pressed, hovered and focused clears all three window
  // references. The later release and key reach nothing and are not logged.
  a.reset();
  EXPECT_EQ(window->pressed(), nullptr);
  EXPECT_EQ(window->hovered(), nullptr);
  EXPECT_EQ(window->focus(), nullptr);
  up(Point{20, 20});
  send({.kind = InputKind::kKeyDown, .key = key::kReturn});
  EXPECT_EQ(taken(), (Log{"a enter", "a down 10,10"}));
}

// Destroys itself when pressed and leaves the press to its parent.
class Vanishing : public Control {
 public:
  // It keeps a reference to the unique_ptr that owns it. Resetting that pointer destroys this
  // object during its own handler, so nothing after the reset may touch a member. Returning false
  // hands the press to the parent.
  explicit Vanishing(std::unique_ptr<Vanishing>& owner) : owner_(owner) {}
  bool on_pointer_down(const PointerEvent&) override {
    owner_.reset();
    return false;
  }

 private:
  std::unique_ptr<Vanishing>& owner_;
};

TEST_F(WindowTest, PressHandlerMayDestroyItsControlAndPassThePressOn) {
  Recorder parent("parent", log, Rect::of_size(10, 10, 100, 50));
  window->client().add(parent);
  std::unique_ptr<Vanishing> child;
  // The object is made first and then holds a reference to its own owner, so the press can destroy
  // it.
  child = std::make_unique<Vanishing>(child);
  child->set_bounds(Rect::of_size(0, 0, 20, 20));
  parent.add(*child);
  // (15, 15) is parent-local (5, 5), inside the child. The parent's down is logged before its
  // enter, and no up reaches it because nothing stays pressed.
  down(Point{15, 15});
  EXPECT_EQ(child, nullptr);
  EXPECT_EQ(window->pressed(), nullptr);
  up(Point{15, 15});
  EXPECT_EQ(taken(), (Log{"parent down 5,5", "parent enter"}));
}

TEST_F(WindowTest, ClickHandlerMayDestroyItsControl) {
  auto a = std::make_unique<Recorder>("a", log, Rect::of_size(10, 10, 40, 20));
  window->client().add(*a);
  // The click handler resets the owning pointer while the click is in progress. The following move
  // must find the client hovered, not the freed control.
  a->handlers.click = [&](Control&) { a.reset(); };
  down(Point{20, 20});
  up(Point{20, 20});
  EXPECT_EQ(a, nullptr);
  move(Point{21, 21});
  EXPECT_EQ(window->hovered(), &window->client());
}

TEST_F(WindowTest, HintAppearsAfterThePauseAndGoesLater) {
  Recorder a("a", log, Rect::of_size(10, 10, 40, 20));
  a.set_hint("Click to change the language");
  window->client().add(a);
  // The hint shows after 500 ms over the control and hides 3000 ms after showing.
  window->set_hint_pauses(Millis{500}, Millis{3000});
  move(Point{20, 20});
  // 499 ms is one short, so no balloon yet; the next millisecond reaches 500.
  h.clock->advance(Millis{499});
  h.app->process_pending_events();
  EXPECT_FALSE(window->balloon());
  h.clock->advance(Millis{1});
  h.app->process_pending_events();
  const BalloonHint expected{"Click to change the language", Point{20, 40}};
  EXPECT_EQ(window->balloon(), expected);
  EXPECT_EQ(native().balloon(), expected);
  h.clock->advance(Millis{3000});
  h.app->process_pending_events();
  EXPECT_FALSE(window->balloon());
  EXPECT_FALSE(native().balloon());
  // The backend keeps every balloon it was shown, so exactly one appeared in all.
  EXPECT_EQ(native().balloons(), std::vector<BalloonHint>{expected});
}

TEST_F(WindowTest, HintGoesWhenThePointerLeavesOrPresses) {
  Recorder a("a", log, Rect::of_size(10, 10, 40, 20));
  a.set_hint("hint");
  window->client().add(a);
  for (const bool leave : {true, false}) {
    move(Point{20, 20});
    // Without set_hint_pauses, 500 ms is enough here for the balloon to appear.
    h.clock->advance(Millis{500});
    h.app->process_pending_events();
    ASSERT_TRUE(window->balloon());
    if (leave) {
      move(Point{150, 80});
    } else {
      down(Point{20, 20});
      up(Point{20, 20});
    }
    EXPECT_FALSE(window->balloon()) << leave;
    // Moving away at the end of each round sets up the next round to start with a fresh enter and
    // pause.
    move(Point{150, 80});
  }
}

TEST_F(WindowTest, BalloonIsADarkPanelWithAnAmberEdgeKeptInsideTheWindow) {
  constexpr Color kGround{255, 255, 255, 255}, kPanel{0x1A, 0x1E, 0x25, 255}, kEdge{0xF8, 0xB3, 0x34, 255};
  window->set_background(kGround);
  // Asked for near the bottom-right corner, the balloon is moved so that its box ends exactly at
  // the client's right (200) and bottom (100).
  window->show_hint("Model is replaced by Street Kings", Point{150, 90});  // near the bottom-right corner
  h.app->process_pending_events();
  const Rect box = testing::inked(native().frame());
  ASSERT_FALSE(box.empty());
  EXPECT_EQ(box.right, 200);  // moved left and up to stay inside the 200 x 100 client area
  EXPECT_EQ(box.bottom, 100);
  EXPECT_GT(box.width(), 100);
  const auto color_at = [&](int x, int y) { return load(native().frame().pixel(x, y)); };
  const int middle = (box.top + box.bottom) / 2;
  // The outermost columns are the edge colour and two pixels in is panel. The corner pixel keeps
  // the ground colour because the corner is rounded.
  EXPECT_EQ(color_at(box.left, middle), kEdge);
  EXPECT_EQ(color_at(box.right - 1, middle), kEdge);
  EXPECT_EQ(color_at(box.left + 2, middle), kPanel);
  EXPECT_EQ(color_at(box.left, box.top), kGround) << "rounded corner";
  int light = 0;  // the text's pixels, light on the dark panel
  for (int x = box.left + 2; x < box.right - 2; ++x) {
    // Pixels inside the border with green above 0xC0 count as light text on the dark panel.
    for (int y = box.top + 2; y < box.bottom - 2; ++y) light += color_at(x, y).g > 0xC0;
  }
  EXPECT_GT(light, 20);
}

TEST_F(WindowTest, DraggingFromAHandlerMovesTheWindowWithoutAClick) {
  Control back;
  back.set_bounds(Rect::of_size(0, 0, 200, 100));
  window->client().add(back);
  int clicks = 0;
  // The press handler starts a window move, so later moves use screen points. The window keeps the
  // grab point (10, 10) under the pointer: screen (115, 62) gives origin (105, 52), and (130, 40)
  // gives (120, 30). The release ends the move and gives no click.
  back.handlers.pointer_down = [&](Control&, const PointerEvent&) { window->begin_move(); };
  back.handlers.click = [&](Control&) { ++clicks; };
  down(Point{10, 10});
  EXPECT_TRUE(window->moving());
  send({.kind = InputKind::kPointerMove, .at = Point{15, 12}, .screen = Point{115, 62}});
  EXPECT_EQ(window->bounds(), Rect::of_size(105, 52, 200, 100));
  send({.kind = InputKind::kPointerMove, .at = Point{10, 10}, .screen = Point{130, 40}});
  EXPECT_EQ(window->bounds(), Rect::of_size(120, 30, 200, 100));
  up(Point{10, 10});
  EXPECT_FALSE(window->moving());
  EXPECT_EQ(clicks, 0);
}

// Fills itself with one colour.
class Swatch : public Control {
 public:
  Swatch(Rect bounds, Color color) : color_(color) { set_bounds(bounds); }
  void set_color(Color color) {
    color_ = color;
    invalidate();
  }
  // Each swatch paints 10 pixels past its bounds on every side, so any pixel outside the bounds
  // shows whether clipping works.
  void paint(Canvas& canvas) override { canvas.fill(Rect{-10, -10, width() + 10, height() + 10}, color_); }

 private:
  Color color_;
};

TEST_F(WindowTest, PaintsControlsInZOrderClippedToTheirBounds) {
  constexpr Color kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kGrey{9, 9, 9, 255};
  window->set_background(kGrey);
  // Red covers 10..30 and blue covers 20..40, on top of red. Green is blue's child at blue-local
  // (5, 5), so it starts at window (25, 25) and is cut at blue's end, 40.
  Swatch red(Rect::of_size(10, 10, 20, 20), kRed);
  Swatch blue(Rect::of_size(20, 20, 20, 20), kBlue);
  Swatch green(Rect::of_size(5, 5, 100, 100), kGreen);  // a child bigger than its parent
  window->client().add(red);
  window->client().add(blue);
  blue.add(green);
  h.app->process_pending_events();
  const Picture& frame = native().frame();
  ASSERT_EQ(frame.width(), 200);
  const auto color_at = [&](int x, int y) { return load(frame.pixel(x, y)); };
  EXPECT_EQ(color_at(9, 9), kGrey);      // the red's paint beyond its bounds is clipped
  EXPECT_EQ(color_at(10, 10), kRed);
  EXPECT_EQ(color_at(22, 22), kBlue);    // blue lies above red
  EXPECT_EQ(color_at(25, 25), kGreen);
  EXPECT_EQ(color_at(39, 39), kGreen);
  // Painting stops before x = 40, although hit testing counts that edge as inside blue.
  EXPECT_EQ(color_at(40, 40), kGrey);    // the child is clipped to its parent
  // Nothing was invalidated, so another pass must present no new frame. Hiding blue must cause
  // exactly one repaint, after which (25, 25) shows red and (35, 35) shows the background.
  const int frames = native().frames();
  h.app->process_pending_events();
  EXPECT_EQ(native().frames(), frames);  // nothing changed, nothing painted
  blue.set_visible(false);
  h.app->process_pending_events();
  EXPECT_EQ(native().frames(), frames + 1);
  EXPECT_EQ(load(native().frame().pixel(25, 25)), kRed);
  EXPECT_EQ(load(native().frame().pixel(35, 35)), kGrey);
}

TEST(WindowShape, TheTransparentColourIsCutOutOfTheWindow) {
  testing::HeadlessApp h;
  constexpr Color kKey{255, 0, 255, 255}, kPanel{20, 30, 40, 255};
  std::unique_ptr<Window> window =
      h.app->create_window({.title = "shaped", .bounds = Rect::of_size(0, 0, 60, 40), .transparent_color = kKey})
          .value();
  window->set_background(kKey);
  Swatch panel(Rect::of_size(10, 5, 30, 20), kPanel);
  // The panel covers window x 10..40 and y 5..25. The hole sits at panel-local (20, 10), which is
  // window (30, 15) to (35, 20).
  Swatch hole(Rect::of_size(20, 10, 5, 5), kKey);  // at 30, 15 in the window
  window->client().add(panel);
  panel.add(hole);
  HeadlessWindow& native = *h.backend->window(window->native().id());
  window->show();
  // The outline is there before the window is.
  ASSERT_EQ(native.shapes(), 1);
  EXPECT_TRUE(native.visible());
  const WindowShape& shape = native.shape();
  struct Case {
    Point at;
    bool inside;
  };
  // Shape edges are exclusive: (39, 24) is inside and (40, 24) is not. (32, 17) falls in the
  // key-coloured hole, and points outside the window are out.
  for (const Case& c : {Case{{0, 0}, false}, Case{{10, 5}, true}, Case{{39, 24}, true}, Case{{40, 24}, false},
                        Case{{12, 12}, true}, Case{{32, 17}, false}, Case{{-1, 7}, false}, Case{{60, 7}, false}}) {
    EXPECT_EQ(shape.contains(c.at), c.inside) << at(c.at);
  }
  // Repaints that leave the outline as it was give the system no new one.
  panel.set_color(Color{90, 30, 40, 255});
  h.app->process_pending_events();
  EXPECT_EQ(native.shapes(), 1);
  panel.set_bounds(Rect::of_size(0, 0, 60, 40));
  h.app->process_pending_events();
  // Growing the panel over the whole window changes the outline, so a second shape is given, and
  // (0, 0) is now inside.
  ASSERT_EQ(native.shapes(), 2);
  EXPECT_TRUE(native.shape().contains(Point{0, 0}));
  EXPECT_EQ(native.shape(), window->shape());
}

TEST_F(WindowTest, AWindowWithoutATransparentColourHasNoShape) {
  window->set_background(Color{255, 0, 255, 255});
  h.app->process_pending_events();
  // Without a transparent colour no shape is made, even when the background has the key colour.
  EXPECT_EQ(native().shapes(), 0);
  EXPECT_EQ(window->shape().width(), 0);
}

TEST_F(WindowTest, CursorFollowsTheControlUnderThePointer) {
  Recorder link("link", log, Rect::of_size(10, 10, 40, 20));
  link.set_cursor(Cursor::kHand);
  window->client().add(link);
  move(Point{20, 20});
  // The native cursor follows the hovered control's cursor and goes back to the default off it.
  EXPECT_EQ(native().cursor(), Cursor::kHand);
  move(Point{150, 80});
  EXPECT_EQ(native().cursor(), Cursor::kDefault);
}

TEST_F(WindowTest, CloseRequestGoesToTheHandler) {
  int closes = 0;
  // While a close handler is set, a close request only calls it and the window stays shown.
  // Without a handler the request hides the window.
  window->on_close = [&](Window&) { ++closes; };
  send({.kind = InputKind::kClose});
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(window->shown());
  window->on_close = nullptr;
  send({.kind = InputKind::kClose});
  EXPECT_FALSE(window->shown());
}

TEST(Application, PendingEventsLetTasksTimersAndInputThrough) {
  testing::HeadlessApp h;
  auto window = h.app->create_window({"test", Rect::of_size(0, 0, 50, 50)}).value();
  window->show();
  Log log;
  Recorder a("a", log, Rect::of_size(0, 0, 50, 50));
  window->client().add(a);
  Timer timer([&] { log.push_back("tick"); });
  timer.start(h.app->timers(), Millis{10});
  h.app->post([&] { log.push_back("task"); });
  h.backend->post({.kind = InputKind::kPointerMove, .window = window->native().id(), .at = Point{1, 1}});
  h.clock->advance(Millis{10});
  h.app->process_pending_events();
  // One processing pass handles the queued input first, then posted tasks, then due timers.
  EXPECT_EQ(log, (Log{"a enter", "a move 1,1", "task", "tick"}));
}

TEST(Application, HeadlessRunEndsWhenNothingCanHappenAnyMore) {
  testing::HeadlessApp h;
  int ticks = 0;
  Timer timer;
  timer.set_on_tick([&] {
    if (++ticks == 3) timer.stop();
  });
  timer.start(h.app->timers(), Millis{25});
  // Nothing but the timer can happen, so the run jumps the manual clock from tick to tick: 25, 50,
  // 75. After the third tick stops the timer, the run ends.
  h.app->run();
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(h.clock->now(), Millis{75});  // the manual clock jumped from tick to tick
}

TEST(Application, QuitEndsTheRun) {
  testing::HeadlessApp h;
  // Quitting inside the tick at 40 ms ends the run with the clock still at 40.
  Timer timer([&] { h.app->quit(); });
  timer.start(h.app->timers(), Millis{40});
  h.app->run();
  EXPECT_TRUE(h.app->quitting());
  EXPECT_EQ(h.clock->now(), Millis{40});
}

TEST(Application, QuitBeforeTheRunEndsItAfterOneTurn) {
  // Start-up may find the game running, say so and ask to quit before the loop starts.
  testing::HeadlessApp h;
  int ticks = 0;
  Timer timer([&] { ++ticks; });
  timer.start(h.app->timers(), Millis{10});
  // Quitting before the run means the turn made at time 0 finds the timer not yet due, and the
  // clock is never moved on.
  h.app->quit();
  h.app->run();
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(h.clock->now(), Millis{0});
}

TEST(Application, ModalWindowRunsUntilItsResultAndBlocksTheOthers) {
  testing::HeadlessApp h;
  auto main = h.app->create_window({"main", Rect::of_size(0, 0, 100, 100)}).value();
  auto picker = h.app->create_window({"picker", Rect::of_size(10, 10, 50, 50)}).value();
  main->show();
  Log log;
  Recorder behind("behind", log, Rect::of_size(0, 0, 100, 100));
  Recorder choice("choice", log, Rect::of_size(0, 0, 20, 20));
  main->client().add(behind);
  picker->client().add(choice);
  // Input for main is blocked while the picker is modal, so behind logs nothing. The click sets
  // the result that show_modal returns.
  choice.handlers.click = [&](Control&) { picker->set_modal_result(2); };
  const auto post = [&](Window& w, InputKind kind, Point p) {
    h.backend->post({.kind = kind, .window = w.native().id(), .at = p});
  };
  post(*main, InputKind::kPointerDown, Point{50, 50});
  post(*main, InputKind::kPointerUp, Point{50, 50});
  post(*picker, InputKind::kPointerDown, Point{5, 5});
  post(*picker, InputKind::kPointerUp, Point{5, 5});
  EXPECT_EQ(h.app->show_modal(*picker), 2);
  EXPECT_FALSE(picker->shown());
  EXPECT_EQ(h.app->modal(), nullptr);
  // hiding the picker takes the pointer from its control
  EXPECT_EQ(log, (Log{"choice enter", "choice down 5,5", "choice up 5,5", "choice click", "choice leave"}));
}

TEST(Application, CloseRequestsReachTheWindowsBehindAModalOne) {
  testing::HeadlessApp h;
  auto main = h.app->create_window({"main", Rect::of_size(0, 0, 100, 100)}).value();
  auto picker = h.app->create_window({"picker", Rect::of_size(10, 10, 50, 50)}).value();
  main->show();
  int main_closes = 0;
  main->on_close = [&](Window&) {
    ++main_closes;
    h.app->quit();
  };
  // As the system asks when the program is to end: every window, the modal one first.
  for (Window* window : {picker.get(), main.get()}) {
    h.backend->post({.kind = InputKind::kClose, .window = window->native().id()});
  }
  h.app->show_modal(*picker);
  EXPECT_EQ(main_closes, 1);
  EXPECT_FALSE(picker->shown());
  EXPECT_TRUE(h.app->quitting());
}

TEST(Application, ModalLoopEndsWhenTheScriptIsDone) {
  testing::HeadlessApp h;
  auto dialog = h.app->create_window({"dialog", Rect::of_size(0, 0, 50, 50)}).value();
  // With no events and no result set, the modal loop ends and returns 0.
  EXPECT_EQ(h.app->show_modal(*dialog), 0);
}

TEST(Application, DisplaylessRunWaitsForTasksFromOtherThreads) {
  base::Result<std::unique_ptr<Backend>> backend = make_backend(BackendKind::kHeadless);
  ASSERT_TRUE(backend);
  // This application gets no clock argument and runs on a headless backend made through
  // make_backend.
  Application app(std::move(*backend), testing::shared_text_engine());
  int tasks = 0;
  std::thread worker([&] {
    app.post([&] { ++tasks; });
    app.post([&] {
      ++tasks;
      // The second task quits, which is the only thing that ends this run; the worker's join
      // follows.
      app.quit();
    });
  });
  app.run();  // with nothing to do it waits, instead of ending, until the worker's tasks come
  worker.join();
  EXPECT_EQ(tasks, 2);
}

}  // namespace
}  // namespace varnel::ui
