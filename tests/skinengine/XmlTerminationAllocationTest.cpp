// The XML library's termination, as the library that holds the skin engine
// is unloaded or the process ends, needs no memory it can fail to get: the
// library allocates as it frees its static data, inside destructors that may
// not throw, and memory running out there ended the process.

#include <gtest/gtest.h>

#include <cstdlib>

#include "SkinEngine/XmlReaderSupport.h"
#include "support/alloc/AllocationCounter.h"

namespace {

// In a process of its own, which initialises the library and ends with every
// allocation failing.
TEST(XmlTerminationAllocation, TheLibraryTerminatesWithoutMemory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!Orrin::SkinEngine::InitializeXmlLibrary())
          std::_Exit(3);
        // Failing until the process has ended.
        new OrrinTest::CFailAllocation(1, true);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

} // namespace
