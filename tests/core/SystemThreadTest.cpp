/*
 * Checks the waiting and thread classes of Orrin::System through their return values and through
 * flags and counters that the threads write. Those plain variables are read only after a Wait, a
 * join or a destructor has ended the thread's work, so the tests need no sleeps or locks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/SystemThread.h"
#include "ThreadTestSupport.h"

using namespace Orrin::System;
using OrrinTest::CCountingCommand;
using OrrinTest::CDeletionProbe;

TEST(WaitableEvent, WaitWithTimeOutZeroReturnsAtOnce) {
  CWaitableEvent event;
  EXPECT_TRUE(event.Wait(0));
}

// The first Wait uses up the signal, however many Sets came before it, so the second finds none.
TEST(WaitableEvent, SetsBeforeAWaitCountAsOne) {
  Orrin::System::Detail::CEventState state(true);
  state.Set();
  state.Set();
  EXPECT_TRUE(state.Wait(0));
  EXPECT_FALSE(state.Wait(0));
}

// Set may run before the waiter reaches Wait; the join ends in either order only if the event
// keeps its signal until then.
TEST(WaitableEvent, ReleasesAWaiterOnAnotherThread) {
  CWaitableEvent event;
  std::atomic<bool> released{false};
  std::thread waiter([&] {
    event.Wait(-1);
    released = true;
  });
  event.Set();
  waiter.join();
  EXPECT_TRUE(released);
}

TEST(Event, ReleasesEveryWaitUntilReset) {
  CEvent event;
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait());
  std::thread other([&] { EXPECT_TRUE(event.Wait()); });
  other.join();
  event.Reset();
  EXPECT_FALSE(event.Wait(0));
}

TEST(Thread, IsCurrentThreadOnlyInsideTheThread) {
  struct SContext {
    CThread* thread = nullptr;
    bool insideIsCurrent = false;
  } context;
  CThread thread(
      [](void* c) {
        auto* context = static_cast<SContext*>(c);
        context->insideIsCurrent = context->thread->IsCurrentThread();
        return true;
      },
      &context);
  // Must precede Start, as the callback dereferences this pointer.
  context.thread = &thread;
  EXPECT_FALSE(thread.IsCurrentThread());
  EXPECT_TRUE(thread.Start());
  EXPECT_TRUE(thread.Wait());
  EXPECT_TRUE(context.insideIsCurrent);
  EXPECT_FALSE(thread.IsCurrentThread());
}

TEST(Thread, WaitTimesOutWhileTheThreadRunsAndCanBeStartedAgain) {
  CEvent go;
  int runs = 0;
  struct SContext {
    CEvent& go;
    int& runs;
  } context{go, runs};
  CThread thread(
      [](void* c) {
        auto* context = static_cast<SContext*>(c);
        context->go.Wait();
        ++context->runs;
        return true;
      },
      &context);
  EXPECT_TRUE(thread.Wait(0)); // never started
  thread.Start();
  // The callback is still blocked on go, so this time-out doesn't depend on scheduling.
  EXPECT_FALSE(thread.Wait(0));
  go.Set();
  EXPECT_TRUE(thread.Wait());
  // go was never reset, so the second run passes straight through and brings runs to 2.
  thread.Start();
  EXPECT_TRUE(thread.Wait());
  EXPECT_EQ(2, runs);
}

TEST(CommandThread, RunsItsCommandOnItsThread) {
  CCountingCommand* command = new CCountingCommand;
  CCommandThread thread(command);
  thread.Start();
  EXPECT_TRUE(thread.Wait());
  // The command is read while thread is in scope, because the thread object deletes it on
  // destruction.
  EXPECT_EQ(1, command->GetCount());
  EXPECT_NE(std::this_thread::get_id(), command->GetLastThread());
}

TEST(CommandThread, DestructionWaitsForTheThreadThenDeletesTheCommand) {
  bool deleted = false;
  int runs = 0;
  {
    CCommandThread thread(new CDeletionProbe(deleted, &runs));
    // No Wait follows: the destructor at the closing brace has to let the run finish first, giving
    // runs == 1.
    thread.Start();
  }
  EXPECT_EQ(1, runs);
  EXPECT_TRUE(deleted);
}
