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
// and free that count per thread.

#include <cstddef>

namespace OrrinTest {

class CCountAllocations {
public:
  CCountAllocations();
  CCountAllocations(const CCountAllocations&) = delete;
  CCountAllocations& operator=(const CCountAllocations&) = delete;

  // Allocations made on this thread since the scope object was created.
  std::size_t GetCount() const;

private:
  std::size_t m_start;
};

} // namespace OrrinTest
