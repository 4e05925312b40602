#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/Commands.h"
#include "core/MessageLoop.h"
#include "core/SingletonInstance.h"
#include "ThreadTestSupport.h"

using namespace Orrin::System;
using Orrin::Core::ICommand;
using Orrin::Core::TSingletonInstance;
using OrrinTest::CCountingCommand;
using OrrinTest::CDeletionProbe;
using OrrinTest::CLoggingCommand;

namespace {

class CNoOp : public ICommand {
public:
  void Execute() override {}
};

} // namespace

TEST(MessageLoop, InvokeFromAnotherThreadRunsOnTheLoopAndWaits) {
  CMessageLoop loop;
  loop.Start();
  std::atomic<bool> onLoopThread{false};
  CCountingCommand command([&] { onLoopThread = loop.IsLoopThread(); });
  EXPECT_TRUE(loop.Invoke(&command, false));
  EXPECT_TRUE(onLoopThread);
}

TEST(MessageLoop, InvokeOnTheLoopThreadRunsAtOnce) {
  CMessageLoop loop;
  loop.Start();
  std::vector<int> log;
  CLoggingCommand inner(log, 2);
  CCountingCommand outer([&] {
    log.push_back(1);
    EXPECT_TRUE(loop.Invoke(&inner, false));
    log.push_back(3);
  });
  EXPECT_TRUE(loop.Invoke(&outer, false));
  EXPECT_EQ((std::vector<int>{1, 2, 3}), log);
}

TEST(MessageLoop, InvokeDeletesAnOwnedCommandOnceItRan) {
  CMessageLoop loop;
  loop.Start();
  bool deleted = false;
  int runs = 0;
  EXPECT_TRUE(loop.Invoke(new CDeletionProbe(deleted, &runs), true));
  EXPECT_EQ(1, runs);
  EXPECT_TRUE(deleted);
}

TEST(MessageLoop, InvokeOnALoopThatDoesNotRunReturnsFalse) {
  CMessageLoop loop;
  bool deleted = false;
  int runs = 0;
  EXPECT_FALSE(loop.Invoke(new CDeletionProbe(deleted, &runs), true));
  EXPECT_TRUE(deleted);
  loop.Start();
  loop.Stop();
  CCountingCommand command;
  EXPECT_FALSE(loop.Invoke(&command, false));
  EXPECT_EQ(0, runs);
  EXPECT_EQ(0, command.GetCount());
}

TEST(MessageLoop, AsyncInvokeKeepsTheOrder) {
  CMessageLoop loop;
  std::vector<int> log;
  std::vector<std::unique_ptr<CLoggingCommand>> commands;
  // Queued before the loop runs, then while it runs.
  for (int i = 0; i < 200; ++i) {
    commands.push_back(std::make_unique<CLoggingCommand>(log, i));
    if (i == 100)
      loop.Start();
    EXPECT_TRUE(loop.AsyncInvoke(commands.back().get(), false));
  }
  CNoOp last;
  EXPECT_TRUE(loop.Invoke(&last, false));
  ASSERT_EQ(200u, log.size());
  for (int i = 0; i < 200; ++i)
    EXPECT_EQ(i, log[i]);
}

TEST(MessageLoop, CanBeStoppedFromInsideAndStartedAgain) {
  CMessageLoop loop;
  CCountingCommand stopper([&] { loop.Stop(); });
  CCountingCommand later;
  loop.AsyncInvoke(&stopper, false);
  loop.AsyncInvoke(&later, false);
  loop.Start();
  // Queued behind the stopper: the loop ends before it and releases the caller.
  CCountingCommand refused;
  EXPECT_FALSE(loop.Invoke(&refused, false));
  EXPECT_EQ(0, refused.GetCount());
  EXPECT_EQ(0, later.GetCount());

  // The queued command survived and runs once the loop runs again.
  loop.Start();
  CNoOp sync;
  EXPECT_TRUE(loop.Invoke(&sync, false));
  EXPECT_EQ(1, later.GetCount());
}

TEST(MessageLoop, DestructionDeletesQueuedOwnedCommandsWithoutRunningThem) {
  bool deleted = false;
  int runs = 0;
  {
    CMessageLoop loop;
    loop.AsyncInvoke(new CDeletionProbe(deleted, &runs), true);
  }
  EXPECT_TRUE(deleted);
  EXPECT_EQ(0, runs);
}

