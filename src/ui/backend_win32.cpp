// Win32 windows. Every pixel comes from our canvas: a borderless window is a layered window
// whose whole picture is handed over with UpdateLayeredWindow (the system keeps it, so no
// paint requests come); a framed window keeps its frame in the same memory bitmap and
// copies it on WM_PAINT. A window with a transparent colour is cut to its outline with a
// window region, and the pixels outside it are given no alpha as well.
//
// The window procedure only queues input; the application takes it in take_events, as
// from SDL's queue. wait() sleeps in MsgWaitForMultipleObjectsEx on the queue and on an
// event that wake() sets from any thread.
#include "ui/backend_win32.h"

#include <windows.h>
#include <mmsystem.h>
#include <shobjidl.h>
#include <windowsx.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/win32/com.h"
#include "platform/win32/wide.h"
#include "ui/layered_frame.h"

namespace varnel::ui {

namespace {

using Microsoft::WRL::ComPtr;
using platform::win32::narrow;
using platform::win32::wide;

// System timers tick every 15.6 ms unless asked for finer ones; the skin's animations
// tick every 10 to 25 ms.
constexpr UINT kTimerResolution = 1;
// The second press of a double click arrives as a DBLCLK message and is queued as a press with two
// clicks; the first press of the pair comes as an ordinary one.
constexpr int kTwoClicks = 2;

base::Error system_error(std::string_view operation) {
  // Read at once, before another call can overwrite it; a code of zero is replaced by a generic
  // failure so the error never carries the success code.
  const DWORD code = ::GetLastError();
  return base::make_error(code == 0 ? platform::error::kGenFailure : code,
                          std::string(operation) + " failed (error " + std::to_string(code) + ")");
}

uint32_t modifiers_now() {
  // GetKeyState sets the high bit of its result while the key is down, so this mask tests for a
  // held key.
  constexpr SHORT kDown = static_cast<SHORT>(0x8000);
  uint32_t out = 0;
  if (::GetKeyState(VK_SHIFT) & kDown) out |= modifier::kShift;
  if (::GetKeyState(VK_CONTROL) & kDown) out |= modifier::kControl;
  if (::GetKeyState(VK_MENU) & kDown) out |= modifier::kAlt;
  return out;
}

// The outer rectangle of a window whose client area is `client`.
RECT outer_rect(Rect client, DWORD style, DWORD ex_style) {
  // AdjustWindowRectEx grows the rectangle by the frame and caption of the given styles, so the
  // client area keeps the place and size asked for.
  RECT outer{client.left, client.top, client.right, client.bottom};
  ::AdjustWindowRectEx(&outer, style, FALSE, ex_style);
  return outer;
}

// `size` centred in the work area of the primary screen.
Rect centred_on_screen(Rect size) {
  // The whole screen is kept should the work-area query fail. With a work area of 0..1920 by
  // 0..1040 and a 400 by 300 size, left is 760 and top is 370.
  RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const int left = area.left + (area.right - area.left - size.width()) / 2;
  const int top = area.top + (area.bottom - area.top - size.height()) / 2;
  return Rect::of_size(left, top, size.width(), size.height());
}

class Win32Backend;

// One system window with its own memory bitmap of the last frame; its window procedure turns
// messages into events in the backend's queue.
class Win32Window final : public NativeWindow {
 public:
  Win32Window(Win32Backend& backend, uint32_t id, DWORD style, DWORD ex_style);
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Makes the system's window; false (with the system's error left) when it cannot.
  bool create(const WindowOptions& options, HWND owner, HINSTANCE instance);

  uint32_t id() const override { return id_; }
  void set_title(std::string_view title) override { ::SetWindowTextW(hwnd_, wide(title).c_str()); }
  Rect bounds() const override;
  void set_bounds(Rect bounds) override;
  void set_visible(bool visible) override { ::ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE); }
  void set_opacity(uint8_t opacity) override;
  void set_cursor(Cursor cursor) override;
  void capture_pointer(bool capture) override;
  void present(const Picture& frame) override;
  void balloon_changed(const std::optional<BalloonHint>&) override {}
  void set_taskbar_progress(uint64_t value, uint64_t total) override;
  void set_shape(const WindowShape& shape) override;

