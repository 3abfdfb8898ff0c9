/*
 * Runs the window thread's event loop. Each turn takes the backend's input and hands it to the
 * window whose native id matches, runs the tasks posted from other threads, fires due timers, then
 * repaints the windows that ask for it. Windows join and leave the list through add and remove,
 * which Window reaches as a friend. While a modal window is set, input to the others is filtered,
 * and show_modal nests its own loop inside run's. The backend's wait decides when the next turn
 * starts and when a loop ends for lack of input.
 */
#include "ui/application.h"

#include <algorithm>

#include "ui/window.h"

namespace varnel::ui {

Application::Application(std::unique_ptr<Backend> backend, std::unique_ptr<TextEngine> text,
                         std::unique_ptr<Clock> clock)
    : backend_(std::move(backend)), text_(std::move(text)), clock_(std::move(clock)), timers_(*clock_) {}

Application::~Application() = default;

base::Result<std::unique_ptr<Window>> Application::create_window(const WindowOptions& options) {
  base::Result<std::unique_ptr<NativeWindow>> native = backend_->create_window(options);
  if (!native) return native.error();
  return std::make_unique<Window>(*this, std::move(*native), options.transparent_color);
}

void Application::run() {
  while (true) {
    process_pending_events();
    if (quitting_) break;
    // A false wait means no input can come again; one last turn lets through what arrived
    // meanwhile before the loop ends.
    if (!backend_->wait(timers_.time_to_next(), *clock_)) {
      process_pending_events();
      break;
    }
  }
}

void Application::quit() {
  quitting_ = true;
  // Wakes a wait in progress so the loop reaches its quitting_ check without waiting for input or
  // a timer.
  backend_->wake();
}

void Application::process_pending_events() {
  // A handler may itself let events through; what it takes is already gone from the backend.
  std::vector<InputEvent> events;
  backend_->take_events(events);
  for (const InputEvent& event : events) {
    Window* window = window_by_id(event.window);
    if (!window) continue;
    // Behind a modal window the others only repaint and hear the system's close requests
    // (ending the program closes every window, the modal one's owner too).
    if (modal_ && window != modal_ && event.kind != InputKind::kExpose && event.kind != InputKind::kClose) continue;
    window->dispatch(event);
  }
  std::vector<std::function<void()>> posted;
  {
    std::lock_guard lock(posted_mutex_);
    // Swapping under the lock lets the tasks run without holding the mutex; a task that posts
    // another puts it in posted_ for the next turn.
    posted.swap(posted_);
  }
  for (const auto& task : posted) task();
  timers_.fire_due();
  // Walks a copy of the list so that a paint which adds or removes a window does not change the
  // vector being looped over.
  for (Window* window : std::vector<Window*>(windows_)) {
    if (window_by_id(window->native().id()) && window->needs_paint()) window->paint();
  }
}

int Application::show_modal(Window& window) {
  // Keeping the outer modal window lets calls nest: the inner one puts the outer one back when it
  // ends.
  Window* const outer = modal_;
  modal_ = &window;
  // Clears a result left from an earlier showing, which would otherwise end the loop before the
  // first wait.
  window.set_modal_result(0);
  window.show();
  const auto done = [&] { return quitting_ || !window.shown() || window.modal_result() != 0; };
  while (true) {
    process_pending_events();
    // Checking done before waiting lets a handler that hides the window or sets its result end the
    // loop without one more wait.
    if (done() || !backend_->wait(timers_.time_to_next(), *clock_)) break;
  }
  modal_ = outer;
  window.hide();
  return window.modal_result();
}

void Application::post(std::function<void()> task) {
  {
    std::lock_guard lock(posted_mutex_);
    posted_.push_back(std::move(task));
  }
  backend_->wake();
}

MessageResult Application::message_box(const MessageBoxRequest& request, Window* owner) {
  return backend_->message_box(request, owner ? &owner->native() : nullptr);
}

void Application::remove(Window& window) {
  std::erase(windows_, &window);
  // Drops the modal pointer so input is no longer filtered against a window that has left the
  // list.
  if (modal_ == &window) modal_ = nullptr;
}

Window* Application::window_by_id(uint32_t id) const {
  for (Window* window : windows_) {
    if (window->native().id() == id) return window;
  }
  return nullptr;
}

base::Result<std::unique_ptr<Application>> make_application(BackendKind kind) {
  base::Result<std::unique_ptr<Backend>> backend = make_backend(kind);
  if (!backend) return backend.error();
  base::Result<std::unique_ptr<TextEngine>> text = make_text_engine();
  if (!text) return text.error();
  // No clock is passed, so the application gets the constructor's default SteadyClock.
  return std::make_unique<Application>(std::move(*backend), std::move(*text));
}

}  // namespace varnel::ui
