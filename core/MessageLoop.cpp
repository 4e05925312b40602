#include "core/MessageLoop.h"

#include <algorithm>
#include <limits>

#include "core/Commands.h"

namespace Orrin::System {

using Core::CAutoLock;
using Core::ICommand;

// A timer of the loop. Lock order: an entry's lock before the timer lock.
struct CMessageLoop::STimerEntry {
  STimerEntry(const IClock& clock, ICommand* command, std::int64_t period)
      : watch(clock), period(period), command(command) {
    watch.Start();
  }

  // Changed on the loop thread, or elsewhere under both the entry's lock and
  // the timer lock.
  CPreciseCPUWatch watch;
  std::int64_t period;
  ICommand* const command;
  // Held while the command runs.
  CCriticalSection lock;
  // Due to run, and when it fell due among the others (runs go in that
  // order). Guarded by the timer lock.
  bool due = false;
  std::uint64_t dueOrder = 0;
  // Set under the timer lock when the entry leaves the timer list; read by the
  // loop under the entry's lock before it runs the command.
  std::atomic<bool> removed{false};
};

CMessageLoop::CMessageLoop(const IClock& clock)
    : m_clock(clock), m_worker(new Core::TCommand<CMessageLoop>(this, &CMessageLoop::Run)) {}

CMessageLoop::~CMessageLoop() {
  Stop();
  CCommandQueue queue;
  {
    CAutoLock lock(m_queueLock);
    m_queue.MoveAllTo(queue);
  }
  queue.DiscardAll();
  CAutoLock lock(m_timerLock);
  m_timers.clear();
}

bool CMessageLoop::Start() {
  if (IsLoopThread()) {
    m_keepRunning = true;
    return true;
  }
  if (m_keepRunning && m_running)
    return true;
  // A loop stopped from its own thread may still be leaving.
  m_worker.Wait();
  m_keepRunning = true;
  m_startedEvent.Reset();
  if (!m_worker.Start()) {
    m_keepRunning = false;
    return false;
  }
  m_startedEvent.Wait();
  return true;
}

void CMessageLoop::Stop() {
  m_keepRunning = false;
  m_wake.Set();
  if (!IsLoopThread())
    m_worker.Wait();
}

bool CMessageLoop::Invoke(ICommand* command, bool owned) {
  if (!command)
    return false;
  if (IsLoopThread())
    return CQueuedCommand(command, owned).Run();
  // The item waits in the queue on this stack: a synchronous call takes no
  // memory, so that it can be made where none is left.
  CInvokeCompletion completion;
  CQueuedCommand item(command, owned, &completion);
  if (!Queue(&item))
    return false;
  return completion.Wait();
}

bool CMessageLoop::AsyncInvoke(ICommand* command, bool owned) {
  if (!command)
    return false;
  auto* item = new (std::nothrow) CQueuedCommand(command, owned);
  if (!item) {
    if (owned)
      delete command;
    return false;
  }
  if (!Queue(item))
    CCommandQueue::DiscardTaken(item);
  return true;
}

bool CMessageLoop::Queue(CQueuedCommand* item) {
  {
    CAutoLock lock(m_queueLock);
    // A synchronous item refused here is released by its caller.
    if (item->IsSynchronous() && !m_acceptsInvoke)
      return false;
    m_queue.PushBack(item);
  }
  m_wake.Set();
  return true;
}

void CMessageLoop::AddTimer(int milliseconds, ICommand* command) {
  if (!command)
    return;
  const std::int64_t period = m_clock.GetFrequency() * std::max(milliseconds, 0) / 1000;
  for (;;) {
    std::shared_ptr<STimerEntry> existing;
    {
      CAutoLock lock(m_timerLock);
      existing = FindTimer(command);
      if (!existing) {
        m_timers.push_back(std::make_shared<STimerEntry>(m_clock, command, period));
        break;
      }
    }
    // Re-timing waits for a run of the timer in progress; the timer lock is
    // not held meanwhile, so that run may itself add or remove timers.
    CAutoLock entryLock(existing->lock);
    CAutoLock lock(m_timerLock);
    if (existing->removed)
      continue; // removed meanwhile: add it anew
    existing->period = period;
    existing->watch.Start();
    Unschedule(*existing);
    break;
  }
  m_wake.Set();
}

void CMessageLoop::RemoveTimer(ICommand*& command, bool destroy) {
  std::shared_ptr<STimerEntry> entry;
  {
    CAutoLock lock(m_timerLock);
    entry = FindTimer(command);
    if (entry) {
      entry->removed = true;
      Unschedule(*entry);
      std::erase(m_timers, entry);
    }
  }
  if (entry) {
    // Waits, outside the timer lock, for a run in progress on another thread;
    // on the loop thread the lock is already ours.
    CAutoLock wait(entry->lock);
  }
  if (destroy && command) {
    delete command;
    command = nullptr;
  }
}

std::shared_ptr<CMessageLoop::STimerEntry> CMessageLoop::FindTimer(const ICommand* command) const {
  const auto it = std::find_if(m_timers.begin(), m_timers.end(),
                               [command](const auto& entry) { return entry->command == command; });
  return it != m_timers.end() ? *it : nullptr;
}

void CMessageLoop::Unschedule(STimerEntry& entry) {
  entry.due = false;
}

void CMessageLoop::Run() {
  m_running = true;
  {
    CAutoLock lock(m_queueLock);
    m_acceptsInvoke = true;
  }
  m_startedEvent.Set();
  // A first pass at once: work and timers may be waiting from before.
  int timeout = 0;
  while (m_keepRunning) {
    m_wake.Wait(timeout);
    if (!RunPass())
      break;
    timeout = ComputeTimeout();
  }
  ReleaseWaitingCallers();
  m_running = false;
}

bool CMessageLoop::RunPass() {
  for (;;) {
    if (!m_keepRunning)
      return false;
    const bool ranCommand = RunQueuedCommand();
    const bool ranTimer = RunDueTimer();
    if (!ranCommand && !ranTimer)
      return true;
  }
}

bool CMessageLoop::RunQueuedCommand() {
  CQueuedCommand* item = nullptr;
  {
    CAutoLock lock(m_queueLock);
    item = m_queue.PopFront();
  }
  if (!item)
    return false;
  CCommandQueue::RunTaken(item);
  return true;
}

bool CMessageLoop::RunDueTimer() {
  std::shared_ptr<STimerEntry> entry;
  {
    CAutoLock lock(m_timerLock);
    // The one that fell due first; a loop has a few timers.
    for (const auto& candidate : m_timers) {
      if (candidate->due && (!entry || candidate->dueOrder < entry->dueOrder))
        entry = candidate;
    }
    if (!entry)
      return false;
    entry->due = false;
  }
  CAutoLock entryLock(entry->lock);
  if (!entry->removed) {
    entry->watch.Start();
    // What a timer throws ends its run, not the loop; it runs again when due.
    CQueuedCommand(entry->command, false).Run();
  }
  return true;
}

int CMessageLoop::ComputeTimeout() {
  CPreciseCPUWatch spent(m_clock);
  spent.Start();
  CAutoLock lock(m_timerLock);
  if (m_timers.empty())
    return -1;
  // One reading for all timers: those due at one instant fall due together.
  const std::int64_t now = m_clock.GetCount();
  std::int64_t smallest = std::numeric_limits<std::int64_t>::max();
  for (const auto& entry : m_timers) {
    std::int64_t remaining = 0;
    if (!entry->due) {
      remaining = entry->period - entry->watch.GetElapsedTicksAt(now);
      if (remaining <= 0) {
        // Reads 0 from now on, so it cannot fall due again before it has run.
        entry->watch.Reset();
        entry->due = true;
        entry->dueOrder = ++m_dueCount;
        remaining = 0;
      }
    }
    smallest = std::min(smallest, remaining);
  }
  // A timer due gives 0.
  const std::int64_t wait = smallest - spent.GetElapsedTicks();
  if (wait <= 0)
    return 0;
  return static_cast<int>(static_cast<double>(wait) * 1000.0 / static_cast<double>(m_clock.GetFrequency()) +
                          0.5);
}

void CMessageLoop::ReleaseWaitingCallers() {
  CAutoLock lock(m_queueLock);
  m_acceptsInvoke = false;
  m_queue.DiscardSynchronous();
}

} // namespace Orrin::System
