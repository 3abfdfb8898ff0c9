// Timers on a manual clock: ticks come exactly when time reaches them.
#include "ui/timers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::ui {
namespace {

using Ticks = std::vector<std::string>;

// Each test gets a new manual clock and timer service, so no timer or tick carries over between
// tests.
class TimersTest : public ::testing::Test {
 protected:
  // Moves time on by `span` and fires what is due.
  int after(int span) {
    // Time moves first and then the due timers fire. The return value is how many ticks that one
    // call fired.
    clock.advance(Millis{span});
    return timers.fire_due();
  }

  // Time starts at 1000 and moves only through advance(), so each step in a test lands exactly
  // where the numbers say.
  ManualClock clock{Millis{1000}};
  TimerService timers{clock};
  Ticks ticks;
};

TEST_F(TimersTest, TicksComeEveryIntervalFromTheStart) {
  timers.start(Millis{10}, [&] { ticks.push_back("a"); });
  const struct {
    int span;
    int fired;
  } steps[] = {{9, 0}, {1, 1}, {5, 0}, {5, 1}, {0, 0}, {10, 1}};
  for (const auto& step : steps) EXPECT_EQ(after(step.span), step.fired);
  EXPECT_EQ(ticks, (Ticks{"a", "a", "a"}));
}

TEST_F(TimersTest, MissedIntervalsGiveOneTickAndTheNextFollowsAFullInterval) {
  timers.start(Millis{10}, [&] { ticks.push_back("a"); });
  // The 35 ms jump passes the 10, 20 and 30 marks, yet only one tick fires. The next tick is due a
  // full interval after the firing time (35 + 10), not at the skipped 40 mark.
  EXPECT_EQ(after(35), 1);
  EXPECT_EQ(timers.time_to_next(), Millis{10});
  EXPECT_EQ(after(9), 0);
  EXPECT_EQ(after(1), 1);
}

TEST_F(TimersTest, DueTimersFireInOrderOfTheirTimes) {
  timers.start(Millis{30}, [&] { ticks.push_back("slow"); });
  timers.start(Millis{10}, [&] { ticks.push_back("fast"); });
  timers.start(Millis{20}, [&] { ticks.push_back("middle"); });
  // All three are due by 30 ms. They fire by due time, not in the order they were started.
  EXPECT_EQ(after(30), 3);
  EXPECT_EQ(ticks, (Ticks{"fast", "middle", "slow"}));
}

TEST_F(TimersTest, TicksMayStopAndStartTimers) {
  // Both ids are captured by reference and filled in when start() returns, which is before any
  // tick can run.
  TimerService::Id self = 0, other = 0;
  self = timers.start(Millis{10}, [&] {
    ticks.push_back("self");
    timers.stop(self);
    timers.stop(other);
    // The timer started inside the tick counts from the tick's time, so it becomes due 5 ms later.
    timers.start(Millis{5}, [&] { ticks.push_back("new"); });
  });
  other = timers.start(Millis{10}, [&] { ticks.push_back("other"); });
  EXPECT_EQ(after(10), 1);  // "other" was due too, but stopped before its turn
  EXPECT_FALSE(timers.running(self));
  EXPECT_FALSE(timers.running(other));
  EXPECT_EQ(after(5), 1);
  EXPECT_EQ(ticks, (Ticks{"self", "new"}));
}

TEST_F(TimersTest, TimeToNextTellsTheNearestTick) {
  // With no timers running there is no next tick, so the result is an empty optional rather than a
  // number.
  EXPECT_EQ(timers.time_to_next(), std::nullopt);
  const TimerService::Id a = timers.start(Millis{25}, [] {});
  timers.start(Millis{40}, [] {});
  EXPECT_EQ(timers.time_to_next(), Millis{25});
  clock.advance(Millis{30});
  // At 30 ms the 25 ms timer is overdue. The wait is reported as zero, not as a negative span.
  EXPECT_EQ(timers.time_to_next(), Millis{0});
  timers.stop(a);
  // With a stopped, the nearest tick is the 40 ms one; 40 - 30 leaves 10.
  EXPECT_EQ(timers.time_to_next(), Millis{10});
}

TEST_F(TimersTest, ZeroIntervalCountsAsOneMillisecond) {
  timers.start(Millis{0}, [&] { ticks.push_back("a"); });
  // A zero interval would be due at once, but it waits one millisecond.
  EXPECT_EQ(after(0), 0);
  EXPECT_EQ(after(1), 1);
}

TEST_F(TimersTest, TimerObjectStopsWhenDestroyedAndRestartsFromNow) {
  {
    Timer timer([&] { ticks.push_back("scoped"); });
    timer.start(timers, Millis{10});
    EXPECT_TRUE(timer.running());
  }
  // Destroying the scoped Timer stopped it, so its due time passes without a tick.
  EXPECT_EQ(after(10), 0);
  Timer timer([&] { ticks.push_back("kept"); });
  timer.start(timers, Millis{10});
  clock.advance(Millis{8});
  // The first start at t would tick at t + 10. Restarting at t + 8 moves the tick to t + 18, so t
  // + 10 gives nothing and t + 18 gives one.
  timer.start(timers, Millis{10});  // restarting moves the next tick
  EXPECT_EQ(after(2), 0);
  EXPECT_EQ(after(8), 1);
  timer.stop();
  EXPECT_FALSE(timer.running());
  // After stop() no later tick comes, however far time moves.
  EXPECT_EQ(after(100), 0);
  EXPECT_EQ(ticks, (Ticks{"kept"}));
}

TEST_F(TimersTest, TimerMayStopItselfInItsTick) {
  Timer timer;
  timer.set_on_tick([&] {
    ticks.push_back("once");
    // Stopping inside its own tick cancels the repeat, so the second interval fires nothing.
    timer.stop();
  });
  timer.start(timers, Millis{10});
  EXPECT_EQ(after(10), 1);
  EXPECT_EQ(after(10), 0);
  EXPECT_EQ(ticks, (Ticks{"once"}));
}

}  // namespace
}  // namespace varnel::ui
