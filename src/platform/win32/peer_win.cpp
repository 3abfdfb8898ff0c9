// Peers on Windows: top-level windows found by class and title and reached with
// SendMessageTimeoutW. A receiving window is a hidden top-level window of its own class
// (not a message-only window, which FindWindowW does not see); its procedure hands the
// messages that arrive during a dispatch to that dispatch's handler. Messages sent to it
// at other times are answered 0, as a window without a handler for them would.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "base/text.h"
#include "platform/peer.h"
#include "platform/win32/wide.h"

namespace varnel::platform {

namespace {

using win32::wide;
using Clock = std::chrono::steady_clock;

// Rounds up, so 0.2 ms left gives 1. The clamp turns a past deadline into 0 and keeps the wait
// below INFINITE.
DWORD remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<DWORD>(std::clamp<long long>(left, 0, INFINITE - 1));
}

// create must succeed before dispatch. handler_ and handled_ are shared between dispatch and
// procedure, which runs inside PeekMessageW or DispatchMessageW on the same thread.
class HiddenWindow final : public PeerWindow {
 public:
  HiddenWindow() = default;
  ~HiddenWindow() override {
    if (window_ != nullptr) ::DestroyWindow(window_);
  }

  base::Status create(const std::wstring& window_class, const std::wstring& title) {
    WNDCLASSEXW description{};
    description.cbSize = sizeof(description);
    description.lpfnWndProc = &HiddenWindow::procedure;
    description.hInstance = ::GetModuleHandleW(nullptr);
    description.lpszClassName = window_class.c_str();
    // An existing class is reused, so later windows of the same class share its first
    // registration.
    if (::RegisterClassExW(&description) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      return base::make_error(::GetLastError(), "cannot register the window class");
    }
    window_ = ::CreateWindowExW(0, window_class.c_str(), title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                description.hInstance, nullptr);
    if (window_ == nullptr) return base::make_error(::GetLastError(), "cannot create the window");
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return base::Status();
  }

  // Handles at most one user message per call. Returns true once it is handled, or false when the
  // timeout passes first.
  base::Result<bool> dispatch(std::chrono::milliseconds timeout, const Handler& handler) override {
    const Clock::time_point deadline = Clock::now() + timeout;
    handler_ = &handler;
    handled_ = false;
    while (!handled_) {
      MSG message{};
      // Sent messages are delivered inside PeekMessageW; posted ones are dispatched here.
      while (!handled_ && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
      }
      // MWMO_INPUTAVAILABLE wakes the wait even for input that an earlier peek had already seen.
      if (handled_ || remaining_ms(deadline) == 0) break;
      ::MsgWaitForMultipleObjectsEx(0, nullptr, remaining_ms(deadline), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    // Cleared so messages arriving after dispatch returns are answered 0 rather than reaching a
    // handler that no longer exists.
    handler_ = nullptr;
    return handled_;
  }

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<HiddenWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages below WM_USER, and any that arrive before the object is attached, get the default
    // handling.
    if (self == nullptr || message < WM_USER) return ::DefWindowProcW(window, message, wparam, lparam);
    // After the first user message in a dispatch, later ones get 0 until the next dispatch.
    if (self->handler_ == nullptr || self->handled_) return 0;
    self->handled_ = true;
    // The system does not say which process sent a message.
    return static_cast<LRESULT>((*self->handler_)(
        PeerMessage{message, static_cast<uint32_t>(wparam), static_cast<uint32_t>(lparam)}, PeerSender{0}));
  }

  HWND window_ = nullptr;
  const Handler* handler_ = nullptr;
  bool handled_ = false;
};

}  // namespace

base::Result<PeerReply> send_peer_message(const PeerAddress& to, const PeerMessage& message,
                                          std::chrono::milliseconds timeout) {
  const std::wstring window_class = wide(to.window_class);
  const std::wstring title = to.title ? wide(*to.title) : std::wstring();
  // Without a title, the first window of the class matches whatever its title.
  HWND window = ::FindWindowW(window_class.c_str(), to.title ? title.c_str() : nullptr);
  if (window == nullptr) return base::make_error(error::kInvalidWindowHandle, "no window of class " + to.window_class);
  DWORD_PTR answer = 0;
  // Negative timeouts become 0, and large ones stay below INFINITE.
  const UINT wait = static_cast<UINT>(std::clamp<long long>(timeout.count(), 0, INFINITE - 1));
  // SMTO_ABORTIFHUNG returns at once when the target thread is hung, rather than waiting out the
  // timeout.
  if (::SendMessageTimeoutW(window, message.message, message.wparam, message.lparam, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                            wait, &answer) == 0) {
    if (::GetLastError() == ERROR_TIMEOUT) {
      return base::make_error(error::kTimeout, "the window of class " + to.window_class + " did not answer in time");
    }
    // Every failure other than a timeout is treated as the window being gone.
    return base::make_error(error::kInvalidWindowHandle, "the window of class " + to.window_class + " is gone");
  }
  // Read after the reply; it names the process that owns the receiving window.
  DWORD process_id = 0;
  ::GetWindowThreadProcessId(window, &process_id);
  return PeerReply{static_cast<uint32_t>(answer), static_cast<uint32_t>(process_id)};
}

base::Result<std::unique_ptr<PeerWindow>> PeerWindow::open(const std::string& window_class, const std::string& title) {
  const std::wstring wide_class = wide(window_class);
  const std::wstring wide_title = wide(title);
  // Refuses a second receiver with the same class and title, since FindWindowW would reach only
  // one of them.
  if (::FindWindowW(wide_class.c_str(), wide_title.c_str()) != nullptr) {
    return base::make_error(base::error::kAlreadyExists,
                            "a window of class " + window_class + " and title " + title + " exists");
  }
  auto window = std::make_unique<HiddenWindow>();
  if (auto created = window->create(wide_class, wide_title); !created) return created.error();
  return std::unique_ptr<PeerWindow>(std::move(window));
}

}  // namespace varnel::platform
