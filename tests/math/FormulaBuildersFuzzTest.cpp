// Random and mutated formulas from a fixed seed through every builder: no
// crash and no leak (run it in the sanitizer build), and a parametrized formula
// builds exactly when its tree holds nothing unsupported.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "SkinEngine/Formula/FormulaTree.h"
#include "formula/FormulaGenerator.h"
#include "math/LibraryFunctions.h"
#include "math/formula/FormulaBuilders.h"

using namespace Orrin::Math;
using Orrin::Formula::CFormulaNode;
using Orrin::Formula::EFormulaTokenType;
using OrrinTest::CFormulaGenerator;

namespace {

// Whether a parametrized builder can build the tree: no "%", no string or date
// literal, and no call of no or of more than two arguments.
bool Buildable(const CFormulaNode& node) {
  switch (node.GetType()) {
  case EFormulaTokenType::PARAM: // any name, over its IDENT leaf
    return true;
  case EFormulaTokenType::MOD:
  case EFormulaTokenType::STRING:
  case EFormulaTokenType::DATETIME:
    return false;
  case EFormulaTokenType::IDENT:
    if (node.GetChildCount() == 0 || node.GetChildCount() > 2)
      return false;
    break;
  default:
    break;
  }
  for (int i = 0; i < node.GetChildCount(); ++i) {
    if (!Buildable(node.GetChild(i)))
      return false;
  }
  return true;
}

bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Sets every parameter of a parametrized surface, evaluates it and a clone.
void Exercise(TIParametrizedFunction<IBinaryFunction>& surface) {
  const auto values = surface.GetParamNames();
  for (values->First(); !values->IsEnd(); values->Next())
    EXPECT_TRUE(surface.SetParam(values->GetCurrent(), 0.5f));
  const auto functions = surface.GetFunctionParamNames();
  for (functions->First(); !functions->IsEnd(); functions->Next())
    EXPECT_TRUE(surface.SetFunctionParam(functions->GetCurrent(), TFunction<&FunctionsLibrary::Square>()));
  const auto binaries = surface.GetBinaryFunctionParamNames();
  for (binaries->First(); !binaries->IsEnd(); binaries->Next())
    EXPECT_TRUE(
        surface.SetBinaryFunctionParam(binaries->GetCurrent(), TBinaryFunction<&FunctionsLibrary::Sum>()));
  const std::unique_ptr<IBinaryFunction> clone(surface.Get()->Clone());
  EXPECT_TRUE(SameFloat(clone->GetValue(0.25f, -2.0f), surface.Get()->GetValue(0.25f, -2.0f)));
}

void BuildEverything(const std::string& formula) {
  const std::unique_ptr<IConstant> constant(CreateConstantFromFormula(formula.c_str()));
  const std::unique_ptr<TIParametrizedFunction<IConstant>> parametrizedConstant(
      CreateParametrizedConstantFromFormula(formula.c_str()));
  if (constant) {
    // A formula without free names builds the same number either way.
    ASSERT_NE(parametrizedConstant, nullptr) << formula;
    EXPECT_TRUE(SameFloat(constant->GetValue(), parametrizedConstant->Get()->GetValue())) << formula;
  }

  const std::unique_ptr<IFunction> curve(CreateFunctionFromFormula(formula.c_str(), "x"));
  if (curve)
    curve->GetValue(1.5f);

  const std::unique_ptr<TIParametrizedFunction<IBinaryFunction>> surface(
      CreateParametrizedBinaryFunctionFromFormula(formula.c_str(), "x", "y"));
  const Orrin::Formula::CFormulaParseResult parsed = Orrin::Formula::ParseFormula(formula.c_str());
  EXPECT_EQ(surface != nullptr, parsed.IsAccepted() && Buildable(*parsed.GetRoot())) << formula;
  if (surface)
    Exercise(*surface);
}

TEST(FormulaBuildersFuzz, WellFormedFormulas) {
  CFormulaGenerator generator(4242);
  for (int i = 0; i < 1500; ++i)
    BuildEverything(generator.Formula());
}

TEST(FormulaBuildersFuzz, MutatedFormulas) {
  CFormulaGenerator generator(99);
  for (int i = 0; i < 1500; ++i)
    BuildEverything(generator.Mutate(generator.Formula()));
}

TEST(FormulaBuildersFuzz, RandomBytes) {
  CFormulaGenerator generator(123);
  for (int i = 0; i < 500; ++i)
    BuildEverything(generator.Bytes());
}

} // namespace
