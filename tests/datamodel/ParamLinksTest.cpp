// Parameter links and connections: the value mapping (response, normalized,
// reverse, diff), the settings that rewrite a link's target, and the two-way
// connection with its constraint, capture passing, pause and ends.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "LinkTestSupport.h"
#include "datamodel/ParamLinks.h"
#include "math/Constants.h"
#include "math/LibraryFunctions.h"

using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CCaptureParamConnection;
using Orrin::DataModel::Objects::CCaptureParamLink;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::CParamMapping;
using Orrin::DataModel::Objects::EParamValueCurve;
using Orrin::Math::CConstantFunction;
using Orrin::Math::SharedIdentity;
using OrrinTest::CCaptureEventLog;
using OrrinTest::CEventCounter;
using OrrinTest::Configure;
using OrrinTest::MakeParam;

namespace {

// A description in which only the bounds matter: the mappings are given it for its range. The
// minimum also serves as the default, and the 2 between the bounds is the type.
CParamInfo Range(float min, float max) { return CParamInfo("", min, 2, max, min, nullptr, nullptr); }

// One value mapped from the range [fromMin, fromMax] to [toMin, toMax]. The two bools go into
// CParamMapping in the same order.
struct SMappingCase {
  const char* name;
  float value;
  float fromMin, fromMax;
  float toMin, toMax;
  bool normalized;
  bool reverse;
  float expected;
};

class MappingTest : public testing::TestWithParam<SMappingCase> {};

TEST_P(MappingTest, MapsThroughTheIdentity) {
  const SMappingCase& c = GetParam();
  const CParamMapping mapping{c.normalized, c.reverse};
  const CParamInfo from = Range(c.fromMin, c.fromMax);
  const CParamInfo to = Range(c.toMin, c.toMax);
  EXPECT_FLOAT_EQ(mapping.Map(c.value, SharedIdentity(), from, to), c.expected);
  // With the identity the way back is the same mapping.
  EXPECT_FLOAT_EQ(mapping.MapBack(c.value, SharedIdentity(), from, to), c.expected);
}

// Without normalization a reversed 2 is mirrored in the target range, 0 + 10 - 2 = 8. Normalized,
// 1 of [0, 4] is 0.25 and becomes 2.5 of [0, 10], and 15 of [10, 20] is 0.5 and becomes -1 + 0.5 *
// 2 = 0. A source range of width 0 is not divided by: 5.25 - 5 = 0.25 is taken as the position and
// gives 2.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, MappingTest,
    testing::Values(SMappingCase{"Copy", 2.0f, 0, 4, 0, 10, false, false, 2.0f},
                    SMappingCase{"MirroredInTheTargetRange", 2.0f, 0, 4, 0, 10, false, true, 8.0f},
                    SMappingCase{"Normalized", 1.0f, 0, 4, 0, 10, true, false, 2.5f},
                    SMappingCase{"NormalizedReversed", 2.0f, 0, 4, 0, 10, true, true, 5.0f},
                    SMappingCase{"NormalizedOffsetRanges", 15.0f, 10, 20, -1, 1, true, false, 0.0f},
                    SMappingCase{"EmptySourceRangeIsUndivided", 5.25f, 5, 5, 0, 10, true, false, 2.5f}),
    [](const testing::TestParamInfo<SMappingCase>& info) { return std::string(info.param.name); });

TEST(Mapping, TheWayBackUndoesAResponseCurve) {
  const Orrin::Math::IFunction* curve = nullptr;
  const Orrin::Math::IFunction* inverse = nullptr;
  // Fills both pointers through reference parameters: the curve for the way there and its inverse
  // for the way back.
  GetParamValueCurveFunctions(EParamValueCurve::Log2, curve, inverse);
  const CParamInfo first = Range(0.0f, 4.0f);
  const CParamInfo second = Range(20.0f, 20000.0f);
  // The reversed round matters because the curve is not linear: the way back has to undo the curve
  // and the reversal in the opposite order, or it does not return to 1.
  for (const bool reverse : {false, true}) {
    const CParamMapping mapping{true, reverse};
    const float there = mapping.Map(1.0f, *curve, first, second);
    // The ranges trade places, as the value now comes from the second one. The tolerance allows
    // for the rounding of a trip through [20, 20000].
    EXPECT_NEAR(mapping.MapBack(there, *inverse, second, first), 1.0f, 1e-4f) << reverse;
  }
}

