// The curve and surface viewers: positions through the axis configurations,
// the events that follow the source and the configurations, capture relays,
// and rebinding to a source with other axes.

#include <gtest/gtest.h>

#include <string>

#include "WidgetsTestSupport.h"
#include "datamodel/CaptureFunctions.h"
#include "math/Constants.h"
#include "math/LibraryFunctions.h"
#include "widgets/controls/FunctionViewers.h"

using Orrin::DataModel::Controls::CCurveViewer;
using Orrin::DataModel::Controls::CSurfaceViewer;
using Orrin::DataModel::Objects::CCaptureCurve;
using Orrin::DataModel::Objects::CCaptureSurface;
using Orrin::DataModel::Objects::IParamInfo;
using Orrin::Math::CConstantFunction;
using OrrinTest::CEventCounter;
using OrrinTest::CEventLog;
using OrrinTest::Describe;
using OrrinTest::kContinuous;

namespace {

namespace FL = Orrin::Math::FunctionsLibrary;

// Logs every event of a curve or a surface viewer; the viewer must outlive
// the log's watch.
template <class Viewer>
void WatchViewer(CEventLog& watch, Viewer& viewer) {
  // The log keeps the names in the order the events arrive, so comparing it whole catches a
  // missing, an extra and a misplaced event alike.
  watch.Watch(viewer.GetChangedEventProvider(), "changed");
  watch.Watch(viewer.GetAxesChangedEventProvider(), "axes");
  watch.Watch(viewer.GetZoomChangedEventProvider(), "zoom");
  watch.Watch(viewer.GetCaptureEventProvider(), "capture");
  watch.Watch(viewer.GetReleaseEventProvider(), "release");
}

// Describes the x and y axes of a curve or a surface as continuous ranges.
void DescribeAxes(IParamInfo& x, float xMin, float xMax, IParamInfo& y, float yMin, float yMax) {
  Describe(x, kContinuous, xMin, xMax);
  Describe(y, kContinuous, yMin, yMax);
}

class CurveViewerTest : public testing::Test {
protected:
  // The axes are described before a test makes its viewer, so setting them up leaves nothing in
  // the log.
  CurveViewerTest() { DescribeAxes(m_curve.GetInfo().GetXInfo(), 0, 10, m_curve.GetInfo().GetYInfo(), 0, 20); }

