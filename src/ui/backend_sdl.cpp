// SDL2 windows. Frames are copied to the window surface whole; SDL's own renderer is not
// needed, since every pixel comes from our canvas.
//
// SDL turns SIGINT and SIGTERM into a quit event; it reaches the application as a close of
// every window, so that `timeout`, `kill` or Ctrl+C ends a run as a close button would. SDL's
// own quit after the last window's close is turned off: that close is reported already.
#include "ui/backend_sdl.h"

#include <SDL.h>
#include <SDL_shape.h>
#include <dlfcn.h>

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnel::ui {

namespace {

// SDL2 and what it pulls in (X11, Wayland, sound) take about 20 ms to load at every start, and
// runs without a window (unattended, hidden) never need them: the library is loaded when the
// first window backend is made, and stays for the rest of the process.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// Every SDL function used here, called through sdl() once make_sdl_backend found them all.
#define SDL_ENTRY_POINTS(X) X(CaptureMouse) X(CreateRGBSurfaceWithFormat) X(CreateRGBSurfaceWithFormatFrom) \
  X(CreateShapedWindow) X(CreateSystemCursor) X(CreateWindow) X(DestroyWindow) X(FreeCursor) X(FreeSurface) \
  X(GetClipboardText) X(GetCurrentVideoDriver) X(GetError) X(GetGlobalMouseState) X(GetModState) X(GetMouseState) \
  X(GetWindowID) X(GetWindowPosition) X(GetWindowSize) X(GetWindowSurface) X(HideWindow) X(InitSubSystem) \
  X(IsShapedWindow) X(PollEvent) X(PushEvent) X(QuitSubSystem) X(RegisterEvents) X(ResetHint) X(SetClipboardText) \
  X(SetCursor) X(SetHint) X(SetSurfaceBlendMode) X(SetWindowOpacity) X(SetWindowPosition) X(SetWindowShape) \
  X(SetWindowSize) X(SetWindowTitle) X(ShowMessageBox) X(ShowWindow) X(UpdateWindowSurface) X(UpperBlit) \
  X(WaitEvent) X(WaitEventTimeout) X(free)

struct SdlLibrary {
#define SDL_ENTRY_POINT(name) decltype(&::SDL_##name) name = nullptr;
  SDL_ENTRY_POINTS(SDL_ENTRY_POINT)
#undef SDL_ENTRY_POINT
  std::string failure;  // why the library could not be had
};

const SdlLibrary& sdl() {
  static const SdlLibrary loaded = [] {
    SdlLibrary library;
    void* handle = ::dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      library.failure = std::string("the window library ") + kSdlLibrary + " cannot be loaded: " + ::dlerror();
      return library;
    }
    std::string missing;
#define SDL_ENTRY_POINT(name)                                                              \
  library.name = reinterpret_cast<decltype(library.name)>(::dlsym(handle, "SDL_" #name)); \
  if (library.name == nullptr && missing.empty()) missing = "SDL_" #name;
    SDL_ENTRY_POINTS(SDL_ENTRY_POINT)
#undef SDL_ENTRY_POINT
    if (!missing.empty()) library.failure = std::string("the window library ") + kSdlLibrary + " lacks " + missing;
    return library;
  }();
  return loaded;
}

constexpr int kFunctionKeys = 12;
constexpr std::string_view kX11Driver = "x11";

uint32_t modifiers_now() {
  const SDL_Keymod mod = sdl().GetModState();
  uint32_t out = 0;
  if (mod & KMOD_SHIFT) out |= modifier::kShift;
  if (mod & KMOD_CTRL) out |= modifier::kControl;
  if (mod & KMOD_ALT) out |= modifier::kAlt;
  return out;
}

int virtual_key(SDL_Keycode code) {
  if (code >= SDLK_a && code <= SDLK_z) return 'A' + (code - SDLK_a);
  if (code >= SDLK_0 && code <= SDLK_9) return '0' + (code - SDLK_0);
  if (code >= SDLK_F1 && code < SDLK_F1 + kFunctionKeys) return key::kF1 + (code - SDLK_F1);
  static const std::map<SDL_Keycode, int> kKeys{
      {SDLK_BACKSPACE, key::kBack}, {SDLK_TAB, key::kTab},       {SDLK_RETURN, key::kReturn},
      {SDLK_KP_ENTER, key::kReturn}, {SDLK_ESCAPE, key::kEscape}, {SDLK_SPACE, key::kSpace},
      {SDLK_PAGEUP, key::kPageUp},  {SDLK_PAGEDOWN, key::kPageDown}, {SDLK_END, key::kEnd},
      {SDLK_HOME, key::kHome},      {SDLK_LEFT, key::kLeft},     {SDLK_UP, key::kUp},
      {SDLK_RIGHT, key::kRight},    {SDLK_DOWN, key::kDown},     {SDLK_DELETE, key::kDelete},
  };
  const auto found = kKeys.find(code);
  return found == kKeys.end() ? 0 : found->second;
}

MouseButton mouse_button(uint8_t button) {
  if (button == SDL_BUTTON_RIGHT) return MouseButton::kRight;
  if (button == SDL_BUTTON_MIDDLE) return MouseButton::kMiddle;
  return MouseButton::kLeft;
}

Point screen_pointer() {
  Point p;
  sdl().GetGlobalMouseState(&p.x, &p.y);
  return p;
}

class SdlBackend;

class SdlWindow final : public NativeWindow {
 public:
  SdlWindow(SdlBackend& backend, SDL_Window* window);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  uint32_t id() const override { return sdl().GetWindowID(window_); }
  void set_title(std::string_view title) override { sdl().SetWindowTitle(window_, std::string(title).c_str()); }
  Rect bounds() const override {
    Rect r;
    int w = 0, h = 0;
    sdl().GetWindowPosition(window_, &r.left, &r.top);
    sdl().GetWindowSize(window_, &w, &h);
    return Rect::of_size(r.left, r.top, w, h);
  }
  void set_bounds(Rect bounds) override {
    sdl().SetWindowPosition(window_, bounds.left, bounds.top);
    // A new size takes a shaped window's outline away until the next one comes, and moves
    // the window off the screen until then: only a real change of size is passed on.
    int w = 0, h = 0;
    sdl().GetWindowSize(window_, &w, &h);
    if (w != bounds.width() || h != bounds.height()) sdl().SetWindowSize(window_, bounds.width(), bounds.height());
  }
  void set_visible(bool visible) override {
    if (visible) {
      sdl().ShowWindow(window_);
    } else {
      sdl().HideWindow(window_);
    }
  }
  // Without a compositor the system may not support it; the window then stays opaque.
  void set_opacity(uint8_t opacity) override {
    sdl().SetWindowOpacity(window_, static_cast<float>(opacity) / static_cast<float>(kOpaque));
  }
  void set_cursor(Cursor cursor) override;
  void capture_pointer(bool capture) override { sdl().CaptureMouse(capture ? SDL_TRUE : SDL_FALSE); }
  void present(const Picture& frame) override {
    SDL_Surface* target = sdl().GetWindowSurface(window_);
    if (!target || frame.empty()) return;
    SDL_Surface* source = sdl().CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(frame.bytes().data()), frame.width(), frame.height(), static_cast<int>(8 * kBytesPerPixel),
        static_cast<int>(frame.stride()), SDL_PIXELFORMAT_RGBA32);
    if (!source) return;
    sdl().SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    sdl().UpperBlit(source, nullptr, target, nullptr);
    sdl().FreeSurface(source);
    sdl().UpdateWindowSurface(window_);
  }
  void balloon_changed(const std::optional<BalloonHint>&) override {}
  // The desktops of Linux share no taskbar progress that every one of them shows.
  void set_taskbar_progress(uint64_t, uint64_t) override {}
  // SDL cuts the window to the opaque pixels of a surface of the window's size.
  void set_shape(const WindowShape& shape) override {
    if (!sdl().IsShapedWindow(window_) || shape.width() <= 0 || shape.height() <= 0) return;
    SDL_Surface* mask = sdl().CreateRGBSurfaceWithFormat(0, shape.width(), shape.height(),
                                                       static_cast<int>(8 * kBytesPerPixel), SDL_PIXELFORMAT_RGBA32);
    if (!mask) return;
    for (int y = 0; y < shape.height(); ++y) {
      auto* row = static_cast<uint8_t*>(mask->pixels) + static_cast<ptrdiff_t>(y) * mask->pitch;
      for (int x = 0; x < shape.width(); ++x) {
        row[x * kBytesPerPixel + kAlpha] = shape.contains(Point{x, y}) ? kOpaque : 0;
      }
    }
    SDL_WindowShapeMode mode{};
    mode.mode = ShapeModeBinarizeAlpha;
    mode.parameters.binarizationCutoff = 1;
    sdl().SetWindowShape(window_, mask, &mode);
    sdl().FreeSurface(mask);
  }

  SDL_Window* handle() const { return window_; }

 private:
  SdlBackend& backend_;
  SDL_Window* window_;
};

class SdlBackend final : public Backend {
 public:
  SdlBackend() : wake_event_(sdl().RegisterEvents(1)) {}
  ~SdlBackend() override {
    for (auto& [kind, cursor] : cursors_) sdl().FreeCursor(cursor);
    sdl().QuitSubSystem(SDL_INIT_VIDEO);
  }
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  BackendKind kind() const override { return BackendKind::kSdl; }

  base::Result<std::unique_ptr<NativeWindow>> create_window(const WindowOptions& options) override {
    uint32_t flags = SDL_WINDOW_HIDDEN;
    if (options.borderless) flags |= SDL_WINDOW_BORDERLESS;
    const int x = options.centered ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : options.bounds.left;
    const int y = options.centered ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : options.bounds.top;
    SDL_Window* window = nullptr;
    if (options.transparent_color) {
      // Made at the origin: SDL moves a shaped window to a position given here when its
      // first shape arrives, which would undo every move made before that.
      window = sdl().CreateShapedWindow(options.title.c_str(), 0, 0, static_cast<unsigned>(options.bounds.width()),
                                      static_cast<unsigned>(options.bounds.height()), flags);
      if (window) sdl().SetWindowPosition(window, x, y);
    }
    // A video driver without shaped windows still shows the window, as a rectangle.
    if (!window) {
      window = sdl().CreateWindow(options.title.c_str(), x, y, options.bounds.width(), options.bounds.height(), flags);
    }
    if (!window) return base::make_error(base::error::kInvalidHandle, std::string("no window: ") + sdl().GetError());
    return std::unique_ptr<NativeWindow>(std::make_unique<SdlWindow>(*this, window));
  }

  bool wait(std::optional<Millis> timeout, Clock&) override {
    if (timeout) {
      sdl().WaitEventTimeout(nullptr, static_cast<int>(timeout->count()));
    } else {
      sdl().WaitEvent(nullptr);
    }
    return true;
  }

  void wake() override {
    SDL_Event event{};
    event.type = wake_event_;
    sdl().PushEvent(&event);
  }

  void take_events(std::vector<InputEvent>& out) override {
    SDL_Event e;
    while (sdl().PollEvent(&e)) {
      if (e.type == SDL_QUIT) {
        close_every_window(out);
      } else {
        convert(e, out);
      }
    }
  }

  MessageResult message_box(const MessageBoxRequest& request, NativeWindow* owner) override {
    const std::vector<MessageResult> results = buttons_of(request.buttons);
    const MessageResult fallback = default_result(request);
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (const MessageResult result : results) {
      uint32_t flags = 0;
      if (result == fallback) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      if (result == MessageResult::kCancel || (result == MessageResult::kNo && results.size() == 2)) {
        flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      }
      buttons.push_back(SDL_MessageBoxButtonData{flags, static_cast<int>(result), button_caption(result).data()});
    }
    uint32_t flags = SDL_MESSAGEBOX_INFORMATION;
    if (request.icon == MessageIcon::kError) flags = SDL_MESSAGEBOX_ERROR;
    if (request.icon == MessageIcon::kWarning) flags = SDL_MESSAGEBOX_WARNING;
    const SDL_MessageBoxData data{flags,
                                  owner ? static_cast<SdlWindow*>(owner)->handle() : nullptr,
                                  request.caption.c_str(),
                                  request.text.c_str(),
                                  static_cast<int>(buttons.size()),
                                  buttons.data(),
                                  nullptr};
    int pressed = -1;
    if (sdl().ShowMessageBox(&data, &pressed) != 0 || pressed < 0) return fallback;
    return static_cast<MessageResult>(pressed);
  }

  std::string clipboard_text() override {
    char* text = sdl().GetClipboardText();  // "" when there is none, never null unless out of memory
    if (!text) return {};
    std::string out(text);
    sdl().free(text);
    return out;
  }

  void set_clipboard_text(std::string_view text) override { sdl().SetClipboardText(std::string(text).c_str()); }

  SDL_Cursor* cursor(Cursor kind) {
    static constexpr std::array<std::pair<Cursor, SDL_SystemCursor>, 5> kSystem{{
        {Cursor::kDefault, SDL_SYSTEM_CURSOR_ARROW},
        {Cursor::kHand, SDL_SYSTEM_CURSOR_HAND},
        {Cursor::kIBeam, SDL_SYSTEM_CURSOR_IBEAM},
        {Cursor::kWait, SDL_SYSTEM_CURSOR_WAIT},
        {Cursor::kSizeAll, SDL_SYSTEM_CURSOR_SIZEALL},
    }};
    auto found = cursors_.find(kind);
    if (found != cursors_.end()) return found->second;
    SDL_SystemCursor system = SDL_SYSTEM_CURSOR_ARROW;
    for (const auto& [ours, theirs] : kSystem) {
      if (ours == kind) system = theirs;
    }
    SDL_Cursor* made = sdl().CreateSystemCursor(system);
    if (made) cursors_.emplace(kind, made);
    return made;
  }

  void window_opened(uint32_t id) { windows_.push_back(id); }
  void window_closed(uint32_t id) { std::erase(windows_, id); }

 private:
  static void convert(const SDL_Event& e, std::vector<InputEvent>& out) {
    InputEvent event;
    event.modifiers = modifiers_now();
    switch (e.type) {
      case SDL_MOUSEMOTION:
        event.kind = InputKind::kPointerMove;
        event.window = e.motion.windowID;
        event.at = Point{e.motion.x, e.motion.y};
        event.screen = screen_pointer();
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        event.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputKind::kPointerDown : InputKind::kPointerUp;
        event.window = e.button.windowID;
        event.at = Point{e.button.x, e.button.y};
        event.screen = screen_pointer();
        event.button = mouse_button(e.button.button);
        event.clicks = e.button.clicks;
        break;
      case SDL_MOUSEWHEEL:
        event.kind = InputKind::kWheel;
        event.window = e.wheel.windowID;
        sdl().GetMouseState(&event.at.x, &event.at.y);
        event.screen = screen_pointer();
        event.wheel = (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y) * kWheelNotch;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        event.kind = e.type == SDL_KEYDOWN ? InputKind::kKeyDown : InputKind::kKeyUp;
        event.window = e.key.windowID;
        event.key = virtual_key(e.key.keysym.sym);
        if (event.key == 0) return;
        break;
      case SDL_TEXTINPUT:
        event.kind = InputKind::kText;
        event.window = e.text.windowID;
        event.text = e.text.text;
        break;
      case SDL_WINDOWEVENT:
        event.window = e.window.windowID;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          event.kind = InputKind::kClose;
        } else if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
          event.kind = InputKind::kPointerLeave;
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          event.kind = InputKind::kExpose;
        } else {
          return;
        }
        break;
      default:
        return;
    }
    out.push_back(std::move(event));
  }

  void close_every_window(std::vector<InputEvent>& out) const {
    for (const uint32_t id : windows_) {
      InputEvent event;
      event.kind = InputKind::kClose;
      event.window = id;
      out.push_back(std::move(event));
    }
  }

  uint32_t wake_event_;
  std::map<Cursor, SDL_Cursor*> cursors_;
  std::vector<uint32_t> windows_;  // ids of the open windows, oldest first
};

