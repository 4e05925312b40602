#include <gtest/gtest.h>

#include "core/MessageLoop.h"
#include "core/ThreadInvokers.h"
#include "support/alloc/AllocationCounter.h"
#include "ThreadTestSupport.h"

using namespace Orrin::System;
using OrrinTest::CCountAllocations;
using OrrinTest::CCountingCommand;

// A synchronous call waits in the queue on the caller's stack: it takes no
// memory, so that one made where memory has run out (a destructor unloading a
// model, say) still reaches the loop.
TEST(InvokeAllocation, ASynchronousCallTakesNoMemoryOnTheCallingThread) {
  CMessageLoop loop;
  loop.Start();
  CMessageLoopInvoker invoker(loop);
  CCountingCommand command;
  {
    const CCountAllocations counting;
    EXPECT_TRUE(loop.Invoke(&command, false));
    EXPECT_TRUE(invoker.Invoke(&command, false));
    EXPECT_EQ(0u, counting.GetCount());
  }
  EXPECT_EQ(2, command.GetCount());
}

// Discarding queued work takes no memory either: an invoker closed or a
// serializer cleared while memory is short still releases its callers.
TEST(InvokeAllocation, DiscardingQueuedWorkTakesNoMemory) {
  CPumpedThreadInvoker pumped;
  OrrinTest::CManualTimerProvider provider;
  CThreadInvokerSerializer serializer(pumped, provider);
  ASSERT_TRUE(pumped.AsyncInvoke(new CCountingCommand, true));
  ASSERT_TRUE(serializer.AsyncInvoke(new CCountingCommand, true));
  const CCountAllocations counting;
  serializer.Clear();
  pumped.Close();
  EXPECT_EQ(0u, counting.GetCount());
}
