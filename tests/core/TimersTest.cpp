/*
 * Checks three timers that pass ticks on to commands. The serializer merges the periods of its
 * entries into one registration at its provider, the synchronizing timer posts ticks to a target
 * thread, and the threaded timer makes its own ticks and posts them too. Time is mostly simulated:
 * the tests call Fire or move a manual clock, then Pump the target, so the counts are exact. Much
 * of the code deals with removal, above all with ticks that were posted before a timer or command
 * went away.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "core/ThreadInvokers.h"
#include "core/Timers.h"
#include "ThreadTestSupport.h"

using namespace Orrin::System;
using Orrin::Core::ICommand;
using OrrinTest::CCountingCommand;
using OrrinTest::CDeletionProbe;
using OrrinTest::CManualTimerProvider;

// CTimerSerializer

TEST(TimerSerializer, RegistersTheCommonTickOfItsPeriods) {
  // Periods are rounded up to a multiple of 10 and the tick is their greatest common divisor. 5
  // becomes 10 and 25 becomes 30, which gives 10; with the 5 removed, the 30 is left alone.
  // Without entries there is no registration and the tick is -1.
  CManualTimerProvider provider;
  CTimerSerializer serializer(provider);
  CCountingCommand five, twentyFive;
  ICommand* removed = &five;

  serializer.AddTimer(5, &five);
  EXPECT_EQ(10, provider.GetOnlyPeriod());
  serializer.AddTimer(25, &twentyFive);
  EXPECT_EQ(10, provider.GetOnlyPeriod());
  serializer.RemoveTimer(removed, false);
  EXPECT_EQ(30, provider.GetOnlyPeriod());
  EXPECT_EQ(30, serializer.GetTick());

  ICommand* last = &twentyFive;
  serializer.RemoveTimer(last, false);
  EXPECT_EQ(-1, provider.GetOnlyPeriod());
  EXPECT_EQ(-1, serializer.GetTick());
  serializer.AddTimer(40, &five);
  EXPECT_EQ(40, provider.GetOnlyPeriod());
}

TEST(TimerSerializer, RunsEachEntryEveryPeriodOnTheTick) {
  // Row by row: 40 and 60 share a tick of 20, so 300 ms make 15 ticks, in which 40 fits 7 times
  // and 60 fits 5 times. 25 is rounded to 30, which with 100 gives a tick of 10 and 10 and 3 runs.
  // A period of 0 is raised to 10 and runs on all 30 ticks.
  const struct {
    int first, second, tick;
    int firstRuns, secondRuns; // in 300 ms
  } cases[] = {
      {50, 30, 10, 6, 10},
      {40, 60, 20, 7, 5},
      {25, 100, 10, 10, 3}, // 25 ms runs every 30 ms
      {0, 10, 10, 30, 30},
  };
  for (const auto& c : cases) {
    CManualTimerProvider provider;
    CTimerSerializer serializer(provider);
    CCountingCommand first, second;
    serializer.AddTimer(c.first, &first);
    serializer.AddTimer(c.second, &second);
    ASSERT_EQ(c.tick, provider.GetOnlyPeriod()) << c.first << " and " << c.second;
    for (int elapsed = 0; elapsed < 300; elapsed += c.tick)
      provider.Fire();
    EXPECT_EQ(c.firstRuns, first.GetCount()) << c.first << " and " << c.second;
    EXPECT_EQ(c.secondRuns, second.GetCount()) << c.first << " and " << c.second;
  }
}

// Periods come from skins and model files ("refresh_time_ms"): one near the
// end of the int range runs every kMaxPeriod, its rounding does not wrap
// around to a period that runs on every tick.
TEST(TimerSerializer, PeriodsBeyondTheLongestRunEveryLongestPeriod) {
  // INT_MAX - 9 is the last value to which 9 can be added for rounding up without overflow;
  // INT_MAX is past it. Both must end at kMaxPeriod like the smaller two.
  for (const int period : {CTimerSerializer::kMaxPeriod, CTimerSerializer::kMaxPeriod + 1, INT_MAX - 9, INT_MAX}) {
    CManualTimerProvider provider;
    CTimerSerializer serializer(provider);
    CCountingCommand longest, often;
    serializer.AddTimer(period, &longest);
    EXPECT_EQ(CTimerSerializer::kMaxPeriod, provider.GetOnlyPeriod()) << period;
    serializer.AddTimer(50, &often);
    // Ten seconds.
    const int tick = provider.GetOnlyPeriod();
    // The loop below advances by the tick, so with 0 or -1 it would not end.
    ASSERT_GT(tick, 0) << period;
    for (int elapsed = 0; elapsed < 10000; elapsed += tick)
      provider.Fire();
    EXPECT_EQ(0, longest.GetCount()) << period;
    // 10000 ms at a period of 50 make 200 runs, whatever tick the two entries share.
    EXPECT_EQ(200, often.GetCount()) << period;
  }
}

TEST(TimerSerializer, IsRegisteredOnlyWhileEnabled) {
  CManualTimerProvider provider, other;
  CTimerSerializer serializer(provider);
  CCountingCommand changes, command;
  serializer.GetEnabledEventProvider().AddListener(&changes);
  EXPECT_TRUE(serializer.IsEnabled());

  serializer.SetEnabled(false);
  // An entry added while disabled is kept and shows up as a registration once the serializer is
  // enabled.
  serializer.AddTimer(20, &command);
  EXPECT_EQ(-1, provider.GetOnlyPeriod());
  serializer.SetEnabled(true);
  serializer.SetEnabled(true);
  EXPECT_EQ(20, provider.GetOnlyPeriod());
  // One event for disabling and one for enabling; the repeated SetEnabled(true) raises none.
  EXPECT_EQ(2, changes.GetCount());

  serializer.SetTimerProvider(other);
  EXPECT_EQ(-1, provider.GetOnlyPeriod());
  EXPECT_EQ(20, other.GetOnlyPeriod());
  EXPECT_TRUE(serializer.IsEnabled());
  // The listener is declared after the serializer and so is destroyed first; it must not stay
  // registered.
  serializer.GetEnabledEventProvider().RemoveListener(&changes);
}

TEST(TimerSerializer, DestructionUnregisters) {
  CManualTimerProvider provider;
  CCountingCommand command;
  {
    CTimerSerializer serializer(provider);
    serializer.AddTimer(10, &command);
  }
  EXPECT_TRUE(provider.GetRegistrations().empty());
}

TEST(TimerSerializer, RemovingWithDeleteDropsEveryEntryOfTheCommand) {
  CManualTimerProvider provider;
  CTimerSerializer serializer(provider);
  bool deleted = false;
  ICommand* twice = new CDeletionProbe(deleted);
  CCountingCommand other;
  serializer.AddTimer(10, twice);
  serializer.AddTimer(10, twice);
  serializer.AddTimer(10, &other);
  // The command is registered twice. Deleting it while one entry remained would leave a dangling
  // pointer for the next tick, so both entries go and the caller's pointer is set to null.
  serializer.RemoveTimer(twice, true);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(nullptr, twice);
  provider.Fire(); // would run the deleted command otherwise
  EXPECT_EQ(1, other.GetCount());
}

TEST(TimerSerializer, RemovingWithoutDeleteDropsOneEntry) {
  CManualTimerProvider provider;
  CTimerSerializer serializer(provider);
  CCountingCommand twice;
  ICommand* command = &twice;
  serializer.AddTimer(10, &twice);
  serializer.AddTimer(10, &twice);
  provider.Fire();
  EXPECT_EQ(2, twice.GetCount());
  // Without deletion a single entry goes: two runs from the first tick and one from the second
  // make 3.
  serializer.RemoveTimer(command, false);
  provider.Fire();
  EXPECT_EQ(3, twice.GetCount());
}

TEST(TimerSerializer, ATickMayChangeTheEntries) {
  CManualTimerProvider provider;
  CTimerSerializer serializer(provider);
  CCountingCommand removedByOther, added;
  // Removes itself, then an entry whose turn in the same tick is still to come, and adds a new
  // one. The serializer must therefore cope with its entries changing while it walks them. The
  // counter goes up after this action, so the remover still counts its run.
  CCountingCommand remover([&] {
    ICommand* self = &remover;
    ICommand* victim = &removedByOther;
    serializer.RemoveTimer(self, false);
    serializer.RemoveTimer(victim, false);
    serializer.AddTimer(20, &added);
  });
  serializer.AddTimer(10, &remover);
  serializer.AddTimer(10, &removedByOther);

  provider.Fire();
  EXPECT_EQ(1, remover.GetCount());
  EXPECT_EQ(0, removedByOther.GetCount());
  EXPECT_EQ(0, added.GetCount()); // counts from the next tick on
  // The 20 ms entry is the only one left, so the registration has already moved from 10 to 20 and
  // the next Fire is a full period for it.
  EXPECT_EQ(20, provider.GetOnlyPeriod());
  provider.Fire();
  EXPECT_EQ(1, remover.GetCount());
  EXPECT_EQ(1, added.GetCount());
}

// CTimerWithThreadSynchronization

class TimerWithThreadSynchronization : public testing::Test {
protected:
  CManualTimerProvider provider;
  // Belongs to the test's thread, so posted ticks stay pending until the test calls Pump.
  CPumpedThreadInvoker target;
  CCountingCommand command;
};

TEST_F(TimerWithThreadSynchronization, PostsTicks1_18_35WhileTheTargetStaysBusy) {
  CTimerWithThreadSynchronization timer(provider, target);
  timer.AddTimer(20, &command);
  std::vector<int> posted;
  for (int tick = 1; tick <= 40; ++tick) {
    // A rise in the pending count is how the test sees that this tick was posted and not skipped.
    const int before = target.GetPendingCount();
    provider.Fire();
    if (target.GetPendingCount() > before)
      posted.push_back(tick);
  }
  // While a posted tick is undelivered the next 16 are skipped and the 17th is posted anyway: 1 +
  // 17 = 18 and 18 + 17 = 35. The next would be 52, beyond the 40 ticks fired here.
  EXPECT_EQ((std::vector<int>{1, 18, 35}), posted);
  EXPECT_EQ(3, target.Pump());
  EXPECT_EQ(3, command.GetCount());
}

TEST_F(TimerWithThreadSynchronization, PostsEveryTickThatFindsTheLastOneDelivered) {
  CTimerWithThreadSynchronization timer(provider, target);
  timer.AddTimer(20, &command);
  for (int tick = 1; tick <= 5; ++tick) {
    provider.Fire();
    EXPECT_EQ(1, target.Pump());
    EXPECT_EQ(tick, command.GetCount());
    EXPECT_EQ(std::this_thread::get_id(), command.GetLastThread());
  }
}

TEST_F(TimerWithThreadSynchronization, AddingAgainChangesThePeriodOfTheOneRegistration) {
  CTimerWithThreadSynchronization timer(provider, target);
  timer.AddTimer(20, &command);
  timer.AddTimer(50, &command);
  // GetOnlyPeriod also expects at most one registration, so a second one for the same command
  // would fail here.
  EXPECT_EQ(50, provider.GetOnlyPeriod());
}

TEST_F(TimerWithThreadSynchronization, ATickDeliveredAfterRemovalDoesNotRun) {
  CTimerWithThreadSynchronization timer(provider, target);
  timer.AddTimer(20, &command);
  provider.Fire();
  ICommand* removed = &command;
  timer.RemoveTimer(removed, false);
  EXPECT_EQ(-1, provider.GetOnlyPeriod());
  // The posted tick is still in the queue and counts as pumped, but must find its timer removed
  // and leave the command alone.
  EXPECT_EQ(1, target.Pump());
  EXPECT_EQ(0, command.GetCount());
}

TEST_F(TimerWithThreadSynchronization, RemovingWithDeleteDeletesTheCommand) {
  CTimerWithThreadSynchronization timer(provider, target);
  bool deleted = false;
  ICommand* probe = new CDeletionProbe(deleted);
  timer.AddTimer(20, probe);
  timer.RemoveTimer(probe, true);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(nullptr, probe);
  EXPECT_EQ(-1, provider.GetOnlyPeriod());
}

TEST_F(TimerWithThreadSynchronization, TicksPendingWhenTheTimerGoesAreDropped) {
  auto timer = std::make_unique<CTimerWithThreadSynchronization>(provider, target);
  timer->AddTimer(20, &command);
  provider.Fire();
  // The timer goes while its tick is still queued at the target, so what was posted must not reach
  // back into the destroyed timer.
  timer.reset();
  EXPECT_TRUE(provider.GetRegistrations().empty());
  EXPECT_EQ(1, target.Pump());
  EXPECT_EQ(0, command.GetCount());
}

TEST_F(TimerWithThreadSynchronization, ATickMayRemoveItsOwnTimer) {
  CTimerWithThreadSynchronization timer(provider, target);
  // Removal is called from within the delivery of the tick. If it waited for the running command
  // to finish, it would wait for itself.
  CCountingCommand once([&] {
    ICommand* self = &once;
    timer.RemoveTimer(self, false);
  });
  timer.AddTimer(20, &once);
  provider.Fire();
  target.Pump();
  provider.Fire();
  EXPECT_EQ(0, target.Pump());
  EXPECT_EQ(1, once.GetCount());
}

TEST_F(TimerWithThreadSynchronization, ATargetThatIsGoneTakesNoTick) {
  CTimerWithThreadSynchronization timer(provider, target);
  timer.AddTimer(20, &command);
  // A closed target refuses the post, and the timer has to accept that.
  target.Close();
  provider.Fire();
  EXPECT_EQ(0, target.GetPendingCount());
}

// CThreadedTimer

TEST(ThreadedTimer, TicksOnTheTargetThreadWhileEnabled) {
  CMessageLoopThread targetThread;
  CMessageLoopInvoker target(targetThread);
  CCountingCommand command;
  CThreadedTimer timer(target);
  CCountingCommand changes;
  timer.GetEnabledEventProvider().AddListener(&changes);
  timer.AddTimer(1, &command);
  // Unlike the serializer, this timer starts disabled.
  EXPECT_FALSE(timer.IsEnabled());
  timer.SetEnabled(true);
  // Real time passes here, so the test waits for at least 3 runs instead of an exact number.
  ASSERT_TRUE(command.WaitForCount(3));
  timer.SetEnabled(false);
  EXPECT_EQ(2, changes.GetCount());
  std::thread::id loopThread;
  // Learns the loop's thread id by running there; the synchronous Invoke makes loopThread readable
  // afterwards.
  CCountingCommand whereIsTheLoop([&] { loopThread = std::this_thread::get_id(); });
  targetThread.Invoke(&whereIsTheLoop, false);
  EXPECT_EQ(loopThread, command.GetLastThread());
  timer.GetEnabledEventProvider().RemoveListener(&changes);
}

class ThreadedTimerOnManualClock : public testing::Test {
protected:
  // Moves the clock one period on and returns once the tick is posted.
  bool PassOnePeriod() {
    // The timer works on a thread of its own, so moving the clock does not mean the tick has been
    // posted yet. The bounded wait makes a missing tick fail the test instead of hanging it.
    clock.AdvanceMilliseconds(kPeriod);
    return target.WaitForWork(20000);
  }

  // Used both as the timer's period and as the step of the clock, so one step is worth one tick.
  static constexpr int kPeriod = 20;
  CManualClock clock;
  CPumpedThreadInvoker target;
  CCountingCommand command;
};

TEST_F(ThreadedTimerOnManualClock, ResumesAfterBeingDisabledWithoutReAdding) {
  CThreadedTimer timer(target, clock);
  timer.AddTimer(kPeriod, &command);
  timer.SetEnabled(true);
  ASSERT_TRUE(PassOnePeriod());
  EXPECT_EQ(1, target.Pump());
  EXPECT_EQ(1, command.GetCount());

  // The entry has to survive being disabled: the clock stands still meanwhile, and one more period
  // brings the second run.
  timer.SetEnabled(false);
  timer.SetEnabled(true);
  ASSERT_TRUE(PassOnePeriod());
  EXPECT_EQ(1, target.Pump());
  EXPECT_EQ(2, command.GetCount());
}

TEST_F(ThreadedTimerOnManualClock, TicksPendingWhenTheTimerGoesAreDropped) {
  auto timer = std::make_unique<CThreadedTimer>(target, clock);
  timer->AddTimer(kPeriod, &command);
  timer->SetEnabled(true);
  ASSERT_TRUE(PassOnePeriod());
  // Destroyed with one tick posted and not pumped; Pump still counts that tick, but the command
  // must not run.
  timer.reset();
  EXPECT_EQ(1, target.Pump());
  EXPECT_EQ(0, command.GetCount());
}
