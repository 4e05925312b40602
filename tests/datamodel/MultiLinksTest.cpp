// Mux functions and the parameter multi-link: combined values, normalized
// and reversed results, trigger windows and groups of parameters that follow
// one another.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "core/Containers.h"
#include "datamodel/MultiLinks.h"
#include "math/Constants.h"

using Orrin::Core::TIConstValue;
using Orrin::Core::TValue;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CMultipleCaptureParamLink;
using Orrin::DataModel::Objects::FMux;
using Orrin::DataModel::Objects::GetMuxFunction;
using namespace Orrin::DataModel::Objects;
using Orrin::Math::CConstantFunction;
using OrrinTest::CEventCounter;
using OrrinTest::Configure;
using OrrinTest::MakeParam;

namespace {

// Runs one mux function over plain floats, so that the functions are tested without a link. The
// floats are wrapped as TValue objects, because the functions read their input through an iterator
// of TIConstValue pointers. The wrapped values and the iterator over them live only until the
// function has returned its result.
float Mux(FMux function, const std::vector<float>& input) {
  // A deque builds each value in place and does not move the earlier ones when it grows, so the
  // value type need not be copyable or movable.
  std::deque<TValue<float>> values;
  for (const float value : input)
    values.emplace_back(value);
  // Turns an element into the pointer that the iterator hands out. The parameter has to stay a
  // reference: taken by value, the returned address would point to a dead copy.
  struct CToValue {
    const TIConstValue<float>* operator()(const TValue<float>& value) const { return &value; }
  };
  Orrin::Containers::TStdConstIterator<TIConstValue<float>, std::deque<TValue<float>>, CToValue> iterator(
      values);
  return function(iterator);
}

// One input list with the results of all eleven functions. For the five comparisons 1 means that
// the values pass and 0 that they do not.
struct SMuxCase {
  const char* name;
  std::vector<float> values;
  // max, min, mean, -max, -min, -mean, <, <=, >, >=, =
  std::vector<float> expected;
};

class MuxFunctionTest : public testing::TestWithParam<SMuxCase> {};

TEST_P(MuxFunctionTest, CombinesTheValuesInOrder) {
  // The order here has to match the order of SMuxCase::expected, since the two are paired by index
  // alone.
  const FMux functions[] = {&MuxMax,        &MuxMin,           &MuxMean,       &MuxNegMax,
                            &MuxNegMin,     &MuxNegMean,       &MuxIncreasing, &MuxNonDecreasing,
                            &MuxDecreasing, &MuxNonIncreasing, &MuxAllEqual};
  const SMuxCase& c = GetParam();
  // An ASSERT rather than an EXPECT: a row with too many results would otherwise index past the
  // end of the function array.
  ASSERT_EQ(c.expected.size(), std::size(functions));
  for (std::size_t i = 0; i < c.expected.size(); ++i) {
    const float result = Mux(functions[i], c.values);
    // NaN is not near anything, itself included, so an expected NaN needs a test of its own.
    if (std::isnan(c.expected[i]))
      EXPECT_TRUE(std::isnan(result)) << "function " << i;
    else
      EXPECT_NEAR(result, c.expected[i], 1e-5f) << "function " << i;
  }
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Mixed has the mean (0.2 + 0.7 + 0.5) / 3 = 0.466667. Plateau repeats 2, which fails "<" but
// passes "<=". A single value passes all five comparisons, having no neighbour to fail against,
// and so does an empty list, whose other six results are 0. With a NaN after 1 the maximum and
// minimum stay 1, the mean becomes NaN and even "=" fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, MuxFunctionTest,
    testing::Values(
        SMuxCase{
            "Mixed", {0.2f, 0.7f, 0.5f}, {0.7f, 0.2f, 0.466667f, -0.7f, -0.2f, -0.466667f, 0, 0, 0, 0, 0}},
        SMuxCase{"Plateau", {1.0f, 2.0f, 2.0f}, {2, 1, 1.666667f, -2, -1, -1.666667f, 0, 1, 0, 0, 0}},
        SMuxCase{"Falling", {3.0f, 2.0f, -1.0f}, {3, -1, 1.333333f, -3, 1, -1.333333f, 0, 0, 1, 1, 0}},
        SMuxCase{"AllEqual", {4.0f, 4.0f}, {4, 4, 4, -4, -4, -4, 0, 1, 0, 1, 1}},
        SMuxCase{"Single", {-2.0f}, {-2, -2, -2, 2, 2, 2, 1, 1, 1, 1, 1}},
        SMuxCase{"None", {}, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
        SMuxCase{"NaNFailsEveryTest", {1.0f, kNaN}, {1, 1, kNaN, -1, -1, kNaN, 0, 0, 0, 0, 0}}),
    [](const testing::TestParamInfo<SMuxCase>& info) { return std::string(info.param.name); });

TEST(MuxFunctionNames, AreTheSkinsWordsWithMeanForAnyOther) {
  // The lookup is case-sensitive: "MAX" is not "max" and falls back to the mean, as do the empty
  // and the null name.
  const std::pair<const char*, FMux> names[] = {
      {"max", &MuxMax},      {"min", &MuxMin},          {"mean", &MuxMean},    {"-max", &MuxNegMax},
      {"-min", &MuxNegMin},  {"-mean", &MuxNegMean},    {"<", &MuxIncreasing}, {"<=", &MuxNonDecreasing},
      {">", &MuxDecreasing}, {">=", &MuxNonIncreasing}, {"=", &MuxAllEqual},   {"MAX", &MuxMean},
      {"", &MuxMean},        {nullptr, &MuxMean}};
  for (const auto& [name, function] : names)
    EXPECT_EQ(GetMuxFunction(name), function) << (name ? name : "null");
}

// Three sources in [0, 1] and two targets in [-10, 10]. The targets are wide enough that negated
// results and results above 1 arrive unclamped. The link is left disabled, so each test chooses
// when the first write happens.
class MultiLinkTest : public testing::Test {
protected:
  MultiLinkTest() {
    const float values[] = {0.2f, 0.7f, 0.5f};
    for (int i = 0; i < 3; ++i) {
      m_sources.push_back(MakeParam(0.0f, 1.0f, values[i]));
      m_link.AddSource(m_sources.back().get());
    }
    for (int i = 0; i < 2; ++i) {
      m_targets.push_back(MakeParam(-10.0f, 10.0f, 0.0f));
      m_link.AddTarget(m_targets.back().get());
    }
  }

  void ExpectTargets(float value) {
    for (const auto& target : m_targets)
      EXPECT_NEAR(target->GetValue(), value, 1e-5f);
  }

  std::vector<std::unique_ptr<CCaptureParam>> m_sources;
  std::vector<std::unique_ptr<CCaptureParam>> m_targets;
  // Declared after the parameters and therefore destroyed before them, while the pointers it was
  // given are still valid.
  CMultipleCaptureParamLink m_link;
};

TEST_F(MultiLinkTest, WritesTheMuxOfTheSourcesIntoEveryTarget) {
  m_link.SetEnabled(true);
  // No mux function has been set yet, and the result is the largest source, 0.7.
  ExpectTargets(0.7f);
  // On an enabled link a new function rewrites the targets at once: -(0.2 + 0.7 + 0.5) / 3 =
  // -0.466667. Raising the first source to 0.8 then gives -2.0 / 3 = -0.666667.
  m_link.SetMuxFunction(&MuxNegMean);
  ExpectTargets(-0.466667f);
  m_sources[0]->SetValue(0.8f);
  ExpectTargets(-0.666667f);
}

TEST_F(MultiLinkTest, ADisabledLinkOrANullMuxWritesNothing) {
  // The minimum would be 0.2, so targets still at 0 show that the disabled link wrote nothing.
  m_link.SetMuxFunction(&MuxMin);
  ExpectTargets(0.0f);
  m_link.SetMuxFunction(nullptr);
  m_link.SetEnabled(true);
  m_sources[1]->SetValue(0.1f);
  ExpectTargets(0.0f);
}

TEST_F(MultiLinkTest, ReversedWithoutNormalizationMirrorsAroundOneHalf) {
  m_link.SetEnabled(true);
  // A constant response hides the mux result, which leaves only the reversal to be seen: 1 - 0.25
  // = 0.75, and later 1 - 3 = -2, which is not limited to [0, 1].
  const CConstantFunction quarter(0.25f);
  m_link.SetResponseFunction(quarter);
  m_link.SetReverse(true);
  ExpectTargets(0.75f);
  const CConstantFunction three(3.0f);
  m_link.SetResponseFunction(three);
  ExpectTargets(-2.0f);
}

// Each source counts by its position in its own range: 5 of [0, 10] is 0.5 and 2 of [0, 2] is 1,
// with the mean 0.75. That position is placed in each target's range: 75 in [0, 100], and -1 +
// 0.75 * 2 = 0.5 in [-1, 1].
TEST(MultiLinkNormalized, MuxesPositionsAndPlacesTheResultInEachRange) {
  const auto wide = MakeParam(0.0f, 10.0f, 5.0f);
  const auto narrow = MakeParam(0.0f, 2.0f, 2.0f);
  const auto percent = MakeParam(0.0f, 100.0f, 0.0f);
  const auto balance = MakeParam(-1.0f, 1.0f, 0.0f);
  CMultipleCaptureParamLink link;
  link.SetMuxFunction(&MuxMean);
  link.SetNormalized(true);
  link.AddSource(wide.get());
  link.AddSource(narrow.get());
  link.AddTarget(percent.get());
  link.AddTarget(balance.get());
  link.SetEnabled(true);
  EXPECT_FLOAT_EQ(percent->GetValue(), 75.0f);
  EXPECT_FLOAT_EQ(balance->GetValue(), 0.5f);
  // A response above 1 ends at the target's maximum, and reversed at its minimum, instead of
  // leaving the range.
  const CConstantFunction tooHigh(1.3f);
  link.SetResponseFunction(tooHigh);
  EXPECT_FLOAT_EQ(percent->GetValue(), 100.0f);
  link.SetReverse(true);
  EXPECT_FLOAT_EQ(percent->GetValue(), 0.0f);
}

TEST(MultiLinkTrigger, OnlyValuesInsideTheWindowPropagate) {
  const auto source = MakeParam(0.0f, 2.0f, 0.0f);
  const auto target = MakeParam(0.0f, 2.0f, 0.0f);
  CMultipleCaptureParamLink link;
  link.AddSource(source.get());
  link.AddTarget(target.get());
  // The bound belongs to the window: 0.5 is held back, while exactly 1.0 passes.
  link.SetTriggerMinimum(1.0f);
  link.SetEnabled(true);
  source->SetValue(0.5f);
  EXPECT_FLOAT_EQ(target->GetValue(), 0.0f);
  source->SetValue(1.0f);
  EXPECT_FLOAT_EQ(target->GetValue(), 1.0f);
  // The source at 1.8 is now above the window, so the target keeps the 1.0 it had.
  link.SetTriggerMaximum(1.5f);
  source->SetValue(1.8f);
  EXPECT_FLOAT_EQ(target->GetValue(), 1.0f);
}

// Three mutually exclusive switches: switching one on switches the others
// off, and switching one off changes nothing.
class SwitchGroupTest : public testing::Test {
protected:
  // Makes each switch both a source and a target of the same link. With the maximum, the reversal
  // and a trigger of 1, a switch that goes to 1 yields 1 - 1 = 0 for the others. The link is still
  // disabled here, so building the group writes nothing.
  void MakeGroup(const std::vector<float>& values) {
    for (const float value : values) {
      m_switches.push_back(MakeParam(0.0f, 1.0f, value));
      m_link.AddSource(m_switches.back().get());
      m_link.AddTarget(m_switches.back().get());
    }
    m_link.SetMuxFunction(&MuxMax);
    m_link.SetReverse(true);
    m_link.SetTriggerMinimum(1.0f);
  }

  std::vector<float> Values() const {
    std::vector<float> values;
    for (const auto& param : m_switches)
      values.push_back(param->GetValue());
    return values;
  }

  std::vector<std::unique_ptr<CCaptureParam>> m_switches;
  CMultipleCaptureParamLink m_link;
};

TEST_F(SwitchGroupTest, AChangeWritesTheOthersAndNeverTheOneChanged) {
  MakeGroup({1, 0, 0});
  m_link.SetEnabled(true);
  // Counts how often the changed switch is written. The test's own SetValue accounts for the one
  // event; a write back from the link would add a second or turn the switch off again.
  CEventCounter changedSwitch(m_switches[2]->GetValueChangedEventProvider());
  m_switches[2]->SetValue(1.0f);
  EXPECT_EQ(Values(), (std::vector<float>{0, 0, 1}));
  EXPECT_EQ(changedSwitch.GetCount(), 1);
  // The maximum is now 0, below the trigger, so nothing is written. Without the trigger the
  // reversed result 1 - 0 = 1 would switch the others on.
  m_switches[2]->SetValue(0.0f);
  EXPECT_EQ(Values(), (std::vector<float>{0, 0, 0}));
}

TEST_F(SwitchGroupTest, EnablingWithATriggerWritesOnlyTheParametersBelowIt) {
  MakeGroup({1, 0.4f, 0});
  CEventCounter onSwitch(m_switches[0]->GetValueChangedEventProvider());
  // Enabling has no changed parameter to spare, so the trigger decides: the switch at 1 is left
  // alone, and the one at 0.4 is below 1 and receives the reversed maximum, 0.
  m_link.SetEnabled(true);
  EXPECT_EQ(onSwitch.GetCount(), 0);
  EXPECT_EQ(Values(), (std::vector<float>{1, 0, 0}));
}

} // namespace