  HWND handle() const { return hwnd_; }
  // Messages from WM_NCCREATE on; `hwnd` is the window's handle even before
  // CreateWindowExW returns it.
  LRESULT handle_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  // Only borderless windows are made layered, and this flag picks how frames reach the screen.
  bool layered() const { return (ex_style_ & WS_EX_LAYERED) != 0; }
  bool make_surface(int width, int height);
  void free_surface();
  void show_surface();
  // An event of this window, with the modifier keys held now.
  InputEvent event(InputKind kind) const;
  void queue_pointer(InputKind kind, LPARAM lparam, MouseButton button = MouseButton::kLeft, int clicks = 1);
  void queue_text(wchar_t unit);

  Win32Backend& backend_;
  uint32_t id_;
  DWORD style_;
  DWORD ex_style_;
  // Set at WM_NCCREATE inside CreateWindowExW and cleared at WM_NCDESTROY, so it is null whenever
  // the system window does not exist.
  HWND hwnd_ = nullptr;
  // The last frame, premultiplied, in a bitmap selected into a memory device context.
  HDC surface_dc_ = nullptr;
  HBITMAP surface_ = nullptr;
  // The bitmap the DC held before ours; it is selected back before ours is deleted, since GDI does
  // not delete a bitmap still selected into a DC.
  HGDIOBJ replaced_bitmap_ = nullptr;
  uint8_t* surface_bits_ = nullptr;
  int surface_width_ = 0;
  int surface_height_ = 0;
  // True once a frame was drawn; until then a layered window has no picture to update with a new
  // opacity.
  bool presented_ = false;
  uint8_t opacity_ = kOpaque;
  HCURSOR cursor_ = nullptr;
  bool pointer_inside_ = false;  // a leave notice is asked for
  wchar_t high_surrogate_ = 0;   // the first half of a character typed in two messages
  // Kept so each frame can be given no alpha outside the outline.
  WindowShape shape_;
};

// Owns the wake event and the message-only window, caches cursors and the taskbar interface, and
// collects the events that window procedures queue.
class Win32Backend final : public Backend {
 public:
  // Finer system timers for the life of the backend; the destructor ends them with the same value,
  // as the two calls must match.
  Win32Backend(HINSTANCE instance, HANDLE wake_event, HWND messages)
      : instance_(instance), wake_event_(wake_event), messages_(messages) {
    ::timeBeginPeriod(kTimerResolution);
  }
  ~Win32Backend() override {
    ::timeEndPeriod(kTimerResolution);
    ::DestroyWindow(messages_);
    ::CloseHandle(wake_event_);
  }
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

  BackendKind kind() const override { return BackendKind::kWin32; }

  base::Result<std::unique_ptr<NativeWindow>> create_window(const WindowOptions& options) override {
    // Both kinds keep WS_SYSMENU and WS_MINIMIZEBOX; only framed windows get a caption, and only
    // borderless ones are layered.
    const DWORD style = options.borderless ? WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX
                                           : WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    const DWORD ex_style = options.borderless ? WS_EX_LAYERED : 0;
    // The taskbar button is the first window's: the later ones are owned by it.
    const HWND owner = windows_.empty() ? nullptr : windows_.front()->handle();
    auto window = std::make_unique<Win32Window>(*this, next_id_++, style, ex_style);
    WindowOptions placed = options;
    // Centring replaces only the position; the width and height asked for are kept.
    if (options.centered) placed.bounds = centred_on_screen(options.bounds);
    // create leaves the system's error in place for system_error to read.
    if (!window->create(placed, owner, instance_)) return system_error("making a window");
    return std::unique_ptr<NativeWindow>(std::move(window));
  }

