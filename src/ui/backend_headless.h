#pragma once
// The headless backend: windows are frames in memory, input comes from a script, message
// boxes are recorded and answered from a script. Tests drive it directly; runs without a
// display use it with an empty script.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "ui/backend.h"

namespace varnel::ui {

class HeadlessBackend;

class HeadlessWindow final : public NativeWindow {
 public:
  HeadlessWindow(HeadlessBackend& backend, uint32_t id, const WindowOptions& options);
  ~HeadlessWindow() override;
  HeadlessWindow(const HeadlessWindow&) = delete;
  HeadlessWindow& operator=(const HeadlessWindow&) = delete;

  uint32_t id() const override { return id_; }
  void set_title(std::string_view title) override { title_ = title; }
  Rect bounds() const override { return bounds_; }
  void set_bounds(Rect bounds) override { bounds_ = bounds; }
  void set_visible(bool visible) override { visible_ = visible; }
  void set_opacity(uint8_t opacity) override { opacity_ = opacity; }
  void set_cursor(Cursor cursor) override { cursor_ = cursor; }
  void capture_pointer(bool capture) override { captured_ = capture; }
  void present(const Picture& frame) override {
    frame_ = frame;
    ++frames_;
  }
  void balloon_changed(const std::optional<BalloonHint>& hint) override;
  void set_taskbar_progress(uint64_t value, uint64_t total) override {
    taskbar_progress_ = TaskbarProgress{value, total};
  }
  void set_shape(const WindowShape& shape) override {
    shape_ = shape;
    ++shapes_;
  }

  const std::string& title() const { return title_; }
  bool visible() const { return visible_; }
  uint8_t opacity() const { return opacity_; }
  Cursor cursor() const { return cursor_; }
  bool captured() const { return captured_; }
  // The last frame presented, and how many were.
  const Picture& frame() const { return frame_; }
  int frames() const { return frames_; }
  // Every balloon shown, in order; and the one showing now.
  const std::vector<BalloonHint>& balloons() const { return balloons_; }
  const std::optional<BalloonHint>& balloon() const { return balloon_; }
  // The last progress shown on the taskbar button; none before the first.
  struct TaskbarProgress {
    uint64_t value = 0;
    uint64_t total = 0;
  };
  const std::optional<TaskbarProgress>& taskbar_progress() const { return taskbar_progress_; }
  // The outline last given, and how many were.
  const WindowShape& shape() const { return shape_; }
  int shapes() const { return shapes_; }

 private:
  HeadlessBackend& backend_;
  uint32_t id_;
  std::string title_;
  Rect bounds_;
  bool visible_ = false;
  uint8_t opacity_ = 255;
  Cursor cursor_ = Cursor::kDefault;
  bool captured_ = false;
  Picture frame_;
  int frames_ = 0;
  std::vector<BalloonHint> balloons_;
  std::optional<BalloonHint> balloon_;
  std::optional<TaskbarProgress> taskbar_progress_;
  WindowShape shape_;
  int shapes_ = 0;
};

class HeadlessBackend final : public Backend {
 public:
  enum class Idle {
    kEnd,      // with no input and no timer the run ends: tests, whose script is all there is
    kWaitWake  // the run waits for wake(): runs without a display, driven by posted tasks
  };
  explicit HeadlessBackend(Idle idle = Idle::kEnd) : idle_(idle) {}

  BackendKind kind() const override { return BackendKind::kHeadless; }
  base::Result<std::unique_ptr<NativeWindow>> create_window(const WindowOptions& options) override;
  // With input queued it returns at once. Otherwise, for kEnd the clock is moved on by the
  // timeout (a manual clock jumps) and without a timeout no input can come; for kWaitWake
  // it waits for wake() or the timeout.
  bool wait(std::optional<Millis> timeout, Clock& clock) override;
  void wake() override;
  void take_events(std::vector<InputEvent>& out) override;
  MessageResult message_box(const MessageBoxRequest& request, NativeWindow* owner) override;
  // The clipboard is this backend's own text.
  std::string clipboard_text() override { return clipboard_; }
  void set_clipboard_text(std::string_view text) override { clipboard_ = text; }

  // Scripted input, delivered at the next turn of the event loop. A pointer event without a
  // screen point gets one from the window's position when it is delivered.
  void post(InputEvent event);
  // Answers for the next message boxes, in order; once they are used up, each box is
  // answered with its default button, as pressing Enter would.
  void answer_message_boxes(std::vector<MessageResult> answers);
  const std::vector<MessageBoxRequest>& message_boxes() const { return message_boxes_; }

  // A window that is still open, by its id.
  HeadlessWindow* window(uint32_t id) const;

 private:
  friend class HeadlessWindow;
  Idle idle_;
  std::mutex wake_mutex_;
  std::condition_variable woken_;
  bool wake_ = false;
  uint32_t next_id_ = 1;
  std::vector<HeadlessWindow*> windows_;
  std::deque<InputEvent> input_;
  std::deque<MessageResult> answers_;
  std::vector<MessageBoxRequest> message_boxes_;
  std::string clipboard_;
};

}  // namespace varnel::ui
