/*
 * Fades a window by stepping its opacity on a timer. shown() starts a fade-in from 0, and tick()
 * raises the opacity until it reaches kOpaque, then raises OnShow. close_requested() either hands
 * the request to AfterClose, starts a fade-out from full opacity, or lets the close go on. A
 * finished fade-out hides the window and calls close_requested() again; with the opacity now 0,
 * that call goes through let_close() to close_now(). The destructor clears the hooks the
 * constructor installed.
 */
#include "controls/kx_alpha_show.h"

#include <algorithm>

#include "ui/application.h"

namespace varnel::controls {

TkxAlphaShow::TkxAlphaShow(ui::Window* owner) : window_(owner) {
  timer_.set_on_tick([this] { tick(); });
  if (!window_) return;
  window_->on_show = [this](ui::Window&) { shown(); };
  window_->on_close = [this](ui::Window&) { close_requested(); };
}

TkxAlphaShow::~TkxAlphaShow() {
  if (!window_) return;
  window_->on_show = nullptr;
  window_->on_close = nullptr;
}

void TkxAlphaShow::wAlphaSpeed(int value) { alpha_speed_ = std::clamp(value, kMinAlphaSpeed, kMaxAlphaSpeed); }

// At speed 5, fading in from 252 gives 255 because 252 is not below 250. Fading out from 5 gives 4
// (5 is not above 5), then 3, 2, 1 and 0.
int TkxAlphaShow::StepOpacity(int opacity, bool fading_in, int speed) {
  if (fading_in) return opacity < kOpaque - speed ? opacity + speed : kOpaque;
  // The last steps go one at a time, so that the window does not vanish with a jump.
  if (opacity > speed) return opacity - speed;
  return std::max(opacity - 1, 0);
}

void TkxAlphaShow::shown() {
  if (!active_) return;
  window_->set_opacity(0);
  fading_in_ = true;
  timer_.start(window_->application().timers(), kTick);
}

void TkxAlphaShow::tick() {
  if (!window_ || !active_) return;
  const int opacity = window_->opacity();
  if (fading_in_) {
    window_->set_opacity(static_cast<uint8_t>(StepOpacity(opacity, true, alpha_speed_)));
    if (window_->opacity() == kOpaque) {
      timer_.stop();
      if (OnShow) {
        const auto handler = OnShow;  // the handler may replace itself
        handler(*this);
      }
    }
    return;
  }
  // Each fade-out tick lowers the opacity; only the tick that finds it already at 0 ends the fade.
  if (opacity > 0) {
    window_->set_opacity(static_cast<uint8_t>(StepOpacity(opacity, false, alpha_speed_)));
    return;
  }
  timer_.stop();
  window_->hide();
  close_requested();
}

void TkxAlphaShow::close_requested() {
  if (shutting_down_) {
    timer_.stop();
    close_now();
    return;
  }
  if (AfterClose) {
    // caFree is the starting answer, so a handler that leaves action alone lets the close go on.
    TCloseAction action = caFree;
    const auto handler = AfterClose;
    handler(*this, action);
    if (action == caHide) {
      window_->hide();
    } else if (action == caMinimize) {
      if (minimize_window) {
        minimize_window(*window_);
      } else {
        window_->hide();
      }
    } else {
      let_close();
    }
    return;
  }
  // With no AfterClose, an active window that is still visible restarts from full opacity and
  // fades out. The second request, made after the fade, finds opacity 0 and falls through to
  // let_close.
  if (active_ && window_->opacity() > 0) {
    window_->set_opacity(kOpaque);
    fading_in_ = false;
    timer_.start(window_->application().timers(), kTick);
    return;
  }
  let_close();
}

void TkxAlphaShow::let_close() {
  timer_.stop();
  if (BeforeClose) {
    const auto handler = BeforeClose;
    handler(*this);
  }
  close_now();
}

void TkxAlphaShow::close_now() {
  if (close_window) {
    const auto closing = close_window;
    closing(*window_);
  } else {
    window_->hide();
  }
}

}  // namespace varnel::controls