  bool wait(std::optional<Millis> timeout, Clock&) override {
    // The system calls window procedures directly for some messages, so events can be queued
    // outside take_events; these are handed out without sleeping.
    if (!pending_.empty()) return true;
    // INFINITE is the largest DWORD; capping finite timeouts one below it keeps a long timeout
    // from becoming a wait without end, and negative ones become an immediate check.
    constexpr int64_t kLongest = INFINITE - 1;
    const DWORD span = timeout ? static_cast<DWORD>(std::clamp<int64_t>(timeout->count(), 0, kLongest)) : INFINITE;
    ::MsgWaitForMultipleObjectsEx(1, &wake_event_, span, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    return true;
  }

  void wake() override { ::SetEvent(wake_event_); }

  void take_events(std::vector<InputEvent>& out) override {
    MSG message;
    // Dispatching calls window_procedure, which fills pending_; TranslateMessage makes the WM_CHAR
    // messages that queue_text reads.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    // Handed out only after the message queue is empty, so events keep the order in which the
    // system sent them.
    for (InputEvent& event : pending_) out.push_back(std::move(event));
    pending_.clear();
  }

  MessageResult message_box(const MessageBoxRequest& request, NativeWindow* owner) override {
    // The button sets and the results have the system's values already.
    UINT flags = static_cast<UINT>(request.buttons);
    if (request.icon == MessageIcon::kError) flags |= MB_ICONERROR;
    if (request.icon == MessageIcon::kWarning) flags |= MB_ICONWARNING;
    if (request.icon == MessageIcon::kInformation) flags |= MB_ICONINFORMATION;
    if (request.icon == MessageIcon::kQuestion) flags |= MB_ICONQUESTION;
    // MessageBoxW marks the default button by position, so the loop finds where the default result
    // stands: for Yes and No with No as default, MB_DEFBUTTON2 is set.
    static constexpr UINT kDefaultButtons[] = {MB_DEFBUTTON1, MB_DEFBUTTON2, MB_DEFBUTTON3};
    const std::vector<MessageResult> buttons = buttons_of(request.buttons);
    for (size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i] == default_result(request)) flags |= kDefaultButtons[i];
    }
    HWND parent = nullptr;
    // Without an owner, or when the request asks for it, the box is task modal and disables every
    // top-level window of this thread.
    if (owner && !request.task_modal) {
      parent = static_cast<Win32Window*>(owner)->handle();
    } else {
      flags |= MB_TASKMODAL;
    }
    const int pressed = ::MessageBoxW(parent, wide(request.text).c_str(), wide(request.caption).c_str(), flags);
    // MessageBoxW returns 0 when it cannot show the box; the request's default answers then.
    return pressed == 0 ? default_result(request) : static_cast<MessageResult>(pressed);
  }

  std::string clipboard_text() override {
    // Opening fails while another program holds the clipboard; the text is then empty.
    if (!::OpenClipboard(messages_)) return {};
    std::string text;
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
        // The length is bounded by the size of the memory block, so text without a terminator is
        // not read past its end.
        text = narrow(std::wstring_view(chars, ::wcsnlen(chars, ::GlobalSize(data) / sizeof(wchar_t))));
        ::GlobalUnlock(data);
      }
    }
    ::CloseClipboard();
    return text;
  }

  void set_clipboard_text(std::string_view text) override {
    const std::wstring chars = wide(text);
    // The terminator is copied too: "ab" needs 3 wide characters, 6 bytes.
    const size_t bytes = (chars.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory) return;
    void* to = ::GlobalLock(memory);
    if (!to) {
      ::GlobalFree(memory);
      return;
    }
    std::memcpy(to, chars.c_str(), bytes);
    ::GlobalUnlock(memory);
    // Until SetClipboardData succeeds the memory is ours and is freed on each way out.
    if (!::OpenClipboard(messages_)) {
      ::GlobalFree(memory);
      return;
    }
    ::EmptyClipboard();
    if (!::SetClipboardData(CF_UNICODETEXT, memory)) ::GlobalFree(memory);  // else the system owns it
    ::CloseClipboard();
  }

  // Called from window procedures; events wait here until the next take_events.
  void queue(InputEvent event) { pending_.push_back(std::move(event)); }

  // Each kind is loaded once and kept; kinds without a case of their own get the arrow.
  HCURSOR cursor(Cursor kind) {
    auto found = cursors_.find(kind);
    if (found != cursors_.end()) return found->second;
    LPCWSTR name = IDC_ARROW;
    if (kind == Cursor::kHand) name = IDC_HAND;
    if (kind == Cursor::kIBeam) name = IDC_IBEAM;
    if (kind == Cursor::kWait) name = IDC_WAIT;
    if (kind == Cursor::kSizeAll) name = IDC_SIZEALL;
    HCURSOR made = ::LoadCursorW(nullptr, name);  // shared: never destroyed
    cursors_.emplace(kind, made);
    return made;
  }

  // The taskbar's progress interface, made at its first use; null where the system has none.
  ITaskbarList3* taskbar() {
    // Tried once only: after a failure taskbar_ stays null and later calls return null at once.
    if (!taskbar_tried_) {
      taskbar_tried_ = true;
      if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&taskbar_))) ||
          FAILED(taskbar_->HrInit())) {
        // An interface whose HrInit failed is dropped as well.
        taskbar_.Reset();
      }
    }
    return taskbar_.Get();
  }

  // The order decides ownership of new windows: the front entry owns every later one.
  void window_opened(Win32Window& window) { windows_.push_back(&window); }
  void window_closed(Win32Window& window) { std::erase(windows_, &window); }

 private:
  HINSTANCE instance_;
  HANDLE wake_event_;
  HWND messages_;  // owns the clipboard while this program writes it
  uint32_t next_id_ = 1;
  std::vector<Win32Window*> windows_;  // oldest first
  std::vector<InputEvent> pending_;
  std::map<Cursor, HCURSOR> cursors_;
  // Declared before taskbar_, so it is destroyed after it and the interface is released while this
  // scope still lives.
  platform::win32::ComScope com_;
  ComPtr<ITaskbarList3> taskbar_;
  bool taskbar_tried_ = false;
};

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // lpCreateParams is the Win32Window passed as the last argument of CreateWindowExW; storing it
  // lets handle_message run from WM_NCCREATE on. Earlier messages, and every message of the
  // messages window, made with a null parameter, get the default handling.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* window = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!window) return ::DefWindowProcW(hwnd, message, wparam, lparam);
  return window->handle_message(hwnd, message, wparam, lparam);
}

