#pragma once
// Locks of the framework: the ILock interface, the re-entrant critical section
// and the scope guard that takes it.

#include <mutex>

namespace Orrin::Core {

class ILock {
public:
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual ~ILock() = default;
};

// Takes a lock for the lifetime of the guard; the lock is released on every
// path out of the scope, exceptions included.
class CAutoLock {
public:
  explicit CAutoLock(ILock& lock) : m_lock(lock) { m_lock.Lock(); }
  virtual ~CAutoLock() { m_lock.Unlock(); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

private:
  ILock& m_lock;
};

} // namespace Orrin::Core

namespace Orrin::System {

// Re-entrant lock: the owning thread may take it again and must release it as
// often as it took it. Blocking, no time-out.
class CCriticalSection : public virtual Core::ILock {
public:
  CCriticalSection() = default;
  CCriticalSection(const CCriticalSection&) = delete;
  CCriticalSection& operator=(const CCriticalSection&) = delete;
  ~CCriticalSection() override = default;

  void Lock() override { m_mutex.lock(); }
  void Unlock() override { m_mutex.unlock(); }
  // Takes the lock when no other thread holds it, without waiting; true when
  // taken (release it with Unlock).
  bool TryLock() { return m_mutex.try_lock(); }

private:
  std::recursive_mutex m_mutex;
};

} // namespace Orrin::System