  CCaptureCurve m_curve;
  // A member, so it outlives the local watch that writes to it. In the tests the watch is declared
  // after the viewer and therefore goes first.
  CEventLog::Log m_log;
};

TEST_F(CurveViewerTest, MapsAnXPositionToTheCurvesYPosition) {
  CCurveViewer viewer(m_curve);
  // Position 0.5 of 0..10 is x = 5. The curve has not been given a value yet and yields 5 there,
  // which is 0.25 of 0..20.
  EXPECT_FLOAT_EQ(viewer.GetYPosition(0.5f, false), 0.25f);
  m_curve.SetValue(CConstantFunction(30.0f));
  // 30 on an axis of 0..20 lies at 1.5, beyond its end; passing true limits the position to 1.
  EXPECT_FLOAT_EQ(viewer.GetYPosition(0.5f, false), 1.5f);
  EXPECT_FLOAT_EQ(viewer.GetYPosition(0.5f, true), 1.0f);
  viewer.GetXConfig().SetLogScale(true);
  viewer.GetYConfig().SetReverse(true);
  // With x at 0 the square is 0, the bottom of the y axis, and the reversed axis turns that into
  // 1.
  m_curve.SetValue(Orrin::Math::TFunction<&FL::Square>());
  // x axis 0..10 logarithmic with a zero minimum: every position is 0.
  EXPECT_FLOAT_EQ(viewer.GetYPosition(0.7f, false), 1.0f);
}

TEST_F(CurveViewerTest, ANewValueRaisesChangedOnly) {
  CCurveViewer viewer(m_curve);
  CEventLog watch(m_log);
  WatchViewer(watch, viewer);
  m_curve.SetValue(CConstantFunction(3.0f));
  // A new value leaves the axes as they are, so neither "axes" nor "zoom" may appear.
  EXPECT_EQ(m_log, (CEventLog::Log{"changed"}));
}

TEST_F(CurveViewerTest, AZoomRaisesZoomThenAxesAndChanged) {
  CCurveViewer viewer(m_curve);
  CEventLog watch(m_log);
  WatchViewer(watch, viewer);
  viewer.GetXConfig().SetZoom(2.0f);
  // "changed" comes last, so whoever redraws on it finds the axes already announced.
  EXPECT_EQ(m_log, (CEventLog::Log{"zoom", "axes", "changed"}));
  m_log.clear();
  // An offset moves the axis without zooming, hence no "zoom" this time.
  viewer.GetYConfig().SetOffset(0.5f);
  EXPECT_EQ(m_log, (CEventLog::Log{"axes", "changed"}));
}

TEST_F(CurveViewerTest, OrientationRaisesAxesAndChangedOnAChange) {
  CCurveViewer viewer(m_curve);
  CEventLog watch(m_log);
  WatchViewer(watch, viewer);
  // A new viewer is already horizontal, so setting that again must stay silent.
  viewer.SetVertical(false);
  EXPECT_TRUE(m_log.empty());
  viewer.SetVertical(true);
  EXPECT_TRUE(viewer.IsVertical());
  EXPECT_EQ(m_log, (CEventLog::Log{"axes", "changed"}));
}

TEST_F(CurveViewerTest, RelaysTheCurvesCapture) {
  CCurveViewer viewer(m_curve);
  CEventLog watch(m_log);
  WatchViewer(watch, viewer);
  // The curve is captured directly, not through the viewer, so both events and the viewer's state
  // come from following the source.
  m_curve.Capture();
  EXPECT_TRUE(viewer.IsCaptured());
  m_curve.Release();
  EXPECT_FALSE(viewer.IsCaptured());
  EXPECT_EQ(m_log, (CEventLog::Log{"capture", "release"}));
}

TEST_F(CurveViewerTest, FollowsTheAxesDescriptions) {
  CCurveViewer viewer(m_curve);
  CEventLog watch(m_log);
  WatchViewer(watch, viewer);
  m_curve.GetInfo().GetYInfo().SetMax(40.0f);
  // The curve still gives 5 at the middle, now 5 of 40 = 0.125, without connecting again.
  EXPECT_FLOAT_EQ(viewer.GetYPosition(0.5f, false), 0.125f);
  EXPECT_EQ(m_log, (CEventLog::Log{"axes", "changed"}));
}

TEST_F(CurveViewerTest, ANewCurveBringsItsAxes) {
  // Declared before the viewer, so the curve it is connected to at the end outlives it.
  CCaptureCurve other;
  DescribeAxes(other.GetInfo().GetXInfo(), 0, 100, other.GetInfo().GetYInfo(), -100, 100);
  other.SetValue(CConstantFunction(50.0f));
  CCurveViewer viewer(m_curve);
  viewer.GetXConfig().SetPositionsCount(3);
  CEventLog watch(m_log);
  WatchViewer(watch, viewer);
  viewer.Connect(other);
  EXPECT_EQ(&viewer.GetCurve(), &other);
  EXPECT_EQ(&viewer.GetXConfig().GetParamInfo(), &other.GetInfo().GetXInfo());
  EXPECT_EQ(&viewer.GetYConfig().GetParamInfo(), &other.GetInfo().GetYInfo());
  EXPECT_FLOAT_EQ(viewer.GetXConfig().PositionToValue(0.5f), 50.0f);
  // The constant 50 on -100..100 is (50 + 100) / 200 = 0.75, whatever the x position.
  EXPECT_FLOAT_EQ(viewer.GetYPosition(0.2f, false), 0.75f);
  // Connecting may raise several events; only the last is fixed. The ASSERT stops the test first,
  // since back() of an empty log is undefined.
  ASSERT_FALSE(m_log.empty());
  EXPECT_EQ(m_log.back(), "changed");
  // The old curve is no longer followed.
  m_log.clear();
  // Value, description and capture are each tried on the old curve, as each could have kept a
  // connection of its own.
  m_curve.SetValue(CConstantFunction(1.0f));
  m_curve.GetInfo().GetXInfo().SetMax(1.0f);
  m_curve.Capture();
  EXPECT_TRUE(m_log.empty());
  EXPECT_FALSE(viewer.IsCaptured());
  // Released only after the check above, which needs the old curve captured to prove anything.
  m_curve.Release();
  // Counts come back to the natural counts of the new axes.
  viewer.ResetPositionsCounts();
  // The 3 set before connecting is dropped; a continuous axis reports -1.
  EXPECT_EQ(viewer.GetXConfig().GetPositionsCount(), -1);
}

class SurfaceViewerTest : public testing::Test {
protected:
  SurfaceViewerTest() {
    DescribeAxes(m_surface.GetInfo().GetXInfo(), 0, 10, m_surface.GetInfo().GetYInfo(), 0, 20);
    Describe(m_surface.GetInfo().GetZInfo(), kContinuous, 0, 40);
    // The sum reaches at most 10 + 20 = 30, inside the z axis of 0..40, so positions pass the end
    // only once a test shortens that axis.
    m_surface.SetValue(Orrin::Math::TBinaryFunction<&FL::Sum>());
  }

