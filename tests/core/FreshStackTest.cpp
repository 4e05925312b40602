// Calls on fresh stacks: a recursion that hands each part of itself to a
// fresh stack takes no more of its thread's stack than one part, runs on the
// same thread in the same order, and throws on to its caller.

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/FreshStack.h"
#include "support/ThreadStacks.h"

namespace {

using Orrin::Core::CallOnFreshStack;

thread_local int t_marker = 0;

// A recursion `depth` calls deep that goes on on a fresh stack every
// `perStack` calls, noting each level on its way down and up; each level
// holds a buffer, as frames do.
struct SRecursion {
  int perStack;
  std::vector<int> trail;
  pthread_t thread = pthread_self();
  bool sameThread = true;
  bool allRun = true;

  void Enter(int level, int depth) {
    volatile char frame[256];
    frame[0] = 1;
    sameThread = sameThread && pthread_equal(thread, pthread_self()) && t_marker == 1;
    trail.push_back(level);
    if (level + 1 < depth) {
      if ((level + 1) % perStack == 0) {
        auto next = [&] { Enter(level + 1, depth); };
        allRun = CallOnFreshStack(next) && allRun;
      } else {
        Enter(level + 1, depth);
      }
    }
    trail.push_back(-level * frame[0]);
  }
};

} // namespace

// 20,000 levels of 256 bytes each (5 MB of frames) on a thread of 64 KiB:
// the thread's stack holds one part of 100 levels, the fresh stacks the
// others; every level runs on the thread itself (its id and its
// thread-local variables), down and up in order.
TEST(FreshStack, ARecursionTakesNoMoreOfItsThreadsStackThanOnePart) {
  constexpr int kDepth = 20000;
  constexpr std::size_t kStack = OrrinTest::kStackScale * 64 * 1024;
  SRecursion recursion{100, {}};
  const std::size_t used = OrrinTest::RunOnPaintedStack(
      [&] {
        t_marker = 1;
        recursion.thread = pthread_self();
        recursion.Enter(0, kDepth);
      },
      kStack);
  EXPECT_LT(used, OrrinTest::PaintedStackSize(kStack));
  EXPECT_TRUE(recursion.allRun);
  EXPECT_TRUE(recursion.sameThread);
  std::vector<int> expected;
  for (int level = 0; level < kDepth; ++level)
    expected.push_back(level);
  for (int level = kDepth - 1; level >= 0; --level)
    expected.push_back(-level);
  EXPECT_EQ(expected, recursion.trail);
}

// An exception thrown on a fresh stack, however deep in calls on fresh
// stacks, reaches the caller on its own stack; the stacks are kept for the
// next calls, not mapped again.
TEST(FreshStack, AnExceptionReachesTheCallerAndTheStacksAreKept) {
  const auto throwAt = [](int depth) {
    std::function<void(int)> nest = [&](int level) {
      if (level == depth)
        throw std::runtime_error("at " + std::to_string(level));
      auto next = [&] { nest(level + 1); };
      CallOnFreshStack(next);
    };
    nest(0);
  };
  for (int round = 0; round < 3; ++round) {
    for (const int depth : {0, 1, 5}) {
      try {
        throwAt(depth);
        ADD_FAILURE() << "nothing thrown";
      } catch (const std::runtime_error& error) {
        EXPECT_EQ("at " + std::to_string(depth), error.what());
      }
    }
    // Five stacks at most were in use at once.
    EXPECT_EQ(5, Orrin::Core::GetFreshStacksMapped());
  }
}
