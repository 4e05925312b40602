#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "core/Lock.h"

using namespace Orrin::Core;
using Orrin::System::CCriticalSection;

namespace {

// Counts the calls that reach the lock it wraps.
class CCountingLock : public ILock {
public:
  void Lock() override {
    ++locks;
    m_section.Lock();
  }
  void Unlock() override {
    ++unlocks;
    m_section.Unlock();
  }
  int locks = 0;
  int unlocks = 0;

private:
  CCriticalSection m_section;
};

// Takes the lock on another thread and reports when it got it.
class CContender {
public:
  explicit CContender(ILock& lock)
      : m_thread([this, &lock] {
          started = true;
          lock.Lock();
          entered = true;
          lock.Unlock();
        }) {}
  ~CContender() { Join(); }
  void Join() {
    if (m_thread.joinable())
      m_thread.join();
  }
  std::atomic<bool> started{false};
  std::atomic<bool> entered{false};

private:
  std::thread m_thread;
};

bool ReturnsEarly(ILock& lock, bool early) {
  CAutoLock guard(lock);
  if (early)
    return true;
  return false;
}

void Throws(ILock& lock) {
  CAutoLock guard(lock);
  throw std::runtime_error("failure inside the guarded scope");
}

} // namespace

TEST(CriticalSection, IsReentrantAndNeedsAsManyUnlocksBeforeAnotherThreadEnters) {
  CCriticalSection section;
  section.Lock();
  section.Lock(); // same thread: does not block

  CContender contender(section);
  while (!contender.started)
    std::this_thread::yield();
  section.Unlock();
  // Still held once: the contender cannot get in however long it tries.
  for (int i = 0; i < 1000; ++i)
    std::this_thread::yield();
  EXPECT_FALSE(contender.entered);
  section.Unlock();
  contender.Join();
  EXPECT_TRUE(contender.entered);
}

TEST(CriticalSection, SerialisesItsHolders) {
  CCriticalSection section;
  long counter = 0; // not atomic: only the lock protects it
  constexpr int kIncrements = 20000;
  auto work = [&] {
    for (int i = 0; i < kIncrements; ++i) {
      CAutoLock guard(section);
      ++counter;
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(2L * kIncrements, counter);
}

TEST(AutoLock, UnlocksOnEveryPathOutOfItsScope) {
  CCountingLock lock;
  EXPECT_TRUE(ReturnsEarly(lock, true));
  EXPECT_FALSE(ReturnsEarly(lock, false));
  EXPECT_THROW(Throws(lock), std::runtime_error);
  EXPECT_EQ(3, lock.locks);
  EXPECT_EQ(3, lock.unlocks);

  // Released for real: another thread can take it.
  CContender contender(lock);
  contender.Join();
  EXPECT_TRUE(contender.entered);
}