// A source at 2 in [0, 4] and a target at 0 in [0, 10]. A plain copy gives 2 and a normalized one
// 5, so the two modes cannot be confused.
class ParamLinkTest : public testing::Test {
protected:
  ParamLinkTest() {
    Configure(m_source, 0.0f, 4.0f, 2.0f);
    Configure(m_target, 0.0f, 10.0f, 0.0f);
  }

  void ConnectAndEnable() {
    m_link.SetSource(&m_source);
    m_link.SetTarget(&m_target);
    m_link.SetEnabled(true);
  }

  CCaptureParam m_source;
  CCaptureParam m_target;
  // Declared last and so destroyed first, while both parameters still exist.
  CCaptureParamLink m_link;
};

TEST_F(ParamLinkTest, CopiesAndTheTargetClamps) {
  ConnectAndEnable();
  EXPECT_FLOAT_EQ(m_target.GetValue(), 2.0f);
  // The link writes the source's 3 as it is; it is the target's own range, now ending at 1, that
  // limits the value.
  m_target.GetInfo().SetMax(1.0f);
  m_source.SetValue(3.0f);
  EXPECT_FLOAT_EQ(m_target.GetValue(), 1.0f);
}

TEST_F(ParamLinkTest, ResponseCurvesAndFunctionsShapeTheValue) {
  ConnectAndEnable();
  // Each setting rewrites the target without a change of the source, which stays at the position 2
  // / 4 = 0.5. The square gives 0.25 and so 2.5, the constant 0.3 gives 3, and the linear curve at
  // the end brings back 5.
  m_link.SetNormalized(true);
  EXPECT_FLOAT_EQ(m_target.GetValue(), 5.0f);
  m_link.SetResponseCurve(EParamValueCurve::Square);
  EXPECT_FLOAT_EQ(m_target.GetValue(), 2.5f);
  m_link.SetResponseFunction(new CConstantFunction(0.3f));
  EXPECT_FLOAT_EQ(m_target.GetValue(), 3.0f);
  // A formula the skin could not build leaves the response as it was.
  m_link.SetResponseFunction(nullptr);
  EXPECT_FLOAT_EQ(m_link.GetResponse().GetValue(0.0f), 0.3f);
  m_link.SetResponseCurve(EParamValueCurve::Linear);
  EXPECT_FLOAT_EQ(m_target.GetValue(), 5.0f);
}

TEST_F(ParamLinkTest, SettingsRewriteTheTargetEvenWhenDisabled) {
  m_link.SetSource(&m_source);
  m_link.SetTarget(&m_target);
  CEventCounter reverseEvents(m_link.GetReverseEventProvider());
  // The link is never enabled in this test, yet each of the first two settings writes: mirrored,
  // 10 - 2 = 8, then normalized and reversed, (1 - 0.5) * 10 = 5.
  m_link.SetReverse(true);
  EXPECT_FLOAT_EQ(m_target.GetValue(), 8.0f);
  // Setting the same value again raises no event, so the count stays at 1.
  m_link.SetReverse(true);
  EXPECT_EQ(reverseEvents.GetCount(), 1);
  m_link.SetNormalized(true);
  EXPECT_FLOAT_EQ(m_target.GetValue(), 5.0f);

  m_link.SetModifyOnly(true);
  // With modify-only on, the change of the setting is still announced, which makes the second
  // event.
  m_link.SetReverse(false);
  EXPECT_FLOAT_EQ(m_target.GetValue(), 5.0f);
  EXPECT_EQ(reverseEvents.GetCount(), 2);
}

TEST_F(ParamLinkTest, DiffModeMovesTheTargetByTheMappedStep) {
  // Set before the link is enabled, so that enabling does not copy the source's 2 into the target.
  m_link.SetDiffMode(true);
  ConnectAndEnable();
  EXPECT_FLOAT_EQ(m_target.GetValue(), 0.0f);
  m_target.SetValue(6.0f);
  // The source moves by 1, which is added to the target's own 6, giving 7. Normalized, the next
  // step of 0.4 is a tenth of [0, 4] and so moves the target by a tenth of [0, 10], to 8.
  m_source.SetValue(3.0f);
  EXPECT_FLOAT_EQ(m_target.GetValue(), 7.0f);
  m_link.SetNormalized(true);
  m_source.SetValue(3.4f);
  EXPECT_FLOAT_EQ(m_target.GetValue(), 8.0f);
  // Back in normal mode the target takes the mapped value at once.
  m_link.SetDiffMode(false);
  EXPECT_FLOAT_EQ(m_target.GetValue(), 8.5f);
}

