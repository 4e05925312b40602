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
  // In the due list. Guarded by the timer lock.
  bool due = false;
  // Set under the timer lock when the entry leaves the timer list; read by the
  // loop under the entry's lock before it runs the command.
  std::atomic<bool> removed{false};
};

CMessageLoop::CMessageLoop(const IClock& clock)
    : m_clock(clock), m_worker(new Core::TCommand<CMessageLoop>(this, &CMessageLoop::Run)) {}

CMessageLoop::~CMessageLoop() {
  Stop();
  std::deque<std::unique_ptr<CQueuedCommand>> queue;
  {
    CAutoLock lock(m_queueLock);
    queue.swap(m_queue);
  }
  CAutoLock lock(m_timerLock);
  m_due.clear();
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
  m_worker.Start();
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
  if (IsLoopThread()) {
    CQueuedCommand(command, owned).Run();
    return true;
  }
  CInvokeCompletion completion;
  Queue(std::make_unique<CQueuedCommand>(command, owned, &completion));
  return completion.Wait();
}

bool CMessageLoop::AsyncInvoke(ICommand* command, bool owned) {
  if (!command)
    return false;
  return Queue(std::make_unique<CQueuedCommand>(command, owned));
}

bool CMessageLoop::Queue(std::unique_ptr<CQueuedCommand> item) {
  {
    CAutoLock lock(m_queueLock);
    // A synchronous item refused here is destroyed on return, which releases
    // its caller with false.
    if (item->IsSynchronous() && !m_acceptsInvoke)
      return false;
    m_queue.push_back(std::move(item));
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
  if (!entry.due)
    return;
  entry.due = false;
  std::erase_if(m_due, [&entry](const auto& due) { return due.get() == &entry; });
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
  std::unique_ptr<CQueuedCommand> item;
  {
    CAutoLock lock(m_queueLock);
    if (m_queue.empty())
      return false;
    item = std::move(m_queue.front());
    m_queue.pop_front();
  }
  item->Run();
  return true;
}

bool CMessageLoop::RunDueTimer() {
  std::shared_ptr<STimerEntry> entry;
  {
    CAutoLock lock(m_timerLock);
    if (m_due.empty())
      return false;
    entry = std::move(m_due.front());
    m_due.pop_front();
    entry->due = false;
  }
  CAutoLock entryLock(entry->lock);
  if (!entry->removed) {
    entry->watch.Start();
    entry->command->Execute();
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
        m_due.push_back(entry);
        remaining = 0;
      }
    }
    smallest = std::min(smallest, remaining);
  }
  if (!m_due.empty())
    return 0;
  const std::int64_t wait = smallest - spent.GetElapsedTicks();
  if (wait <= 0)
    return 0;
  return static_cast<int>(static_cast<double>(wait) * 1000.0 / static_cast<double>(m_clock.GetFrequency()) +
                          0.5);
}

void CMessageLoop::ReleaseWaitingCallers() {
  std::deque<std::unique_ptr<CQueuedCommand>> refused;
  CAutoLock lock(m_queueLock);
  m_acceptsInvoke = false;
  for (auto it = m_queue.begin(); it != m_queue.end();) {
    if ((*it)->IsSynchronous()) {
      refused.push_back(std::move(*it));
      it = m_queue.erase(it);
    } else {
      ++it;
    }
  }
}

} // namespace Orrin::System
