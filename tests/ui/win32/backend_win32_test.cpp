// The Win32 backend on the system's own windows (under Wine its null driver will do): the
// place and style of windows, which window owns the others, the input that the window
// procedure turns into events, wake-ups from other threads, the outline of a shaped
// window and the clipboard.
#include "ui/backend_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui/blend.h"
#include "ui/clock.h"

namespace varnel::ui {
namespace {

// Each test makes a new Win32 backend, so windows and queued events stay within one test.
class Win32BackendTest : public ::testing::Test {
 protected:
  void SetUp() override { backend = make_win32_backend().value(); }

  std::unique_ptr<NativeWindow> make(const std::string& title, Rect bounds, bool borderless = true,
                                     std::optional<Color> transparent = std::nullopt) {
    // The fourth option is false here. The centring test is the one that passes true for it.
    return backend->create_window(WindowOptions{title, bounds, borderless, false, transparent}).value();
  }
  static HWND handle(const std::string& title) {
    // Windows are found by the backend's class name and their title. The title is widened one char
    // at a time, which holds only for the ASCII titles used here.
    return ::FindWindowW(kWin32WindowClass, std::wstring(title.begin(), title.end()).c_str());
  }
  std::vector<InputEvent> take() {
    std::vector<InputEvent> out;
    // take_events appends to the vector it is given. Starting from an empty one returns only the
    // events gathered now.
    backend->take_events(out);
    return out;
  }

