#pragma once
// Timers of the window thread. Ticks run from the event loop (or from
// process_pending_events), never from another thread.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "ui/clock.h"

namespace varnel::ui {

class TimerService {
 public:
  using Id = uint64_t;

  explicit TimerService(Clock& clock) : clock_(clock) {}

  // The first tick comes one interval from now. Intervals below a millisecond count as one.
  Id start(Millis interval, std::function<void()> tick);
  // Safe from inside any tick, its own included.
  void stop(Id id);
  bool running(Id id) const { return timers_.contains(id); }

  // Fires, in order of their due times, the timers whose time has come, each once: missed
  // intervals are not made up, as with window timers. Returns how many fired.
  int fire_due();
  // The time until the next tick (zero when one is due); nothing when no timer runs.
  std::optional<Millis> time_to_next() const;

  Clock& clock() { return clock_; }

 private:
  struct Entry {
    Millis due;
    Millis interval;
    std::function<void()> tick;
  };
  Clock& clock_;
  std::map<Id, Entry> timers_;
  Id next_id_ = 1;
};

// A timer owned by a control: started and stopped by its owner, stopped when destroyed.
// Not movable, since the service calls back into it.
class Timer {
 public:
  explicit Timer(std::function<void()> on_tick = {}) : on_tick_(std::move(on_tick)) {}
  ~Timer() { stop(); }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void set_on_tick(std::function<void()> on_tick) { on_tick_ = std::move(on_tick); }
  // (Re)starts with this interval on the service.
  void start(TimerService& service, Millis interval);
  void stop();
  bool running() const { return service_ != nullptr && service_->running(id_); }

 private:
  std::function<void()> on_tick_;
  TimerService* service_ = nullptr;
  TimerService::Id id_ = 0;
};

}  // namespace varnel::ui
