// The value-to-position mapping: scales, response curves, positions, reversal,
// zoom and offset as tables of cases, the positions count rules, the events of
// every setter, and a description that changes or is replaced.

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "WidgetsTestSupport.h"
#include "datamodel/ParamInfo.h"
#include "widgets/controls/ParamViewerConfig.h"
#include "support/FloatValues.h"

using Orrin::DataModel::Controls::CParamViewerConfig;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::EParamValueCurve;
using OrrinTest::CEventCounter;
using OrrinTest::CEventLog;
using OrrinTest::Describe;
using OrrinTest::kBoolean;
using OrrinTest::kButton;
using OrrinTest::kContinuous;
using OrrinTest::kInteger;

namespace {

using OrrinTest::kNaN;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A mapping as a skin would configure it.
struct SConfig {
  // Case tables name only the fields that differ, so {} means a continuous, linear 0 to 10 range.
  // Changing a default here changes what every case that leaves the field out is testing.
  // Designated initializers must also follow this declaration order, so fields cannot be reordered
  // freely.
  int type = kContinuous;
  float min = 0.0f;
  float max = 10.0f;
  bool log = false;
  bool reversed = false;
  int positions = 0; // 0: the description's natural count
  float zoom = 1.0f;
  float offset = 0.0f;
  // Chooses what the positions count is spread over: the whole range when true, the zoomed window
  // when false. With 5 positions at zoom 2 the whole range then has 5 or 9 of them.
  bool zoomPositions = true;
  EParamValueCurve curve = EParamValueCurve::Linear;
};

// A description and a configuration over it, set up as the case says.
class CConfigured {
public:
  // The description is complete before the configuration sees it: a count
  // taken from a smaller range is not raised when the range grows.
  explicit CConfigured(const SConfig& c)
      : m_info("", c.min, c.type, c.max, c.min, nullptr, nullptr), m_config(m_info) {
    m_config.SetLogScale(c.log);
    m_config.SetReverse(c.reversed);
    // 0 must be skipped, not passed on: SetPositionsCount(0) stores a count of 1, which would map
    // every position of a default case to the minimum.
    if (c.positions != 0)
      m_config.SetPositionsCount(c.positions);
    m_config.SetZoom(c.zoom);
    m_config.SetOffset(c.offset);
    m_config.SetZoomPositions(c.zoomPositions);
    m_config.SetResponseCurve(c.curve);
  }

