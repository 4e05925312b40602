/*
 * Checks scalar math functions against tables of expected values, then the objects that wrap them
 * and the random number source. Unary functions are called through the IFunction interface and
 * binary ones through plain pointers, and both tables hand their results to ExpectFloat, which
 * picks exact or tolerant comparison. Later tests look at object identity, cloning and ownership,
 * and at the range, repeatability and concurrent use of the random draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "math/LibraryFunctions.h"
#include "support/FloatValues.h"

using namespace Orrin::Math;
namespace FL = Orrin::Math::FunctionsLibrary;

namespace {

using OrrinTest::kNaN;
constexpr float Inf = std::numeric_limits<float>::infinity();

// Equal as floats, with NaN equal to NaN and the sign of zero ignored; a
// positive tolerance allows rounding.
void ExpectFloat(float expected, float actual, float tolerance, const char* what) {
  // The order of these branches matters. NaN differs even from itself, so it needs its own test,
  // and the difference of two equal infinities is NaN, so infinities must be caught before the
  // tolerant comparison.
  if (std::isnan(expected))
    EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual;
  else if (std::isinf(expected) || tolerance == 0.0f)
    EXPECT_EQ(expected, actual) << what;
  else
    EXPECT_NEAR(expected, actual, tolerance) << what;
}

struct UnaryCase {
  const char* what;
  // Held by reference, so the object must outlive the case; the statics inside Fn do.
  const IFunction& function;
  float x;
  float expected;
  // Zero asks for exact equality rather than for a default tolerance.
  float tolerance;
};

// Gives one function object per primitive F, built on first use and kept until the program ends,
// so the case table can refer to it.
template <FUnary F>
const IFunction& Fn() {
  static const TFunction<F> function;
  return function;
}

TEST(UnaryLibrary, ValuesNaNHandlingAndRounding) {
  // The rows pin edge rules as well as values. SquareRoot turns negative and NaN input into 0,
  // while the logarithms return NaN below their domain. Round takes halves away from zero: 2.5
  // gives 3 and -2.5 gives -3. At 2^23 + 1 floats are 1 apart, so adding 0.5 in float would round
  // up to 8388610; the row demands the input back unchanged.
  const UnaryCase cases[] = {
      {"Identity", Fn<&FL::Identity>(), 1.25f, 1.25f, 0},
      {"Negate", Fn<&FL::Negate>(), 2.0f, -2.0f, 0},
      {"Square", Fn<&FL::Square>(), -3.0f, 9.0f, 0},
      {"SquareRoot(4)", Fn<&FL::SquareRoot>(), 4.0f, 2.0f, 0},
      {"SquareRoot(-4)", Fn<&FL::SquareRoot>(), -4.0f, 0.0f, 0},
      {"SquareRoot(NaN)", Fn<&FL::SquareRoot>(), kNaN, 0.0f, 0},
      {"Exp(1)", Fn<&FL::Exp>(), 1.0f, 2.7182817f, 1e-6f},
      {"Exp(1000)", Fn<&FL::Exp>(), 1000.0f, Inf, 0},
      {"Log(e)", Fn<&FL::Log>(), 2.7182817f, 1.0f, 1e-6f},
      {"Log(0)", Fn<&FL::Log>(), 0.0f, -Inf, 0},
      {"Log(-1)", Fn<&FL::Log>(), -1.0f, kNaN, 0},
      {"NormLog(1)", Fn<&FL::NormLog>(), 1.0f, 1.0f, 1e-6f},
      {"NormLog1(0)", Fn<&FL::NormLog1>(), 0.0f, 0.0f, 0},
      {"NormLog1(-0.1)", Fn<&FL::NormLog1>(), -0.1f, -Inf, 0},
      {"NormLog2(-1)", Fn<&FL::NormLog2>(), -1.0f, kNaN, 0},
      {"NormExp3(1)", Fn<&FL::NormExp3>(), 1.0f, 1.0f, 1e-6f},
      {"NormExp(0.5)", Fn<&FL::NormExp>(), 0.5f, std::sqrt(2.0f) - 1.0f, 1e-6f},
      {"TodB(1)", Fn<&FL::TodB>(), 1.0f, 0.0f, 0},
      {"TodB(10)", Fn<&FL::TodB>(), 10.0f, 20.0f, 1e-5f},
      {"TodB(0)", Fn<&FL::TodB>(), 0.0f, -Inf, 0},
      {"TodB(-1)", Fn<&FL::TodB>(), -1.0f, kNaN, 0},
      {"FromdB(0)", Fn<&FL::FromdB>(), 0.0f, 1.0f, 0},
      {"FromdB(-20)", Fn<&FL::FromdB>(), -20.0f, 0.1f, 1e-7f},
      {"Not(0)", Fn<&FL::Not>(), 0.0f, 1.0f, 0},
      {"Not(-0)", Fn<&FL::Not>(), -0.0f, 1.0f, 0},
      {"Not(0.0001)", Fn<&FL::Not>(), 0.0001f, 0.0f, 0},
      {"Not(NaN)", Fn<&FL::Not>(), kNaN, 0.0f, 0},
      {"Cos(0)", Fn<&FL::Cos>(), 0.0f, 1.0f, 0},
      {"Sin(pi/2)", Fn<&FL::Sin>(), 1.5707964f, 1.0f, 1e-7f},
      {"Tan(pi/4)", Fn<&FL::Tan>(), 0.7853982f, 1.0f, 1e-6f},
      {"Cosh(0)", Fn<&FL::Cosh>(), 0.0f, 1.0f, 0},
      {"Sinh(1)", Fn<&FL::Sinh>(), 1.0f, 1.1752012f, 1e-6f},
      {"Sinh(1000)", Fn<&FL::Sinh>(), 1000.0f, Inf, 0},
      {"Tanh(100)", Fn<&FL::Tanh>(), 100.0f, 1.0f, 0},
      {"Floor(-1.5)", Fn<&FL::Floor>(), -1.5f, -2.0f, 0},
      {"Ceil(-1.5)", Fn<&FL::Ceil>(), -1.5f, -1.0f, 0},
      {"Round(2.5)", Fn<&FL::Round>(), 2.5f, 3.0f, 0},
      {"Round(-2.5)", Fn<&FL::Round>(), -2.5f, -3.0f, 0},
      {"Round(0.49)", Fn<&FL::Round>(), 0.49f, 0.0f, 0},
      {"Round(-0.4)", Fn<&FL::Round>(), -0.4f, 0.0f, 0},
      {"Round(-0.5)", Fn<&FL::Round>(), -0.5f, -1.0f, 0},
      {"Round(0.5)", Fn<&FL::Round>(), 0.5f, 1.0f, 0},
      {"Round(0)", Fn<&FL::Round>(), 0.0f, 0.0f, 0},
      {"Round(2^23 + 1)", Fn<&FL::Round>(), 8388609.0f, 8388609.0f, 0},
      {"Round(1e20)", Fn<&FL::Round>(), 1e20f, 1e20f, 0},
      {"Round(NaN)", Fn<&FL::Round>(), kNaN, kNaN, 0},
      {"Abs(-3)", Fn<&FL::Abs>(), -3.0f, 3.0f, 0},
  };
  for (const UnaryCase& c : cases)
    ExpectFloat(c.expected, c.function.GetValue(c.x), c.tolerance, c.what);
}

TEST(UnaryLibrary, NormalisedScalesMapTheUnitIntervalOntoItselfAndInvertEachOther) {
  // Both arrays must list their functions in the same order: index k pairs a logarithm with its
  // inverse, and the last check compares neighbours in the list.
  const FUnary logs[] = {&FL::NormLog, &FL::NormLog1, &FL::NormLog2, &FL::NormLog3};
  const FUnary exps[] = {&FL::NormExp, &FL::NormExp1, &FL::NormExp2, &FL::NormExp3};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(0.0f, logs[k](0.0f));
    EXPECT_NEAR(1.0f, logs[k](1.0f), 1e-6f);
    EXPECT_EQ(0.0f, exps[k](0.0f));
    EXPECT_NEAR(1.0f, exps[k](1.0f), 1e-6f);
    // Going through the logarithm and back must return the start, which shows that the two
    // functions at k use the same constants.
    EXPECT_NEAR(0.25f, exps[k](logs[k](0.25f)), 1e-6f);
    // The curvature grows with k: the midpoint is lifted further each time.
    if (k > 0) {
      EXPECT_GT(logs[k](0.5f), logs[k - 1](0.5f));
    }
  }
}

struct BinaryCase {
  const char* what;
  // A bare function pointer, so these rows test the primitive without a wrapper object.
  FBinary f;
  float x, y;
  float expected;
  float tolerance;
};

TEST(BinaryLibrary, ValuesNaNHandlingAndTies) {
  // Max and Min return x when the comparison fails, so a NaN survives as first argument and is
  // dropped as second. And and Or count NaN as true because it is not zero. The large rows guard
  // against overflow: 3e38 + 3e38 exceeds the float range, as does the square of 1e30, yet the
  // results fit.
  const BinaryCase cases[] = {
      {"Average", &FL::Average, 1.0f, 2.0f, 1.5f, 0},
      {"Average(max, max)", &FL::Average, 3e38f, 3e38f, 3e38f, 0},
      {"Max(1, NaN)", &FL::Max, 1.0f, kNaN, 1.0f, 0},
      {"Max(NaN, 1)", &FL::Max, kNaN, 1.0f, kNaN, 0},
      {"Max(1, 2)", &FL::Max, 1.0f, 2.0f, 2.0f, 0},
      {"Min(1, NaN)", &FL::Min, 1.0f, kNaN, 1.0f, 0},
      {"Min(NaN, 1)", &FL::Min, kNaN, 1.0f, kNaN, 0},
      {"Min(2, 1)", &FL::Min, 2.0f, 1.0f, 1.0f, 0},
      {"Sum", &FL::Sum, 2.0f, 3.0f, 5.0f, 0},
      {"Difference", &FL::Difference, 2.0f, 3.0f, -1.0f, 0},
      {"Product", &FL::Product, 2.0f, 3.0f, 6.0f, 0},
      {"Power(2, 10)", &FL::Power, 2.0f, 10.0f, 1024.0f, 0},
      {"Power(-8, 1/3)", &FL::Power, -8.0f, 1.0f / 3.0f, kNaN, 0},
      {"Power(0, -1)", &FL::Power, 0.0f, -1.0f, Inf, 0},
      {"Division(1, 0)", &FL::Division, 1.0f, 0.0f, Inf, 0},
      {"Division(0, 0)", &FL::Division, 0.0f, 0.0f, kNaN, 0},
      {"Module(3, 4)", &FL::Module, 3.0f, 4.0f, 5.0f, 0},
      {"Module(1e30, 1e30)", &FL::Module, 1e30f, 1e30f, 1.4142135e30f, 1e24f},
      {"Distance(-1, 2)", &FL::Distance, -1.0f, 2.0f, 3.0f, 0},
      {"Equality(NaN, NaN)", &FL::Equality, kNaN, kNaN, 0.0f, 0},
      {"Equality(0, -0)", &FL::Equality, 0.0f, -0.0f, 1.0f, 0},
      {"NotEqual(NaN, NaN)", &FL::NotEqual, kNaN, kNaN, 1.0f, 0},
      {"NotEqual(1, 1)", &FL::NotEqual, 1.0f, 1.0f, 0.0f, 0},
      {"LowerThan(1, 2)", &FL::LowerThan, 1.0f, 2.0f, 1.0f, 0},
      {"LowerThan(NaN, 2)", &FL::LowerThan, kNaN, 2.0f, 0.0f, 0},
      {"LowerThanEqual(2, 2)", &FL::LowerThanEqual, 2.0f, 2.0f, 1.0f, 0},
      {"LowerThanEqual(2, NaN)", &FL::LowerThanEqual, 2.0f, kNaN, 0.0f, 0},
      {"GreaterThan(3, 2)", &FL::GreaterThan, 3.0f, 2.0f, 1.0f, 0},
      {"GreaterThan(2, 2)", &FL::GreaterThan, 2.0f, 2.0f, 0.0f, 0},
      {"GreaterThanEqual(2, 2)", &FL::GreaterThanEqual, 2.0f, 2.0f, 1.0f, 0},
      {"GreaterThanEqual(NaN, NaN)", &FL::GreaterThanEqual, kNaN, kNaN, 0.0f, 0},
      {"And(NaN, 1)", &FL::And, kNaN, 1.0f, 1.0f, 0},
      {"And(0, NaN)", &FL::And, 0.0f, kNaN, 0.0f, 0},
      {"Or(0, NaN)", &FL::Or, 0.0f, kNaN, 1.0f, 0},
      {"Or(0, -0)", &FL::Or, 0.0f, -0.0f, 0.0f, 0},
      {"X(5, 7)", &FL::X, 5.0f, 7.0f, 5.0f, 0},
      {"Y(5, 7)", &FL::Y, 5.0f, 7.0f, 7.0f, 0},
  };
  for (const BinaryCase& c : cases)
    ExpectFloat(c.expected, c.f(c.x, c.y), c.tolerance, c.what);
}

// An equality check cannot tell +0 from -0, so the sign bit is read instead.
TEST(BinaryLibrary, TiesReturnTheFirstArgument) {
  // Max(+0, -0) and Min(-0, +0) compare equal and keep x, sign included.
  EXPECT_FALSE(std::signbit(FL::Max(0.0f, -0.0f)));
  EXPECT_TRUE(std::signbit(FL::Min(-0.0f, 0.0f)));
}

TEST(BinaryLibrary, FunctionObjectsEvaluateTheirPrimitive) {
  const TBinaryFunction<&FL::Power> power;
  const IBinaryFunction& asInterface = power;
  // Comparing as void pointers shows that the interface sits at the very start of the object.
  // Comparing the typed pointers would convert one to the other first and hide an offset.
  EXPECT_EQ(static_cast<const void*>(&power), static_cast<const void*>(&asInterface));
  EXPECT_EQ(8.0f, asInterface.GetValue(2.0f, 3.0f));
}

TEST(SharedInstances, AreOneObjectAndTheirClonesAreIndependent) {
  const IFunction& identity = TFunction<&FL::Identity>::GetInstance();
  EXPECT_EQ(&identity, &TFunction<&FL::Identity>::GetInstance());
  // Clone returns a new object that the caller owns and must delete.
  IFunction* clone = identity.Clone();
  EXPECT_NE(&identity, clone);
  EXPECT_STREQ(identity.GetTypeId(), clone->GetTypeId());
  delete clone;
  // Deleting the clone must leave the shared instance usable.
  EXPECT_EQ(4.0f, identity.GetValue(4.0f));

  const IBinaryFunction& average = TBinaryFunction<&FL::Average>::GetInstance();
  // SharedAverage must hand out the same object as GetInstance, not a second one of the same type.
  EXPECT_EQ(&average, &SharedAverage());
  IBinaryFunction* averageClone = average.Clone();
  EXPECT_EQ(3.0f, averageClone->GetValue(2.0f, 4.0f));
  delete averageClone;
}

// Both 0 and MaxValue are legal draws. The fixed seed makes the run repeatable, and the loop ends
// as soon as both ends have been seen, with a million draws as the limit.
TEST(Random, DrawsStayInRangeAndReachBothEnds) {
  FL::CRandomGenerator generator(12345);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 1'000'000 && !(sawLow && sawHigh); ++i) {
    const int r = generator.Next();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, FL::CRandomGenerator::MaxValue);
    // Reaching an end means landing among its 16 outermost values: 0 to 15 here, and MaxValue - 15
    // to MaxValue below.
    sawLow |= r < 16;
    sawHigh |= r > FL::CRandomGenerator::MaxValue - 16;
  }
  EXPECT_TRUE(sawLow);
  EXPECT_TRUE(sawHigh);
}

TEST(Random, ASeedFixesTheSequence) {
  // The draws alternate between the two generators, so state shared between them would make the
  // sequences differ.
  FL::CRandomGenerator a(7), b(7);
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(a.Next(), b.Next());
}

TEST(Random, RandomFloatStaysWithinItsBounds) {
  FL::InitRandomGenerator();
  // Equal bounds must give back exactly that bound, with no rounding.
  EXPECT_EQ(2.5f, FL::RandomFloat(2.5f, 2.5f));
  for (int i = 0; i < 1000; ++i) {
    const float v = FL::RandomFloat(-1.0f, 3.0f);
    ASSERT_GE(v, -1.0f);
    // The upper bound is inclusive, so callers must not assume a half-open range.
    ASSERT_LE(v, 3.0f);
  }
}

TEST(Random, ThreadsMayDrawAtTheSameTime) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The threads share whatever state RandomFloat uses and take no lock of their own, so the
    // function itself has to cope with simultaneous calls.
    threads.emplace_back([] {
      for (int i = 0; i < 10000; ++i) {
        const float v = FL::RandomFloat(0.0f, 1.0f);
        if (v < 0.0f || v > 1.0f)
          ADD_FAILURE() << v;
      }
    });
  }
  // Each thread must be joined before the vector goes away, since destroying a joinable
  // std::thread terminates the program.
  for (std::thread& thread : threads)
    thread.join();
}

} // namespace
