/*
 * Keeps running timers in a map keyed by ids that only increase, each with its next due time,
 * interval and callback, and runs those due when the event loop calls fire_due; time_to_next tells
 * the loop how long it may wait. Timer binds one service id to a control's own callback and stops
 * it on restart or destruction.
 */
#include "ui/timers.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace varnel::ui {

namespace {
constexpr Millis kShortestInterval{1};
}

TimerService::Id TimerService::start(Millis interval, std::function<void()> tick) {
  // A zero or negative interval becomes one millisecond, so such a timer is not due again at once.
  interval = std::max(interval, kShortestInterval);
  const Id id = next_id_++;
  timers_.emplace(id, Entry{clock_.now() + interval, interval, std::move(tick)});
  return id;
}

void TimerService::stop(Id id) { timers_.erase(id); }

int TimerService::fire_due() {
  const Millis now = clock_.now();
  std::vector<std::pair<Millis, Id>> due;
  for (const auto& [id, entry] : timers_) {
    if (entry.due <= now) due.emplace_back(entry.due, id);
  }
  // Pairs sort by due time, then by id, so of two timers due together the one started first fires
  // first.
  std::sort(due.begin(), due.end());
  int fired = 0;
  for (const auto& [when, id] : due) {
    auto found = timers_.find(id);
    if (found == timers_.end()) continue;  // stopped by an earlier tick
    found->second.due = now + found->second.interval;
    // A copy: the tick may stop its own timer and so destroy the stored function.
    const std::function<void()> tick = found->second.tick;
    ++fired;
    if (tick) tick();
  }
  return fired;
}

std::optional<Millis> TimerService::time_to_next() const {
  std::optional<Millis> next;
  const Millis now = clock_.now();
  for (const auto& [id, entry] : timers_) {
    // Overdue timers count as zero, never as negative.
    const Millis left = std::max(entry.due - now, Millis{0});
    if (!next || left < *next) next = left;
  }
  return next;
}

void Timer::start(TimerService& service, Millis interval) {
  // Stopping first keeps the old id from still firing after a restart.
  stop();
  service_ = &service;
  id_ = service.start(interval, [this] {
    if (on_tick_) on_tick_();
  });
}

void Timer::stop() {
  if (service_) service_->stop(id_);
  service_ = nullptr;
}

}  // namespace varnel::ui
