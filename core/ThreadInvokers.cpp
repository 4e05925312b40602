/*
 * Carries commands between threads in three ways: one invoker empties its pending list on a timer
 * tick, one when a thread calls Pump, and one wraps each command in a record for a message loop,
 * which skips the command once the invoker is gone. The first two take commands from their queues
 * under a short lock and run them after releasing it, so a running command can queue more. On
 * shutdown they first stop further runs, then drop what is left.
 */
#include "core/ThreadInvokers.h"

#include <chrono>
#include <new>

namespace Orrin::System {

using Core::CAutoLock;
using Core::ICommand;

// CThreadInvokerSerializer

CThreadInvokerSerializer::~CThreadInvokerSerializer() {
  Stop();
  Clear();
}

namespace {

// An item for a queue, or null with an owned command deleted when there is no
// memory for it.
CQueuedCommand* NewQueuedCommand(ICommand* command, bool owned) {
  auto* item = new (std::nothrow) CQueuedCommand(command, owned);
  if (!item && owned)
    delete command;
  return item;
}

} // namespace

bool CThreadInvokerSerializer::AsyncInvoke(ICommand* command, bool owned) {
  if (!command)
    return false;
  CQueuedCommand* item = NewQueuedCommand(command, owned);
  if (!item)
    return false;
  // Only the list lock is taken, so a command can queue another from inside a batch; Execute pops
  // until the list is empty, so that one still runs in the same batch.
  CAutoLock lock(m_listLock);
  m_pending.PushBack(item);
  return true;
}

void CThreadInvokerSerializer::Start() {
  if (m_active)
    return;
  m_active = true;
  m_timerProvider.AddTimer(m_refreshTime, this);
}

void CThreadInvokerSerializer::Stop() {
  if (!m_active)
    return;
  // Execute tests this flag before each pop: a command that calls Stop ends its batch, and the
  // rest stay pending.
  m_active = false;
  ICommand* self = this;
  m_timerProvider.RemoveTimer(self, false);
}

void CThreadInvokerSerializer::SetRefreshTime(int milliseconds) {
  if (milliseconds == m_refreshTime)
    return;
  // Stored before the restart because Start passes it to AddTimer: going from 50 to 20 while
  // active registers again with 20, while inactive it is only remembered.
  m_refreshTime = milliseconds;
  if (m_active) {
    Stop();
    Start();
  }
}

void CThreadInvokerSerializer::Execute() {
  CAutoLock run(m_runLock);
  while (m_active) {
    CQueuedCommand* item = nullptr;
    {
      CAutoLock lock(m_listLock);
      item = m_pending.PopFront();
    }
    if (!item)
      break;
    CCommandQueue::RunTaken(item);
  }
}

void CThreadInvokerSerializer::Clear() {
  CCommandQueue dropped;
  {
    // Same lock order as Execute, run lock before list lock; the reverse could deadlock with a
    // batch.
    CAutoLock run(m_runLock);
    CAutoLock lock(m_listLock);
    m_pending.MoveAllTo(dropped);
  }
  // Deleted outside the locks: an owned command's destructor may queue work.
  dropped.DiscardAll();
}

// CPumpedThreadInvoker

bool CPumpedThreadInvoker::Invoke(ICommand* command, bool owned) {
  if (!command)
    return false;
  // Queueing here would wait for a Pump that this blocked thread could never make.
  if (std::this_thread::get_id() == m_owner) {
    CQueuedCommand item(command, owned);
    {
      std::lock_guard lock(m_mutex);
      if (m_closed)
        return false;
    }
    return item.Run();
  }
  CInvokeCompletion completion;
  // The item lives on this stack, which holds because Wait keeps the frame until the item was run
  // or dropped.
  CQueuedCommand item(command, owned, &completion);
  if (!Queue(&item))
    return false;
  return completion.Wait();
}

bool CPumpedThreadInvoker::AsyncInvoke(ICommand* command, bool owned) {
  if (!command)
    return false;
  CQueuedCommand* item = NewQueuedCommand(command, owned);
  if (!item)
    return false;
  if (!Queue(item)) {
    // Refused: the owned command is deleted.
    CCommandQueue::DiscardTaken(item);
    return false;
  }
  return true;
}

bool CPumpedThreadInvoker::Queue(CQueuedCommand* item) {
  {
    // The closed test and the append share one lock, so nothing enters the queue after Close has
    // emptied it.
    std::lock_guard lock(m_mutex);
    if (m_closed)
      return false;
    m_queue.PushBack(item);
  }
  m_queued.notify_all();
  return true;
}

int CPumpedThreadInvoker::Pump() {
  // The count is fixed up front: with three queued and the first adding a fourth, this call runs
  // three and leaves one.
  int count = GetPendingCount();
  int ran = 0;
  for (; ran < count; ++ran) {
    CQueuedCommand* item = nullptr;
    {
      std::lock_guard lock(m_mutex);
      item = m_queue.PopFront();
    }
    if (!item)
      break; // closed by a command that ran
    CCommandQueue::RunTaken(item);
  }
  return ran;
}

bool CPumpedThreadInvoker::WaitForWork(int milliseconds) {
  std::unique_lock lock(m_mutex);
  const auto pending = [this] { return !m_queue.IsEmpty(); };
  if (milliseconds < 0) {
    // Without a time limit only Close can end the wait on an empty queue, and the result is then
    // false.
    m_queued.wait(lock, [this] { return !m_queue.IsEmpty() || m_closed; });
    return pending();
  }
  return m_queued.wait_for(lock, std::chrono::milliseconds(milliseconds), pending);
}

int CPumpedThreadInvoker::GetPendingCount() const {
  std::lock_guard lock(m_mutex);
  return m_queue.GetCount();
}

void CPumpedThreadInvoker::Close() {
  CCommandQueue dropped;
  {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_queue.MoveAllTo(dropped);
  }
  m_queued.notify_all();
  dropped.DiscardAll();
}

// CMessageLoopInvoker

// A command posted to the loop for the invoker's target: runs the command
// only while the target is there, and owns it when it was handed over.
class CMessageLoopInvoker::CRecord : public ICommand {
public:
  CRecord(std::shared_ptr<STarget> target, ICommand* command, bool owned)
      : m_target(std::move(target)), m_command(command, owned) {}

  void Execute() override {
    CAutoLock lock(m_target->runLock);
    if (!m_target->gone)
      m_command->Execute();
  }

private:
  const std::shared_ptr<STarget> m_target;
  Core::TOwnership<ICommand> m_command;
};

CMessageLoopInvoker::~CMessageLoopInvoker() {
  CAutoLock lock(m_target->runLock);
  // Set under the lock that a record holds while running, so its command either finishes first or
  // never starts.
  m_target->gone = true;
}

bool CMessageLoopInvoker::Invoke(ICommand* command, bool owned) {
  if (!command)
    return false;
  // Waited for here: the record needs no memory of its own.
  CRecord record(m_target, command, owned);
  // Passed as not owned, since the loop must not delete a record on the stack.
  return m_loop.Invoke(&record, false);
}

bool CMessageLoopInvoker::AsyncInvoke(ICommand* command, bool owned) {
  if (!command)
    return false;
  auto* record = new (std::nothrow) CRecord(m_target, command, owned);
  if (!record) {
    if (owned)
      delete command;
    return false;
  }
  return m_loop.AsyncInvoke(record, true);
}

} // namespace Orrin::System
