// Derived parameters: a curve's or a surface's value at other parameters, and
// a constant, seen as parameters.

#include <gtest/gtest.h>

#include "LinkTestSupport.h"
#include "datamodel/CaptureFunctions.h"
#include "datamodel/DerivedParams.h"
#include "math/Combinators.h"
#include "math/Constants.h"
#include "math/LibraryFunctions.h"

using Orrin::DataModel::Objects::CCaptureCurve;
using Orrin::DataModel::Objects::CCaptureCurveValueParam;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CCaptureSurface;
using Orrin::DataModel::Objects::CCaptureSurfaceValueParam;
using Orrin::DataModel::Objects::CConstantToCaptureParamAdapter;
using Orrin::Math::CConstant;
using Orrin::Math::CConstantBinaryFunction;
using Orrin::Math::CConstantFunction;
using Orrin::Math::CFunctionsCombination;
using Orrin::Math::SharedIdentity;
using OrrinTest::CCaptureEventLog;
using OrrinTest::CEventCounter;
using OrrinTest::Configure;

namespace {

// The derived parameter is declared last because it takes the addresses of the other members, and
// it is destroyed first. It is also built before the constructor body runs, so the values set
// there reach an already connected parameter.
class CurveValueParamTest : public testing::Test {
protected:
  CurveValueParamTest() {
    Configure(m_x, 0.0f, 10.0f, 3.0f);
    // y = 2x
    m_curve.SetValue(
        CFunctionsCombination(&SharedIdentity(), &SharedIdentity(),
                              &Orrin::Math::TBinaryFunction<&Orrin::Math::FL::Sum>::GetInstance(), false));
    m_curve.GetInfo().GetYInfo().SetUnit("dB");
    m_curve.GetInfo().GetYInfo().SetMax(20.0f);
  }

