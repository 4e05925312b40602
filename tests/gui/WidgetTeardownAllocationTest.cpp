// What a widget's teardown and a thread's widget state need: no memory and no
// destructor registered for the thread (registering one allocates, and the C
// library ends the process when it cannot).

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <thread>

#include "WidgetTestSupport.h"
#include "gui/InvalidationBatch.h"
#include "support/alloc/AllocationCounter.h"

namespace {

using OrrinTest::CFailAllocation;

TEST(WidgetTeardownAllocation, AThreadsInvalidationBatchRegistersNoDestructor) {
  const std::size_t before = OrrinTest::CountThreadExitRegistrations();
  std::thread([] {
    Orrin::GUI::CInvalidationBatch outer;
    Orrin::GUI::CInvalidationBatch inner;
  }).join();
  EXPECT_EQ(OrrinTest::CountThreadExitRegistrations(), before);
}

// In a process of its own, where the window system has not been used yet:
// a widget whose construction runs out of memory at any allocation, every
// later one failing too, is taken apart without asking the window system
// for anything (its first use would make its desktop).
TEST(WidgetTeardownAllocation, AWidgetThatCannotBeMadeGoesWithoutMemory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        for (std::size_t k = 1;; ++k) {
          bool failed = false;
          {
            CFailAllocation failing(k, true);
            try {
              OrrinTest::CTestWidget widget;
            } catch (const std::bad_alloc&) {
            }
            failed = failing.HasFailed();
          }
          if (!failed)
            break;
        }
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

} // namespace
