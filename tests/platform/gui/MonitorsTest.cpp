// The display's monitors as the window system keeps them: the fixed screen
// of 1920 x 1080 without a presenter, the monitors a presenter tells (the
// primary one's size as the screen's), and the work area at a point, where
// pop-ups are kept whole.

#include "platform/gui/Presentation.h"
#include "tests/platform/gui/WindowTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

class MonitorsTest : public CWindowTest {
protected:
  void TearDown() override {
    SetMonitors({});
    CWindowTest::TearDown();
  }
};

TEST_F(MonitorsTest, TheWorkAreaAtAPointIsThatOfTheMonitorHoldingItElseOfTheNearest) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  EXPECT_EQ(GetWorkAreaAt(POINT{5000, -40}), (RECT{0, 0, 1920, 1080}));

  // A laptop's screen with a panel along its bottom, a monitor left of it
  // (negative coordinates) and a part of the first one split off (a monitor
  // inside another, as RandR lets a client define); one of no size, and a
  // work area that lies off its monitor.
  SetMonitors({SMonitorArea{RECT{0, 0, 1280, 800}, RECT{0, 0, 1280, 770}},
               SMonitorArea{RECT{-1920, -280, 0, 800}, RECT{-1920, -280, 0, 800}},
               SMonitorArea{RECT{0, 0, 640, 400}, RECT{0, 0, 640, 400}},
               SMonitorArea{RECT{3000, 0, 3000, 900}, RECT{3000, 0, 3000, 900}},
               SMonitorArea{RECT{1280, 0, 2560, 1024}, RECT{5000, 0, 6000, 100}}});
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 800);
  const struct {
    POINT point;
    RECT work;
  } cases[] = {
      {POINT{1000, 500}, RECT{0, 0, 1280, 770}},        // on the laptop's screen
      {POINT{1279, 790}, RECT{0, 0, 1280, 770}},        // on its panel
      {POINT{-1, 0}, RECT{-1920, -280, 0, 800}},        // left of it
      {POINT{100, 100}, RECT{0, 0, 640, 400}},          // the smaller of two that hold it
      {POINT{2000, 1000}, RECT{1280, 0, 2560, 1024}},   // a work area off its monitor: the monitor
      {POINT{3000, 500}, RECT{1280, 0, 2560, 1024}},    // the monitor of no size is none: the nearest
      {POINT{1000, 900}, RECT{0, 0, 1280, 770}},        // below the first: the nearest
      {POINT{-3000, -3000}, RECT{-1920, -280, 0, 800}}, // far off: the nearest
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.point));
    EXPECT_EQ(GetWorkAreaAt(c.point), c.work);
  }

  // Nothing left: the fixed screen again.
  SetMonitors({SMonitorArea{RECT{10, 10, 10, 500}, RECT{}}});
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetWorkAreaAt(POINT{100, 100}), (RECT{0, 0, 1920, 1080}));
}

} // namespace
} // namespace Orrin::Platform::Testing
