#include "core/ThreadInvokers.h"

#include <chrono>

namespace Orrin::System {

using Core::CAutoLock;
using Core::ICommand;

// CThreadInvokerSerializer

CThreadInvokerSerializer::~CThreadInvokerSerializer() {
  Stop();
  Clear();
}

bool CThreadInvokerSerializer::AsyncInvoke(ICommand* command, bool owned) {
  if (!command)
    return false;
  auto item = std::make_unique<CQueuedCommand>(command, owned);
  CAutoLock lock(m_listLock);
  m_pending.push_back(std::move(item));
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
  m_active = false;
  ICommand* self = this;
  m_timerProvider.RemoveTimer(self, false);
}

void CThreadInvokerSerializer::SetRefreshTime(int milliseconds) {
  if (milliseconds == m_refreshTime)
    return;
  m_refreshTime = milliseconds;
  if (m_active) {
    Stop();
    Start();
  }
}

void CThreadInvokerSerializer::Execute() {
  CAutoLock run(m_runLock);
  while (m_active) {
    std::unique_ptr<CQueuedCommand> item;
    {
      CAutoLock lock(m_listLock);
      if (m_pending.empty())
        break;
      item = std::move(m_pending.front());
      m_pending.pop_front();
    }
    item->Run();
  }
}

void CThreadInvokerSerializer::Clear() {
  std::deque<std::unique_ptr<CQueuedCommand>> dropped;
  CAutoLock run(m_runLock);
  CAutoLock lock(m_listLock);
  dropped.swap(m_pending);
}

// CPumpedThreadInvoker

bool CPumpedThreadInvoker::Invoke(ICommand* command, bool owned) {
  if (!command)
    return false;
  if (std::this_thread::get_id() == m_owner) {
    CQueuedCommand item(command, owned);
    {
      std::lock_guard lock(m_mutex);
      if (m_closed)
        return false;
    }
    item.Run();
    return true;
  }
  CInvokeCompletion completion;
  Queue(std::make_unique<CQueuedCommand>(command, owned, &completion));
  return completion.Wait();
}

bool CPumpedThreadInvoker::AsyncInvoke(ICommand* command, bool owned) {
  if (!command)
    return false;
  return Queue(std::make_unique<CQueuedCommand>(command, owned));
}

bool CPumpedThreadInvoker::Queue(std::unique_ptr<CQueuedCommand> item) {
  {
    std::lock_guard lock(m_mutex);
    // An item refused here is destroyed on return: an owned command is deleted
    // and a waiting caller released with false.
    if (m_closed)
      return false;
    m_queue.push_back(std::move(item));
  }
  m_queued.notify_all();
  return true;
}

int CPumpedThreadInvoker::Pump() {
  int count = GetPendingCount();
  int ran = 0;
  for (; ran < count; ++ran) {
    std::unique_ptr<CQueuedCommand> item;
    {
      std::lock_guard lock(m_mutex);
      if (m_queue.empty())
        break; // closed by a command that ran
      item = std::move(m_queue.front());
      m_queue.pop_front();
    }
    item->Run();
  }
  return ran;
}

bool CPumpedThreadInvoker::WaitForWork(int milliseconds) {
  std::unique_lock lock(m_mutex);
  const auto pending = [this] { return !m_queue.empty(); };
  if (milliseconds < 0) {
    m_queued.wait(lock, [this] { return !m_queue.empty() || m_closed; });
    return pending();
  }
  return m_queued.wait_for(lock, std::chrono::milliseconds(milliseconds), pending);
}

int CPumpedThreadInvoker::GetPendingCount() const {
  std::lock_guard lock(m_mutex);
  return static_cast<int>(m_queue.size());
}

void CPumpedThreadInvoker::Close() {
  std::deque<std::unique_ptr<CQueuedCommand>> dropped;
  {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    dropped.swap(m_queue);
  }
  m_queued.notify_all();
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
  m_target->gone = true;
}

bool CMessageLoopInvoker::Invoke(ICommand* command, bool owned) {
  if (!command)
    return false;
  return m_loop.Invoke(new CRecord(m_target, command, owned), true);
}

bool CMessageLoopInvoker::AsyncInvoke(ICommand* command, bool owned) {
  if (!command)
    return false;
  return m_loop.AsyncInvoke(new CRecord(m_target, command, owned), true);
}

} // namespace Orrin::System