// The cursor starts as the arrow, so WM_SETCURSOR has one to set before any set_cursor.
Win32Window::Win32Window(Win32Backend& backend, uint32_t id, DWORD style, DWORD ex_style)
    : backend_(backend), id_(id), style_(style), ex_style_(ex_style), cursor_(backend.cursor(Cursor::kDefault)) {}

bool Win32Window::create(const WindowOptions& options, HWND owner, HINSTANCE instance) {
  // The bounds asked for are the client area; the system wants the outer rectangle.
  const RECT outer = outer_rect(options.bounds, style_, ex_style_);
  ::CreateWindowExW(ex_style_, kWin32WindowClass, wide(options.title).c_str(), style_, outer.left, outer.top,
                    outer.right - outer.left, outer.bottom - outer.top, owner, nullptr, instance, this);
  // The handle CreateWindowExW returns is not needed: WM_NCCREATE has set hwnd_, and a creation
  // that fails after it clears hwnd_ again at WM_NCDESTROY.
  if (!hwnd_) return false;
  backend_.window_opened(*this);
  return true;
}

Win32Window::~Win32Window() {
  // Clearing the user data first sends the messages of the destruction to the default procedure,
  // so handle_message never runs on an object being destroyed; the window leaves the backend's
  // list here, since WM_NCDESTROY no longer reaches it.
  if (hwnd_) {
    backend_.window_closed(*this);
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd_);
  }
  // The DC outlives free_surface so make_surface can reuse it; it is deleted only here.
  free_surface();
  if (surface_dc_) ::DeleteDC(surface_dc_);
}

Rect Win32Window::bounds() const {
  POINT origin{0, 0};
  RECT client{};
  ::ClientToScreen(hwnd_, &origin);
  ::GetClientRect(hwnd_, &client);
  // GetClientRect always has its top left at 0,0, so right and bottom are the width and height.
  return Rect::of_size(origin.x, origin.y, client.right, client.bottom);
}

