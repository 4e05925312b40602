// Recorders over time: history sizes for durations and refresh periods (with
// the limits on what skins may ask for), time axes, recorded contents, pause
// and disconnection, driven by a hand-moved clock and hand-fired ticks.

#include <gtest/gtest.h>

#include <memory>

#include "LinkTestSupport.h"
#include "core/ThreadInvokers.h"
#include "core/Timers.h"
#include "datamodel/CaptureFunctions.h"
#include "datamodel/Recorders.h"
#include "math/Constants.h"

using Orrin::DataModel::Objects::CCaptureCurve;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CCaptureSurfaceFromCurveOverTime;
using Orrin::DataModel::Objects::CCurveFromParamOverTime;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::Math::CConstantFunction;
using Orrin::System::CPumpedThreadInvoker;
using Orrin::System::CTimerWithThreadSynchronization;
using OrrinTest::CEventCounter;
using OrrinTest::CManualTime;
using OrrinTest::Configure;

namespace {

// Both recorders over one source of each kind.
class RecorderFixture {
protected:
  // The defaults, 4 for the parameter and -1 for the curve, differ from the values the tests
  // record, so a read from before the first point can be told from a recorded one. The units
  // differ too, which shows which source axis each recorder axis was taken from.
  RecorderFixture() {
    Configure(m_param, 0.0f, 10.0f, 0.0f);
    m_param.GetInfo().SetDefault(4.0f);
    m_param.GetInfo().SetUnit("dB");
    m_curve.GetInfo().GetXInfo().SetUnit("Hz");
    m_curve.GetInfo().GetYInfo().SetDefault(-1.0f);
  }

