/*
 * Turns formula text into constants, curves of one variable and surfaces of two, and compares
 * their values with known results. Text that cannot be built must give a null pointer, so the
 * tests check for null before they evaluate. The parametrized builders go further: names they
 * don't know become parameters, which the tests set on the returned object and then observe
 * through Get(). Built objects are owned here through unique_ptr, whereas the response curves at
 * the end are shared instances compared by address. Two tests reach outside plain evaluation: one
 * parses in a child process with bounded memory, the other compares objects before and after
 * storage.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <set>
#include <string>

#include "StoredForms.h"
#include "formula/FormulaGenerator.h"
#include "math/LibraryFunctions.h"
#include "math/StartupRegistration.h"
#include "SkinEngine/Formula/FormulaTree.h"
#include "math/formula/FormulaBuilders.h"
#include "math/formula/ParamValueCurve.h"

using namespace Orrin::Math;
using Orrin::DataModel::Objects::EParamValueCurve;
using OrrinTest::Repeat;

namespace {

struct CConstantCase {
  const char* formula;
  float value;
};

class ConstantFormulaTest : public testing::TestWithParam<CConstantCase> {};

// The comparison allows a few units in the last place, since the expected values are rounded
// decimal literals.
TEST_P(ConstantFormulaTest, Evaluates) {
  const std::unique_ptr<IConstant> constant(CreateConstantFromFormula(GetParam().formula));
  ASSERT_NE(constant, nullptr) << GetParam().formula;
  EXPECT_FLOAT_EQ(constant->GetValue(), GetParam().value) << GetParam().formula;
}

// Several cases pin down how operators group. Unary minus binds tighter than the power, so -2^2 is
// (-2)^2 = 4. Operators of equal rank group from the left, powers included: 2^3^2 is 8^2 = 64
// rather than 2^9 = 512, and 8/4/2 is 1 rather than 4. Comparisons and logic yield 1 or 0 and take
// any nonzero operand as true, so "not 2" is 0. The root of a negative number is 0 rather than
// NaN, and round(2.5) goes up to 3, not to the even neighbour.
INSTANTIATE_TEST_SUITE_P(
    Values, ConstantFormulaTest,
    testing::Values(
        CConstantCase{"2*pi", 6.2831855f}, CConstantCase{"1+2*3", 7.0f}, CConstantCase{"-2^2", 4.0f},
        CConstantCase{"true+true", 2.0f}, CConstantCase{"8/4/2", 1.0f}, CConstantCase{"2^3^2", 64.0f},
        CConstantCase{"10 - 4 - 3", 3.0f}, CConstantCase{".5 * 4", 2.0f}, CConstantCase{"007", 7.0f},
        CConstantCase{"1 < 2", 1.0f}, CConstantCase{"2 <= 1", 0.0f}, CConstantCase{"2 > 1", 1.0f},
        CConstantCase{"1 >= 1", 1.0f}, CConstantCase{"1 = 2", 0.0f}, CConstantCase{"3 == 3", 1.0f},
        CConstantCase{"3 <> 3", 0.0f}, CConstantCase{"3 != 4", 1.0f}, CConstantCase{"!0", 1.0f},
        CConstantCase{"not 2", 0.0f}, CConstantCase{"true and false", 0.0f},
        CConstantCase{"false || true", 1.0f}, CConstantCase{"-(1 + 2)", -3.0f},
        CConstantCase{"sqrt(16)", 4.0f}, CConstantCase{"sqrt(-4)", 0.0f}, CConstantCase{"abs(-3)", 3.0f},
        CConstantCase{"floor(2.5)", 2.0f}, CConstantCase{"ceil(2.1)", 3.0f},
        CConstantCase{"round(2.5)", 3.0f}, CConstantCase{"exp(0) + log(1)", 1.0f},
        CConstantCase{"cos(0) + sin(0) + tan(0)", 1.0f}, CConstantCase{"cosh(0) + sinh(0) + tanh(0)", 1.0f},
        CConstantCase{"min(3, 2) + max(3, 2)", 5.0f}, CConstantCase{"2 +? 3", 5.0f},
        CConstantCase{"99999999999999999999999999999999999999999", INFINITY},
        // Narrowed to the nearest float: just above the largest float is still
        // the largest float; from half a unit in the last place above, infinity.
        CConstantCase{"340282350000000000000000000000000000000", FLT_MAX},
        CConstantCase{"340282356779733661637539395458142568448", INFINITY}));

class InvalidConstantFormulaTest : public testing::TestWithParam<const char*> {};

TEST_P(InvalidConstantFormulaTest, BuildsNothing) {
  const std::unique_ptr<IConstant> constant(CreateConstantFromFormula(GetParam()));
  EXPECT_EQ(constant, nullptr) << GetParam();
}

// A constant has no variable, so "x" is an unknown name wherever it stands. Names are
// case-sensitive, which rules out SIN and Pi, and a library function needs its exact argument
// count. The remainder operator is refused even inside a call, as in "exp(1 % 2)", so a failure
// deep in the tree must reach the top.
INSTANTIATE_TEST_SUITE_P(Rejected, InvalidConstantFormulaTest,
                         testing::Values("x", "1 + x", "sin(x)", "7 % 2", "'text'", "#2001-02-03#", "f(1)",
                                         "min(1)", "sin(1, 2)", "f()", "min(1, 2, 3)", "SIN(1)", "Pi", "",
                                         "1 2", "(1", "exp(1 % 2)"));

TEST(ConstantFormula, BuildsTheDeepestFormulasTheParserAccepts) {
  const int depth = Orrin::Formula::kMaxFormulaTreeDepth;
  // The chain has depth - 1 copies of "1+" and a final 1, so it sums exactly depth ones: a depth
  // of 3 would give "1+1+1" = 3. Because addition groups from the left, every further term adds
  // one level to the tree.
  const std::unique_ptr<IConstant> chain(CreateConstantFromFormula((Repeat("1+", depth - 1) + "1").c_str()));
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->GetValue(), static_cast<float>(depth));
  const int brackets = Orrin::Formula::kMaxFormulaBracketDepth;
  // Brackets have a limit of their own, reached here by nested calls. The innermost abs turns -2
  // into 2 and the outer ones leave it there.
  const std::unique_ptr<IConstant> calls(
      CreateConstantFromFormula((Repeat("abs(", brackets) + "-2" + Repeat(")", brackets)).c_str()));
  ASSERT_NE(calls, nullptr);
  EXPECT_EQ(calls->GetValue(), 2.0f);
}

TEST(ConstantFormula, NullTextBuildsNothing) {
  EXPECT_EQ(CreateConstantFromFormula(nullptr), nullptr);
  // The builder class is called directly as well, so the null check may not live only in the free
  // function.
  EXPECT_EQ(CConstantFormulaBuilder().Parse(nullptr), nullptr);
}

struct CFunctionCase {
  const char* formula;
  // Null is allowed and means that no name in the formula counts as the variable.
  const char* variable;
  std::function<float(float)> expected; // empty: the formula builds nothing
};

class FunctionFormulaTest : public testing::TestWithParam<CFunctionCase> {};

TEST_P(FunctionFormulaTest, Evaluates) {
  const CFunctionCase& c = GetParam();
  const std::unique_ptr<IFunction> function(CreateFunctionFromFormula(c.formula, c.variable));
  // An empty std::function tests as false; the {} in the case list produces one.
  if (!c.expected) {
    EXPECT_EQ(function, nullptr) << c.formula;
    return;
  }
  ASSERT_NE(function, nullptr) << c.formula;
  // The points lie on both sides of zero and of one, so clamps and conditions take both branches:
  // "x > 0 && x < 1" is 1 only at 0.75.
  for (float x : {-2.0f, -0.5f, 0.0f, 0.75f, 3.0f})
    EXPECT_FLOAT_EQ(function->GetValue(x), c.expected(x)) << c.formula << " at " << x;
}

// A library constant wins over a variable of the same name, so "pi" stays pi whatever the
// argument. A variable may contain a dot, and must match in case: "x" is unknown when the variable
// is "X". Minus again binds before the power, so -x^2 + 1 is 5 at -2, not -3.
INSTANTIATE_TEST_SUITE_P(
    Curves, FunctionFormulaTest,
    testing::Values(
        CFunctionCase{"sin(x)", "x", [](float x) { return std::sin(x); }}, CFunctionCase{"sin(x)", "t", {}},
        CFunctionCase{"t*2", "t", [](float t) { return t * 2; }},
        CFunctionCase{"pi", "pi", [](float) { return std::numbers::pi_v<float>; }},
        CFunctionCase{"min(x, 1)", "x", [](float x) { return std::min(x, 1.0f); }},
        CFunctionCase{"min(x)", "x", {}}, CFunctionCase{"sin(x, 1)", "x", {}}, CFunctionCase{"f()", "x", {}},
        CFunctionCase{"sqrt(x)", "x", [](float x) { return x > 0 ? std::sqrt(x) : 0.0f; }},
        CFunctionCase{"-x^2 + 1", "x", [](float x) { return x * x + 1; }},
        CFunctionCase{"x > 0 && x < 1", "x", [](float x) { return x > 0 && x < 1 ? 1.0f : 0.0f; }},
        CFunctionCase{"dsp.input1 * 3", "dsp.input1", [](float x) { return x * 3; }},
        CFunctionCase{"x", nullptr, {}}, CFunctionCase{"x", "X", {}}));

TEST(FunctionFormula, DefaultsToTheVariableX) {
  const std::unique_ptr<IFunction> function(CFunctionFormulaBuilder().Parse("x + 1"));
  ASSERT_NE(function, nullptr);
  EXPECT_FLOAT_EQ(function->GetValue(2.0f), 3.0f);
}

TEST(BinaryFunctionFormula, UsesBothVariables) {
  const std::unique_ptr<IBinaryFunction> surface(CBinaryFunctionFormulaBuilder("u", "v").Parse("u - 2*v"));
  ASSERT_NE(surface, nullptr);
  EXPECT_FLOAT_EQ(surface->GetValue(5.0f, 1.0f), 3.0f);
  // Swapping the arguments gives 1 - 2*5 = -9 instead of 5 - 2*1 = 3, so exchanged variables would
  // show up.
  EXPECT_FLOAT_EQ(surface->GetValue(1.0f, 5.0f), -9.0f);
  const std::unique_ptr<IBinaryFunction> calls(CBinaryFunctionFormulaBuilder().Parse("max(x, y) + abs(-y)"));
  ASSERT_NE(calls, nullptr);
  EXPECT_FLOAT_EQ(calls->GetValue(2.0f, -3.0f), 5.0f);
  EXPECT_EQ(CBinaryFunctionFormulaBuilder().Parse("x + z"), nullptr);
}

// Takes over the iterator and copies its strings into a set, so the tests depend neither on the
// order of the names nor on how long the iterator's strings live. A name reported twice would go
// unnoticed.
std::set<std::string> Names(std::unique_ptr<Orrin::Containers::IConstValueIterator<const char*>> names) {
  std::set<std::string> out;
  for (names->First(); !names->IsEnd(); names->Next())
    out.insert(names->GetCurrent());
  return out;
}

TEST(ParametrizedFormula, ValueParametersStartAtZero) {
  const std::unique_ptr<TIParametrizedFunction<IFunction>> line(
      CreateParametrizedFunctionFromFormula("a*x + b", "x"));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(Names(line->GetParamNames()), (std::set<std::string>{"a", "b"}));
  EXPECT_TRUE(Names(line->GetFunctionParamNames()).empty());
  EXPECT_TRUE(Names(line->GetBinaryFunctionParamNames()).empty());
  // Both parameters are still zero, so 0*5 + 0 = 0.
  EXPECT_EQ(line->Get()->GetValue(5.0f), 0.0f);
  EXPECT_TRUE(line->SetParam("a", 2.0f));
  EXPECT_TRUE(line->SetParam("b", 1.0f));
  EXPECT_FLOAT_EQ(line->Get()->GetValue(5.0f), 11.0f);
  // Refused are an unknown name, a name in the wrong case, null, and the variable itself. The
  // value checked afterwards is still 2*5 + 1 = 11, so a refused call must leave the parameters
  // alone.
  EXPECT_FALSE(line->SetParam("c", 9.0f));
  EXPECT_FALSE(line->SetParam("A", 9.0f));
  EXPECT_FALSE(line->SetParam(nullptr, 9.0f));
  EXPECT_FALSE(line->SetParam("x", 9.0f));
  EXPECT_FLOAT_EQ(line->Get()->GetValue(5.0f), 11.0f);
}

TEST(ParametrizedFormula, EveryOccurrenceOfANameIsSet) {
  const std::unique_ptr<TIParametrizedFunction<IConstant>> square(
      CreateParametrizedConstantFromFormula("a*a"));
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(Names(square->GetParamNames()), (std::set<std::string>{"a"}));
  EXPECT_TRUE(square->SetParam("a", 3.0f));
  // If only one occurrence had been set, the other would still be zero and the product 0 instead
  // of 9.
  EXPECT_FLOAT_EQ(square->Get()->GetValue(), 9.0f);
}

TEST(ParametrizedFormula, FunctionParametersStartAsIdentityAndAverage) {
  const std::unique_ptr<TIParametrizedFunction<IFunction>> formula(
      CreateParametrizedFunctionFromFormula("g(x) + h(x, 2)", "x"));
  ASSERT_NE(formula, nullptr);
  EXPECT_TRUE(Names(formula->GetParamNames()).empty());
  // The number of arguments in the call decides the kind of parameter: one makes g a function, two
  // make h a binary function.
  EXPECT_EQ(Names(formula->GetFunctionParamNames()), (std::set<std::string>{"g"}));
  EXPECT_EQ(Names(formula->GetBinaryFunctionParamNames()), (std::set<std::string>{"h"}));
  // Identity gives g(4) = 4 and the average gives h(4, 2) = 3.
  EXPECT_FLOAT_EQ(formula->Get()->GetValue(4.0f), 4.0f + 3.0f);

  // The argument is a temporary that is gone when the statement ends, so the formula must keep a
  // copy to evaluate later.
  EXPECT_TRUE(formula->SetFunctionParam("g", TFunction<&FunctionsLibrary::Square>()));
  EXPECT_TRUE(formula->SetBinaryFunctionParam("h", TBinaryFunction<&FunctionsLibrary::Product>()));
  EXPECT_FLOAT_EQ(formula->Get()->GetValue(4.0f), 16.0f + 8.0f);
  // The two kinds are looked up separately: a name used with two arguments can't take a
  // one-argument function, nor the reverse.
  EXPECT_FALSE(formula->SetFunctionParam("h", TFunction<&FunctionsLibrary::Square>()));
  EXPECT_FALSE(formula->SetBinaryFunctionParam("g", TBinaryFunction<&FunctionsLibrary::Product>()));
  EXPECT_FALSE(formula->SetFunctionParam(nullptr, TFunction<&FunctionsLibrary::Square>()));
}

TEST(ParametrizedFormula, AFunctionParameterUsedThriceSharesOneCopy) {
  const std::unique_ptr<TIParametrizedFunction<IConstant>> formula(
      CreateParametrizedConstantFromFormula("g(1) + g(2) * g(3)"));
  ASSERT_NE(formula, nullptr);
  EXPECT_FLOAT_EQ(formula->Get()->GetValue(), 7.0f);
  // Set twice: the first copy is released when the second replaces it.
  EXPECT_TRUE(formula->SetFunctionParam("g", TFunction<&FunctionsLibrary::Negate>()));
  EXPECT_TRUE(formula->SetFunctionParam("g", TFunction<&FunctionsLibrary::Square>()));
  // All three calls must see the new function: 1 + 4 * 9 = 37, against 1 + 2 * 3 = 7 with the
  // identity.
  EXPECT_FLOAT_EQ(formula->Get()->GetValue(), 1.0f + 4.0f * 9.0f);

  // A clone holds copies of its own and does not follow later changes.
  const std::unique_ptr<IConstant> clone(formula->Get()->Clone());
  EXPECT_TRUE(formula->SetFunctionParam("g", TFunction<&FunctionsLibrary::Identity>()));
  EXPECT_FLOAT_EQ(formula->Get()->GetValue(), 7.0f);
  EXPECT_FLOAT_EQ(clone->GetValue(), 37.0f);
}

TEST(ParametrizedFormula, LibraryNamesAndVariablesAreNoParameters) {
  const std::unique_ptr<TIParametrizedFunction<IFunction>> formula(
      CreateParametrizedFunctionFromFormula("sin(x) + pi", "x"));
  ASSERT_NE(formula, nullptr);
  EXPECT_TRUE(Names(formula->GetParamNames()).empty());
  EXPECT_TRUE(Names(formula->GetFunctionParamNames()).empty());
  EXPECT_TRUE(Names(formula->GetBinaryFunctionParamNames()).empty());
  EXPECT_FLOAT_EQ(formula->Get()->GetValue(0.0f), std::numbers::pi_v<float>);
}

TEST(ParametrizedFormula, SurfacesTakeTwoVariablesAndParameters) {
  const std::unique_ptr<TIParametrizedFunction<IBinaryFunction>> surface(
      CreateParametrizedBinaryFunctionFromFormula("k*x + y + sin(0)", "x", "y"));
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(Names(surface->GetParamNames()), (std::set<std::string>{"k"}));
  surface->SetParam("k", 10.0f);
  EXPECT_FLOAT_EQ(surface->Get()->GetValue(2.0f, 3.0f), 23.0f);
}

TEST(ParametrizedFormula, OnlyMalformedFormulasBuildNothing) {
  // Unlike the plain builders, these accept unknown names as parameters, so what remains to refuse
  // is a call with no argument or with three, the remainder operator, a text literal, and text
  // that is empty or doesn't parse.
  for (const char* formula : {"f()", "f(1, 2, 3)", "1 % x", "'s' + a", "", "a b"})
    EXPECT_EQ(CreateParametrizedConstantFromFormula(formula), nullptr) << formula;
  EXPECT_EQ(CreateParametrizedConstantFromFormula(nullptr), nullptr);
  // A partially built formula is freed, with the placeholders made so far.
  EXPECT_EQ(CreateParametrizedFunctionFromFormula("a + g(b) + h(c, d) + 'e'", "x"), nullptr);
}

TEST(ParametrizedFormula, TheBuilderCanBeUsedAgain) {
  TParametrizedFunctionFormulaBuilder<IConstant> builder;
  const std::unique_ptr<TIParametrizedFunction<IConstant>> first(builder.Build("a + 1"));
  // The failed build sits between two good ones, so nothing it leaves in the builder may leak into
  // the next. The parameters are set only after the last build, which shows that the results don't
  // depend on the builder's later use.
  EXPECT_EQ(builder.Build("a +"), nullptr);
  const std::unique_ptr<TIParametrizedFunction<IConstant>> second(builder.Build("b * 2"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->SetParam("a", 1.0f);
  second->SetParam("b", 4.0f);
  EXPECT_FLOAT_EQ(first->Get()->GetValue(), 2.0f);
  EXPECT_FLOAT_EQ(second->Get()->GetValue(), 8.0f);
}

// A formula refused before its parse for want of the memory the parse may
// take is no fault of the formula: the builders let the refusal through, said
// as memory, rather than answering as for a formula that is not one. (A child
// process whose address space is bounded a little above what it holds; the
// sanitizers' shadow memory takes no such bound.)
TEST(FormulaBuilders, AFormulaRefusedForMemoryIsNotCalledInvalid) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' address space takes no bound";
#else
  // Grows by two characters while the result still fits, ending at the longest such sum within the
  // limit: a limit of 6 would give "x+x+x", 5 characters.
  std::string formula = "x";
  while (formula.size() + 2 <= std::size_t(Orrin::Formula::kMaxFormulaLength))
    formula += "+x";
  // Output still buffered would be copied into the child by fork and could then be written twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child must leave through _exit on each path; returning would let it run the remaining
  // tests as a second process.
  if (child == 0) {
    long pages = 0;
    // The first field of statm is the size of the address space in pages, hence the multiplication
    // by the page size.
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t held = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
    // Leaves 16 MiB, 16 * 1048576 bytes, above what is already mapped, as both the soft and the
    // hard limit.
    const rlimit space{held + (16u << 20), held + (16u << 20)};
    if (setrlimit(RLIMIT_AS, &space) != 0)
      _exit(4);
    try {
      const std::unique_ptr<IFunction> function(CreateFunctionFromFormula(formula.c_str(), "x"));
      _exit(function ? 1 : 2);
    } catch (const std::bad_alloc& refusal) {
      // Comparing the text separates the deliberate refusal from an ordinary failed allocation,
      // which is a bad_alloc with another message.
      _exit(std::strcmp(refusal.what(), "not enough memory to parse the formula") == 0 ? 0 : 3);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit code, so this must hold before the code is read.
  ASSERT_TRUE(WIFEXITED(status));
  // 1: parsed within the bound; 2: called invalid; 3: refused for memory in
  // other words.
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

TEST(FormulaBuilders, BuiltObjectsRoundTripThroughStorage) {
  Orrin::Runtime::RegisterFrameworkClasses(Orrin::Runtime::GetFactoryRegistry());
  const std::unique_ptr<IFunction> curve(
      CreateFunctionFromFormula("-max(x, 0.5)^2 + sqrt(abs(x)) * (x >= 1)", "x"));
  ASSERT_NE(curve, nullptr);
  const std::unique_ptr<IFunction> loaded = OrrinTest::SaveAndLoad<IFunction>(*curve);
  ASSERT_NE(loaded, nullptr);
  // Compared exactly, with no tolerance, since storage must not change the result. The factor (x
  // >= 1) switches the root term on: 0.7 gives only 0.49, while 4 gives 16 + 2 = 18.
  for (float x : {-2.0f, 0.0f, 0.7f, 1.0f, 4.0f})
    EXPECT_EQ(loaded->GetValue(x), curve->GetValue(x)) << x;

  const std::unique_ptr<IConstant> constant(CreateConstantFromFormula("round(2.5) - !1"));
  ASSERT_NE(constant, nullptr);
  const std::unique_ptr<IConstant> loadedConstant = OrrinTest::SaveAndLoad<IConstant>(*constant);
  ASSERT_NE(loadedConstant, nullptr);
  // round(2.5) is 3 and !1 is 0.
  EXPECT_EQ(loadedConstant->GetValue(), 3.0f);

  const std::unique_ptr<IBinaryFunction> surface(
      CBinaryFunctionFormulaBuilder().Parse("-min(x, y) + cos(y)"));
  ASSERT_NE(surface, nullptr);
  const std::unique_ptr<IBinaryFunction> loadedSurface = OrrinTest::SaveAndLoad<IBinaryFunction>(*surface);
  ASSERT_NE(loadedSurface, nullptr);
  EXPECT_EQ(loadedSurface->GetValue(1.0f, 2.0f), surface->GetValue(1.0f, 2.0f));
}

// The pointers refer to shared instances and own nothing; the test compares addresses, so an equal
// curve in another object would fail.
struct CResponseCurveCase {
  // A plain int, so that the list can also hold numbers beyond the listed curves, such as 13 and
  // -1.
  int code;
  const IFunction* curve;
  const IFunction* inverse;
};

template <FUnary F>
const IFunction* Shared() {
  return &TFunction<F>::GetInstance();
}

class ResponseCurveTest : public testing::TestWithParam<CResponseCurveCase> {};

TEST_P(ResponseCurveTest, GivesTheSharedPair) {
  const IFunction* curve = nullptr;
  const IFunction* inverse = nullptr;
  GetParamValueCurveFunctions(static_cast<EParamValueCurve>(GetParam().code), curve, inverse);
  EXPECT_EQ(curve, GetParam().curve) << "code " << GetParam().code;
  EXPECT_EQ(inverse, GetParam().inverse) << "code " << GetParam().code;
  // Each pair is a curve and its inverse over 0..1.
  for (float x : {0.0f, 0.25f, 0.5f, 1.0f})
    EXPECT_NEAR(inverse->GetValue(curve->GetValue(x)), x, 1e-5f) << "code " << GetParam().code;
}

namespace FLib = FunctionsLibrary;
// The table mirrors around 6: code n and code 12 - n hold the same two curves with their roles
// exchanged. Code 4, for instance, maps 0.25 to 0.5 by the root and back by the square, and code 8
// does the opposite. Codes 3, 6 and 9 are the identity both ways, and so are the out-of-range 13
// and -1. A change to one half of the table therefore needs the matching change in the other.
INSTANTIATE_TEST_SUITE_P(
    Codes, ResponseCurveTest,
    testing::Values(CResponseCurveCase{0, Shared<&FLib::NormLog3>(), Shared<&FLib::NormExp3>()},
                    CResponseCurveCase{1, Shared<&FLib::NormLog2>(), Shared<&FLib::NormExp2>()},
                    CResponseCurveCase{2, Shared<&FLib::NormLog1>(), Shared<&FLib::NormExp1>()},
                    CResponseCurveCase{3, &SharedIdentity(), &SharedIdentity()},
                    CResponseCurveCase{4, Shared<&FLib::SquareRoot>(), Shared<&FLib::Square>()},
                    CResponseCurveCase{5, Shared<&FLib::NormLog>(), Shared<&FLib::NormExp>()},
                    CResponseCurveCase{6, &SharedIdentity(), &SharedIdentity()},
                    CResponseCurveCase{7, Shared<&FLib::NormExp>(), Shared<&FLib::NormLog>()},
                    CResponseCurveCase{8, Shared<&FLib::Square>(), Shared<&FLib::SquareRoot>()},
                    CResponseCurveCase{9, &SharedIdentity(), &SharedIdentity()},
                    CResponseCurveCase{10, Shared<&FLib::NormExp1>(), Shared<&FLib::NormLog1>()},
                    CResponseCurveCase{11, Shared<&FLib::NormExp2>(), Shared<&FLib::NormLog2>()},
                    CResponseCurveCase{12, Shared<&FLib::NormExp3>(), Shared<&FLib::NormLog3>()},
                    CResponseCurveCase{13, &SharedIdentity(), &SharedIdentity()},
                    CResponseCurveCase{-1, &SharedIdentity(), &SharedIdentity()}));

} // namespace