void Win32Window::set_bounds(Rect bounds) {
  const RECT outer = outer_rect(bounds, style_, ex_style_);
  const Rect now = this->bounds();
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  // With the size unchanged only the position moves.
  if (now.width() == bounds.width() && now.height() == bounds.height()) flags |= SWP_NOSIZE;
  ::SetWindowPos(hwnd_, nullptr, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top, flags);
}

void Win32Window::set_opacity(uint8_t opacity) {
  opacity_ = opacity;
  // Before the first frame the opacity is only stored, and present applies it; a framed window
  // stores it but never shows it.
  if (layered() && presented_) show_surface();
}

void Win32Window::set_cursor(Cursor cursor) {
  cursor_ = backend_.cursor(cursor);
  // Outside the window and without capture the new cursor waits for the next WM_SETCURSOR.
  if (pointer_inside_ || ::GetCapture() == hwnd_) ::SetCursor(cursor_);
}

void Win32Window::capture_pointer(bool capture) {
  // Released only while this window holds the capture, so another window's capture is left alone.
  if (capture) {
    ::SetCapture(hwnd_);
  } else if (::GetCapture() == hwnd_) {
    ::ReleaseCapture();
  }
}

void Win32Window::present(const Picture& frame) {
  // make_surface reuses the bitmap when the size matches and makes a new one otherwise.
  if (!hwnd_ || frame.empty() || !make_surface(frame.width(), frame.height())) return;
  ::GdiFlush();  // the system is done with the bitmap before it is written
  const size_t bytes = static_cast<size_t>(surface_width_) * surface_height_ * kBytesPerPixel;
  // The stored shape is passed along so the pixels outside the outline get no alpha.
  premultiplied_bgra(frame, shape_, std::span<uint8_t>(surface_bits_, bytes));
  presented_ = true;
  show_surface();
}

void Win32Window::set_taskbar_progress(uint64_t value, uint64_t total) {
  ITaskbarList3* taskbar = backend_.taskbar();
  if (!taskbar || !hwnd_) return;
  // The button belongs to the window that owns this one.
  const HWND button = ::GetAncestor(hwnd_, GA_ROOTOWNER);
  // A total of zero clears the bar.
  if (total == 0) {
    taskbar->SetProgressState(button, TBPF_NOPROGRESS);
    return;
  }
  // The value is capped at the total: 150 of 100 shows a full bar.
  taskbar->SetProgressValue(button, std::min(value, total), total);
}

void Win32Window::set_shape(const WindowShape& shape) {
  // Stored first, so the next present also clears the alpha outside the outline.
  shape_ = shape;
  const std::vector<Rect> runs = shape_runs(shape);
  // RGNDATA is a header followed at once by its rectangles: 5 runs take the header's size plus 5
  // RECTs.
  std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
  RGNDATAHEADER header{};
  header.dwSize = sizeof(RGNDATAHEADER);
  header.iType = RDH_RECTANGLES;
  header.nCount = static_cast<DWORD>(runs.size());
  header.nRgnSize = static_cast<DWORD>(runs.size() * sizeof(RECT));
  header.rcBound = RECT{0, 0, shape.width(), shape.height()};
  std::memcpy(data.data(), &header, sizeof(header));
  for (size_t i = 0; i < runs.size(); ++i) {
    const RECT run{runs[i].left, runs[i].top, runs[i].right, runs[i].bottom};
    std::memcpy(data.data() + sizeof(RGNDATAHEADER) + i * sizeof(RECT), &run, sizeof(RECT));
  }
  HRGN region = ::ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
  // On success the system owns the region; TRUE redraws the window with the new outline.
  if (region && !::SetWindowRgn(hwnd_, region, TRUE)) ::DeleteObject(region);  // else the system owns it
}

