// The fixed screen comes back without memory: a presenter gives it back as it
// closes, in its destructor, where a std::bad_alloc ended the process.

#include <gtest/gtest.h>

#include <vector>

#include "platform/gui/Presentation.h"
#include "platform/gui/WindowSystem.h"
#include "support/alloc/AllocationCounter.h"

namespace Orrin::Platform {
namespace {

TEST(MonitorsAllocation, TheFixedScreenComesBackWithoutMemory) {
  for (const std::vector<SMonitorArea>& monitors :
       {std::vector<SMonitorArea>{SMonitorArea{RECT{0, 0, 1280, 800}, RECT{0, 0, 1280, 770}}},
        std::vector<SMonitorArea>{SMonitorArea{RECT{0, 0, 800, 600}, RECT{0, 0, 800, 600}},
                                  SMonitorArea{RECT{800, 0, 1600, 600}, RECT{800, 0, 1600, 600}}}}) {
    SetMonitors(monitors);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), monitors.front().monitor.right);
    {
      OrrinTest::CFailAllocation failing(1, true);
      EXPECT_NO_THROW(SetMonitors({}));
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetWorkAreaAt(POINT{1500, 700}), (RECT{0, 0, 1920, 1080}));
  }
}

} // namespace
} // namespace Orrin::Platform
