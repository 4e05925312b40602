// The fresh stacks a thread keeps need no destructor registered for the
// thread (registering one allocates, and the C library ends the process when
// it cannot): they are given back as the thread ends all the same, and a
// thread without the memory to keep them runs no call and says so.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <thread>

#include "core/FreshStack.h"
#include "support/alloc/AllocationCounter.h"

namespace {

using namespace Orrin::Core;

// Whether the page that holds the address is mapped.
bool IsMapped(const void* address) {
  const auto page = reinterpret_cast<std::uintptr_t>(address) & ~std::uintptr_t(sysconf(_SC_PAGESIZE) - 1);
  return msync(reinterpret_cast<void*>(page), 1, MS_ASYNC) == 0 || errno != ENOMEM;
}

TEST(FreshStackAllocation, AThreadsStacksRegisterNoDestructorAndGoWithTheThread) {
  const std::size_t before = OrrinTest::CountThreadExitRegistrations();
  const void* onFreshStack = nullptr;
  bool ran = false;
  std::thread([&] {
    auto call = [&] {
      const int local = 0;
      onFreshStack = &local;
      ran = true;
    };
    ASSERT_TRUE(CallOnFreshStack(call));
    EXPECT_TRUE(IsMapped(onFreshStack));
    EXPECT_EQ(GetFreshStacksMapped(), 1);
  }).join();
  EXPECT_TRUE(ran);
  EXPECT_EQ(OrrinTest::CountThreadExitRegistrations(), before);
  EXPECT_FALSE(IsMapped(onFreshStack));
}

TEST(FreshStackAllocation, AThreadWithoutMemoryForItsStacksRecordRunsNoCall) {
  std::thread([] {
    bool ran = false;
    auto call = [&] { ran = true; };
    {
      OrrinTest::CFailAllocation failing(1, true);
      EXPECT_FALSE(CallOnFreshStack(call));
    }
    EXPECT_FALSE(ran);
    EXPECT_EQ(GetFreshStacksMapped(), 0);
    // With memory again, the thread's first call makes the record.
    EXPECT_TRUE(CallOnFreshStack(call));
    EXPECT_TRUE(ran);
  }).join();
}

} // namespace