  CCaptureParam m_x;
  // A spare input for the test that swaps X.
  CCaptureParam m_otherX;
  CCaptureCurve m_curve;
  CCaptureCurveValueParam m_param{&m_x, &m_curve};
};

// The curve doubles its input, so 3 gives 6 and 4 gives 8. Moving X and replacing the curve each
// raise one change event.
TEST_F(CurveValueParamTest, IsTheCurveAtXAndFollowsX) {
  EXPECT_FLOAT_EQ(m_param.GetValue(), 6.0f);
  CEventCounter changes(m_param.GetValueChangedEventProvider());
  m_x.SetValue(4.0f);
  EXPECT_EQ(changes.GetCount(), 1);
  EXPECT_FLOAT_EQ(m_param.GetValue(), 8.0f);
  m_curve.SetValue(CConstantFunction(1.0f));
  EXPECT_EQ(changes.GetCount(), 2);
  EXPECT_FLOAT_EQ(m_param.GetValue(), 1.0f);
}

// The unit and maximum were set on the curve after the parameter had been built, so even these
// first checks depend on following the axis.
TEST_F(CurveValueParamTest, CopiesAndFollowsTheCurvesYAxis) {
  EXPECT_STREQ(m_param.GetInfo().GetUnit(), "dB");
  EXPECT_FLOAT_EQ(m_param.GetInfo().GetMax(), 20.0f);
  m_curve.GetInfo().GetYInfo().SetMin(-20.0f);
  EXPECT_FLOAT_EQ(m_param.GetInfo().GetMin(), -20.0f);
}

// The parameter is captured while at least one input is. The second capture raises nothing, and
// releasing the curve changes nothing while X is still held.
TEST_F(CurveValueParamTest, IsCapturedFromTheFirstCaptureToTheLastRelease) {
  CCaptureEventLog::Log log;
  CCaptureEventLog events(log, "param", m_param);
  m_x.Capture();
  m_curve.Capture();
  EXPECT_EQ(events.GetCaptures(), 1);
  m_curve.Release();
  EXPECT_EQ(events.GetReleases(), 0);
  EXPECT_TRUE(m_param.IsCaptured());
  m_x.Release();
  EXPECT_EQ(events.GetReleases(), 1);
  EXPECT_FALSE(m_param.IsCaptured());
}

// The value falls back to the Y axis default of -3 that was in force at the disconnect. The
// counter is made before it, so the test also shows that disconnecting raises no value event.
TEST_F(CurveValueParamTest, DisconnectedItHasTheDefaultAndHearsNothing) {
  m_curve.GetInfo().GetYInfo().SetDefault(-3.0f);
  CEventCounter changes(m_param.GetValueChangedEventProvider());
  m_param.Disconnect();
  EXPECT_FLOAT_EQ(m_param.GetValue(), -3.0f);
  m_x.SetValue(1.0f);
  m_x.Capture();
  m_curve.GetInfo().GetYInfo().SetDefault(5.0f);
  EXPECT_EQ(changes.GetCount(), 0);
  EXPECT_FALSE(m_param.IsCaptured());
  EXPECT_FLOAT_EQ(m_param.GetValue(), -3.0f);
}

// An input unset while captured counts as released, so that the derived
// parameter is not left captured by an input it no longer hears.
TEST_F(CurveValueParamTest, UnsettingACapturedInputReleases) {
  CEventCounter releases(m_param.GetReleaseEventProvider());
  m_x.Capture();
  // The new X is not captured and neither is the curve, so nothing holds the capture after the
  // swap.
  m_param.SetX(&m_otherX);
  EXPECT_FALSE(m_param.IsCaptured());
  EXPECT_EQ(releases.GetCount(), 1);
}

// Covers both allowed orders of destruction: the parameter goes before its inputs, or is
// disconnected first and then outlives them. X stays captured to make the teardown harder. There
// are no expectations, so a failure shows as a crash or in a memory checker.
TEST(CurveValueParamEnds, GoAfterTheParameterOrOnceDisconnected) {
  for (const bool disconnectFirst : {false, true}) {
    SCOPED_TRACE(disconnectFirst);
    auto x = std::make_unique<CCaptureParam>();
    auto curve = std::make_unique<CCaptureCurve>();
    auto param = std::make_unique<CCaptureCurveValueParam>(x.get(), curve.get());
    x->Capture();
    if (disconnectFirst) {
      param->Disconnect();
      curve.reset();
      x.reset();
    }
    param.reset();
  }
}

// The surface is left at its default, the average, so 2 and 4 give 3. The parameter takes its unit
// from the Z axis.
TEST(SurfaceValueParam, IsTheSurfaceAtXAndY) {
  CCaptureParam x;
  CCaptureParam y;
  Configure(x, 0.0f, 10.0f, 2.0f);
  Configure(y, 0.0f, 10.0f, 4.0f);
  CCaptureSurface surface;
  surface.GetInfo().GetZInfo().SetUnit("%");
  CCaptureSurfaceValueParam param(&x, &y, &surface);
  EXPECT_FLOAT_EQ(param.GetValue(), 3.0f);
  EXPECT_STREQ(param.GetInfo().GetUnit(), "%");

  CEventCounter changes(param.GetValueChangedEventProvider());
  CEventCounter captures(param.GetCaptureEventProvider());
  CEventCounter releases(param.GetReleaseEventProvider());
  // The first change moves the average to 5, and the second replaces the surface, so the result is
  // 7 whatever X and Y are.
  y.SetValue(8.0f);
  surface.SetValue(CConstantBinaryFunction(7.0f));
  EXPECT_EQ(changes.GetCount(), 2);
  EXPECT_FLOAT_EQ(param.GetValue(), 7.0f);
  x.Capture();
  y.Capture();
  surface.Capture();
  // Two of three inputs are released and the surface still holds the capture. Its release is the
  // one that raises the event.
  x.Release();
  y.Release();
  EXPECT_TRUE(param.IsCaptured());
  surface.Release();
  EXPECT_EQ(captures.GetCount(), 1);
  EXPECT_EQ(releases.GetCount(), 1);

  param.Disconnect();
  // No default was set on the Z axis, so the disconnected value is 0.
  EXPECT_FLOAT_EQ(param.GetValue(), 0.0f);
}

// The constant is optional: without one the adapter reads as 0 instead of following a null
// pointer.
TEST(ConstantAdapter, WithoutAConstantIsZeroAndNeverCaptured) {
  CConstantToCaptureParamAdapter adapter;
  EXPECT_FLOAT_EQ(adapter.GetValue(), 0.0f);
  EXPECT_FALSE(adapter.IsCaptured());
}

// A formula parameter derives from the adapter and raises its value event.
class CChangingConstantParam : public CConstantToCaptureParamAdapter {
public:
  explicit CChangingConstantParam(CConstant& constant) : CConstantToCaptureParamAdapter(&constant) {}
  // Gives the test a public way to raise the event.
  void Changed() { RaiseValueChanged(); }
};

TEST(ConstantAdapter, ReadsAConstantItDoesNotOwn) {
  CConstant constant(2.5f);
  CChangingConstantParam param(constant);
  CEventCounter changes(param.GetValueChangedEventProvider());
  EXPECT_FLOAT_EQ(param.GetValue(), 2.5f);
  // Setting the constant raises nothing on the adapter, so the one event counted comes from
  // Changed. Whoever alters the constant has to raise the event, or listeners keep the old value.
  constant.SetValue(4.0f);
  param.Changed();
  EXPECT_FLOAT_EQ(param.GetValue(), 4.0f);
  EXPECT_EQ(changes.GetCount(), 1);
}

} // namespace
