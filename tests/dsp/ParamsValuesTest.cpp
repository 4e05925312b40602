/*
 * Checks the parameter containers of the filters: plain value vectors, views that join two vectors
 * or show a window of one, and variations, which describe a ramp by orders. Order 0 is the start
 * value, order 1 the change per sample and order 2 the change of that change. The helpers turn
 * nested vectors into variations and back, so a test can state its input and result as literals.
 * Compacting, slicing and rate doubling rewrite the orders, and CParamRamp steps through them and
 * is compared with the closed formula.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/FunctionValuesMux.h"
#include "dsp/ParamsValues.h"
#include "math/Constants.h"

using namespace Orrin::Audio::DSP;

namespace {

using COrders = std::vector<std::vector<float>>;

// Variations holding the given orders (all of one length).
CDynamicParamsVariations MakeVariations(const COrders& orders) {
  // The first order fixes the parameter count for all of them; an empty list gives no orders and
  // no parameters.
  CDynamicParamsVariations variations(static_cast<int>(orders.size()),
                                      orders.empty() ? 0 : static_cast<int>(orders[0].size()));
  for (size_t o = 0; o < orders.size(); ++o)
    for (size_t i = 0; i < orders[o].size(); ++i)
      variations.GetOrder(static_cast<int>(o)).SetValue(static_cast<int>(i), orders[o][i]);
  return variations;
}

// Reads through the interfaces only. Comparing the nested vectors checks the counts as well as the
// values.
COrders OrdersOf(const IParamsVariations& variations) {
  COrders orders;
  for (int o = 0; o < variations.GetCount(); ++o) {
    orders.emplace_back();
    const IConstParamsValues& order = variations.GetVariation(o);
    for (int i = 0; i < order.GetCount(); ++i)
      orders.back().push_back(order.GetValue(i));
  }
  return orders;
}

} // namespace

// --- Value vectors ---

TEST(ParamsValues, OutOfRangeReadsGiveZeroAndWritesAreIgnored) {
  const float init[] = {1, 2, 3};
  CParamsValues values(3, init);
  EXPECT_EQ(values.GetCount(), 3);
  EXPECT_EQ(values.GetValue(2), 3.0f);
  // Index 3 equals the count and is the first one out of range.
  EXPECT_EQ(values.GetValue(3), 0.0f);
  EXPECT_EQ(values.GetValue(-1), 0.0f);
  values.SetValue(-1, 9.0f);
  values.SetValue(3, 9.0f);
  EXPECT_EQ(values.GetValue(0), 1.0f);
  EXPECT_EQ(CParamsValues(2).GetValue(1), 0.0f) << "without an array the values are 0";
  // A negative count is treated as 0.
  EXPECT_EQ(CParamsValues(-4).GetCount(), 0);
}

TEST(ParamsValues, CopiesAreIndependent) {
  const float init[] = {1, 2};
  CParamsValues source(2, init);
  CParamsValues copy(source);
  // The cast picks the constructor that takes the interface instead of the copy constructor.
  CParamsValues fromInterface(static_cast<const IConstParamsValues&>(source));
  CParamsValues assigned;
  assigned = source;
  // Changed only after all three copies exist, so a copy sharing storage with the source would
  // show 5 instead of 1.
  source.SetValue(0, 5.0f);
  for (const CParamsValues* values : {&copy, &fromInterface, &assigned}) {
    EXPECT_EQ(values->GetCount(), 2);
    EXPECT_EQ(values->GetValue(0), 1.0f);
    EXPECT_EQ(values->GetValue(1), 2.0f);
  }
}

TEST(ParamsValuesMux, ConcatenatesTwoVectorsAndFollowsReplacedSources) {
  const float a[] = {1, 2};
  const float b[] = {3, 4, 5};
  CParamsValues first(2, a), second(3, b);
  CConstParamsValuesMux mux(first, second);
  EXPECT_EQ(mux.GetCount(), 5);
  EXPECT_EQ(mux.GetValue(1), 2.0f);
  EXPECT_EQ(mux.GetValue(2), 3.0f) << "index 2 reads the second vector's index 0";
  // The joined sequence is now 3, 4, 5, 1, 2, so index 3 is the first value of the shorter vector.
  mux.SetSources(second, first);
  EXPECT_EQ(mux.GetValue(3), 1.0f);
}

TEST(ParamsValuesDeMux, ShowsAWindowOfItsSourceAndIgnoresWrites) {
  const float init[] = {10, 11, 12, 13, 14};
  CParamsValues source(5, init);
  // Start 1 and length 3 show the values 11, 12 and 13.
  CConstParamsValuesDeMux window(1, 3, source);
  EXPECT_EQ(window.GetCount(), 3);
  EXPECT_EQ(window.GetValue(0), 11.0f);
  EXPECT_EQ(window.GetValue(2), 13.0f);
  window.SetValue(0, 99.0f);
  EXPECT_EQ(source.GetValue(1), 11.0f);
  // Four values are asked for from index 4 of five, but only one is left, so the count shrinks to
  // 1.
  window.SetWindow(4, 4);
  EXPECT_EQ(window.GetCount(), 1);
  EXPECT_EQ(window.GetValue(0), 14.0f);
  EXPECT_EQ(CConstParamsValuesDeMux(source).GetCount(), 5);
}

TEST(FunctionValuesMux, ConcatenatesCurveVectors) {
  Orrin::Containers::TPointersValueVector<Orrin::Math::IFunction> left(1), right(2);
  // The constant function is a temporary that ends with this statement, so the later read relies
  // on the vector keeping its own copy.
  left.SetValue(0, Orrin::Math::CConstantFunction(1.0f));
  right.SetValue(0, Orrin::Math::CConstantFunction(2.0f));
  right.SetValue(1, Orrin::Math::CConstantFunction(3.0f));
  Orrin::Math::CConstFunctionValuesMux curves(left, right);
  EXPECT_EQ(curves.GetCount(), 3);
  // Index 2 less the one curve on the left is index 1 on the right, the constant 3.
  EXPECT_EQ(curves.GetValue(2).GetValue(0.0f), 3.0f);
}

// --- Variations ---

struct CCompactCase {
  COrders orders;
  // How many leading orders must survive; the expected result is that prefix of the input.
  int kept;
};

class VariationsCompact : public testing::TestWithParam<CCompactCase> {};

TEST_P(VariationsCompact, DropsOnlyTrailingAllZeroOrdersKeepingOrderZero) {
  const CCompactCase& c = GetParam();
  CDynamicParamsVariations variations = MakeVariations(c.orders);
  variations.Compact();
  EXPECT_EQ(variations.GetCount(), c.kept);
  COrders expected(c.orders.begin(), c.orders.begin() + c.kept);
  EXPECT_EQ(OrdersOf(variations), expected);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// In {1}, {0}, {5} the zero order has to stay, because dropping it would turn the 5 from order 2
// into order 1. Order 0 stays even if it is zero, -0.0 counts as zero, and no orders at all remain
// none.
INSTANTIATE_TEST_SUITE_P(Variations, VariationsCompact,
                         testing::Values(CCompactCase{{{1, 2}, {0, 0}}, 1}, CCompactCase{{{1, 2}, {0, 3}}, 2},
                                         CCompactCase{{{1}, {0}, {5}}, 3}, CCompactCase{{{0}, {0}}, 1},
                                         CCompactCase{{{1, 2}, {0, 0}, {0, 0}}, 1},
                                         CCompactCase{{{1}, {0}, {-0.0f}}, 1}, CCompactCase{{}, 0}));

// NaN compares unequal to zero, so its order is kept and the NaN still reaches whoever reads the
// ramp.
TEST(VariationsCompact, ANaNIsNotZero) {
  CDynamicParamsVariations variations = MakeVariations({{1}, {kNaN}});
  variations.Compact();
  EXPECT_EQ(variations.GetCount(), 2);
}

TEST(VariationsCompact, GrowingBackReusesTheDroppedOrders) {
  CDynamicParamsVariations variations = MakeVariations({{1, 2}, {0, 0}});
  // The address is remembered to show that compacting only lowers the count: growing back yields
  // the same object with its size intact.
  const IConstParamsValues* second = &variations.GetVariation(1);
  variations.Compact();
  variations.SetOrdersCount(2);
  EXPECT_EQ(&variations.GetVariation(1), second);
  EXPECT_EQ(variations.GetVariation(1).GetCount(), 2);
}

TEST(Variations, OrdersAddedBeyondTheStorageGetTheParametersCount) {
  CDynamicParamsVariations variations(1, 4);
  // Orders 1 and 2 did not exist at construction, yet they must get 4 parameters like order 0.
  variations.SetOrdersCount(3);
  for (int o = 0; o < 3; ++o)
    EXPECT_EQ(variations.GetVariation(o).GetCount(), 4) << "order " << o;
  // Resizing also has to reach the orders added later, hence the check of order 2.
  variations.SetParamsCount(2);
  EXPECT_EQ(variations.GetVariation(2).GetCount(), 2);
}

TEST(Variations, SetFromRangeTakesAWindowOfEveryOrder) {
  const CDynamicParamsVariations source = MakeVariations({{0, 1, 2, 3}, {10, 11, 12, 13}});
  CDynamicParamsVariations slice;
  // The arguments are the first index and the number of values, so 1 and 3 take indices 1 to 3 of
  // both orders.
  slice.SetFromRange(source, 1, 3);
  EXPECT_EQ(OrdersOf(slice), (COrders{{1, 2, 3}, {11, 12, 13}}));
  // Indices 2 to 5 are requested; 4 and 5 do not exist in the source and are filled with 0.
  slice.SetFromRange(source, 2, 4);
  EXPECT_EQ(OrdersOf(slice), (COrders{{2, 3, 0, 0}, {12, 13, 0, 0}})) << "values beyond the source read 0";
  slice.SetFromRange(nullptr, 0, 1);
  EXPECT_EQ(slice.GetCount(), 2) << "a null source changes nothing";
}

TEST(Variations, CopiesAreIndependent) {
  CDynamicParamsVariations source = MakeVariations({{1, 2}, {3, 4}});
  CDynamicParamsVariations copy(source);
  source.GetOrder(1).SetValue(0, 9.0f);
  EXPECT_EQ(OrdersOf(copy), (COrders{{1, 2}, {3, 4}}));
}

struct CDoubleRateCase {
  COrders before;
  COrders after;
};

class VariationsDoubleRate : public testing::TestWithParam<CDoubleRateCase> {};

TEST_P(VariationsDoubleRate, RewritesTheRamps) {
  CDynamicParamsVariations variations = MakeVariations(GetParam().before);
  variations.ConvertToDoubleRate();
  EXPECT_EQ(OrdersOf(variations), GetParam().after);
}

// With two orders the slope is simply halved, and a constant stays as it is. The case with four
// orders comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Variations, VariationsDoubleRate,
    testing::Values(CDoubleRateCase{{{7}, {1.0f}, {0.4f}}, {{7}, {(1.0f + 0.1f) * 0.5f}, {0.1f}}},
                    CDoubleRateCase{{{7, 8}, {2, -4}}, {{7, 8}, {1, -2}}}, CDoubleRateCase{{{7}}, {{7}}},
                    CDoubleRateCase{{{7}, {1}, {2}, {3}}, {{7}, {1}, {2}, {3}}}));

// --- Ramps ---

struct CRampCase {
  COrders orders; // one parameter
  int steps;
  float expected; // a + n*b + n*(n+1)/2*c
};

class ParamRamp : public testing::TestWithParam<CRampCase> {};

TEST_P(ParamRamp, FollowsTheOrdersSampleBySample) {
  const CRampCase& c = GetParam();
  const CDynamicParamsVariations variations = MakeVariations(c.orders);
  // The last argument is the value the ramp holds if the variations have no order at all.
  CParamRamp ramp(&variations, 0, -1.0f);
  for (int n = 0; n < c.steps; ++n)
    ramp.Step();
  EXPECT_FLOAT_EQ(ramp.GetValue(), c.expected);
}

// For four steps of 1, 0.5, 0.25 the sum is 1 + 4 * 0.5 + 10 * 0.25 = 5.5. The last case shows
// that a step raises the slope before adding it: the other order would still give 0 after one
// step.
INSTANTIATE_TEST_SUITE_P(Variations, ParamRamp,
                         testing::Values(CRampCase{{}, 10, -1.0f},          // no order: the held value
                                         CRampCase{{{3}}, 10, 3.0f},        // one order: constant
                                         CRampCase{{{1}, {0.5f}}, 4, 3.0f}, // linear
                                         CRampCase{{{1}, {0.5f}, {0.25f}}, 4, 1 + 2 + 2.5f},
                                         CRampCase{{{0}, {0}, {1}}, 1, 1.0f})); // n(n+1)/2 at n = 1

TEST(ParamRamp, ADoubledRateLandsWhereTheHostRateDid) {
  CDynamicParamsVariations host = MakeVariations({{2}, {1.0f}, {0.4f}});
  // A second set is needed because the conversion rewrites the variations in place.
  CDynamicParamsVariations doubled = MakeVariations({{2}, {1.0f}, {0.4f}});
  doubled.ConvertToDoubleRate();
  CParamRamp hostRamp(&host, 0, 0.0f), doubledRamp(&doubled, 0, 0.0f);
  // Compared after each host sample, not only at the end, so a path that merely meets at the last
  // point would fail. The value reaches 2 + 64 + 2080 * 0.4 = 898, which is why the tolerance is
  // wider than in the next test.
  for (int n = 1; n <= 64; ++n) {
    hostRamp.Step();
    doubledRamp.Step();
    doubledRamp.Step();
    ASSERT_NEAR(doubledRamp.GetValue(), hostRamp.GetValue(), 1e-3) << "after " << n << " host samples";
  }
}

TEST(ParamRamp, AHostStyleRampReachesTheTargetAtTheEndOfTheBlock) {
  // Start at the previous value, slope (target - previous) / samples.
  const int samples = 512;
  CDynamicParamsVariations variations(2, 1);
  variations.GetOrder(0).SetValue(0, 0.25f);
  // The slope is 1.5 / 512, so 512 steps add 1.5 to 0.25 and end at 1.75. The target is reached
  // after the last step, not before it.
  variations.GetOrder(1).SetValue(0, static_cast<float>((1.75f - 0.25f) / double(samples)));
  CParamRamp ramp(&variations, 0, 0.0f);
  EXPECT_TRUE(ramp.IsRamping());
  for (int n = 0; n < samples; ++n)
    ramp.Step();
  EXPECT_NEAR(ramp.GetValue(), 1.75f, 1e-5);
}
