#pragma once
// The framework's worker thread: a message loop that runs commands handed to it
// from other threads, synchronously or queued, and periodic timers measured
// on a clock. CMessageLoopThread is the loop that runs from construction to
// destruction; the process shares one through TSingletonInstance.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Clock.h"
#include "core/Lock.h"
#include "core/QueuedCommand.h"
#include "core/SystemThread.h"
#include "core/ThreadInvoker.h"

namespace Orrin::System {

// A worker thread with a command queue and timers.
//
// Queued commands run in the order they were queued, alternating one by one
// with due timers; due timers run in the order they fell due (those found due
// together in the order they were added). A timer's period is measured from the
// start of its previous run, and a late timer does not run twice to catch up.
// The loop sleeps until the next due time; the clock gives the due times, the
// sleeping itself is in real time.
//
// Invoke, AsyncInvoke, AddTimer and RemoveTimer may be called from any thread,
// also from commands and timers running on the loop. Commands run outside the
// loop's locks; what one throws ends that command (a synchronous caller gets
// false), never the loop.
class CMessageLoop : public virtual IThreadInvoker, public virtual ITimerProvider {
public:
  explicit CMessageLoop(const IClock& clock = GetSteadyClock());
  CMessageLoop(const CMessageLoop&) = delete;
  CMessageLoop& operator=(const CMessageLoop&) = delete;
  // Stops the loop, then deletes the queued commands without running them and
  // forgets the timers (their commands are not deleted). Must not run on the
  // loop's own thread.
  ~CMessageLoop() override;

  // Starts the worker thread and returns once the loop runs; a running loop
  // just stays running (on its own thread, Start cancels a Stop requested by
  // the command that runs). False when the system refuses the thread: the
  // loop does not run (synchronous calls are refused).
  bool Start();
  // Ends the loop after the command or timer that runs, and waits for its
  // thread unless called on that thread. Queued commands stay for a later
  // Start; synchronous callers still waiting are released with false.
  void Stop();
  bool IsRunning() const { return m_running.load(); }
  // Why the last Start could not start the loop's thread (an errno value), 0
  // when it did not fail.
  int GetStartError() const { return m_worker.GetStartError(); }
  // True on the loop's thread while the loop runs.
  bool IsLoopThread() const { return m_worker.IsCurrentThread(); }

  // On the loop thread, runs the command at once. Otherwise queues it and waits
  // until the loop has run it. False, without running the command, when the
  // loop does not run or stops before reaching it, and false when the command
  // threw. Takes no memory.
  bool Invoke(Core::ICommand* command, bool owned) override;
  // Queues the command, running or not; a loop that never runs again deletes
  // it (when owned) at destruction. True unless the command is null or there
  // is no memory to queue it (an owned command is then deleted).
  bool AsyncInvoke(Core::ICommand* command, bool owned) override;

  // Runs the command every milliseconds from now on; for a command that has a
  // timer already, that timer takes the new period and restarts now.
  void AddTimer(int milliseconds, Core::ICommand* command) override;
  // Once this returns, the loop never runs the command again: a run in
  // progress on another thread is waited for. The command may remove its own
  // timer while it runs.
  void RemoveTimer(Core::ICommand*& command, bool destroy) override;

private:
  struct STimerEntry;

  void Run();
  // Runs queued commands and due timers until neither is left; false when
  // the loop is to end.
  bool RunPass();
  bool RunQueuedCommand();
  bool RunDueTimer();
  // Marks the timers that are due and returns how long to sleep: 0 with
  // timers due, -1 (no time-out) without timers.
  int ComputeTimeout();
  // On leaving the loop: synchronous callers are released with false.
  void ReleaseWaitingCallers();
  bool Queue(CQueuedCommand* item);

  // Under the timer lock.
  std::shared_ptr<STimerEntry> FindTimer(const Core::ICommand* command) const;
  void Unschedule(STimerEntry& entry);

  const IClock& m_clock;

  CCriticalSection m_queueLock;
  CCommandQueue m_queue;
  // Whether synchronous calls are accepted: from the start of the loop until it
  // leaves. Guarded by the queue lock.
  bool m_acceptsInvoke = false;

  // Timers in the order they were added, and how many fell due so far. Entries
  // are shared so that one taken by the loop survives a concurrent removal.
  CCriticalSection m_timerLock;
  std::vector<std::shared_ptr<STimerEntry>> m_timers;
  std::uint64_t m_dueCount = 0;

  std::atomic<bool> m_keepRunning{false};
  std::atomic<bool> m_running{false};
  CWaitableEvent m_wake;
  // Set by the loop when it has started; the loop may end again before the
  // thread that started it wakes up.
  CEvent m_startedEvent;
  CCommandThread m_worker;
};

// A message loop that runs from its construction (which returns once the loop
// runs) to its destruction.
class CMessageLoopThread : public CMessageLoop {
public:
  explicit CMessageLoopThread(const IClock& clock = GetSteadyClock()) : CMessageLoop(clock) { Start(); }
};

} // namespace Orrin::System