  CParamViewerConfig& Get() { return m_config; }
  // Gives tests access to the description after the configuration is built, so that they can edit
  // its limits and see the mapping follow.
  CParamInfo& GetInfo() { return m_info; }

private:
  // Must stay declared before m_config, which is constructed from it. Members are destroyed in
  // reverse order, so the description also outlives the configuration that refers to it.
  CParamInfo m_info;
  CParamViewerConfig m_config;
};

// Serves both directions of the mapping: input is a position and expected a value in
// PositionToValueTest, and the other way round in ValueToPositionTest.
struct SCase {
  const char* name;
  SConfig config;
  float input;
  float expected;
  // Read only by the value-to-position test. It stands last with a default so that the other rows
  // can leave it out.
  bool clamp = false;
};

// GoogleTest builds the test name from this text, so each row's name must be unique within its
// table and made of letters and digits, without spaces or punctuation.
std::string CaseName(const testing::TestParamInfo<SCase>& info) { return info.param.name; }

// Relative tolerance for the logarithms and powers of single precision.
void ExpectClose(float actual, float expected) {
  // A fatal failure in a helper returns from the helper only. The calling test goes on with its
  // next statement.
  ASSERT_FALSE(std::isnan(actual));
  // The fixed part keeps a usable margin when zero is expected, and the relative part takes over
  // for large values: 0.00001 around 0, about 0.2 around 20000.
  EXPECT_NEAR(actual, expected, 1e-5f + std::fabs(expected) * 1e-5f);
}

class PositionToValueTest : public testing::TestWithParam<SCase> {};

TEST_P(PositionToValueTest, GivesTheValue) {
  CConfigured configured(GetParam().config);
  ExpectClose(configured.Get().PositionToValue(GetParam().input), GetParam().expected);
}

// Position to value goes through zoom, steps, reversal, curve, then scale. ZoomWithSteps: 0.5 in
// the upper half is 0.75, which snaps to 0.8 and gives 8. ReversedAfterSteps: 0.33 snaps to 0.3,
// reverses to 0.7 and gives 7. IntegerRoundsHalfAwayFromZero: 0.5 squared is 0.25, so -5 + 2.5 =
// -2.5, rounded to -3. Logarithmic: half way is the geometric mean, the root of 20 * 20000.
// ZoomKeepsTheWindowsSteps: 0.25 is 0.125 of the range, step 1 of 8, or 1.25; with 4 steps over
// the whole range it rounds to 0.25, or 2.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, PositionToValueTest,
    testing::Values(
        SCase{"Linear", {}, 0.25f, 2.5f},
        SCase{"IntegerSteps", {.type = kInteger, .max = 4}, 0.3f, 1.0f},
        SCase{"BooleanBelowHalf", {.type = kBoolean, .max = 1}, 0.49f, 0.0f},
        SCase{"BooleanFromHalf", {.type = kBoolean, .max = 1}, 0.5f, 1.0f},
        SCase{"ButtonFromHalf", {.type = kButton, .max = 1}, 0.75f, 1.0f},
        SCase{"IntegerRoundsHalfAwayFromZero", {.type = kInteger, .min = -5, .max = 5, .curve = EParamValueCurve::Square},
              0.5f, -3.0f},
        SCase{"Logarithmic", {.min = 20, .max = 20000, .log = true}, 0.5f, 632.455532f},
        SCase{"LogarithmicEnds", {.min = 20, .max = 20000, .log = true}, 1.0f, 20000.0f},
        SCase{"LogarithmicNegativeLimits", {.min = -20000, .max = -20, .log = true}, 0.5f, -632.455532f},
        SCase{"LogarithmicCrossingZeroIsLinear", {.min = -10, .max = 10, .log = true}, 0.75f, 5.0f},
        SCase{"LogarithmicZeroMaximumIsLinear", {.min = -20, .max = 0, .log = true}, 0.5f, -10.0f},
        SCase{"LogarithmicZeroMinimumGivesTheMinimum", {.min = 0, .max = 100, .log = true}, 0.7f, 0.0f},
        SCase{"LogarithmicZeroMinimumReversed", {.min = 0, .max = 100, .log = true, .reversed = true}, 0.0f, 0.0f},
        SCase{"Reversed", {.reversed = true}, 0.0f, 10.0f},
        SCase{"ReversedAfterSteps", {.reversed = true, .positions = 11}, 0.33f, 7.0f},
        SCase{"ZoomShowsTheUpperHalf", {.zoom = 2, .offset = 1}, 0.0f, 5.0f},
        SCase{"ZoomInTheMiddle", {.zoom = 4, .offset = 0.5f}, 0.5f, 5.0f},
        SCase{"ZoomWithSteps", {.positions = 11, .zoom = 2, .offset = 1}, 0.5f, 8.0f},
        SCase{"ZoomKeepsTheWindowsSteps", {.positions = 5, .zoom = 2, .zoomPositions = false}, 0.25f, 1.25f},
        SCase{"ZoomStepsOverTheWholeRange", {.positions = 5, .zoom = 2}, 0.25f, 2.5f},
        SCase{"OnePositionIsTheMinimum", {.positions = 1}, 0.9f, 0.0f},
        SCase{"ResponseCurve", {.max = 1, .curve = EParamValueCurve::Square}, 0.5f, 0.25f},
        SCase{"OutsideTheRange", {}, 1.5f, 15.0f}),
    CaseName);

class ValueToPositionTest : public testing::TestWithParam<SCase> {};

TEST_P(ValueToPositionTest, GivesThePosition) {
  CConfigured configured(GetParam().config);
  ExpectClose(configured.Get().ValueToPosition(GetParam().input, GetParam().clamp), GetParam().expected);
}

