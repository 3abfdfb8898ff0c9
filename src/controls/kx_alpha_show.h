#pragma once
// TkxAlphaShow: fades its window in when it is shown and out when it is asked to close, by
// changing the window's opacity a step every kTick. It takes over the window's on_show and
// on_close hooks (the window cannot use them itself) and must not outlive the window.
//
// A close request cancels the close and starts the fade-out; the fade-out ends with the
// window hidden and asked to close again, and that second request lets the close go on:
// BeforeClose is raised and close_window runs. Once the system has asked whether it may
// end the session (QueryEndSession), closes go on at once.
#include <functional>

#include "ui/timers.h"
#include "ui/window.h"

namespace varnel::controls {

// The answers AfterClose may give.
enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TkxAlphaShow {
 public:
  static constexpr ui::Millis kTick{25};
  static constexpr int kMinAlphaSpeed = 1;
  static constexpr int kMaxAlphaSpeed = 20;
  static constexpr int kDefaultAlphaSpeed = 5;
  static constexpr int kOpaque = 255;

  // Without a window it serves none: its timer never runs.
  explicit TkxAlphaShow(ui::Window* owner);
  ~TkxAlphaShow();
  TkxAlphaShow(const TkxAlphaShow&) = delete;
  TkxAlphaShow& operator=(const TkxAlphaShow&) = delete;

  bool rActive() const { return active_; }
  void wActive(bool active) { active_ = active; }
  int rAlphaSpeed() const { return alpha_speed_; }
  // 1..20.
  void wAlphaSpeed(int value);

  // Raised when a fade-in has reached full opacity.
  std::function<void(TkxAlphaShow& sender)> OnShow;
  // Raised when the window is finally let close.
  std::function<void(TkxAlphaShow& sender)> BeforeClose;
  // Asked what to do with a close request: caHide hides the window, caMinimize minimises
  // it, and either cancels the close; any other answer (caFree to begin with) lets it go on.
  std::function<void(TkxAlphaShow& sender, TCloseAction& action)> AfterClose;

  // What letting the close go on does; by default the window is hidden. The main window
  // ends the application here.
  std::function<void(ui::Window& window)> close_window;
  // What minimising does; our windows have no minimised state of their own, so by default
  // the window is hidden.
  std::function<void(ui::Window& window)> minimize_window;

  // The system asked whether it may log the user off or shut down: from now on every close
  // goes on at once, as the platform would close the window.
  void QueryEndSession() { shutting_down_ = true; }
  bool shutting_down() const { return shutting_down_; }

  // The opacity that follows `opacity` after one tick of a fade in that direction.
  static int StepOpacity(int opacity, bool fading_in, int speed);

  bool fading() const { return timer_.running(); }
  bool fading_in() const { return fading_in_; }
  ui::Window* window() const { return window_; }

 private:
  void shown();
  void close_requested();
  void let_close();
  void close_now();
  void tick();

  ui::Window* window_;
  bool active_ = true;
  int alpha_speed_ = kDefaultAlphaSpeed;
  bool fading_in_ = true;
  bool shutting_down_ = false;
  ui::Timer timer_;
};

}  // namespace varnel::controls
