/*
 * Checks how three kinds of invoker queue a command, run it on the right thread and dispose of it.
 * The serializer tests fire their timer provider by hand, so a batch leaves the queue when the
 * test calls Fire. The pumped invoker's queue is emptied by Pump on the test's thread, while a
 * second thread shows that a synchronous call blocks. The flag passed with a command decides who
 * deletes it: true hands it over, false leaves it to the test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/ThreadInvokers.h"
#include "ThreadTestSupport.h"

using namespace Orrin::System;
using Orrin::Core::ICommand;
using OrrinTest::CCountingCommand;
using OrrinTest::CDeletionProbe;
using OrrinTest::CLoggingCommand;
using OrrinTest::CManualTimerProvider;

// CThreadInvokerSerializer

class ThreadInvokerSerializer : public testing::Test {
protected:
  CPumpedThreadInvoker target;
  CManualTimerProvider provider;
  std::vector<int> log;
  CLoggingCommand first{log, 1};
  CLoggingCommand second{log, 2};
};

// The first Fire finds nothing registered. The one after Start runs both commands without a Pump
// of the target.
TEST_F(ThreadInvokerSerializer, KeepsCommandsUntilStartedThenRunsThemInOrderOnATick) {
  CThreadInvokerSerializer serializer(target, provider);
  EXPECT_EQ(50, serializer.GetRefreshTime());
  EXPECT_TRUE(serializer.AsyncInvoke(&first, false));
  EXPECT_TRUE(serializer.AsyncInvoke(&second, false));
  provider.Fire();
  EXPECT_TRUE(log.empty());

  serializer.Start();
  EXPECT_EQ(50, provider.GetOnlyPeriod());
  EXPECT_TRUE(log.empty());
  provider.Fire();
  EXPECT_EQ((std::vector<int>{1, 2}), log);
}

TEST_F(ThreadInvokerSerializer, InvokeGoesStraightToTheTarget) {
  CThreadInvokerSerializer serializer(target, provider);
  EXPECT_TRUE(serializer.Invoke(&first, false));
  EXPECT_EQ((std::vector<int>{1}), log);
}

TEST_F(ThreadInvokerSerializer, ANewRefreshTimeWhileActiveReRegisters) {
  CThreadInvokerSerializer serializer(target, provider);
  serializer.SetRefreshTime(20);
  // Still unregistered: a new period must not start a stopped serializer.
  EXPECT_EQ(-1, provider.GetOnlyPeriod());
  serializer.Start();
  serializer.SetRefreshTime(100);
  EXPECT_EQ(100, provider.GetOnlyPeriod());
  serializer.Stop();
  EXPECT_EQ(-1, provider.GetOnlyPeriod());
}

TEST_F(ThreadInvokerSerializer, ClearAndDestructionDeleteWithoutRunning) {
  bool clearedDeleted = false, destroyedDeleted = false;
  int runs = 0;
  {
    CThreadInvokerSerializer serializer(target, provider);
    serializer.Start();
    // Handed over with true, so Clear has to delete the probe. The second probe is left queued for
    // the destructor.
    serializer.AsyncInvoke(new CDeletionProbe(clearedDeleted, &runs), true);
    serializer.Clear();
    EXPECT_TRUE(clearedDeleted);
    serializer.AsyncInvoke(new CDeletionProbe(destroyedDeleted, &runs), true);
  }
  EXPECT_TRUE(destroyedDeleted);
  EXPECT_EQ(0, runs);
  EXPECT_TRUE(provider.GetRegistrations().empty());
}

TEST_F(ThreadInvokerSerializer, ACommandThatStopsTheSerializerEndsTheBatch) {
  CThreadInvokerSerializer serializer(target, provider);
  // Stop is called from inside the running batch. The command behind the stopper must stay queued,
  // neither run nor dropped, which the restart below proves by logging 1.
  CCountingCommand stopper([&] { serializer.Stop(); });
  serializer.AsyncInvoke(&stopper, false);
  serializer.AsyncInvoke(&first, false);
  serializer.Start();
  provider.Fire();
  EXPECT_EQ(1, stopper.GetCount());
  EXPECT_TRUE(log.empty());
  serializer.Start();
  provider.Fire();
  EXPECT_EQ((std::vector<int>{1}), log);
}

// CPumpedThreadInvoker

TEST(PumpedThreadInvoker, RunsPostedCommandsWhenPumped) {
  CPumpedThreadInvoker invoker;
  std::vector<int> log;
  CLoggingCommand first(log, 1), second(log, 2);
  CLoggingCommand* third = new CLoggingCommand(log, 3);
  CCountingCommand poster([&] { invoker.AsyncInvoke(third, true); });
  invoker.AsyncInvoke(&first, false);
  invoker.AsyncInvoke(&poster, false);
  invoker.AsyncInvoke(&second, false);
  EXPECT_EQ(3, invoker.GetPendingCount());
  // Counts first, poster and second. The command added by poster waits, so a command that keeps
  // posting cannot hold one Pump forever.
  EXPECT_EQ(3, invoker.Pump());
  EXPECT_EQ((std::vector<int>{1, 2}), log); // posted while pumping: next time
  EXPECT_EQ(1, invoker.Pump());
  EXPECT_EQ((std::vector<int>{1, 2, 3}), log);
}

TEST(PumpedThreadInvoker, InvokeRunsAtOnceOnItsThreadAndWaitsForAPumpElsewhere) {
  CPumpedThreadInvoker invoker;
  CCountingCommand command;
  EXPECT_TRUE(invoker.Invoke(&command, false));
  EXPECT_EQ(1, command.GetCount());

  std::atomic<bool> result{false};
  std::thread caller([&] { result = invoker.Invoke(&command, false); });
  ASSERT_TRUE(invoker.WaitForWork(-1));
  // The work is queued but not pumped, so the count is still the 1 from the direct call and the
  // caller stays blocked.
  EXPECT_EQ(1, command.GetCount());
  EXPECT_EQ(1, invoker.Pump());
  caller.join();
  EXPECT_TRUE(result);
  EXPECT_EQ(2, command.GetCount());
  EXPECT_EQ(std::this_thread::get_id(), command.GetLastThread());
}

TEST(PumpedThreadInvoker, ClosingDropsQueuedWorkAndReleasesCallers) {
  CPumpedThreadInvoker invoker;
  bool deleted = false, refusedDeleted = false;
  int runs = 0;
  CCountingCommand command;
  invoker.AsyncInvoke(new CDeletionProbe(deleted, &runs), true);
  std::atomic<bool> result{true};
  std::thread caller([&] { result = invoker.Invoke(&command, false); });
  // The probe alone already counts as pending, so the loop goes on until the caller's command has
  // arrived too. Closing earlier would test a refused call instead of a released one.
  while (invoker.GetPendingCount() < 2)
    ASSERT_TRUE(invoker.WaitForWork(-1));
  invoker.Close();
  caller.join();
  EXPECT_FALSE(result);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(0, runs);
  EXPECT_EQ(0, command.GetCount());

  // A refused command handed over with true is deleted all the same, so the caller must not use it
  // after a false result.
  EXPECT_FALSE(invoker.AsyncInvoke(new CDeletionProbe(refusedDeleted, &runs), true));
  EXPECT_TRUE(refusedDeleted);
  EXPECT_FALSE(invoker.Invoke(&command, false));
  EXPECT_EQ(0, command.GetCount());
}

// CMessageLoopInvoker

TEST(MessageLoopInvoker, RunsCommandsOnTheLoopThread) {
  CMessageLoopThread loop;
  CMessageLoopInvoker invoker(loop);
  std::atomic<bool> onLoop{false};
  CCountingCommand command([&] { onLoop = loop.IsLoopThread(); });
  EXPECT_TRUE(invoker.AsyncInvoke(&command, false));
  // The synchronous call comes back after the earlier post has run as well, so the count of 2
  // needs no wait.
  EXPECT_TRUE(invoker.Invoke(&command, false));
  EXPECT_EQ(2, command.GetCount());
  EXPECT_TRUE(onLoop);
}

TEST(MessageLoopInvoker, WorkStillQueuedWhenTheInvokerGoesIsDropped) {
  CMessageLoop loop;
  bool deleted = false;
  int runs = 0;
  {
    // The loop has not been started, so the probe is still queued when the invoker is destroyed.
    CMessageLoopInvoker invoker(loop);
    invoker.AsyncInvoke(new CDeletionProbe(deleted, &runs), true);
  }
  loop.Start();
  CCountingCommand sync;
  EXPECT_TRUE(loop.Invoke(&sync, false));
  EXPECT_EQ(0, runs);
  EXPECT_TRUE(deleted);
}
