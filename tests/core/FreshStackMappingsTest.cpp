// Calls on fresh stacks when no new stack can be mapped (the address space or
// the count of mappings spent, made so for tests by CNoFreshStackMappings):
// the call does not run and says so; the stacks the thread keeps still serve.

#include <gtest/gtest.h>

#include <thread>

#include "core/FreshStack.h"

namespace {

using Orrin::Core::CallOnFreshStack;
using Orrin::Core::CNoFreshStackMappings;
using Orrin::Core::GetFreshStacksMapped;

} // namespace

TEST(FreshStackMappings, ACallThatGetsNoStackDoesNotRunAndKeptStacksStillServe) {
  // A thread of its own: it keeps no stack yet.
  std::thread([] {
    int runs = 0;
    auto count = [&] { ++runs; };
    {
      const CNoFreshStackMappings refused;
      EXPECT_FALSE(CallOnFreshStack(count));
      EXPECT_EQ(0, runs);
      EXPECT_EQ(0, GetFreshStacksMapped());
    }
    // One stack mapped and kept.
    EXPECT_TRUE(CallOnFreshStack(count));
    EXPECT_EQ(1, runs);
    EXPECT_EQ(1, GetFreshStacksMapped());
    const CNoFreshStackMappings refused;
    // The kept stack serves the first call; a call nested in it needs a
    // second one, which cannot be had.
    bool nestedRan = true;
    auto nest = [&] {
      ++runs;
      nestedRan = CallOnFreshStack(count);
    };
    EXPECT_TRUE(CallOnFreshStack(nest));
    EXPECT_FALSE(nestedRan);
    EXPECT_EQ(2, runs);
    EXPECT_EQ(1, GetFreshStacksMapped());
  }).join();
}