// A row mapped at once gives each value's position to the bit, whatever the
// mapping: the case's value among values inside, outside and beyond the range.
TEST_P(ValueToPositionTest, GivesTheSamePositionsForARow) {
  CConfigured configured(GetParam().config);
  const CParamViewerConfig& config = configured.Get();
  const SConfig& c = GetParam().config;
  // Besides the ordinary values the row holds both zeros, NaN, both infinities and the extremes of
  // float, so the special cases of the mapping appear next to normal elements in a single call.
  const std::vector<float> values{GetParam().input, c.min, c.max, (c.min + c.max) * 0.5f, c.min - 7.5f,
                                  c.max * 3.0f, 0.0f, -0.0f, kNaN, kInfinity, -kInfinity,
                                  std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min()};
  // Each case runs in both modes, whatever its own clamp field says.
  for (const bool clamp : {false, true}) {
    // ValuesToPositions overwrites its argument, so every round works on a fresh copy and the
    // originals stay available for the single-value call.
    std::vector<float> row = values;
    config.ValuesToPositions(row, clamp);
    for (std::size_t i = 0; i < values.size(); ++i) {
      const float expected = config.ValueToPosition(values[i], clamp);
      // Comparing bits is stricter than comparing floats: 0.0 and -0.0 count as different, while
      // two NaNs with the same pattern count as equal.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(row[i]), std::bit_cast<std::uint32_t>(expected))
          << "value " << values[i] << (clamp ? " clamped" : "") << ": " << row[i] << " for " << expected;
    }
  }
}

// The inverse runs the steps backwards, so reversal comes before snapping: 3.3 of 10 is 0.33,
// reversed 0.67, snapped to 0.7. On the logarithmic scale 200 gives ln(10) / ln(1000) = 1/3, and 2
// gives -1/3. A value with no logarithm there falls to the minimum's end, which is position 1 when
// reversed. With zoom 2 and offset 1 the window starts at 0.5, so 2.5 gives (0.25 - 0.5) * 2 =
// -0.5, or 0 when clamped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValueToPositionTest,
    testing::Values(
        SCase{"Linear", {}, 2.5f, 0.25f},
        SCase{"OutsideTheRange", {}, 15.0f, 1.5f},
        SCase{"OutsideTheRangeClamped", {}, 15.0f, 1.0f, true},
        SCase{"ZeroSpan", {.min = 3, .max = 3}, 7.0f, 0.0f},
        SCase{"ZeroSpanInfiniteValue", {.min = 3, .max = 3}, kInfinity, 0.0f},
        SCase{"IntegerSnapsToItsStep", {.type = kInteger, .max = 4}, 1.4f, 0.25f},
        SCase{"Logarithmic", {.min = 20, .max = 20000, .log = true}, 200.0f, 1.0f / 3.0f},
        SCase{"LogarithmicBelowTheRange", {.min = 20, .max = 20000, .log = true}, 2.0f, -1.0f / 3.0f},
        SCase{"LogarithmicZeroValueIsTheMinimumsEnd", {.min = 20, .max = 20000, .log = true}, 0.0f, 0.0f},
        SCase{"LogarithmicOtherSignIsTheMinimumsEnd", {.min = 20, .max = 20000, .log = true}, -5.0f, 0.0f},
        SCase{"LogarithmicNaNIsTheMinimumsEnd", {.min = 20, .max = 20000, .log = true}, kNaN, 0.0f},
        SCase{"LogarithmicOtherSignReversed", {.min = 20, .max = 20000, .log = true, .reversed = true}, -5.0f, 1.0f},
        SCase{"LogarithmicNegativeLimits", {.min = -20000, .max = -20, .log = true}, -200.0f, 2.0f / 3.0f},
        SCase{"LogarithmicCrossingZeroIsLinear", {.min = -10, .max = 10, .log = true}, 5.0f, 0.75f},
        SCase{"LogarithmicCrossingZeroAtZero", {.min = -10, .max = 10, .log = true}, 0.0f, 0.5f},
        SCase{"LogarithmicZeroMaximumIsLinear", {.min = -20, .max = 0, .log = true}, -5.0f, 0.75f},
        SCase{"LogarithmicZeroMinimumIsZero", {.min = 0, .max = 100, .log = true}, 50.0f, 0.0f},
        SCase{"LogarithmicEqualLimits", {.min = 20, .max = 20, .log = true}, kInfinity, 0.0f},
        SCase{"NaNValueIsTheMinimumsEnd", {}, kNaN, 0.0f},
        SCase{"CurveUndefinedBelowTheRange", {.curve = EParamValueCurve::Exp}, -50.0f, 0.0f},
        SCase{"Reversed", {.reversed = true}, 10.0f, 0.0f},
        SCase{"ReversedBeforeSteps", {.reversed = true, .positions = 11}, 3.3f, 0.7f},
        SCase{"ZoomShowsTheUpperHalf", {.zoom = 2, .offset = 1}, 5.0f, 0.0f},
        SCase{"ZoomLeavesTheWindow", {.zoom = 2, .offset = 1}, 2.5f, -0.5f},
        SCase{"ZoomLeavesTheWindowClamped", {.zoom = 2, .offset = 1}, 2.5f, 0.0f, true},
        SCase{"ResponseCurve", {.max = 1, .curve = EParamValueCurve::Square}, 0.25f, 0.5f}),
    CaseName);

