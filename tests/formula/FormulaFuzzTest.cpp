// Random and mutated formulas from a fixed seed: the parser never crashes or
// leaks (run it in the sanitizer build), every accepted tree has the shapes the
// builders rely on, and every well-formed formula is accepted with a tree that
// survives printing and parsing again.

#include "SkinEngine/Formula/FormulaTree.h"
#include "formula/FormulaGenerator.h"

#include <gtest/gtest.h>

#include <string>

namespace Orrin::Formula {
namespace {

using OrrinTest::CFormulaGenerator;
using OrrinTest::Concat;
using T = EFormulaTokenType;

bool IsBinary(T type) { return type >= T::OR && type <= T::POW; }

// The shapes that the builders rely on, checked over the whole tree.
void ExpectWellShaped(const CFormulaNode& node, const std::string& formula) {
  const int children = node.GetChildCount();
  switch (node.GetType()) {
  case T::PARAM:
    ASSERT_EQ(children, 1) << formula;
    EXPECT_EQ(node.GetText(), "PARAM");
    EXPECT_EQ(node.GetChild(0).GetType(), T::IDENT) << formula;
    EXPECT_EQ(node.GetChild(0).GetChildCount(), 0) << formula;
    return;
  case T::NEGATE:
    EXPECT_EQ(node.GetText(), "NEGATE");
    ASSERT_EQ(children, 1) << formula;
    break;
  case T::NOT:
    EXPECT_TRUE(node.GetText() == "!" || node.GetText() == "not") << formula;
    ASSERT_EQ(children, 1) << formula;
    break;
  case T::IDENT:
    EXPECT_FALSE(node.GetText().empty()) << formula;
    break;
  case T::INTEGER:
  case T::FLOAT:
  case T::BOOLEAN:
  case T::STRING:
  case T::DATETIME:
    EXPECT_EQ(children, 0) << formula;
    EXPECT_FALSE(node.GetText().empty()) << formula;
    break;
  default:
    ASSERT_TRUE(IsBinary(node.GetType()))
        << "node type " << static_cast<int>(node.GetType()) << " in " << formula;
    ASSERT_EQ(children, 2) << formula;
    break;
  }
  for (int i = 0; i < children; ++i)
    ExpectWellShaped(node.GetChild(i), formula);
}

// Prints a tree back as a formula, bracketing every operand, so that parsing
// the text again must give the same tree.
std::string Print(const CFormulaNode& node) {
  switch (node.GetType()) {
  case T::PARAM:
    return node.GetChild(0).GetText();
  case T::NEGATE:
    return Concat("-(", Print(node.GetChild(0)), ")");
  case T::NOT:
    return Concat(node.GetText(), " (", Print(node.GetChild(0)), ")");
  case T::IDENT: {
    std::string call = node.GetText() + "(";
    for (int i = 0; i < node.GetChildCount(); ++i)
      call += Concat(i > 0 ? ", " : "", Print(node.GetChild(i)));
    return call + ")";
  }
  default:
    if (IsBinary(node.GetType()))
      return Concat("(", Print(node.GetChild(0)), ") ", node.GetText(), " (", Print(node.GetChild(1)), ")");
    return node.GetText();
  }
}

bool SameTree(const CFormulaNode& a, const CFormulaNode& b) {
  if (a.GetType() != b.GetType() || a.GetText() != b.GetText() || a.GetChildCount() != b.GetChildCount())
    return false;
  for (int i = 0; i < a.GetChildCount(); ++i)
    if (!SameTree(a.GetChild(i), b.GetChild(i)))
      return false;
  return true;
}

// The acceptance rule: exactly the formulas without a syntax error.
void ExpectConsistent(const std::string& formula, const CFormulaParseResult& result) {
  EXPECT_EQ(result.IsAccepted(), result.GetSyntaxErrorCount() == 0) << formula;
  if (result.IsAccepted())
    ExpectWellShaped(*result.GetRoot(), formula);
  else
    EXPECT_FALSE(result.GetDiagnostics().empty()) << formula;
}

TEST(FormulaFuzz, WellFormedFormulasAreAcceptedAndReprintable) {
  CFormulaGenerator generator(20240601);
  for (int i = 0; i < 3000; ++i) {
    const std::string formula = generator.Formula();
    const CFormulaParseResult result = ParseFormula(formula.c_str());
    ASSERT_TRUE(result.IsAccepted()) << formula;
    EXPECT_EQ(result.GetLexicalErrorCount(), 0) << formula;
    ExpectWellShaped(*result.GetRoot(), formula);

    const std::string printed = Print(*result.GetRoot());
    const CFormulaParseResult again = ParseFormula(printed.c_str());
    ASSERT_TRUE(again.IsAccepted()) << printed;
    EXPECT_TRUE(SameTree(*result.GetRoot(), *again.GetRoot())) << formula << "\nprinted: " << printed;
  }
}

TEST(FormulaFuzz, MutatedFormulasNeverBreakTheParser) {
  CFormulaGenerator generator(77);
  int accepted = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string formula = generator.Mutate(generator.Formula());
    const CFormulaParseResult result = ParseFormula(formula.c_str());
    ExpectConsistent(formula, result);
    accepted += result.IsAccepted() ? 1 : 0;
  }
  // Both outcomes occur: the mutations exercise recovery as well as rejection.
  EXPECT_GT(accepted, 100);
  EXPECT_LT(accepted, 2900);
}

TEST(FormulaFuzz, RandomBytesNeverBreakTheParser) {
  CFormulaGenerator generator(5);
  for (int i = 0; i < 2000; ++i) {
    const std::string formula = generator.Bytes();
    ExpectConsistent(formula, ParseFormula(formula.c_str()));
  }
}

} // namespace
} // namespace Orrin::Formula
