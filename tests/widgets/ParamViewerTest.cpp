// The parameter viewer and control: the position follows the parameter and the
// mapping, positions set the parameter, one capture and one release per
// gesture, the mirror of the parameter's own capture, the enabled state, fine
// mode and rebinding.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "WidgetsTestSupport.h"
#include "widgets/controls/ParamViewer.h"

using Orrin::DataModel::Controls::CParamControl;
using Orrin::DataModel::Controls::CParamViewer;
using Orrin::DataModel::Controls::IParamControl;
using Orrin::DataModel::Objects::CCaptureParam;
using OrrinTest::CEventCounter;
using OrrinTest::CEventLog;
using OrrinTest::kContinuous;
using OrrinTest::kInteger;
using OrrinTest::MakeParam;

namespace {

TEST(ParamViewer, PositionFollowsTheParameter) {
  auto param = MakeParam(kContinuous, 0.0f, 10.0f);
  // Set before the viewer exists, which shows that the viewer takes the current value on
  // construction and does not wait for a change.
  param->SetValue(2.5f);
  CParamViewer viewer(*param);
  EXPECT_FLOAT_EQ(viewer.GetPosition(), 0.25f);
  CEventCounter moved(viewer.GetPositionChangedEventProvider());
  param->SetValue(7.5f);
  EXPECT_FLOAT_EQ(viewer.GetPosition(), 0.75f);
  EXPECT_EQ(moved.GetCount(), 1);
  // Clamped to the visible range.
  viewer.SetZoom(2.0f);
  // At zoom 2 the window covers 0 to 5, where 7.5 would stand at 0.75 * 2 = 1.5. A viewer's
  // position stops at 1.
  EXPECT_FLOAT_EQ(viewer.GetPosition(), 1.0f);
}

TEST(ParamViewer, AValueBetweenTwoStepsDoesNotMoveIt) {
  auto param = MakeParam(kContinuous, 0.0f, 10.0f);
  CParamViewer viewer(*param);
  viewer.SetPositionsCount(11);
  // Eleven positions lie 1 apart in value, so 2.04 snaps to step 2. The counter is attached only
  // afterwards, since this first move is expected.
  param->SetValue(2.04f);
  CEventCounter moved(viewer.GetPositionChangedEventProvider());
  param->SetValue(1.96f);
  param->SetValue(2.01f);
  // 1.96 and 2.01 round to step 2 as well. The parameter changes twice, but the event follows the
  // snapped position, which does not.
  EXPECT_EQ(moved.GetCount(), 0);
  EXPECT_FLOAT_EQ(viewer.GetPosition(), 0.2f);
}

struct SMappingChange {
  const char* name;
  void (*change)(CParamViewer&);
  // The position after the change. It must differ from the starting 180 / 19980, about 0.009, or
  // no move would be counted.
  float expected;
};

class MappingChangeTest : public testing::TestWithParam<SMappingChange> {};

TEST_P(MappingChangeTest, MovesThePositionAtOnce) {
  auto param = MakeParam(kContinuous, 20.0f, 20000.0f);
  param->SetValue(200.0f);
  CParamViewer viewer(*param);
  CEventCounter moved(viewer.GetPositionChangedEventProvider());
  // Only the mapping changes here. The parameter keeps its 200, so the viewer has to recompute the
  // position without a value event.
  GetParam().change(viewer);
  EXPECT_NEAR(viewer.GetPosition(), GetParam().expected, 1e-5f);
  // Exactly one move, even for reversal and zoom, which raise two configuration events each.
  EXPECT_EQ(moved.GetCount(), 1);
}

// On the linear scale 200 lies at 180 / 19980, about 0.009. The logarithmic scale makes it ln(10)
// / ln(1000) = 1/3, reversal makes it 0.991, two positions round it down to 0, and zoom 100 with
// the window at the start spreads it to about 0.9.
INSTANTIATE_TEST_SUITE_P(
    Cases, MappingChangeTest,
    testing::Values(SMappingChange{"LogScale", [](CParamViewer& v) { v.SetLogScale(true); }, 1.0f / 3.0f},
                    SMappingChange{"Reverse", [](CParamViewer& v) { v.SetReverse(true); }, 1.0f - 180.0f / 19980.0f},
                    SMappingChange{"PositionsCount", [](CParamViewer& v) { v.SetPositionsCount(2); }, 0.0f},
                    SMappingChange{"Zoom", [](CParamViewer& v) { v.SetZoom(100.0f); }, 100.0f * 180.0f / 19980.0f}),
    [](const testing::TestParamInfo<SMappingChange>& info) { return std::string(info.param.name); });

TEST(ParamControl, SetPositionWritesTheValueAtThePosition) {
  auto param = MakeParam(kContinuous, 0.0f, 10.0f);
  CParamControl control(*param);
  control.SetPosition(0.25f);
  EXPECT_FLOAT_EQ(param->GetValue(), 2.5f);
  EXPECT_FLOAT_EQ(control.GetPosition(), 0.25f);
  // Positions outside 0 to 1 end at the limits. The unclamped mapping would give 17 here and -30
  // for the next call.
  control.SetPosition(1.7f);
  EXPECT_FLOAT_EQ(param->GetValue(), 10.0f);
  control.SetPosition(-3.0f);
  EXPECT_FLOAT_EQ(param->GetValue(), 0.0f);
}

TEST(ParamControl, SetPositionIgnoresNaN) {
  auto param = MakeParam(kContinuous, 0.0f, 10.0f);
  param->SetValue(4.0f);
  CParamControl control(*param);
  // Both counters are attached after the value is set to 4, so they show only what the NaN causes.
  CEventCounter changed(param->GetValueChangedEventProvider());
  CEventCounter set(param->GetSetEventProvider());
  control.SetPosition(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(param->GetValue(), 4.0f);
  EXPECT_EQ(changed.GetCount(), 0);
  // An unchanged value alone would not tell whether the parameter had been written, so the set
  // event is checked as well.
  EXPECT_EQ(set.GetCount(), 0);
}

TEST(ParamControl, ResetToDefault) {
  auto param = MakeParam(kContinuous, 0.0f, 10.0f);
  param->GetInfo().SetDefault(6.0f);
  CParamControl control(*param);
  // The default is the 6 placed in the parameter's description above, not one given when the
  // parameter was made.
  control.ResetToDefault();
  EXPECT_EQ(param->GetValue(), 6.0f);
}

TEST(ParamControl, ADisabledControlChangesNothing) {
  auto param = MakeParam(kContinuous, 0.0f, 10.0f);
  param->GetInfo().SetDefault(6.0f);
  // 1 differs from both the default 6 and the 5 that position 0.5 would write, so either call
  // getting through would be visible.
  param->SetValue(1.0f);
  CParamControl control(*param);
  CEventCounter enabled(control.GetEnabledEventProvider());
  control.SetEnabled(false);
  // Repeating the current state raises no second event.
  control.SetEnabled(false);
  EXPECT_EQ(enabled.GetCount(), 1);
  EXPECT_FALSE(control.IsEnabled());
  control.SetPosition(0.5f);
  control.ResetToDefault();
  EXPECT_EQ(param->GetValue(), 1.0f);
  control.SetEnabled(true);
  // Enabling restores normal behaviour. The position refused earlier is not applied afterwards, so
  // it has to be set again.
  control.SetPosition(0.5f);
  EXPECT_EQ(param->GetValue(), 5.0f);
}

// The gestures of a knob, and what the control and the parameter raise.
struct SGesture {
  const char* name;
  // Gestures see only the IParamControl interface, as a widget would, and the lambdas cannot
  // capture anything.
  void (*run)(IParamControl&);
  std::vector<std::string> expected;
};

class GestureTest : public testing::TestWithParam<SGesture> {};

TEST_P(GestureTest, CapturesAndReleasesOnce) {
  auto param = MakeParam(kContinuous, 0.0f, 10.0f);
  CParamControl control(*param);
  CEventLog::Log log;
  CEventLog watch(log);
  // Control and parameter write to the same log, so the expected lists fix the order between the
  // two and not only the number of events.
  watch.WatchCapture(control, "control");
  watch.WatchCapture(*param, "param");
  watch.Watch(param->GetValueChangedEventProvider(), "value");
  GetParam().run(control);
  EXPECT_EQ(log, GetParam().expected);
  // Every gesture in the table must leave both sides released, including those that repeat or omit
  // a call.
  EXPECT_FALSE(control.IsCaptured());
  EXPECT_FALSE(param->IsCaptured());
}

// The control's event comes before the parameter's, at the start and at the end of a gesture. Each
// SetPosition that changes the value adds one \"value\" between them.
INSTANTIATE_TEST_SUITE_P(
    Cases, GestureTest,
    testing::Values(
        SGesture{"Drag",
                 [](IParamControl& c) {
                   c.Capture();
                   c.SetPosition(0.1f);
                   c.SetPosition(0.2f);
                   c.Release();
                 },
                 {"control capture", "param capture", "value", "value", "control release", "param release"}},
        SGesture{"RepeatedCaptureAndRelease",
                 [](IParamControl& c) {
                   c.Capture();
                   // Captures are not counted: the second one is silent and one Release ends the
                   // gesture.
                   c.Capture();
                   c.SetPosition(0.5f);
                   c.Release();
                   // The gesture is already over, so nothing is raised and the parameter is not
                   // released twice.
                   c.Release();
                 },
                 {"control capture", "param capture", "value", "control release", "param release"}},
        SGesture{"TwoGestures",
                 [](IParamControl& c) {
                   c.Capture();
                   c.Release();
                   // A finished gesture leaves nothing behind, so a new one raises the full
                   // sequence again.
                   c.Capture();
                   c.Release();
                 },
                 {"control capture", "param capture", "control release", "param release", "control capture",
                  "param capture", "control release", "param release"}},
        SGesture{"ResetInAGesture",
                 [](IParamControl& c) {
                   c.Capture();
                   c.SetPosition(1.0f);
                   // The reset runs inside the open gesture: it writes the value without a capture
                   // and release of its own.
                   c.ResetToDefault();
                   c.Release();
                 },
                 {"control capture", "param capture", "value", "value", "control release", "param release"}},
        SGesture{"ReleaseWithoutCapture", [](IParamControl& c) { c.Release(); }, {}},
        SGesture{"SetWithoutCapture", [](IParamControl& c) { c.SetPosition(0.3f); }, {"value"}}),
    [](const testing::TestParamInfo<SGesture>& info) { return std::string(info.param.name); });

TEST(ParamControl, MirrorsACaptureMadeElsewhere) {
  auto param = MakeParam(kContinuous, 0.0f, 10.0f);
  CParamControl control(*param);
  // A second viewer of the same parameter shows that each one keeps its own mirror of the capture.
  CParamViewer other(*param);
  CEventCounter mirrorCaptured(control.GetParamCapture().GetCaptureEventProvider());
  CEventCounter ownCaptured(control.GetCaptureEventProvider());
  param->Capture();
  EXPECT_TRUE(control.GetParamCapture().IsCaptured());
  EXPECT_TRUE(other.GetParamCapture().IsCaptured());
  // Two separate states: GetParamCapture() tells that the parameter is held by someone,
  // IsCaptured() that this control holds it.
  EXPECT_FALSE(control.IsCaptured());
  EXPECT_EQ(mirrorCaptured.GetCount(), 1);
  EXPECT_EQ(ownCaptured.GetCount(), 0);
  param->Release();
  EXPECT_FALSE(control.GetParamCapture().IsCaptured());
}

TEST(ParamControl, ShowAndKeepParamCapturedMarkOnlyTheMirror) {
  auto param = MakeParam(kContinuous, 0.0f, 10.0f);
  CParamControl control(*param);
  CEventCounter mirrorCaptured(control.GetParamCapture().GetCaptureEventProvider());
  control.ShowParamCaptured();
  // The mirror is already marked, so this call raises no second capture event; the count below
  // stays at 1 for both calls.
  control.KeepParamCaptured();
  EXPECT_TRUE(control.GetParamCapture().IsCaptured());
  EXPECT_EQ(mirrorCaptured.GetCount(), 1);
  EXPECT_FALSE(param->IsCaptured());
  EXPECT_FALSE(control.IsCaptured());
  // The parameter's release clears it.
  param->Capture();
  // The mark made by hand does not survive a real gesture: the release clears it along with the
  // parameter's own capture.
  param->Release();
  EXPECT_FALSE(control.GetParamCapture().IsCaptured());
}

TEST(ParamControl, HasItsDefaults) {
  auto param = MakeParam(kContinuous, 0.0f, 10.0f);
  CParamControl control(*param);
  EXPECT_EQ(control.GetPageFactor(), 5.0f);
  EXPECT_EQ(control.GetFineRatio(), 10);
  EXPECT_FALSE(control.IsFineMode());
  EXPECT_TRUE(control.IsEnabled());
  EXPECT_EQ(&control.GetEditableParam(), param.get());
  EXPECT_EQ(&control.GetParam(), param.get());
  // A ratio below 1 is raised to 1, which leaves a count as it is: (n - 1) * 1 + 1 = n.
  control.SetFineRatio(0);
  EXPECT_EQ(control.GetFineRatio(), 1);
}

struct SFineCase {
  const char* name;
  int type;
  float max;
  // -1 differs from 0 and so reaches SetPositionsCount, where it asks for a continuous parameter.
  int positions; // 0: the natural count
  float zoom;
  bool zoomPositions;
  int fineCount;   // stored count in fine mode
  // False where the finer count cannot be had and the control drops out of fine mode by itself.
  bool fineStays;  // fine mode stays on
};

class FineModeTest : public testing::TestWithParam<SFineCase> {};

TEST_P(FineModeTest, MultipliesThePositionsAndGivesThemBack) {
  const SFineCase& c = GetParam();
  auto param = MakeParam(c.type, 0.0f, c.max);
  CParamControl control(*param);
  if (c.positions != 0)
    control.SetPositionsCount(c.positions);
  control.SetZoom(c.zoom);
  control.SetZoomPositions(c.zoomPositions);
  // Read with the case's own zoom setting, because the count depends on it: 5 positions at zoom 2
  // with zoom positions off are 9 over the whole range.
  const int count = control.GetPositionsCount();
  // Shift pressed and released several times.
  for (int press = 0; press < 4; ++press) {
    control.SetFineMode(true);
    EXPECT_EQ(control.IsFineMode(), c.fineStays) << press;
    // Switched on only to read the count over the whole range. With it off, the 41 fine positions
    // at zoom 2 would be reported as 81. The case's own setting is put back before fine mode ends.
    control.SetZoomPositions(true);
    EXPECT_EQ(control.GetPositionsCount(), c.fineCount) << press;
    control.SetZoomPositions(c.zoomPositions);
    control.SetFineMode(false);
    EXPECT_FALSE(control.IsFineMode());
    EXPECT_EQ(control.GetPositionsCount(), count) << press;
  }
}

// Intervals are multiplied by the default ratio of 10: 11 positions become (11 - 1) * 10 + 1 =
// 101, and 5 become 41. The integer range 0 to 10 has only 11 values, so 101 is out of reach and
// fine mode goes off. A continuous parameter and a single position have no intervals to divide:
// their counts stay the same, yet fine mode stays on.
INSTANTIATE_TEST_SUITE_P(Cases, FineModeTest,
                         testing::Values(SFineCase{"ElevenBecomeAHundredAndOne", kContinuous, 10, 11, 1, true, 101, true},
                                         SFineCase{"ZoomPositionsOff", kContinuous, 10, 5, 2, false, 41, true},
                                         SFineCase{"ZoomPositionsOn", kContinuous, 10, 5, 2, true, 41, true},
                                         SFineCase{"IntegerIsLimitedToItsValues", kInteger, 10, 0, 1, true, 11, false},
                                         SFineCase{"ContinuousIsNotAffected", kContinuous, 10, -1, 1, true, -1, true},
                                         SFineCase{"OnePosition", kContinuous, 10, 1, 1, true, 1, true}),
                         [](const testing::TestParamInfo<SFineCase>& info) { return std::string(info.param.name); });

TEST(ParamControl, FineModeOnRaisesChangedAndMovesToFinerSteps) {
  auto param = MakeParam(kContinuous, 0.0f, 10.0f);
  CParamControl control(*param);
  control.SetPositionsCount(11);
  CEventCounter changed(control.GetChangedEventProvider());
  control.SetFineMode(true);
  EXPECT_EQ(changed.GetCount(), 1);
  control.SetPosition(0.234f);
  // With 101 positions 0.234 snaps to 0.23.
  EXPECT_FLOAT_EQ(param->GetValue(), 2.3f);
  control.SetFineMode(false);
  // Leaving fine mode raises no further event, so the total is still the one from switching it on.
  EXPECT_EQ(changed.GetCount(), 1);
  control.SetPosition(0.234f);
  // Back on 11 positions the same 0.234 snaps to 0.2.
  EXPECT_FLOAT_EQ(param->GetValue(), 2.0f);
}

TEST(ParamControl, FineRatioChangeRecomputesTheFineCount) {
  auto param = MakeParam(kContinuous, 0.0f, 10.0f);
  CParamControl control(*param);
  control.SetPositionsCount(11);
  control.SetFineMode(true);
  control.SetFineRatio(5);
  EXPECT_TRUE(control.IsFineMode());
  // Computed from the original 11 positions, (11 - 1) * 5 + 1 = 51. Starting from the fine count
  // of 101 would give 501.
  EXPECT_EQ(control.GetPositionsCount(), 51);
  control.SetFineMode(false);
  // The original count survives the change of ratio during fine mode.
  EXPECT_EQ(control.GetPositionsCount(), 11);
}

TEST(ParamControl, AFineCountBeyondTheIntRangeKeepsTheCount) {
  auto param = MakeParam(kContinuous, 0.0f, 10.0f);
  CParamControl control(*param);
  control.SetPositionsCount(1000000);
  // The fine count would be 999999 * 1000000 + 1, about 10 to the 12th, far more than a 32-bit int
  // holds. Fine mode is refused and the ordinary count is kept.
  control.SetFineRatio(1000000);
  control.SetFineMode(true);
  EXPECT_FALSE(control.IsFineMode());
  EXPECT_EQ(control.GetPositionsCount(), 1000000);
}

TEST(ParamControl, ConnectFollowsTheNewParameterOnly) {
  auto first = MakeParam(kContinuous, 0.0f, 10.0f);
  auto second = MakeParam(kInteger, 0.0f, 4.0f);
  second->SetValue(3.0f);
  CParamControl control(*first);
  control.Connect(*second);
  EXPECT_EQ(&control.GetEditableParam(), second.get());
  EXPECT_EQ(&control.GetParamInfo(), &second->GetInfo());
  // The natural count of the new integer range replaces the continuous one of the first parameter.
  EXPECT_EQ(control.GetPositionsCount(), 5);
  // The position is recomputed while connecting: 3 of 4 is 0.75, with no value change needed.
  EXPECT_FLOAT_EQ(control.GetPosition(), 0.75f);
  CEventCounter moved(control.GetPositionChangedEventProvider());
  first->SetValue(5.0f);
  // Neither a new value nor a capture of the old parameter may still reach the control.
  first->Capture();
  EXPECT_EQ(moved.GetCount(), 0);
  EXPECT_FALSE(control.GetParamCapture().IsCaptured());
  control.SetPosition(0.25f);
  EXPECT_EQ(second->GetValue(), 1.0f);
  EXPECT_EQ(first->GetValue(), 5.0f);
  // Balances the capture above, which the control no longer has any part in.
  first->Release();
}

// A control reconnected or destroyed in the middle of a gesture ends it: the
// parameter is released (a host's touch of its control ends), and the widget's
// later Release does nothing more.
TEST(ParamControl, AGestureEndsWhenTheControlIsReconnectedOrDestroyed) {
  auto first = MakeParam(kContinuous, 0.0f, 10.0f);
  auto second = MakeParam(kContinuous, 0.0f, 10.0f);
  CEventLog::Log log;
  // Log, watcher and both parameters are declared outside the block below, so they are still there
  // to record what the control's destruction raises.
  CEventLog watch(log);
  watch.WatchCapture(*first, "first");
  watch.WatchCapture(*second, "second");
  {
    // Held by pointer so that the test can destroy the control at a chosen moment, in the middle
    // of a gesture.
    auto control = std::make_unique<CParamControl>(*first);
    {
      // The inner block ends this counter's life before the control is reset, since it is attached
      // to an event of the control.
      CEventCounter released(control->GetReleaseEventProvider());
      control->Capture();
      control->Connect(*first); // the same parameter: the gesture goes on
      EXPECT_TRUE(first->IsCaptured());
      control->Connect(*second);
      // The first parameter was released by the reconnection, and the second was not captured in
      // its place: the gesture does not carry over.
      EXPECT_EQ(log, (CEventLog::Log{"first capture", "first release"}));
      EXPECT_EQ(released.GetCount(), 1);
      EXPECT_FALSE(control->IsCaptured());
      EXPECT_FALSE(second->IsCaptured());
      control->Release();
      // The late Release finds no open gesture, so the count is still the one from the
      // reconnection.
      EXPECT_EQ(released.GetCount(), 1);
    }

    log.clear();
    // This gesture runs on the second parameter, to which the control is now connected.
    control->Capture();
    // Destroyed while captured, the control must release the parameter itself, as no one could do
    // it afterwards.
    control.reset();
    EXPECT_EQ(log, (CEventLog::Log{"second capture", "second release"}));
  }
  EXPECT_FALSE(first->IsCaptured());
  EXPECT_FALSE(second->IsCaptured());
  // Without a gesture neither releases anything.
  log.clear();
  CParamControl idle(*first);
  idle.Connect(*second);
  EXPECT_TRUE(log.empty());
}

TEST(ParamViewer, ConnectFollowsTheNewParameter) {
  auto first = MakeParam(kContinuous, 0.0f, 10.0f);
  auto second = MakeParam(kContinuous, 0.0f, 100.0f);
  second->SetValue(50.0f);
  CParamViewer viewer(*first);
  CEventCounter moved(viewer.GetPositionChangedEventProvider());
  viewer.Connect(*second);
  EXPECT_FLOAT_EQ(viewer.GetPosition(), 0.5f);
  // Connecting moves the position once, although the new parameter's value and its description
  // both differ from the first one's.
  EXPECT_EQ(moved.GetCount(), 1);
  second->SetValue(25.0f);
  EXPECT_FLOAT_EQ(viewer.GetPosition(), 0.25f);
}

TEST(ParamViewer, FollowsItsParametersDescription) {
  auto param = MakeParam(kContinuous, 0.0f, 10.0f);
  param->SetValue(5.0f);
  CParamViewer viewer(*param);
  // Only the description is edited. The value stays 5, which is 0.25 of the new range, and the
  // viewer has to notice without a value event.
  param->GetInfo().SetMax(20.0f);
  EXPECT_FLOAT_EQ(viewer.GetPosition(), 0.25f);
}

} // namespace