TEST(ParamViewerConfig, PositionsAndValuesRoundTripThroughEveryCurve) {
  // Curves are reached by their numeric codes, so a curve with a code above 12 is not covered
  // until this bound is raised.
  for (int code = 0; code <= 12; ++code) {
    for (const bool log : {false, true}) {
      // The positive minimum keeps the logarithmic scale in effect, since a range that crosses
      // zero is mapped linearly. The count stays continuous because snapping would move a position
      // such as 0.1 and spoil the round trip.
      CConfigured configured({.min = 20, .max = 20000, .log = log, .curve = static_cast<EParamValueCurve>(code)});
      for (const float position : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f}) {
        const float value = configured.Get().PositionToValue(position);
        // The margin is wider than in ExpectClose because the result carries the rounding of the
        // forward curve, the scale and both their inverses.
        EXPECT_NEAR(configured.Get().ValueToPosition(value, false), position, 1e-3f)
            << "curve " << code << (log ? " log" : " linear") << " at " << position;
      }
    }
  }
}

TEST(ParamViewerConfig, ScaleAloneIgnoresCurveReversalAndZoom) {
  // Curve, reversal and zoom are all set to something that would shift the result, so a stray use
  // of any of them shows up in the two checks below.
  CConfigured configured({.min = 20, .max = 20000, .log = true, .reversed = true, .zoom = 3,
                          .curve = EParamValueCurve::Square});
  // The bare logarithm: ln(200 / 20) / ln(20000 / 20) = 1/3. The way back from 0.5 gives the
  // geometric mean of the limits.
  ExpectClose(configured.Get().ValueToNormalized(200.0f), 1.0f / 3.0f);
  ExpectClose(configured.Get().NormalizedToValue(0.5f), 632.455532f);
}

struct SCountCase {
  const char* name;
  int type;
  float min, max;
  // Zero and negative counts are inputs under test, so the marker for leaving the setter out has
  // to be a number no row wants to store.
  int set; // INT_MIN: not set
  int expected;
};

class PositionsCountTest : public testing::TestWithParam<SCountCase> {};

TEST_P(PositionsCountTest, IsStored) {
  const SCountCase& c = GetParam();
  CParamInfo info;
  Describe(info, c.type, c.min, c.max);
  CParamViewerConfig config(info);
  // Without the call the configuration keeps the count it took from the description when it was
  // constructed.
  if (c.set != INT_MIN)
    config.SetPositionsCount(c.set);
  EXPECT_EQ(config.GetPositionsCount(), c.expected);
}

