/*
 * Checks a stopwatch against clocks whose counts the tests control, so that elapsed ticks can be
 * compared exactly. One clock moves when it is advanced, the other moves by one with each read and
 * so makes the cost of reading visible. The last test passes no clock and runs on real time, where
 * just the order of two readings can be checked.
 */
#include <gtest/gtest.h>

#include "core/Clock.h"

using namespace Orrin::System;

namespace {

// A clock that moves one count with every read, so that a read has a cost.
class CTickingClock : public IClock {
public:
  std::int64_t GetCount() const override { return m_count++; }
  std::int64_t GetFrequency() const override { return 1000; }

private:
  // Mutable because GetCount is const in the interface, yet each read has to move the count.
  mutable std::int64_t m_count = 0;
};

} // namespace

TEST(ManualClock, MovesOnlyWhenAdvanced) {
  CManualClock clock(1000000);
  EXPECT_EQ(0, clock.GetCount());
  clock.Advance(5);
  clock.AdvanceMilliseconds(3);
  // A negative step is ignored: 5 counts plus 3 ms at 1000000 counts per second give 5 + 3000 =
  // 3005, with nothing taken off.
  clock.Advance(-7);
  EXPECT_EQ(3005, clock.GetCount());
  EXPECT_EQ(1000000, clock.GetFrequency());
}

TEST(PreciseCPUWatch, ReadsTheTimeBetweenStartAndStop) {
  CManualClock clock;
  CPreciseCPUWatch watch(clock);
  EXPECT_FALSE(watch.IsRunning());
  EXPECT_EQ(0, watch.GetElapsedTicks());

  watch.Start();
  clock.AdvanceMilliseconds(30);
  EXPECT_EQ(30, watch.GetElapsedTicks());
  watch.Stop();
  clock.AdvanceMilliseconds(100);
  EXPECT_EQ(30, watch.GetElapsedTicks());
  EXPECT_DOUBLE_EQ(30.0, watch.GetElapsedMilliseconds());

  // A second start drops the first run, so the reading is 7 and not 37.
  watch.Start();
  clock.AdvanceMilliseconds(7);
  EXPECT_EQ(7, watch.GetElapsedTicks());
}

TEST(PreciseCPUWatch, ResetReadsZeroUntilStartedAgain) {
  CManualClock clock;
  CPreciseCPUWatch watch(clock);
  watch.Start();
  clock.AdvanceMilliseconds(50);
  watch.Reset();
  clock.AdvanceMilliseconds(50);
  EXPECT_FALSE(watch.IsRunning());
  EXPECT_EQ(0, watch.GetElapsedTicks());
  watch.Start();
  clock.AdvanceMilliseconds(20);
  EXPECT_EQ(20, watch.GetElapsedTicks());
}

TEST(PreciseCPUWatch, TakesTheCostOfAReadOffAndNeverReadsNegative) {
  CTickingClock clock; // reads 0 and 1 while the watch measures the cost: 1
  CPreciseCPUWatch watch(clock);
  EXPECT_EQ(0, watch.GetElapsedTicks()); // 0 - 1 - 0 reads as 0
  watch.Start();                         // start 2
  EXPECT_EQ(0, watch.GetElapsedTicks()); // 3 - 1 - 2
  EXPECT_EQ(1, watch.GetElapsedTicks()); // 4 - 1 - 2
  watch.Stop();                          // stop 5
  EXPECT_EQ(2, watch.GetElapsedTicks());
}

TEST(PreciseCPUWatch, RunsOnTheSteadyClockByDefault) {
  CPreciseCPUWatch watch;
  EXPECT_EQ(&GetSteadyClock(), &watch.GetClock());
  EXPECT_EQ(1000000000, watch.GetFrequency());
  watch.Start();
  const std::int64_t first = watch.GetElapsedTicks();
  // Two reads may fall on the same tick, so equal values have to pass.
  EXPECT_GE(watch.GetElapsedTicks(), first);
}