  // The clock, the timers and the sources are members, while the recorders are locals of the test
  // bodies. The recorders therefore go first and never outlive what they point to.
  CManualTime m_time;
  CCaptureParam m_param;
  CCaptureCurve m_curve;
};

// Time runs backwards from now: 0 is the newest moment and the minimum is the negated duration in
// seconds, so 10000 ms gives -10 to 0. A duration of 0 gives an axis with both ends at 0.
void ExpectTimeAxis(const CParamInfo& axis, float seconds) {
  EXPECT_STREQ(axis.GetName(), "time");
  EXPECT_STREQ(axis.GetUnit(), "s");
  EXPECT_EQ(axis.GetType(), 2);
  EXPECT_FLOAT_EQ(axis.GetMin(), -seconds);
  EXPECT_FLOAT_EQ(axis.GetMax(), 0.0f);
  EXPECT_FLOAT_EQ(axis.GetDefault(), 0.0f);
}

// RecorderFixture is not derived from testing::Test itself. That lets it be joined with Test here
// and with TestWithParam below, which already brings its own Test base.
class RecorderDefaults : public RecorderFixture, public testing::Test {};

TEST_F(RecorderDefaults, CurveRecorderSamplesEvery50msOver10s) {
  CCurveFromParamOverTime recorder(&m_param, m_time.timers, m_time.clock);
  // The value is the history object itself and not a copy, so a reference taken once shows later
  // points too.
  EXPECT_EQ(&recorder.GetValue(), &recorder.GetHistory());
  // 10000 ms at 50 ms are 200 samples, and the history has room for the next power of two, 256.
  EXPECT_EQ(recorder.GetHistory().GetCapacity(), 256);
  EXPECT_EQ(recorder.GetRefreshTime(), 50);
  EXPECT_EQ(m_time.timers.GetOnlyPeriod(), 50);
  // The duration stays as set; it is not stretched to the 12.8 s that 256 points would cover.
  EXPECT_EQ(recorder.GetDuration(), 10000);
  ExpectTimeAxis(recorder.GetInfo().GetXInfo(), 10.0f);
  EXPECT_STREQ(recorder.GetInfo().GetYInfo().GetUnit(), "dB");
  EXPECT_FALSE(recorder.IsPaused());
  EXPECT_FALSE(recorder.IsCaptured());
  // The duration skins give when they name none.
  recorder.SetDuration(5000);
  // 5000 / 50 = 100 samples, rounded up to 128.
  EXPECT_EQ(recorder.GetHistory().GetCapacity(), 128);
}

TEST_F(RecorderDefaults, SurfaceRecorderSamplesEvery100msOver10s) {
  CCaptureSurfaceFromCurveOverTime recorder(&m_curve, m_time.timers, m_time.clock);
  // At 100 ms the same 10 s need only 100 samples, so 128 points are enough. Half the duration
  // needs 50 and gets 64.
  EXPECT_EQ(recorder.GetHistory().GetCapacity(), 128);
  EXPECT_EQ(m_time.timers.GetOnlyPeriod(), 100);
  ExpectTimeAxis(recorder.GetInfo().GetXInfo(), 10.0f);
  // Time takes the X axis, so the curve's axes move up by one: its X info becomes the surface's Y
  // info and its Y info becomes the Z info.
  EXPECT_STREQ(recorder.GetInfo().GetYInfo().GetUnit(), "Hz");
  EXPECT_FLOAT_EQ(recorder.GetInfo().GetZInfo().GetDefault(), -1.0f);
  recorder.SetDuration(5000);
  EXPECT_EQ(recorder.GetHistory().GetCapacity(), 64);
}

// What is asked for, what the recorders make of it, and the capacities that follow. The two
// capacities differ where the surface's lower limit of 1024 applies; the curve's limit is 65536.
struct SCapacityCase {
  const char* name;
  int refreshTime;
  int duration;
  int expectedRefreshTime;
  int expectedDuration;
  int curveCapacity;
  int surfaceCapacity;
};

class RecorderCapacity : public RecorderFixture, public testing::TestWithParam<SCapacityCase> {};

TEST_P(RecorderCapacity, FollowsDurationAndRefreshTimeWithinTheLimits) {
  const SCapacityCase& c = GetParam();
  CCurveFromParamOverTime curveRecorder(&m_param, m_time.timers, m_time.clock);
  CCaptureSurfaceFromCurveOverTime surfaceRecorder(&m_curve, m_time.timers, m_time.clock);
  // Both setters take part in the capacity, which is duration divided by period, so it is checked
  // only after both have run.
  curveRecorder.SetRefreshTime(c.refreshTime);
  surfaceRecorder.SetRefreshTime(c.refreshTime);
  // Limiting a duration is not refusing it: the call returns true for 0 and also for 2147483647,
  // which is cut to one hour.
  EXPECT_TRUE(curveRecorder.SetDuration(c.duration));
  EXPECT_TRUE(surfaceRecorder.SetDuration(c.duration));

  EXPECT_EQ(curveRecorder.GetRefreshTime(), c.expectedRefreshTime);
  EXPECT_EQ(curveRecorder.GetDuration(), c.expectedDuration);
  EXPECT_EQ(surfaceRecorder.GetDuration(), c.expectedDuration);
  // Both recorders register with the same timers, so this loop also checks the surface recorder's
  // period.
  for (const auto& registration : m_time.timers.GetRegistrations())
    EXPECT_EQ(registration.period, c.expectedRefreshTime);
  EXPECT_EQ(curveRecorder.GetHistory().GetCapacity(), c.curveCapacity);
  EXPECT_EQ(surfaceRecorder.GetHistory().GetCapacity(), c.surfaceCapacity);
  // The axis follows the limited duration, not the history's reach: one hour at 1 ms shows 3600 s
  // although 65536 points cover only about 65 s.
  ExpectTimeAxis(curveRecorder.GetInfo().GetXInfo(), c.expectedDuration * 0.001f);
  ExpectTimeAxis(surfaceRecorder.GetInfo().GetXInfo(), c.expectedDuration * 0.001f);
}

// The counts can be worked out from each row: 2000 / 50 = 40 gives 64, and 10000 / 1 gives 16384
// for the curve but 1024 for the surface. In the last row 3600000 / 100 = 36000 rounds up to 65536
// for the curve, so there the rounding and the limit meet.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderCapacity,
    testing::Values(SCapacityCase{"SkinDuration", 50, 5000, 50, 5000, 128, 128},
                    SCapacityCase{"TwoSeconds", 50, 2000, 50, 2000, 64, 64},
                    SCapacityCase{"NoPeriodCountsAsOneMs", 0, 10000, 1, 10000, 16384, 1024},
                    SCapacityCase{"NegativePeriod", -20, 1000, 1, 1000, 1024, 1024},
                    SCapacityCase{"NoDuration", 50, 0, 50, 0, 1, 1},
                    SCapacityCase{"OneHourAtOneMsIsLimited", 1, 3600000, 1, 3600000, 65536, 1024},
                    SCapacityCase{"HugeDurationIsCapped", 100, 2147483647, 100, 3600000, 65536, 1024}),
    [](const testing::TestParamInfo<SCapacityCase>& info) { return std::string(info.param.name); });

class RecorderTest : public RecorderFixture, public testing::Test {};

TEST_F(RecorderTest, ANegativeDurationIsRefused) {
  CCurveFromParamOverTime recorder(&m_param, m_time.timers, m_time.clock);
  recorder.SetDuration(2000);
  // A negative period is raised to 1 ms, but a negative duration is turned down and the former
  // duration and axis stay.
  EXPECT_FALSE(recorder.SetDuration(-1));
  EXPECT_EQ(recorder.GetDuration(), 2000);
  ExpectTimeAxis(recorder.GetInfo().GetXInfo(), 2.0f);
}

