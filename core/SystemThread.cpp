/*
 * Implements events as a flag guarded by a mutex with a condition variable, and builds restartable
 * threads on them. Start launches Body, which publishes its thread id, runs the function, clears
 * the id and sets m_ended. Wait blocks on that event because std::thread::join takes no time-out,
 * and joins once it is set.
 */
#include "core/SystemThread.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <new>
#include <system_error>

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
  // The predicate lets a Set made before the wait count, and sends a spurious wake-up back to
  // waiting.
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
  m_startError = 0;
  if (IsCurrentThread())
    return false;
  Release();
  // Must precede the launch: a short Body could otherwise set m_ended first and have this erase
  // it, so that an unlimited Wait never returns.
  m_ended.Reset();
  try {
    m_thread = std::thread(&CThread::Body, this);
  } catch (const std::system_error& refused) {
    // A zero code becomes EAGAIN because zero in m_startError means success below.
    m_startError = refused.code().value() != 0 ? refused.code().value() : EAGAIN;
  } catch (const std::bad_alloc&) {
    m_startError = ENOMEM;
  }
  if (m_startError != 0) {
    m_ended.Set();
    return false;
  }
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
  try {
    if (m_function)
      m_function(m_context);
  } catch (const std::exception& failure) {
    std::fputs("orrin: a thread ended on an error: ", stderr);
    std::fputs(failure.what(), stderr);
    std::fputc('\n', stderr);
  } catch (...) {
    std::fputs("orrin: a thread ended on an unknown error\n", stderr);
  }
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

// The base destructor joins only after m_command is destroyed, so the wait has to happen here.
CCommandThread::~CCommandThread() { Wait(); }

bool CCommandThread::Run(void* context) {
  static_cast<CCommandThread*>(context)->m_command->Execute();
  return false;
}

} // namespace Orrin::System