  CCaptureSurface m_surface;
  CEventLog::Log m_log;
};

TEST_F(SurfaceViewerTest, MapsTwoPositionsToTheValuesPosition) {
  CSurfaceViewer viewer(m_surface);
  // x 5 + y 10 = 15 of 40.
  EXPECT_FLOAT_EQ(viewer.GetValuePosition(0.5f, 0.5f, false), 0.375f);
  EXPECT_FLOAT_EQ(viewer.GetValuePosition(1.0f, 1.0f, false), 0.75f);
  m_surface.GetInfo().GetZInfo().SetMax(20.0f);
  // The sum at the far corner is still 30, now of 20: 1.5 unlimited, 1 when limited.
  EXPECT_FLOAT_EQ(viewer.GetValuePosition(1.0f, 1.0f, false), 1.5f);
  EXPECT_FLOAT_EQ(viewer.GetValuePosition(1.0f, 1.0f, true), 1.0f);
}

TEST_F(SurfaceViewerTest, EventsFollowTheSurfaceAndTheConfigurations) {
  CSurfaceViewer viewer(m_surface);
  CEventLog watch(m_log);
  WatchViewer(watch, viewer);
  m_surface.SetValue(Orrin::Math::TBinaryFunction<&FL::Product>());
  EXPECT_EQ(m_log, (CEventLog::Log{"changed"}));
  m_log.clear();
  // The z axis raises the same three events in the same order as the x axis of a curve.
  viewer.GetZConfig().SetZoom(3.0f);
  EXPECT_EQ(m_log, (CEventLog::Log{"zoom", "axes", "changed"}));
  m_log.clear();
  m_surface.Capture();
  m_surface.Release();
  EXPECT_EQ(m_log, (CEventLog::Log{"capture", "release"}));
}

TEST_F(SurfaceViewerTest, ANewSurfaceBringsItsAxes) {
  CCaptureSurface other;
  DescribeAxes(other.GetInfo().GetXInfo(), 0, 1, other.GetInfo().GetYInfo(), 0, 1);
  Describe(other.GetInfo().GetZInfo(), kContinuous, 0, 4);
  other.SetValue(Orrin::Math::TBinaryFunction<&FL::Sum>());
  CSurfaceViewer viewer(m_surface);
  viewer.SetSurface(other);
  EXPECT_EQ(&viewer.GetSurface(), &other);
  EXPECT_EQ(&viewer.GetZConfig().GetParamInfo(), &other.GetInfo().GetZInfo());
  // 1 + 1 = 2 of 4 is 0.5. The old surface would give 30 of 40 = 0.75, so the result tells the two
  // apart.
  EXPECT_FLOAT_EQ(viewer.GetValuePosition(1.0f, 1.0f, false), 0.5f);
  // Watching starts after the switch, so the events of the switch itself stay out and an empty log
  // means that the old surface is no longer followed.
  CEventLog watch(m_log);
  WatchViewer(watch, viewer);
  m_surface.SetValue(Orrin::Math::TBinaryFunction<&FL::Product>());
  EXPECT_TRUE(m_log.empty());
}

} // namespace