TEST_F(ParamLinkTest, ModifyOnlyWritesNothingForAnUnchangedSource) {
  m_link.SetModifyOnly(true);
  ConnectAndEnable();
  // Attached after enabling, so that only writes caused by the later source values are counted.
  CEventCounter targetChanges(m_target.GetValueChangedEventProvider());
  m_source.SetValue(2.0f);
  EXPECT_EQ(targetChanges.GetCount(), 0);
  m_source.SetValue(1.0f);
  EXPECT_FLOAT_EQ(m_target.GetValue(), 1.0f);
}

// Parameter 1 has the range [0, 10] and parameter 2 the range [0, 1]. Without normalization any
// value of parameter 1 above 1 is therefore clamped on its way across.
class ConnectionTest : public testing::Test {
protected:
  ConnectionTest() {
    Configure(m_param1, 0.0f, 10.0f, 0.0f);
    Configure(m_param2, 0.0f, 1.0f, 0.0f);
  }

  void ConnectAndEnable() {
    m_connection.SetParam1(&m_param1);
    m_connection.SetParam2(&m_param2);
    m_connection.SetEnabled(true);
  }

  CCaptureParam m_param1;
  CCaptureParam m_param2;
  CCaptureParamConnection m_connection;
};

TEST_F(ConnectionTest, EitherParameterDrivesTheOther) {
  m_param1.SetValue(0.5f);
  // Enabling takes the value from parameter 1, so parameter 2 gives up its own.
  ConnectAndEnable();
  EXPECT_FLOAT_EQ(m_param2.GetValue(), 0.5f);
  m_param2.SetValue(0.25f);
  EXPECT_FLOAT_EQ(m_param1.GetValue(), 0.25f);
}