// An integer range counts its values, 4 - 0 + 1 = 5, and a fraction in the limit adds none. That
// natural count is also the upper bound: 100 becomes 5, while 3 is kept. A negative request means
// the natural count, which is -1 for a continuous parameter, and 0 is raised to 1. A range too
// wide for int stops at INT_MAX.
INSTANTIATE_TEST_SUITE_P(
    Cases, PositionsCountTest,
    testing::Values(SCountCase{"ContinuousIsContinuous", kContinuous, 0, 10, INT_MIN, -1},
                    SCountCase{"IntegerCountsItsValues", kInteger, 0, 4, INT_MIN, 5},
                    SCountCase{"IntegerTruncates", kInteger, 0, 4.7f, INT_MIN, 5},
                    SCountCase{"BooleanHasTwo", kBoolean, 0, 1, INT_MIN, 2},
                    SCountCase{"ButtonHasTwo", kButton, 0, 1, INT_MIN, 2},
                    SCountCase{"UnknownTypeIsContinuous", 7, 0, 10, INT_MIN, -1},
                    SCountCase{"IntegerIsLimitedToItsValues", kInteger, 0, 4, 100, 5},
                    SCountCase{"IntegerTakesFewer", kInteger, 0, 4, 3, 3},
                    SCountCase{"IntegerNegativeIsItsValues", kInteger, 0, 4, -3, 5},
                    SCountCase{"ZeroIsOne", kInteger, 0, 4, 0, 1},
                    SCountCase{"BooleanIsLimitedToTwo", kBoolean, 0, 1, 5, 2},
                    SCountCase{"ContinuousTakesAny", kContinuous, 0, 1, 1000, 1000},
                    SCountCase{"ContinuousNegativeIsContinuous", kContinuous, 0, 1, -7, -1},
                    SCountCase{"ContinuousZeroIsOne", kContinuous, 0, 1, 0, 1},
                    SCountCase{"HugeIntegerRangeSaturates", kInteger, -1e30f, 1e30f, INT_MIN, INT_MAX}),
    [](const testing::TestParamInfo<SCountCase>& info) { return std::string(info.param.name); });

TEST(ParamViewerConfig, OnePositionMapsEveryPositionToTheMinimum) {
  CConfigured configured({.type = kInteger, .max = 4, .positions = 0});
  // Called directly because a 0 in SConfig means that the count is not set. Up to here the range 0
  // to 4 has its natural five positions.
  configured.Get().SetPositionsCount(0);
  EXPECT_EQ(configured.Get().GetPositionsCount(), 1);
  for (const float position : {0.0f, 0.5f, 1.0f})
    EXPECT_EQ(configured.Get().PositionToValue(position), 0.0f) << position;
  // With five positions the value 3 would stand at 0.75. A single position leaves only 0, in this
  // direction too.
  EXPECT_EQ(configured.Get().ValueToPosition(3.0f, false), 0.0f);
}

TEST(ParamViewerConfig, ZoomPositionsOffKeepsTheWindowsCount) {
  CConfigured configured({.positions = 5, .zoom = 2, .zoomPositions = false});
  // The 5 positions fill the visible half, so the whole range needs (5 - 1) * 2 + 1 = 9. Intervals
  // are scaled, not positions, because neighbouring windows share their edge.
  EXPECT_EQ(configured.Get().GetPositionsCount(), 9);
  EXPECT_FLOAT_EQ(configured.Get().GetVisiblePositionsCount(), 5.0f);
  configured.Get().SetZoomPositions(true);
  EXPECT_EQ(configured.Get().GetPositionsCount(), 5);
  // Now the 5 positions span the whole range, and half of it shows (5 - 1) / 2 + 1 = 3.
  EXPECT_FLOAT_EQ(configured.Get().GetVisiblePositionsCount(), 3.0f);
}

TEST(ParamViewerConfig, ContinuousStaysContinuousWhateverTheZoom) {
  // -1 is a marker, not a number of steps, so it must bypass the zoom arithmetic: (-1 - 1) * 2 + 1
  // would give -3.
  CConfigured configured({.zoom = 2, .zoomPositions = false});
  EXPECT_EQ(configured.Get().GetPositionsCount(), -1);
  EXPECT_FLOAT_EQ(configured.Get().GetVisiblePositionsCount(), -1.0f);
}

TEST(ParamViewerConfig, ZoomIsNeverBelowOneNorUndefined) {
  CConfigured configured({});
  CParamViewerConfig& config = configured.Get();
  // Attached after the fixture has run its setters, so only the calls below are counted.
  CEventCounter changed(config.GetChangedEventProvider());
  // All four requests end at 1, the zoom already in effect, and therefore raise no event.
  for (const float zoom : {0.5f, -3.0f, kNaN, 1.0f}) {
    config.SetZoom(zoom);
    EXPECT_EQ(config.GetZoom(), 1.0f) << zoom;
  }
  EXPECT_EQ(changed.GetCount(), 0);
  // An infinite zoom is replaced by some finite one. Kept as it is, it would turn a zero distance
  // from the window's start into NaN, as 0 * infinity does.
  config.SetZoom(kInfinity);
  EXPECT_TRUE(std::isfinite(config.GetZoom()));
  EXPECT_FALSE(std::isnan(config.ValueToPosition(5.0f, false)));
  config.SetOffset(kNaN);
  config.SetOffset(kInfinity);
  // Checked once after both calls: neither NaN nor infinity may displace the initial offset.
  EXPECT_EQ(config.GetOffset(), 0.0f);
}