TEST_F(RecorderTest, CurveRecorderKeepsTheRecentValues) {
  CCurveFromParamOverTime recorder(&m_param, m_time.timers, m_time.clock);
  CEventCounter changes(recorder.GetValueChangedEventProvider());
  // The value is set before the time moves because it is sampled at the tick. The points then lie
  // at -0.1, -0.05 and 0 s with the values 1, 2 and 3.
  for (const float value : {1.0f, 2.0f, 3.0f}) {
    m_param.SetValue(value);
    m_time.Advance(50);
  }
  EXPECT_EQ(changes.GetCount(), 3);
  const auto& history = recorder.GetValue();
  EXPECT_FLOAT_EQ(history.GetValue(0.0f), 3.0f);
  EXPECT_NEAR(history.GetValue(-0.05f), 2.0f, 1e-4f);
  // Between points the history interpolates linearly: -0.075 is halfway between 1 and 2, and -0.09
  // is a fifth of the way from 1, which gives 1.2.
  EXPECT_NEAR(history.GetValue(-0.075f), 1.5f, 1e-4f);
  EXPECT_NEAR(history.GetValue(-0.09f), 1.2f, 1e-4f);
  // Before the first point: the parameter's default.
  EXPECT_FLOAT_EQ(history.GetValue(-5.0f), 4.0f);
}

TEST_F(RecorderTest, ATickWithoutNewTimeIsNotRecordedButAnnounced) {
  CCurveFromParamOverTime recorder(&m_param, m_time.timers, m_time.clock);
  CEventCounter changes(recorder.GetValueChangedEventProvider());
  m_time.Advance(50);
  m_param.SetValue(9.0f);
  // Fires the timers without moving the clock, so this tick carries the same time as the last
  // point. Readers are told, but the 9 is not stored and the newest value remains 0.
  m_time.timers.Fire();
  EXPECT_EQ(changes.GetCount(), 2);
  EXPECT_EQ(recorder.GetHistory().GetPointsCount(), 1);
  EXPECT_FLOAT_EQ(recorder.GetValue().GetValue(0.0f), 0.0f);
}

TEST_F(RecorderTest, APausedRecorderRecordsNothingAndItsClockGoesOn) {
  CCurveFromParamOverTime recorder(&m_param, m_time.timers, m_time.clock);
  m_time.Advance(50);
  recorder.SetPaused(true);
  EXPECT_TRUE(recorder.IsPaused());
  // Created after the first tick, so the count covers the pause and what follows it.
  CEventCounter changes(recorder.GetValueChangedEventProvider());
  m_param.SetValue(6.0f);
  m_time.Advance(50);
  m_time.Advance(50);
  EXPECT_EQ(changes.GetCount(), 0);
  recorder.SetPaused(false);
  m_time.Advance(50);
  EXPECT_EQ(changes.GetCount(), 1);
  // The gap of the pause lies between the two points.
  EXPECT_NEAR(recorder.GetValue().GetValue(-0.075f), 3.0f, 1e-4f);
  // The points are 0 at -0.15 s and 6 at 0 s, since the clock ran on for three steps of 50 ms. A
  // quarter of the way along, at -0.1125, the line reads 1.5.
  EXPECT_NEAR(recorder.GetValue().GetValue(-0.1125f), 1.5f, 1e-4f);
}

TEST_F(RecorderTest, ANewPeriodOrDurationStartsAnEmptyHistory) {
  CCurveFromParamOverTime recorder(&m_param, m_time.timers, m_time.clock);
  m_time.Advance(50);
  m_time.Advance(50);
  // The period is the one already in use; setting it still empties the history. The same holds for
  // the duration of 10000 below.
  recorder.SetRefreshTime(50);
  EXPECT_EQ(recorder.GetHistory().GetPointsCount(), 0);
  m_time.Advance(50);
  recorder.SetDuration(10000);
  EXPECT_EQ(recorder.GetHistory().GetPointsCount(), 0);
}

