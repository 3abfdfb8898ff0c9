#pragma once
// The time that timers run on. The window thread uses the steady clock; tests put a manual
// clock in its place so that timers fire exactly when the test moves time on.
#include <chrono>
#include <thread>

namespace varnel::ui {

using Millis = std::chrono::milliseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Millis now() const = 0;
  // Lets `span` pass; used by backends that have nothing else to wait on.
  virtual void wait(Millis span) = 0;
};

class SteadyClock final : public Clock {
 public:
  Millis now() const override {
    return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now().time_since_epoch());
  }
  void wait(Millis span) override { std::this_thread::sleep_for(span); }
};

class ManualClock final : public Clock {
 public:
  explicit ManualClock(Millis start = Millis{0}) : now_(start) {}
  Millis now() const override { return now_; }
  void wait(Millis span) override { advance(span); }
  void advance(Millis span) { now_ += span; }

 private:
  Millis now_;
};

}  // namespace varnel::ui
