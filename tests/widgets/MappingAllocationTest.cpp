// The mapping and the position updates of a control allocate nothing: a
// curve graph maps every pixel column at every redraw, a drag maps every
// mouse move.

#include <gtest/gtest.h>

#include <cmath>

#include "WidgetsTestSupport.h"
#include "datamodel/CaptureFunctions.h"
#include "support/alloc/AllocationCounter.h"
#include "widgets/controls/FunctionViewers.h"
#include "widgets/controls/ParamViewer.h"

using Orrin::DataModel::Controls::CCurveViewer;
using Orrin::DataModel::Controls::CParamControl;
using Orrin::DataModel::Objects::CCaptureCurve;
using Orrin::DataModel::Objects::EParamValueCurve;
using OrrinTest::CCountAllocations;
using OrrinTest::kContinuous;
using OrrinTest::kInteger;
using OrrinTest::MakeParam;

namespace {

// Log scale, response curve, zoom and offset are all set together, so one sweep puts the full
// chain of settings on the path of SetPosition, for a continuous and an integer parameter.
TEST(MappingAllocation, ADragAllocatesNothing) {
  for (const int type : {kContinuous, kInteger}) {
    auto param = MakeParam(type, 20.0f, 20000.0f);
    CParamControl control(*param);
    control.SetLogScale(true);
    control.SetResponseCurve(EParamValueCurve::Exp2);
    control.SetZoom(2.0f);
    control.SetOffset(0.25f);
    // Built after the setup: MakeParam has to allocate the parameter, and that must stay out of a
    // count expected to be 0.
    const CCountAllocations counting;
    control.Capture();
    // 101 positions from 0 to 1, both ends included.
    for (int step = 0; step <= 100; ++step)
      control.SetPosition(static_cast<float>(step) * 0.01f);
    control.SetFineMode(true);
    control.SetFineMode(false);
    control.Release();
    EXPECT_EQ(counting.GetCount(), 0u) << type;
  }
}

TEST(MappingAllocation, CurvePositionsAllocateNothing) {
  CCaptureCurve curve;
  OrrinTest::Describe(curve.GetInfo().GetXInfo(), kContinuous, 20.0f, 20000.0f);
  OrrinTest::Describe(curve.GetInfo().GetYInfo(), kContinuous, -120.0f, 0.0f);
  CCurveViewer viewer(curve);
  viewer.GetXConfig().SetLogScale(true);
  viewer.GetYConfig().SetPositionsCount(61);
  const CCountAllocations counting;
  float sum = 0.0f;
  // Dividing by 511 and not 512 puts the last column exactly on 1.
  for (int column = 0; column < 512; ++column)
    sum += viewer.GetYPosition(static_cast<float>(column) / 511.0f, false);
  EXPECT_EQ(counting.GetCount(), 0u);
  // Adding a NaN to the sum leaves it NaN, so this one check covers all 512 columns.
  EXPECT_FALSE(std::isnan(sum));
}

} // namespace
