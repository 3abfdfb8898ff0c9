/*
 * Keeps each window as an in-memory record that registers itself with the backend's list by id,
 * and serves input, message-box answers and wake-ups from queues that a test or driver fills. post
 * queues events, and take_events hands them out in order, giving a pointer event without a screen
 * point one made from its window's bounds. message_box records each request and answers from the
 * script, or with the default once the script runs out. wait returns at once while input is
 * queued; otherwise the idle mode picks what happens, and wake() releases a kWaitWake wait from
 * another thread.
 */
#include "ui/backend_headless.h"

#include <algorithm>

namespace varnel::ui {

namespace {

bool is_pointer(InputKind kind) {
  return kind == InputKind::kPointerMove || kind == InputKind::kPointerDown || kind == InputKind::kPointerUp ||
         kind == InputKind::kWheel;
}

}  // namespace

HeadlessWindow::HeadlessWindow(HeadlessBackend& backend, uint32_t id, const WindowOptions& options)
    : backend_(backend), id_(id), title_(options.title), bounds_(options.bounds) {
  // The window stays in this list until its destructor removes it, so window() never returns a
  // destroyed window.
  backend_.windows_.push_back(this);
}

HeadlessWindow::~HeadlessWindow() { std::erase(backend_.windows_, this); }

void HeadlessWindow::balloon_changed(const std::optional<BalloonHint>& hint) {
  balloon_ = hint;
  if (hint) balloons_.push_back(*hint);
}

base::Result<std::unique_ptr<NativeWindow>> HeadlessBackend::create_window(const WindowOptions& options) {
  // A size of zero or less is refused before an id is taken.
  if (options.bounds.width() <= 0 || options.bounds.height() <= 0) {
    return base::make_error(base::error::kInvalidParameter, "a window needs a width and a height");
  }
  return std::unique_ptr<NativeWindow>(std::make_unique<HeadlessWindow>(*this, next_id_++, options));
}

bool HeadlessBackend::wait(std::optional<Millis> timeout, Clock& clock) {
  if (!input_.empty()) return true;
  if (idle_ == Idle::kEnd) {
    if (!timeout) return false;
    clock.wait(*timeout);
    return true;
  }
  std::unique_lock lock(wake_mutex_);
  if (timeout) {
    woken_.wait_for(lock, *timeout, [this] { return wake_; });
  } else {
    woken_.wait(lock, [this] { return wake_; });
  }
  // Reset after each wait, so one wake() releases one wait; a wake() that comes first makes the
  // next wait return at once.
  wake_ = false;
  return true;
}

void HeadlessBackend::wake() {
  {
    std::lock_guard lock(wake_mutex_);
    wake_ = true;
  }
  woken_.notify_one();
}

void HeadlessBackend::take_events(std::vector<InputEvent>& out) {
  while (!input_.empty()) {
    InputEvent event = std::move(input_.front());
    input_.pop_front();
    // Point{} marks an unset screen point: a press at (5,7) in a window whose bounds start at
    // (100,50) gets the screen point (105,57).
    if (is_pointer(event.kind) && event.screen == Point{}) {
      if (const HeadlessWindow* w = window(event.window)) {
        event.screen = Point{w->bounds().left + event.at.x, w->bounds().top + event.at.y};
      }
    }
    out.push_back(std::move(event));
  }
}

MessageResult HeadlessBackend::message_box(const MessageBoxRequest& request, NativeWindow*) {
  message_boxes_.push_back(request);
  if (answers_.empty()) return default_result(request);
  const MessageResult answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void HeadlessBackend::post(InputEvent event) { input_.push_back(std::move(event)); }

void HeadlessBackend::answer_message_boxes(std::vector<MessageResult> answers) {
  answers_.insert(answers_.end(), answers.begin(), answers.end());
}

HeadlessWindow* HeadlessBackend::window(uint32_t id) const {
  for (HeadlessWindow* w : windows_) {
    if (w->id() == id) return w;
  }
  return nullptr;
}

}  // namespace varnel::ui