TEST_F(ConnectionTest, TheConstraintPushesAClampedValueBack) {
  for (const bool constraint : {true, false}) {
    SCOPED_TRACE(constraint);
    m_connection.SetConstraint(constraint);
    ConnectAndEnable();
    // Parameter 2 clamps 3 to 1. With the constraint that 1 is written back to parameter 1;
    // without it the two are left at 3 and 1.
    m_param1.SetValue(3.0f);
    EXPECT_FLOAT_EQ(m_param2.GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(m_param1.GetValue(), constraint ? 1.0f : 3.0f);
    // Disconnected first, so that each parameter can be set back to 0 for the next round without
    // driving the other.
    m_connection.Disconnect();
    m_param1.SetValue(0.0f);
    m_param2.SetValue(0.0f);
  }
}

TEST_F(ConnectionTest, NormalizedReversedAndDiffMappings) {
  ConnectAndEnable();
  m_connection.SetNormalized(true);
  // Parameter 1 is at 0, and its reversed position 1 - 0 is written to parameter 2 at once. After
  // that 2.5 gives 1 - 0.25 = 0.75, and on the way back 0.5 gives 5.
  m_connection.SetReverse(true);
  EXPECT_FLOAT_EQ(m_param2.GetValue(), 1.0f);
  m_param1.SetValue(2.5f);
  EXPECT_FLOAT_EQ(m_param2.GetValue(), 0.75f);
  m_param2.SetValue(0.5f);
  EXPECT_FLOAT_EQ(m_param1.GetValue(), 5.0f);

  m_connection.SetReverse(false);
  EXPECT_FLOAT_EQ(m_param2.GetValue(), 0.5f);
  // From here on steps are passed on: 5 to 6 is a tenth of the range and moves parameter 2 from
  // 0.5 to 0.6. Its step of -0.3 then moves parameter 1 by -3, from 6 to 3.
  m_connection.SetDiffMode(true);
  m_param1.SetValue(6.0f);
  EXPECT_FLOAT_EQ(m_param2.GetValue(), 0.6f);
  m_param2.SetValue(0.3f);
  EXPECT_FLOAT_EQ(m_param1.GetValue(), 3.0f);
}

// One change of either parameter of a connection between parameter 1 of
// range [0, 10] and parameter 2 of range [0, 1], both at 0 and then connected
// and enabled: where both parameters end up.
struct SPropagationCase {
  const char* name;
  bool normalized;
  bool reverse;
  bool diff;
  bool constraint;
  bool changeParam1; // otherwise parameter 2 is changed
  float value;
  float expected1;
  float expected2;
};

class ConnectionPropagation : public testing::TestWithParam<SPropagationCase> {};

TEST_P(ConnectionPropagation, EndsWithBothParametersWhereTheMappingPutsThem) {
  const SPropagationCase& c = GetParam();
  CCaptureParam param1;
  CCaptureParam param2;
  Configure(param1, 0.0f, 10.0f, 0.0f);
  Configure(param2, 0.0f, 1.0f, 0.0f);
  CCaptureParamConnection connection;
  // The settings go in before the parameters, so that with both ends connected only the enabling
  // and the one change can write. With the reversal the enabling already moves parameter 2 from 0
  // to 1, before the change under test.
  connection.SetNormalized(c.normalized);
  connection.SetReverse(c.reverse);
  connection.SetDiffMode(c.diff);
  connection.SetConstraint(c.constraint);
  connection.SetParam1(&param1);
  connection.SetParam2(&param2);
  connection.SetEnabled(true);
  (c.changeParam1 ? param1 : param2).SetValue(c.value);
  EXPECT_FLOAT_EQ(param1.GetValue(), c.expected1);
  EXPECT_FLOAT_EQ(param2.GetValue(), c.expected2);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionPropagation,
    testing::Values(
        // A value that parameter 2 clamps is pushed back in normal mode with
        // the constraint, and only then.
        SPropagationCase{"ConstraintPushesBack", false, false, false, true, true, 3.0f, 1.0f, 1.0f},
        SPropagationCase{"WithoutConstraintNothingReturns", false, false, false, false, true, 3.0f, 3.0f, 1.0f},
        SPropagationCase{"DiffModeNeverPushesBack", false, false, true, true, true, 3.0f, 3.0f, 1.0f},
        SPropagationCase{"InRangeTheConstraintChangesNothing", false, false, false, true, true, 0.5f, 0.5f, 0.5f},
        // Mapped over the normalized ranges, also reversed.
        SPropagationCase{"Normalized", true, false, false, false, true, 5.0f, 5.0f, 0.5f},
        SPropagationCase{"NormalizedReversed", true, true, false, false, true, 2.5f, 2.5f, 0.75f},
        SPropagationCase{"ReversedMirrorsInTheDrivenRange", false, true, false, false, true, 0.25f, 0.25f, 0.75f},
        // Parameter 2 drives parameter 1 the same way back.
        SPropagationCase{"BackNormalized", true, false, false, false, false, 0.5f, 5.0f, 0.5f},
        SPropagationCase{"BackNormalizedReversed", true, true, false, false, false, 0.25f, 7.5f, 0.25f},
        SPropagationCase{"BackNormalizedWithConstraint", true, false, false, true, false, 0.2f, 2.0f, 0.2f},
        // Diff mode moves the driven parameter by the mapped step.
        SPropagationCase{"DiffMovesByTheStep", false, false, true, false, true, 0.25f, 0.25f, 0.25f},
        SPropagationCase{"DiffNormalizedBack", true, false, true, false, false, 0.5f, 5.0f, 0.5f},
        SPropagationCase{"DiffWithConstraintCutsTheEcho", true, false, true, true, true, 4.0f, 4.0f, 0.4f}),
    [](const testing::TestParamInfo<SPropagationCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(ConnectionTest, CapturesPassBothWaysAndEnablingCapturesTheOther) {
  // Captured before there is a connection, so that only the enabling can bring the capture to
  // parameter 1.
  m_param2.Capture();
  CCaptureEventLog::Log log;
  CCaptureEventLog param1Log(log, "param1", m_param1);
  ConnectAndEnable();
  EXPECT_TRUE(m_param1.IsCaptured());
  // The release travels in the same direction as the capture did, from parameter 2 to parameter 1.
  m_param2.Release();
  EXPECT_FALSE(m_param1.IsCaptured());
  m_param1.Capture();
  EXPECT_TRUE(m_param2.IsCaptured());
  // Disabling releases what the connection captured.
  m_connection.SetEnabled(false);
  EXPECT_FALSE(m_param2.IsCaptured());
  // One capture came from enabling the connection and the other from the test's own call.
  EXPECT_EQ(param1Log.GetCaptures(), 2);
}

TEST_F(ConnectionTest, APauseStopsValuesButNotCaptures) {
  ConnectAndEnable();
  m_connection.SetPaused(true);
  // The value is held back, not lost: parameter 2 stays at 0 and receives 0.7 once the pause ends.
  m_param1.SetValue(0.7f);
  EXPECT_FLOAT_EQ(m_param2.GetValue(), 0.0f);
  m_param1.Capture();
  EXPECT_TRUE(m_param2.IsCaptured());
  m_param1.Release();
  EXPECT_FALSE(m_param2.IsCaptured());
  CEventCounter enabledEvents(m_connection.GetEnabledEventProvider());
  m_connection.SetPaused(false);
  // Ending the pause raises the enabled event twice, so a listener has to cope with being called
  // more than once for it.
  EXPECT_EQ(enabledEvents.GetCount(), 2);
  EXPECT_FLOAT_EQ(m_param2.GetValue(), 0.7f);
}

TEST_F(ConnectionTest, SettingsDriveParameter2FromParameter1) {
  m_param1.SetValue(0.8f);
  ConnectAndEnable();
  m_param2.SetValue(0.2f);
  // Parameter 1 has followed parameter 2 down to 0.2 by now, so the square gives 0.2 * 0.2 = 0.04
  // and not the 0.64 of the earlier 0.8. Parameter 1 keeps its value.
  m_connection.SetResponseCurve(EParamValueCurve::Square);
  EXPECT_FLOAT_EQ(m_param2.GetValue(), 0.04f);
  EXPECT_FLOAT_EQ(m_param1.GetValue(), 0.2f);
}

// Walks through the orders in which a connection and its parameters can end while parameter 1 is
// still captured, which makes the connection hold a capture on parameter 2.
TEST(ConnectionEnds, GoInEitherOrderOnceDisconnectedOrAfterTheConnection) {
  enum EOrder { ConnectionFirst, Param1First, Param2First, OneParamReplaced };
  for (const EOrder order : {ConnectionFirst, Param1First, Param2First, OneParamReplaced}) {
    SCOPED_TRACE(order);
    auto param1 = MakeParam(0.0f, 1.0f, 0.5f);
    auto param2 = MakeParam(0.0f, 1.0f, 0.0f);
    auto connection = std::make_unique<CCaptureParamConnection>();
    connection->SetParam1(param1.get());
    connection->SetParam2(param2.get());
    connection->SetEnabled(true);
    param1->Capture();
    switch (order) {
    case ConnectionFirst:
      // The connection has to release parameter 2 when it is destroyed; parameter 1 is still
      // captured, so no release from there would do it.
      connection.reset();
      EXPECT_FALSE(param2->IsCaptured());
      break;
    case Param1First:
    case Param2First:
      // Disconnecting releases the passed capture and lets go of both parameters, so that either
      // may be destroyed before the connection. The enabled state is kept for the next pair.
      connection->Disconnect();
      EXPECT_TRUE(connection->IsEnabled());
      EXPECT_FALSE(param2->IsCaptured());
      (order == Param1First ? param1 : param2).reset();
      break;
    case OneParamReplaced: {
      // Null detaches this end alone, after which the old parameter may be destroyed even though
      // it is captured. Parameter 2 stays connected and can change without a partner.
      connection->SetParam1(nullptr);
      param1.reset();
      param2->SetValue(0.9f);
      const auto other = MakeParam(0.0f, 1.0f, 0.1f);
      // The connection is still enabled, so the new parameter 1 drives parameter 2 from 0.9 to 0.1
      // as soon as it is set.
      connection->SetParam1(other.get());
      EXPECT_FLOAT_EQ(param2->GetValue(), 0.1f);
      // The replacement lives only in this block, so the connection has to go before the block
      // ends.
      connection.reset();
      break;
    }
    }
    // One of these may be gone already; resetting an empty pointer does nothing.
    param1.reset();
    param2.reset();
  }
}

} // namespace
