// The layers a thread's graphs share need no destructor registered for the
// thread (registering one allocates, and the C library ends the process when
// it cannot), and a thread that cannot keep its list of them says so.

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <thread>

#include "support/alloc/AllocationCounter.h"
#include "widgets/GraphSupport.h"

namespace {

using namespace Orrin::DataModel::GUIWidgets;
using Orrin::Graphics::C2DSize;
using Orrin::Graphics::CDIBBitmap;

TEST(GraphLayerAllocation, AThreadsSharedLayersRegisterNoDestructor) {
  const std::size_t before = OrrinTest::CountThreadExitRegistrations();
  std::shared_ptr<CDIBBitmap> layer;
  std::thread([&] {
    layer = SharedGraphLayer(C2DSize(20, 10));
    EXPECT_EQ(SharedGraphLayer(C2DSize(20, 10)), layer);
  }).join();
  EXPECT_TRUE(layer);
  EXPECT_EQ(OrrinTest::CountThreadExitRegistrations(), before);
}

TEST(GraphLayerAllocation, ALayerWithoutMemoryIsRefusedAndTheNextOneShared) {
  std::thread([] {
    for (std::size_t k = 1;; ++k) {
      SCOPED_TRACE(k);
      std::shared_ptr<CDIBBitmap> layer;
      bool failed = false;
      {
        OrrinTest::CFailAllocation failing(k);
        try {
          layer = SharedGraphLayer(C2DSize(20, 10));
        } catch (const std::bad_alloc&) {
        }
        failed = failing.HasFailed();
      }
      if (!failed) {
        EXPECT_TRUE(layer);
        break;
      }
      EXPECT_FALSE(layer);
      const std::shared_ptr<CDIBBitmap> next = SharedGraphLayer(C2DSize(20, 10));
      EXPECT_TRUE(next);
      EXPECT_EQ(SharedGraphLayer(C2DSize(20, 10)), next);
    }
  }).join();
}

} // namespace