// What a command throws ends that command: a synchronous caller learns that it
// did not run to its end, and the loop goes on with the next one.
TEST(MessageLoop, ACommandThatThrowsEndsItselfNotTheLoop) {
  const struct {
    const char* what;
    std::function<void()> thrower;
  } cases[] = {
      {"out of memory", [] { throw std::bad_alloc(); }},
      {"a standard exception", [] { throw std::runtime_error("failed"); }},
      {"something else", [] { throw 42; }},
  };
  CMessageLoop loop;
  loop.Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CCountingCommand throwing(c.thrower);
    EXPECT_FALSE(loop.Invoke(&throwing, false));
    // On the loop thread itself.
    bool innerResult = true;
    CCountingCommand outer([&] { innerResult = loop.Invoke(&throwing, false); });
    EXPECT_TRUE(loop.Invoke(&outer, false));
    EXPECT_FALSE(innerResult);
    // Queued: deleted when owned, and the loop runs what follows.
    bool deleted = false;
    class CThrowingProbe : public CDeletionProbe {
    public:
      CThrowingProbe(bool& deleted, std::function<void()> thrower)
          : CDeletionProbe(deleted, nullptr), m_thrower(std::move(thrower)) {}
      void Execute() override { m_thrower(); }

    private:
      std::function<void()> m_thrower;
    };
    EXPECT_TRUE(loop.AsyncInvoke(new CThrowingProbe(deleted, c.thrower), true));
    CCountingCommand after;
    EXPECT_TRUE(loop.Invoke(&after, false));
    EXPECT_EQ(1, after.GetCount());
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(loop.IsRunning());
  }
}

// Timers on a manual clock. The periods are long in real time, so the loop
// wakes only when the test wakes it; Step moves the clock and returns once
// every timer due at the new time has run: a probe timer of 10 s, added last,
// falls due at every step and runs after the others due with it.
class MessageLoopTimers : public testing::Test {
protected:
  static constexpr int kSecond = 1000;

  void SetUp() override { loop.Start(); }
  void TearDown() override { loop.Stop(); }

  void AddProbe() { loop.AddTimer(10 * kSecond, &probe); }
  void Step(int seconds) {
    clock.AdvanceMilliseconds(seconds * kSecond);
    loop.AsyncInvoke(&wake, false);
    ASSERT_TRUE(probe.WaitForCount(++steps));
  }

  CManualClock clock;
  CMessageLoop loop{clock};
  CCountingCommand probe;
  CNoOp wake;
  int steps = 0;
};

TEST_F(MessageLoopTimers, RunAtTheirPeriodsWithoutCatchingUp) {
  CCountingCommand fast;
  CCountingCommand slow;
  loop.AddTimer(30 * kSecond, &fast);
  loop.AddTimer(100 * kSecond, &slow);
  AddProbe();

  const struct {
    int step;
    int fast;
    int slow;
  } expected[] = {
      {10, 0, 0}, {20, 1, 0}, // 30 s
      {60, 2, 0},             // 90 s: two periods late, runs once
      {10, 2, 1},             // 100 s
      {20, 3, 1},             // 120 s: 30 s after its late run
      {10, 3, 1},             // 130 s
  };
  for (const auto& e : expected) {
    Step(e.step);
    EXPECT_EQ(e.fast, fast.GetCount()) << "step " << steps;
    EXPECT_EQ(e.slow, slow.GetCount()) << "step " << steps;
  }
  EXPECT_NE(std::this_thread::get_id(), fast.GetLastThread());
}

TEST_F(MessageLoopTimers, ATimerThatThrowsRunsAgainWhenDue) {
  int runs = 0;
  CCountingCommand timer([&] {
    ++runs;
    throw std::bad_alloc();
  });
  loop.AddTimer(10 * kSecond, &timer);
  AddProbe();
  Step(10);
  Step(10);
  EXPECT_EQ(2, runs);
}

TEST_F(MessageLoopTimers, AddingAgainTakesTheNewPeriodFromNow) {
  CCountingCommand timer;
  loop.AddTimer(30 * kSecond, &timer);
  AddProbe();
  Step(20);
  loop.AddTimer(50 * kSecond, &timer);
  Step(40); // 60 s: 40 s after the change
  EXPECT_EQ(0, timer.GetCount());
  Step(10);
  EXPECT_EQ(1, timer.GetCount());
}

TEST_F(MessageLoopTimers, RemovedTimerNeverRunsAgain) {
  CCountingCommand timer;
  loop.AddTimer(10 * kSecond, &timer);
  AddProbe();
  Step(10);
  EXPECT_EQ(1, timer.GetCount());
  ICommand* removed = &timer;
  loop.RemoveTimer(removed, false);
  EXPECT_EQ(&timer, removed);
  Step(10);
  Step(10);
  EXPECT_EQ(1, timer.GetCount());
}