SdlWindow::SdlWindow(SdlBackend& backend, SDL_Window* window) : backend_(backend), window_(window) {
  backend_.window_opened(id());
}

SdlWindow::~SdlWindow() {
  backend_.window_closed(id());
  sdl().DestroyWindow(window_);
}

void SdlWindow::set_cursor(Cursor cursor) {
  if (SDL_Cursor* c = backend_.cursor(cursor)) sdl().SetCursor(c);
}

}  // namespace

base::Result<std::unique_ptr<Backend>> make_sdl_backend() {
  if (!sdl().failure.empty()) return base::make_error(base::error::kInvalidHandle, sdl().failure);
  sdl().SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // A click into a window that is just getting the focus (a window that opened under the
  // pointer) is a click, as on Windows; SDL would drop it.
  sdl().SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return base::make_error(base::error::kInvalidHandle, std::string("no display: ") + sdl().GetError());
  }
  // X11 windows have a surface of their own that goes straight to the server: our frames are
  // drawn already, and a GL renderer under it would only load a GL stack to copy them. Other
  // drivers may have no such surface and keep SDL's choice. Read at the first window.
  const char* driver = sdl().GetCurrentVideoDriver();
  if (driver && std::string_view(driver) == kX11Driver) {
    sdl().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  } else {
    sdl().ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
  }
  return std::unique_ptr<Backend>(std::make_unique<SdlBackend>());
}

}  // namespace varnel::ui