TEST(ParamViewerConfig, LimitPositionsFollowReversal) {
  CConfigured configured({.min = 2, .max = 12});
  CParamViewerConfig& config = configured.Get();
  EXPECT_EQ(config.GetMinPosition(false), 0.0f);
  EXPECT_EQ(config.GetMaxPosition(false), 1.0f);
  EXPECT_EQ(config.GetDefaultPosition(false), 0.0f);
  config.SetReverse(true);
  // Reversal does not swap these two: they are the lower and upper ends of the position axis,
  // while the values lying there change places.
  EXPECT_EQ(config.GetMinPosition(false), 0.0f);
  EXPECT_EQ(config.GetMaxPosition(false), 1.0f);
  // The fixture's default equals its minimum, 2, so reversal carries it from position 0 to
  // position 1.
  EXPECT_EQ(config.GetDefaultPosition(false), 1.0f);
  EXPECT_EQ(config.PositionToValue(0.0f), 12.0f);
}

TEST(ParamViewerConfig, HugePositionsOnStepsStayDefined) {
  // The span of 2e30 cannot be counted in an int, so the count is INT_MAX and the step arithmetic
  // works at its limit.
  CConfigured configured({.type = kInteger, .min = -1e30f, .max = 1e30f});
  for (const float position : {1e30f, -1e30f, kInfinity, kNaN}) {
    // The same four numbers serve as a value here and as a position in the next call.
    EXPECT_FALSE(std::isnan(configured.Get().ValueToPosition(position, false))) << position;
    // The result is not compared. The call only has to complete with such an input.
    configured.Get().PositionToValue(position);
  }
}

struct SEventCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything and must work
  // through their argument.
  void (*change)(CParamViewerConfig&);
  std::vector<std::string> expected;
};

class ConfigEventsTest : public testing::TestWithParam<SEventCase> {};

TEST_P(ConfigEventsTest, AreRaisedInOrder) {
  // The fixture calls its setters before anything is watched, so the log starts empty.
  CConfigured configured({});
  CParamViewerConfig& config = configured.Get();
  // Declared before the watcher that writes to it, so that it is destroyed after it.
  CEventLog::Log log;
  CEventLog watch(log);
  // All five events go to one log, which makes their order across providers part of the
  // comparison. No row expects \"info\", so a setter that raised it would fail.
  watch.Watch(config.GetReverseEventProvider(), "reversed");
  watch.Watch(config.GetZoomChangedEventProvider(), "zoom");
  watch.Watch(config.GetOffsetChangedEventProvider(), "offset");
  watch.Watch(config.GetChangedEventProvider(), "changed");
  watch.Watch(config.GetParamInfoChangedEventProvider(), "info");
  GetParam().change(config);
  EXPECT_EQ(log, GetParam().expected);
}

