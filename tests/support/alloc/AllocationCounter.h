#pragma once
// Counts the allocations made through the global operator new on the calling
// thread, for tests that check that a piece of code allocates nothing:
//
//   CCountAllocations counting;
//   filter.Process(block);
//   EXPECT_EQ(counting.GetCount(), 0);
//
// Only executables that link orrin_alloccounter count: the library replaces
// the global operator new and delete (every form) with versions over malloc
// and free that count per thread, and can make a chosen one fail
// (CFailAllocation).

#include <cstddef>

namespace OrrinTest {

class CCountAllocations {
public:
  CCountAllocations();
  CCountAllocations(const CCountAllocations&) = delete;
  CCountAllocations& operator=(const CCountAllocations&) = delete;

  // Allocations made on this thread since the scope object was created.
  std::size_t GetCount() const;
  // Blocks released (through the global operator delete) on this thread
  // since then.
  std::size_t GetReleaseCount() const;

private:
  std::size_t m_start;
  std::size_t m_releasesStart;
};

// While it lives, the number-th allocation through the global operator new
// (counted on every thread from the scope's start, 1 for the first) throws
// std::bad_alloc, and with andLater every one after it too: memory running
// out at that point of the code under test. Counting and failing are the
// process's: one scope at a time.
//
//   for (std::size_t k = 1;; ++k) {
//     CFailAllocation failing(k);
//     const bool loaded = LoadSomething();
//     if (!failing.HasFailed()) break;   // past the last allocation
//     EXPECT_FALSE(loaded);
//   }
class CFailAllocation {
public:
  explicit CFailAllocation(std::size_t number, bool andLater = false);
  ~CFailAllocation();
  CFailAllocation(const CFailAllocation&) = delete;
  CFailAllocation& operator=(const CFailAllocation&) = delete;

  // Whether an allocation was made to fail.
  bool HasFailed() const;
};

// How many destructors of thread_local objects the process has registered
// (each registration allocates, and the C library ends the process when it
// cannot: a thread's state should need none).
std::size_t CountThreadExitRegistrations();

} // namespace OrrinTest
