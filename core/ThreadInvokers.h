#pragma once
// Thread invokers built on the message loop and on a hand-drained queue, and
// the invoker that collects asynchronous work and runs it in batches on a
// timer tick.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/Lock.h"
#include "core/MessageLoop.h"
#include "core/QueuedCommand.h"
#include "core/ThreadInvoker.h"
#include "core/Values.h"

namespace Orrin::System {

// Collects asynchronous commands and runs them in batches, in order, on the
// ticks of a timer provider (on the provider's thread); synchronous calls go
// straight to the target invoker. Nothing runs until Start.
class CThreadInvokerSerializer : public virtual IThreadInvoker,
                                 public virtual Core::ICommand,
                                 public virtual Core::IRefreshTime {
public:
  // Neither the target nor the timer provider is owned; both must outlive the
  // serializer.
  CThreadInvokerSerializer(IThreadInvoker& target, ITimerProvider& timerProvider)
      : m_timerProvider(timerProvider), m_target(target) {}
  CThreadInvokerSerializer(const CThreadInvokerSerializer&) = delete;
  CThreadInvokerSerializer& operator=(const CThreadInvokerSerializer&) = delete;
  // Unregisters from the timer provider and deletes the pending commands
  // without running them.
  ~CThreadInvokerSerializer() override;

  bool Invoke(Core::ICommand* command, bool owned) override { return m_target.Invoke(command, owned); }
  // Appends the command to the batch of the next tick; never waits for a
  // running batch. True unless the command is null.
  bool AsyncInvoke(Core::ICommand* command, bool owned) override;

  // Registers with the timer provider at the refresh time.
  void Start();
  // Unregisters; pending commands stay.
  void Stop();
  bool IsActive() const { return m_active; }

  // A new period while active re-registers with it.
  void SetRefreshTime(int milliseconds) override;
  int GetRefreshTime() override { return m_refreshTime; }

  // The tick: runs the pending commands in order while active.
  void Execute() override;
  // Deletes every pending command without running it.
  void Clear();

private:
  CCommandQueue m_pending;
  ITimerProvider& m_timerProvider;
  IThreadInvoker& m_target;
  // The list lock guards the pending list; the run lock is held for a whole
  // batch.
  CCriticalSection m_listLock;
  CCriticalSection m_runLock;
  int m_refreshTime = 50;
  bool m_active = false;
};

// The invoker of a thread that drains its queue when it chooses to, as a
// window drains its messages: commands posted from any thread run when the
// thread that made the invoker calls Pump. It delivers posted work at a chosen
// moment, which makes threaded behaviour testable step by step.
class CPumpedThreadInvoker : public virtual IThreadInvoker {
public:
  // The constructing thread is the invoker's thread.
  CPumpedThreadInvoker() : m_owner(std::this_thread::get_id()) {}
  CPumpedThreadInvoker(const CPumpedThreadInvoker&) = delete;
  CPumpedThreadInvoker& operator=(const CPumpedThreadInvoker&) = delete;
  ~CPumpedThreadInvoker() override { Close(); }

  // On the invoker's thread, runs the command at once; from another thread,
  // queues it and waits until a Pump has run it. False, without running it,
  // once the invoker is closed.
  bool Invoke(Core::ICommand* command, bool owned) override;
  // Queues the command; false, deleting an owned command, once closed.
  bool AsyncInvoke(Core::ICommand* command, bool owned) override;

  // Runs, on the calling thread, the commands queued before the call, in
  // order, and returns how many ran; commands they queue wait for the next
  // Pump. Meant for the invoker's thread.
  int Pump();
  // Waits until a command is queued (at most milliseconds when that is not
  // negative); true when one is pending.
  bool WaitForWork(int milliseconds);
  int GetPendingCount() const;

  // The invoker's target is gone: queued commands are deleted (when owned)
  // without running, waiting callers are released with false, and later calls
  // return false.
  void Close();

private:
  bool Queue(CQueuedCommand* item);

  const std::thread::id m_owner;
  mutable std::mutex m_mutex;
  std::condition_variable m_queued;
  CCommandQueue m_queue;
  bool m_closed = false;
};

// The invoker of a message loop's thread, for one target object: commands
// posted through it that are still queued when the invoker is destroyed are
// dropped instead of run, so posted work never outlives the object it was
// posted for. Destruction waits for such a command that runs on the loop.
class CMessageLoopInvoker : public virtual IThreadInvoker {
public:
  // The loop is not owned and must outlive the invoker.
  explicit CMessageLoopInvoker(CMessageLoop& loop) : m_loop(loop), m_target(std::make_shared<STarget>()) {}
  CMessageLoopInvoker(const CMessageLoopInvoker&) = delete;
  CMessageLoopInvoker& operator=(const CMessageLoopInvoker&) = delete;
  ~CMessageLoopInvoker() override;

  // As the loop's Invoke and AsyncInvoke.
  bool Invoke(Core::ICommand* command, bool owned) override;
  bool AsyncInvoke(Core::ICommand* command, bool owned) override;

private:
  // Shared with the posted records, which may outlive the invoker.
  struct STarget {
    // Held while a posted command runs; guards gone.
    CCriticalSection runLock;
    bool gone = false;
  };
  class CRecord;

  CMessageLoop& m_loop;
  const std::shared_ptr<STarget> m_target;
};

} // namespace Orrin::System
