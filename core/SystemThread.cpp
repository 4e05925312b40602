#include "core/SystemThread.h"

#include <chrono>

namespace Orrin::System {

namespace Detail {

void CEventState::Set() {
  std::lock_guard lock(m_mutex);
  m_signalled = true;
  // Notifying under the lock lets a waiter destroy the event as soon as it
  // wakes: nothing here touches it after the lock is released.
  if (m_autoReset)
    m_signal.notify_one();
  else
    m_signal.notify_all();
}

void CEventState::Reset() {
  std::lock_guard lock(m_mutex);
  m_signalled = false;
}

bool CEventState::Wait(int milliseconds) {
  std::unique_lock lock(m_mutex);
  const auto signalled = [this] { return m_signalled; };
  if (milliseconds < 0)
    m_signal.wait(lock, signalled);
  else if (!m_signal.wait_for(lock, std::chrono::milliseconds(milliseconds), signalled))
    return false;
  if (m_autoReset)
    m_signalled = false;
  return true;
}

} // namespace Detail

CThread::~CThread() { Release(); }

bool CThread::Start() {
  if (IsCurrentThread())
    return false;
  Release();
  m_ended.Reset();
  m_thread = std::thread(&CThread::Body, this);
  return true;
}

bool CThread::Wait(int milliseconds) {
  if (!m_thread.joinable())
    return true;
  if (m_thread.get_id() == std::this_thread::get_id() || !m_ended.Wait(milliseconds))
    return false;
  m_thread.join();
  return true;
}

bool CThread::IsCurrentThread() const { return m_id.load() == std::this_thread::get_id(); }

void CThread::Body() {
  m_id = std::this_thread::get_id();
  if (m_function)
    m_function(m_context);
  m_id = std::thread::id();
  m_ended.Set();
}

void CThread::Release() {
  if (!m_thread.joinable())
    return;
  if (m_thread.get_id() == std::this_thread::get_id())
    m_thread.detach();
  else
    m_thread.join();
}

CCommandThread::~CCommandThread() { Wait(); }

bool CCommandThread::Run(void* context) {
  static_cast<CCommandThread*>(context)->m_command->Execute();
  return false;
}

} // namespace Orrin::System