bool Win32Window::make_surface(int width, int height) {
  // Same size: the bitmap is reused, and present overwrites it whole.
  if (surface_ && width == surface_width_ && height == surface_height_) return true;
  free_surface();
  // One memory DC per window, made on first need and kept across sizes.
  if (!surface_dc_) surface_dc_ = ::CreateCompatibleDC(nullptr);
  if (!surface_dc_) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the first row in memory the top one.
  info.bmiHeader.biHeight = -height;  // rows top down, as in a Picture
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(8 * kBytesPerPixel);
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // CreateDIBSection fills bits with the bitmap's memory, which present writes into directly.
  surface_ = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!surface_) return false;
  surface_bits_ = static_cast<uint8_t*>(bits);
  surface_width_ = width;
  surface_height_ = height;
  replaced_bitmap_ = ::SelectObject(surface_dc_, surface_);
  return true;
}

void Win32Window::free_surface() {
  // The stored size stays, but a null surface_ makes the next make_surface build again.
  if (!surface_) return;
  ::SelectObject(surface_dc_, replaced_bitmap_);
  ::DeleteObject(surface_);
  surface_ = nullptr;
  surface_bits_ = nullptr;
}

void Win32Window::show_surface() {
  // A framed window is copied from the bitmap at WM_PAINT; InvalidateRect only asks for one.
  if (!layered()) {
    ::InvalidateRect(hwnd_, nullptr, FALSE);
    return;
  }
  SIZE size{surface_width_, surface_height_};
  POINT origin{0, 0};
  // The constant alpha scales every pixel by the window's opacity on top of each pixel's own
  // alpha, which AC_SRC_ALPHA makes the system read.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity_, AC_SRC_ALPHA};
  ::UpdateLayeredWindow(hwnd_, nullptr, nullptr, &size, surface_dc_, &origin, 0, &blend, ULW_ALPHA);
}

InputEvent Win32Window::event(InputKind kind) const {
  InputEvent out;
  out.kind = kind;
  out.window = id_;
  out.modifiers = modifiers_now();
  return out;
}

void Win32Window::queue_pointer(InputKind kind, LPARAM lparam, MouseButton button, int clicks) {
  InputEvent event = this->event(kind);
  // GET_X_LPARAM keeps the sign, so a captured pointer left of or above the window gives negative
  // client coordinates.
  event.at = Point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  POINT screen{event.at.x, event.at.y};
  ::ClientToScreen(hwnd_, &screen);
  event.screen = Point{screen.x, screen.y};
  event.button = button;
  event.clicks = clicks;
  backend_.queue(std::move(event));
}

void Win32Window::queue_text(wchar_t unit) {
  std::wstring typed;
  // A character outside the basic plane comes in two WM_CHAR messages, e.g. U+1F600 as 0xD83D then
  // 0xDE00; the first half waits for the second.
  if (IS_HIGH_SURROGATE(unit)) {
    high_surrogate_ = unit;
    return;
  }
  if (IS_LOW_SURROGATE(unit)) {
    // A second half without a first is dropped.
    if (high_surrogate_ == 0) return;
    typed = {high_surrogate_, unit};
  } else {
    constexpr wchar_t kFirstPrintable = 0x20;
    constexpr wchar_t kDelete = 0x7F;
    if (unit < kFirstPrintable || unit == kDelete) return;  // keys that the key events carry
    typed = {unit};
  }
  // Cleared after each character, so a stored first half is never paired with a later, unrelated
  // one.
  high_surrogate_ = 0;
  InputEvent event = this->event(InputKind::kText);
  event.text = narrow(typed);
  backend_.queue(std::move(event));
}