  std::unique_ptr<Backend> backend;
};

TEST_F(Win32BackendTest, windows_take_the_place_and_client_size_asked_for_with_or_without_a_frame) {
  // For both kinds of window, the bounds asked for and read back are the client area, whatever
  // frame the system adds.
  for (const bool borderless : {true, false}) {
    SCOPED_TRACE(borderless ? "borderless" : "framed");
    const std::string title = borderless ? "place borderless" : "place framed";
    auto window = make(title, Rect::of_size(100, 50, 200, 120), borderless);
    EXPECT_EQ(window->bounds(), Rect::of_size(100, 50, 200, 120));
    window->set_bounds(Rect::of_size(140, 70, 260, 150));
    EXPECT_EQ(window->bounds(), Rect::of_size(140, 70, 260, 150));
    const LONG_PTR ex_style = ::GetWindowLongPtrW(handle(title), GWL_EXSTYLE);
    // The layered style, which per-pixel alpha needs, is set exactly when the window is
    // borderless.
    EXPECT_EQ((ex_style & WS_EX_LAYERED) != 0, borderless) << "only borderless windows take per-pixel alpha";
  }
}

TEST_F(Win32BackendTest, a_centred_window_sits_in_the_middle_of_the_work_area) {
  RECT area{};
  ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
  auto window = backend->create_window(WindowOptions{"centred", Rect::of_size(0, 0, 300, 200), true, true}).value();
  const Rect b = window->bounds();
  EXPECT_EQ(b.width(), 300);
  // The two gaps must be equal, with any odd spare pixel on the left or top. Example: in a
  // 1921-wide work area a 300-wide window leaves 1621 spare; the left gap is then one more than
  // the right.
  EXPECT_EQ(b.left - area.left, area.right - b.right + (area.right - area.left - 300) % 2);
  EXPECT_EQ(b.top - area.top, area.bottom - b.bottom + (area.bottom - area.top - 200) % 2);
}

TEST_F(Win32BackendTest, the_first_window_owns_the_later_ones_so_that_it_alone_has_a_taskbar_button) {
  auto main = make("owner main", Rect::of_size(0, 0, 50, 50));
  auto model = make("owner model", Rect::of_size(0, 0, 50, 50));
  auto viewer = make("owner viewer", Rect::of_size(0, 0, 50, 50));
  // The first window made has no owner and every later one is owned by it. That is the arrangement
  // under which only the first window shows on the taskbar.
  EXPECT_EQ(::GetWindow(handle("owner main"), GW_OWNER), nullptr);
  EXPECT_EQ(::GetWindow(handle("owner model"), GW_OWNER), handle("owner main"));
  EXPECT_EQ(::GetWindow(handle("owner viewer"), GW_OWNER), handle("owner main"));
}

// One scripted case: the messages posted in order and the one event they should give. When
// produces is false, no event at all is expected.
struct MessageCase {
  const char* name;
  std::vector<std::pair<UINT, std::pair<WPARAM, LPARAM>>> messages;
  InputEvent expected;  // `screen` relative to the window's client origin, for pointer events
  bool produces = true;
};

// WM_MOUSEWHEEL carries a point on the screen; the window lies at (300, 200) below.
const MessageCase kMessageCases[] = {
    {"move", {{WM_MOUSEMOVE, {0, MAKELPARAM(5, 7)}}}, {.kind = InputKind::kPointerMove, .at = {5, 7}, .screen = {5, 7}}},
    {"left down",
     {{WM_LBUTTONDOWN, {MK_LBUTTON, MAKELPARAM(9, 4)}}},
     {.kind = InputKind::kPointerDown, .at = {9, 4}, .screen = {9, 4}, .button = MouseButton::kLeft}},
    {"double click",
     {{WM_LBUTTONDBLCLK, {MK_LBUTTON, MAKELPARAM(9, 4)}}},
     {.kind = InputKind::kPointerDown, .at = {9, 4}, .screen = {9, 4}, .clicks = 2}},
    {"right up",
     {{WM_RBUTTONUP, {0, MAKELPARAM(1, 2)}}},
     {.kind = InputKind::kPointerUp, .at = {1, 2}, .screen = {1, 2}, .button = MouseButton::kRight}},
    {"middle down",
     {{WM_MBUTTONDOWN, {MK_MBUTTON, MAKELPARAM(3, 3)}}},
     {.kind = InputKind::kPointerDown, .at = {3, 3}, .screen = {3, 3}, .button = MouseButton::kMiddle}},
    {"wheel towards the user",
     {{WM_MOUSEWHEEL, {MAKEWPARAM(0, static_cast<WORD>(-240)), MAKELPARAM(310, 220)}}},
     {.kind = InputKind::kWheel, .at = {10, 20}, .screen = {10, 20}, .wheel = -240}},
    {"escape", {{WM_KEYDOWN, {VK_ESCAPE, 1}}}, {.kind = InputKind::kKeyDown, .key = 0x1B}},
    {"key up", {{WM_KEYUP, {'A', 1}}}, {.kind = InputKind::kKeyUp, .key = 'A'}},
    {"letter", {{WM_CHAR, {0xE4, 1}}}, {.kind = InputKind::kText, .text = "\xC3\xA4"}},
    {"character in two halves",
     {{WM_CHAR, {0xD83D, 1}}, {WM_CHAR, {0xDE00, 1}}},
     {.kind = InputKind::kText, .text = "\xF0\x9F\x98\x80"}},
    {"control character", {{WM_CHAR, {0x08, 1}}}, {}, false},
    {"lone second half", {{WM_CHAR, {0xDE00, 1}}}, {}, false},
    {"close", {{WM_CLOSE, {0, 0}}}, {.kind = InputKind::kClose}},
};

// The window's client origin is at (300, 200). Pointer positions from client messages therefore
// reappear in screen as the same point shifted by (300, 200). The wheel message brings the screen
// point (310, 220), which must come back as client point (10, 20).
TEST_F(Win32BackendTest, the_system_messages_arrive_as_input_events) {
  auto window = make("input", Rect::of_size(300, 200, 100, 100));
  const HWND hwnd = handle("input");
  for (const MessageCase& c : kMessageCases) {
    SCOPED_TRACE(c.name);
    for (const auto& [message, parameters] : c.messages) {
      // Posting only queues each message. The test expects the events in the very next take(), so
      // taking must pass the queue through the window procedure.
      ASSERT_TRUE(::PostMessageW(hwnd, message, parameters.first, parameters.second));
    }
    const std::vector<InputEvent> events = take();
    // A control character and a lone second half of a surrogate pair must give no event. Two
    // halves posted in a row must join into one text event.
    if (!c.produces) {
      EXPECT_TRUE(events.empty());
      continue;
    }
    ASSERT_EQ(events.size(), 1u);
    const InputEvent& e = events[0];
    EXPECT_EQ(e.window, window->id());
    EXPECT_EQ(e.kind, c.expected.kind);
    EXPECT_EQ(e.at, c.expected.at);
    const bool pointer = e.kind == InputKind::kPointerMove || e.kind == InputKind::kPointerDown ||
                         e.kind == InputKind::kPointerUp || e.kind == InputKind::kWheel;
    if (pointer) {
      // The screen point is checked only for pointer kinds, whose expectations are written
      // relative to the client origin.
      EXPECT_EQ(e.screen, (Point{c.expected.screen.x + 300, c.expected.screen.y + 200}));
    }
    EXPECT_EQ(e.button, c.expected.button);
    EXPECT_EQ(e.clicks, c.expected.clicks);
    EXPECT_EQ(e.wheel, c.expected.wheel);
    EXPECT_EQ(e.key, c.expected.key);
    EXPECT_EQ(e.text, c.expected.text);
  }
}

TEST_F(Win32BackendTest, a_wait_without_end_returns_when_another_thread_wakes_it) {
  SteadyClock clock;
  std::thread waker([this] {
    std::this_thread::sleep_for(Millis(50));
    backend->wake();
  });
  // With no end time the wait blocks until wake() comes from the other thread, and it must then
  // report true.
  EXPECT_TRUE(backend->wait(std::nullopt, clock));
  waker.join();
}

TEST_F(Win32BackendTest, a_shaped_window_is_cut_to_the_pixels_that_are_not_the_transparent_colour) {
  const Color key{255, 0, 255, 255};
  auto window = make("shaped", Rect::of_size(0, 0, 40, 30), true, key);
  Picture frame = make_picture(40, 30).value();
  for (int y = 0; y < 30; ++y) {
    // Opaque pixels fill x 10..29 and y 5..29; everything else is the key colour and should be cut
    // away.
    for (int x = 0; x < 40; ++x) store(frame.pixel(x, y), x >= 10 && x < 30 && y >= 5 ? Color{9, 9, 9, 255} : key);
  }
  window->set_shape(WindowShape(frame, key));
  window->present(frame);
  // GetWindowRgn copies the window's region into an existing region handle. That handle is created
  // empty here and deleted at the end.
  HRGN region = ::CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(::GetWindowRgn(handle("shaped"), region), ERROR);
  RECT box{};
  ::GetRgnBox(region, &box);
  // The region box uses exclusive right and bottom edges: pixels up to x = 29 give right 30, and
  // the bottom row 29 gives bottom 30.
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.top, 5);
  EXPECT_EQ(box.right, 30);
  EXPECT_EQ(box.bottom, 30);
  EXPECT_TRUE(::PtInRegion(region, 10, 29));
  EXPECT_FALSE(::PtInRegion(region, 9, 29));
  ::DeleteObject(region);
}

TEST_F(Win32BackendTest, text_put_on_the_clipboard_comes_back_whole) {
  // The literal is split because a hex escape takes in every hex digit that follows. Without the
  // split, the escape before "e" would swallow it.
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80 C:\\Games";
  backend->set_clipboard_text(text);
  EXPECT_EQ(backend->clipboard_text(), text);
}

}  // namespace
}  // namespace varnel::ui