// A setter with an event of its own raises that first and the general one second, and setting the
// current value again raises nothing. SetResponseCurve differs: it raises the general event even
// for the curve already in use. SamePositionsCount passes -5, which a continuous parameter stores
// as -1, the count it already has.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigEventsTest,
    testing::Values(
        SEventCase{"Reverse", [](CParamViewerConfig& c) { c.SetReverse(true); }, {"reversed", "changed"}},
        SEventCase{"SameReverse", [](CParamViewerConfig& c) { c.SetReverse(false); }, {}},
        SEventCase{"Zoom", [](CParamViewerConfig& c) { c.SetZoom(2.0f); }, {"zoom", "changed"}},
        SEventCase{"SameZoom", [](CParamViewerConfig& c) { c.SetZoom(1.0f); }, {}},
        SEventCase{"Offset", [](CParamViewerConfig& c) { c.SetOffset(0.5f); }, {"offset", "changed"}},
        SEventCase{"SameOffset", [](CParamViewerConfig& c) { c.SetOffset(0.0f); }, {}},
        SEventCase{"LogScale", [](CParamViewerConfig& c) { c.SetLogScale(true); }, {"changed"}},
        SEventCase{"SameLogScale", [](CParamViewerConfig& c) { c.SetLogScale(false); }, {}},
        SEventCase{"ZoomPositions", [](CParamViewerConfig& c) { c.SetZoomPositions(false); }, {"changed"}},
        SEventCase{"SameZoomPositions", [](CParamViewerConfig& c) { c.SetZoomPositions(true); }, {}},
        SEventCase{"PositionsCount", [](CParamViewerConfig& c) { c.SetPositionsCount(11); }, {"changed"}},
        SEventCase{"SamePositionsCount", [](CParamViewerConfig& c) { c.SetPositionsCount(-5); }, {}},
        SEventCase{"SameResponseCurve",
                   [](CParamViewerConfig& c) { c.SetResponseCurve(EParamValueCurve::Linear); },
                   {"changed"}}),
    [](const testing::TestParamInfo<SEventCase>& info) { return std::string(info.param.name); });

TEST(ParamViewerConfig, FollowsItsDescription) {
  CParamInfo info;
  Describe(info, kInteger, 0.0f, 10.0f);
  CParamViewerConfig config(info);
  CEventCounter changed(config.GetChangedEventProvider());
  EXPECT_EQ(config.GetPositionsCount(), 11);
  info.SetMax(4.0f);
  // At least one, because the number of events for a single edit of the description is left open.
  EXPECT_GE(changed.GetCount(), 1);
  // The shrunken range has only 4 - 0 + 1 = 5 values, so the earlier count of 11 is brought down.
  EXPECT_EQ(config.GetPositionsCount(), 5);
  EXPECT_FLOAT_EQ(config.ValueToPosition(2.0f, false), 0.5f);
  // A count below the natural one stays.
  config.SetPositionsCount(3);
  // The new natural count would be 9, but a growing range does not raise a count that is already
  // stored.
  info.SetMax(8.0f);
  EXPECT_EQ(config.GetPositionsCount(), 3);
}

TEST(ParamViewerConfig, FollowsAnotherDescriptionOnly) {
  CParamInfo first;
  Describe(first, kContinuous, 0.0f, 10.0f);
  CParamInfo second;
  Describe(second, kContinuous, 0.0f, 100.0f);
  CParamViewerConfig config(first);
  CEventLog::Log log;
  CEventLog watch(log);
  watch.Watch(config.GetChangedEventProvider(), "changed");
  watch.Watch(config.GetParamInfoChangedEventProvider(), "info");
  config.SetParamInfo(second);
  // The general event comes before the one for the exchanged description.
  EXPECT_EQ(log, (CEventLog::Log{"changed", "info"}));
  EXPECT_EQ(&config.GetParamInfo(), &second);
  EXPECT_FLOAT_EQ(config.PositionToValue(0.5f), 50.0f);
  // Emptied so that the next checks see only what the edits of the two descriptions cause.
  log.clear();
  // The replaced description must no longer reach the configuration, although it is still alive.
  first.SetMax(20.0f);
  EXPECT_TRUE(log.empty());
  second.SetMin(50.0f);
  EXPECT_EQ(log, (CEventLog::Log{"changed"}));
  // Half way between the new limits: 50 + 0.5 * (100 - 50) = 75.
  EXPECT_FLOAT_EQ(config.PositionToValue(0.5f), 75.0f);
}

TEST(ParamViewerConfig, ARangeThatBecomesLogarithmicFollows) {
  // From a zero minimum, where the scale maps everything to the minimum, to a
  // usable range.
  CConfigured configured({.min = 0, .max = 20000, .log = true});
  EXPECT_EQ(configured.Get().PositionToValue(0.5f), 0.0f);
  configured.GetInfo().SetMin(20.0f);
  ExpectClose(configured.Get().PositionToValue(0.5f), 632.455532f);
  // The range now crosses zero and falls back to linear, although the logarithmic setting is still
  // on: -20 + 0.5 * 20020 = 9990.
  configured.GetInfo().SetMin(-20.0f);
  ExpectClose(configured.Get().PositionToValue(0.5f), 9990.0f);
}

} // namespace