TEST_F(MessageLoopTimers, RemovingWithDeleteDeletesTheCommand) {
  bool deleted = false;
  ICommand* command = new CDeletionProbe(deleted);
  loop.AddTimer(10 * kSecond, command);
  loop.RemoveTimer(command, true);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(nullptr, command);
}

TEST_F(MessageLoopTimers, ATickMayRemoveOrReTimeItsOwnTimer) {
  CCountingCommand once([&] {
    ICommand* self = &once;
    loop.RemoveTimer(self, false);
  });
  CCountingCommand retimed([&] { loop.AddTimer(30 * kSecond, &retimed); });
  loop.AddTimer(10 * kSecond, &once);
  loop.AddTimer(10 * kSecond, &retimed);
  AddProbe();

  Step(10);
  EXPECT_EQ(1, once.GetCount());
  EXPECT_EQ(1, retimed.GetCount());
  Step(10);
  Step(10);
  EXPECT_EQ(1, once.GetCount());
  EXPECT_EQ(1, retimed.GetCount());
  Step(10); // 30 s after it re-timed itself
  EXPECT_EQ(1, once.GetCount());
  EXPECT_EQ(2, retimed.GetCount());
}

// A timer that runs without pause adds and removes another timer while the
// test removes and re-adds it: nothing deadlocks, and once RemoveTimer has
// returned the command does not run again.
TEST(MessageLoop, RemovingATimerWhileItRunsAndAddsTimers) {
  CMessageLoop loop;
  loop.Start();
  std::atomic<bool> removed{false};
  std::atomic<bool> ranAfterRemoval{false};
  CNoOp other;
  CCountingCommand busy([&] {
    if (removed)
      ranAfterRemoval = true;
    loop.AddTimer(0, &other);
    ICommand* command = &other;
    loop.RemoveTimer(command, false);
  });
  CNoOp sync;
  for (int round = 1; round <= 200; ++round) {
    removed = false;
    loop.AddTimer(0, &busy);
    ASSERT_TRUE(busy.WaitForCount(busy.GetCount() + 1));
    ICommand* command = &busy;
    loop.RemoveTimer(command, false);
    removed = true;
    loop.Invoke(&sync, false);
  }
  EXPECT_FALSE(ranAfterRemoval);
}

TEST(MessageLoopThread, RunsFromConstructionToDestruction) {
  CCountingCommand command;
  {
    CMessageLoopThread thread;
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_TRUE(thread.Invoke(&command, false));
  }
  EXPECT_EQ(1, command.GetCount());
}

namespace {

// A process-wide loop thread that counts its instances alive.
class CCountedLoopThread : public CMessageLoopThread {
public:
  CCountedLoopThread() { ++alive; }
  ~CCountedLoopThread() override { --alive; }
  static inline int alive = 0;
};

class CCountedHolder : public TSingletonInstance<CMessageLoopThread, CCriticalSection> {
protected:
  CMessageLoopThread* Create() override { return new CCountedLoopThread; }
};

} // namespace

TEST(SingletonInstance, FirstHolderCreatesTheLoopThreadAndLastDeletesIt) {
  auto first = std::make_unique<CCountedHolder>();
  auto second = std::make_unique<CCountedHolder>();
  auto idle = std::make_unique<CCountedHolder>();
  EXPECT_EQ(0, CCountedLoopThread::alive);
  CMessageLoopThread* instance = first->GetInstance();
  EXPECT_EQ(1, CCountedLoopThread::alive);
  EXPECT_TRUE(instance->IsRunning());
  EXPECT_EQ(instance, first->GetInstance());
  EXPECT_EQ(instance, second->GetInstance());
  EXPECT_EQ(1, CCountedLoopThread::alive);

  first.reset();
  idle.reset(); // never asked: changes nothing
  EXPECT_EQ(1, CCountedLoopThread::alive);
  second.reset();
  EXPECT_EQ(0, CCountedLoopThread::alive);

  CCountedHolder again;
  EXPECT_TRUE(again.GetInstance()->IsRunning());
  EXPECT_EQ(1, CCountedLoopThread::alive);
}

TEST(SingletonInstance, HoldersOnManyThreadsShareOneLoopThread) {
  using CHolder = TSingletonInstance<CMessageLoopThread, CCriticalSection>;
  CHolder keeper;
  CMessageLoopThread* shared = keeper.GetInstance();
  ASSERT_TRUE(shared->IsRunning());
  std::vector<std::thread> threads;
  std::atomic<int> same{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      CHolder holder;
      CNoOp command;
      if (holder.GetInstance() == shared && holder.GetInstance()->Invoke(&command, false))
        ++same;
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(8, same);
  EXPECT_TRUE(shared->IsRunning());
}
