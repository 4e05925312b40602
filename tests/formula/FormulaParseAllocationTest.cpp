// A parse that runs out of memory in the plug-in's own code throws
// std::bad_alloc to its caller, whichever allocation fails: the last one,
// keeping the recognizers for the next parse, was made in a destructor and
// ended the process (std::terminate).

#include "SkinEngine/Formula/FormulaTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "support/alloc/AllocationCounter.h"

namespace Orrin::Formula {
namespace {

TEST(FormulaParseAllocation, EveryAllocationThatFailsIsThrownToTheCaller) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool parsed = false;
        for (std::size_t k = 1;; ++k) {
          // No set kept: the parse makes one and keeps it at its end.
          ReleaseIdleRecognizers();
          bool failed = false;
          {
            OrrinTest::CFailAllocation failing(k);
            try {
              parsed = ParseFormula("max(a, b * 2) + 'text'").IsAccepted();
            } catch (const std::bad_alloc&) {
            }
            failed = failing.HasFailed();
          }
          if (!failed)
            break;
        }
        std::_Exit(parsed ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Orrin::Formula
