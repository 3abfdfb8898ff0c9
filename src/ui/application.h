#pragma once
// The window thread's application: the backend, the text engine, the clock and timers, the
// windows, and the event loop. Windows and controls must not outlive it.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "base/result.h"
#include "ui/backend.h"
#include "ui/clock.h"
#include "ui/message_box.h"
#include "ui/text.h"
#include "ui/timers.h"

namespace varnel::ui {

class Window;

class Application {
 public:
  Application(std::unique_ptr<Backend> backend, std::unique_ptr<TextEngine> text,
              std::unique_ptr<Clock> clock = std::make_unique<SteadyClock>());
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  Backend& backend() { return *backend_; }
  TextEngine& text() { return *text_; }
  Clock& clock() { return *clock_; }
  TimerService& timers() { return timers_; }

  // A hidden window; show() puts it on the screen.
  base::Result<std::unique_ptr<Window>> create_window(const WindowOptions& options);

  // Handles input, timers and repaints until quit(), or until the backend can give no more
  // input and no timer runs. A quit() asked for before the run ends it after one turn.
  void run();
  void quit();
  bool quitting() const { return quitting_; }

  // Lets through what is pending (input, posted tasks, due timers, repaints) without
  // waiting; long work on the window thread calls it so that the windows stay alive.
  void process_pending_events();

  // Shows the window and runs the loop until it is hidden, its modal result is set, or the
  // application quits; meanwhile input to every other window is dropped. Returns the modal
  // result (0 when none was set). The window must stay alive until this returns.
  int show_modal(Window& window);
  Window* modal() const { return modal_; }

  // Runs `task` on the window thread at its next turn; callable from any thread.
  void post(std::function<void()> task);

  // A modal message box; `owner` is the window it belongs to (none: task-modal).
  MessageResult message_box(const MessageBoxRequest& request, Window* owner = nullptr);

 private:
  friend class Window;
  void add(Window& window) { windows_.push_back(&window); }
  void remove(Window& window);
  Window* window_by_id(uint32_t id) const;

  std::unique_ptr<Backend> backend_;
  std::unique_ptr<TextEngine> text_;
  std::unique_ptr<Clock> clock_;
  TimerService timers_;
  std::vector<Window*> windows_;
  Window* modal_ = nullptr;
  bool quitting_ = false;

  std::mutex posted_mutex_;
  std::vector<std::function<void()>> posted_;
};

// An application on the backend of that kind, with the system's text engine.
base::Result<std::unique_ptr<Application>> make_application(BackendKind kind);

}  // namespace varnel::ui