// Emptied, a history tells its readers at once, also while paused (when no
// tick would): what they showed is gone.
TEST_F(RecorderTest, AnEmptiedHistoryIsAnnounced) {
  CCurveFromParamOverTime curveRecorder(&m_param, m_time.timers, m_time.clock);
  CCaptureSurfaceFromCurveOverTime surfaceRecorder(&m_curve, m_time.timers, m_time.clock);
  CEventCounter curveChanges(curveRecorder.GetValueChangedEventProvider());
  CEventCounter surfaceChanges(surfaceRecorder.GetValueChangedEventProvider());
  // One step records one point in each recorder, so there is something to empty before both are
  // paused.
  m_time.Advance(100);
  curveRecorder.SetPaused(true);
  surfaceRecorder.SetPaused(true);
  ASSERT_EQ(curveChanges.GetCount(), 1);
  ASSERT_EQ(surfaceChanges.GetCount(), 1);
  curveRecorder.SetRefreshTime(50);
  // Again the value already in force: the announcement follows from the emptying, not from a
  // changed setting.
  surfaceRecorder.SetRefreshTime(100);
  EXPECT_EQ(curveChanges.GetCount(), 2);
  EXPECT_EQ(surfaceChanges.GetCount(), 2);
  curveRecorder.SetDuration(2000);
  surfaceRecorder.SetDuration(2000);
  EXPECT_EQ(curveChanges.GetCount(), 3);
  EXPECT_EQ(surfaceChanges.GetCount(), 3);
  // A refused duration changes nothing and says nothing.
  EXPECT_FALSE(surfaceRecorder.SetDuration(-1));
  EXPECT_EQ(surfaceChanges.GetCount(), 3);
  // Neither setter ends the pause, so this tick still records and announces nothing.
  m_time.Advance(100);
  EXPECT_EQ(surfaceChanges.GetCount(), 3);
}

TEST_F(RecorderTest, DisconnectedTheCurveRecorderRecordsNothingQuietly) {
  CCurveFromParamOverTime recorder(&m_param, m_time.timers, m_time.clock);
  m_time.Advance(50);
  CEventCounter changes(recorder.GetValueChangedEventProvider());
  recorder.Disconnect();
  m_time.Advance(50);
  // Neither the disconnection nor the tick after it is announced. The surface recorder differs:
  // its Disconnect raises one event.
  EXPECT_EQ(changes.GetCount(), 0);
  EXPECT_EQ(recorder.GetParam(), nullptr);
  // With the parameter gone its default of 4 is gone too, and times before the first point read as
  // 0.
  EXPECT_FLOAT_EQ(recorder.GetValue().GetValue(-5.0f), 0.0f);
  // A new parameter keeps the recorded points.
  CCaptureParam other;
  recorder.SetParam(&other);
  // The point from before the disconnection is still there, whereas a new period or duration would
  // have dropped it.
  EXPECT_EQ(recorder.GetHistory().GetPointsCount(), 1);
}

TEST_F(RecorderTest, SurfaceRecorderKeepsCopiesOfTheRecentCurves) {
  CCaptureSurfaceFromCurveOverTime recorder(&m_curve, m_time.timers, m_time.clock);
  CEventCounter changes(recorder.GetValueChangedEventProvider());
  // The source curve is replaced before the next tick, so the first point keeps its 2 only if the
  // recorder stored a copy.
  m_curve.SetValue(CConstantFunction(2.0f));
  m_time.Advance(100);
  m_curve.SetValue(CConstantFunction(5.0f));
  m_time.Advance(100);
  EXPECT_EQ(changes.GetCount(), 2);
  const auto& history = recorder.GetValue();
  EXPECT_FLOAT_EQ(history.GetValue(0.0f, 7.0f), 5.0f);
  // Halfway in time between the curves 2 and 5, hence 3.5. The second argument does not matter, as
  // both curves are constant.
  EXPECT_NEAR(history.GetValue(-0.05f, 7.0f), 3.5f, 1e-4f);
  EXPECT_FLOAT_EQ(history.GetValue(-3.0f, 7.0f), -1.0f);

  recorder.Disconnect();
  // Disconnecting changes what readers see, because the default before the first point turns from
  // -1 to 0, so it is announced at once. The tick that follows is silent.
  EXPECT_EQ(changes.GetCount(), 3);
  EXPECT_FLOAT_EQ(history.GetValue(-3.0f, 7.0f), 0.0f);
  m_time.Advance(100);
  EXPECT_EQ(changes.GetCount(), 3);
}

// Ticks posted to the recorder's thread before the recorder went must not
// reach it.
TEST_F(RecorderTest, APostedTickDoesNotRunOnADestroyedRecorder) {
  CPumpedThreadInvoker thread;
  // Wraps the timers so that a tick is queued on the thread instead of running at once. It is
  // declared before the recorders because they are registered with it.
  CTimerWithThreadSynchronization posted(m_time.timers, thread);
  auto curveRecorder = std::make_unique<CCurveFromParamOverTime>(&m_param, posted, m_time.clock);
  auto surfaceRecorder = std::make_unique<CCaptureSurfaceFromCurveOverTime>(&m_curve, posted, m_time.clock);
  m_time.Advance(100);
  // One queued tick for each recorder; without them the rest of the test would check nothing.
  ASSERT_EQ(thread.GetPendingCount(), 2);
  curveRecorder.reset();
  surfaceRecorder.reset();
  // Runs the queued ticks after their recorders are gone. They have to notice that and do nothing;
  // a tick that still reached its recorder would use freed memory.
  thread.Pump();
  EXPECT_EQ(thread.GetPendingCount(), 0);
}

} // namespace