LRESULT Win32Window::handle_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE:
      // The earliest message that reaches this object, before CreateWindowExW returns the handle.
      hwnd_ = hwnd;
      break;
    case WM_NCDESTROY:
      // The owner's end takes its owned windows with it.
      backend_.window_closed(*this);
      hwnd_ = nullptr;
      break;
    case WM_MOUSEMOVE:
      // A leave notice is asked for once per entry; the system sends one WM_MOUSELEAVE and stops
      // tracking, so that message clears the flag and the next move asks again.
      if (!pointer_inside_) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd_, 0};
        pointer_inside_ = ::TrackMouseEvent(&track) != FALSE;
      }
      queue_pointer(InputKind::kPointerMove, lparam);
      return 0;
    case WM_MOUSELEAVE:
      pointer_inside_ = false;
      backend_.queue(event(InputKind::kPointerLeave));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      queue_pointer(InputKind::kPointerDown, lparam, MouseButton::kLeft, message == WM_LBUTTONDBLCLK ? kTwoClicks : 1);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      queue_pointer(InputKind::kPointerDown, lparam, MouseButton::kRight, message == WM_RBUTTONDBLCLK ? kTwoClicks : 1);
      return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      queue_pointer(InputKind::kPointerDown, lparam, MouseButton::kMiddle, message == WM_MBUTTONDBLCLK ? kTwoClicks : 1);
      return 0;
    case WM_LBUTTONUP:
      queue_pointer(InputKind::kPointerUp, lparam, MouseButton::kLeft);
      return 0;
    case WM_RBUTTONUP:
      queue_pointer(InputKind::kPointerUp, lparam, MouseButton::kRight);
      return 0;
    case WM_MBUTTONUP:
      queue_pointer(InputKind::kPointerUp, lparam, MouseButton::kMiddle);
      return 0;
    case WM_MOUSEWHEEL: {
      // The wheel's point is on the screen; the system counts 120 a notch, as we do.
      POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      ::ScreenToClient(hwnd_, &at);
      InputEvent wheel = event(InputKind::kWheel);
      wheel.at = Point{at.x, at.y};
      wheel.screen = Point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      // Positive away from the user, one notch being 120.
      wheel.wheel = GET_WHEEL_DELTA_WPARAM(wparam);
      backend_.queue(std::move(wheel));
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
      InputEvent key = event(down ? InputKind::kKeyDown : InputKind::kKeyUp);
      // wparam is the system's virtual-key code, passed on unchanged.
      key.key = static_cast<int>(wparam);
      backend_.queue(std::move(key));
      // The system keys keep their meaning (Alt+F4 asks to close the window).
      if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) break;
      return 0;
    }
    case WM_CHAR:
      queue_text(static_cast<wchar_t>(wparam));
      return 0;
    case WM_CLOSE:
      // Closing is left to the application: returning 0 keeps DefWindowProc from destroying the
      // window.
      backend_.queue(event(InputKind::kClose));
      return 0;
    case WM_SETCURSOR:
      // Over the frame and other non-client parts the default handling picks the cursor.
      if (LOWORD(lparam) == HTCLIENT) {
        ::SetCursor(cursor_);
        return TRUE;
      }
      break;
    case WM_ERASEBKGND:
      return 1;  // every pixel comes from the frame
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // BeginPaint validates the area even without a bitmap, so the paint request does not repeat.
      HDC dc = ::BeginPaint(hwnd_, &paint);
      if (dc && surface_) ::BitBlt(dc, 0, 0, surface_width_, surface_height_, surface_dc_, 0, 0, SRCCOPY);
      ::EndPaint(hwnd_, &paint);
      return 0;
    }
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

base::Result<std::unique_ptr<Backend>> make_win32_backend() {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  // CS_DBLCLKS makes the system send the DBLCLK messages counted as two clicks.
  window_class.style = CS_DBLCLKS;
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = instance;
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kWin32WindowClass;
  // A class registered by an earlier backend in this process is used as it is.
  if (!::RegisterClassExW(&window_class) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return system_error("registering the window class");
  }
  // Resets itself and starts unset, so each SetEvent releases one wait.
  HANDLE wake_event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!wake_event) return system_error("making the wake-up event");
  // A message-only window, never shown, that owns the clipboard; made with no create parameter,
  // its messages take the default handling.
  HWND messages =
      ::CreateWindowExW(0, kWin32WindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  if (!messages) {
    base::Error error = system_error("making the clipboard window");
    ::CloseHandle(wake_event);
    return error;
  }
  return std::unique_ptr<Backend>(std::make_unique<Win32Backend>(instance, wake_event, messages));
}

}  // namespace varnel::ui
