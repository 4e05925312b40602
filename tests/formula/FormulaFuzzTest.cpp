// Random and mutated formulas from a fixed seed: the parser never crashes or
// leaks (run it in the sanitizer build), every accepted tree has the shapes the
// builders rely on, and every well-formed formula is accepted with a tree that
// survives printing and parsing again.

#include "SkinEngine/Formula/FormulaTree.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace Orrin::Formula {
namespace {

using T = EFormulaTokenType;

class CFormulaGenerator {
public:
  explicit CFormulaGenerator(unsigned seed) : m_random(seed) {}

  std::string Formula() { return Expression(0); }

  // Inserts, deletes or replaces a few bytes; replacements come from the
  // formula alphabet or are any byte but NUL.
  std::string Mutate(std::string text) {
    static const std::string alphabet = "()+-*/%^<>=!&|,.'#\\ \t\nxyz019_$eortnu";
    const int edits = Pick(1, 4);
    for (int i = 0; i < edits; ++i) {
      const size_t at = text.empty() ? 0 : static_cast<size_t>(Pick(0, static_cast<int>(text.size()) - 1));
      const char c = Pick(0, 3) == 0
                         ? static_cast<char>(Pick(1, 255))
                         : alphabet[static_cast<size_t>(Pick(0, static_cast<int>(alphabet.size()) - 1))];
      switch (Pick(0, 2)) {
      case 0:
        text.insert(at, 1, c);
        break;
      case 1:
        if (!text.empty())
          text.erase(at, 1);
        break;
      default:
        if (!text.empty())
          text[at] = c;
        break;
      }
    }
    return text;
  }

  std::string Bytes() {
    std::string text(static_cast<size_t>(Pick(0, 40)), ' ');
    for (char& c : text)
      c = static_cast<char>(Pick(1, 255));
    return text;
  }

private:
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

  std::string Space() {
    static const char* spaces[] = {"", "", "", " ", "\t", "\r\n", "  "};
    return spaces[Pick(0, 6)];
  }

  std::string Expression(int depth) {
    static const char* operators[] = {"||", "or", "&&", "and", "==", "=", "!=", "<>", "<",
                                      "<=", ">",  ">=", "+",   "-",  "*", "/",  "%",  "^"};
    std::string text = Unary(depth);
    const int count = depth > 3 ? 0 : Pick(0, 3);
    for (int i = 0; i < count; ++i) {
      const std::string op = operators[Pick(0, 17)];
      // A keyword needs spaces around it so as not to merge with its operands.
      const bool keyword = op == "or" || op == "and";
      text += (keyword ? " " : Space()) + op + (keyword ? " " : Space()) + Unary(depth);
    }
    return text;
  }

  std::string Unary(int depth) {
    switch (Pick(0, 5)) {
    case 0:
      return "-" + Space() + Primary(depth);
    case 1:
      return (Pick(0, 1) == 0 ? "!" : "not ") + Primary(depth);
    default:
      return Primary(depth);
    }
  }

  std::string Primary(int depth) {
    if (depth < 4 && Pick(0, 4) == 0)
      return "(" + Space() + Expression(depth + 1) + Space() + ")";
    switch (Pick(0, 8)) {
    case 0:
      return std::to_string(Pick(0, 1000));
    case 1:
      return std::to_string(Pick(0, 99)) + "." + std::to_string(Pick(0, 99));
    case 2:
      return "." + std::to_string(Pick(0, 9));
    case 3:
      return Pick(0, 1) == 0 ? "true" : "false";
    case 4:
      return Pick(0, 1) == 0 ? "'a\\'b \\u00Ff'" : "#2001-02-03 04:05#";
    case 5:
    case 6:
      if (depth < 4) {
        std::string call = Name() + Space() + "(";
        const int arguments = Pick(0, 3);
        for (int i = 0; i < arguments; ++i)
          call += (i > 0 ? "," + Space() : "") + Expression(depth + 1);
        return call + ")";
      }
      return Name();
    default:
      return Name();
    }
  }

  std::string Name() {
    static const char* names[] = {"x",     "y",     "a.b", "$v",         "_t1",
                                  "notes", "order", "sin", "dsp.input1", "True"};
    return names[Pick(0, 9)];
  }

  std::mt19937 m_random;
};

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
    return "-(" + Print(node.GetChild(0)) + ")";
  case T::NOT:
    return node.GetText() + " (" + Print(node.GetChild(0)) + ")";
  case T::IDENT: {
    std::string call = node.GetText() + "(";
    for (int i = 0; i < node.GetChildCount(); ++i)
      call += (i > 0 ? ", " : "") + Print(node.GetChild(i));
    return call + ")";
  }
  default:
    if (IsBinary(node.GetType()))
      return "(" + Print(node.GetChild(0)) + ") " + node.GetText() + " (" + Print(node.GetChild(1)) + ")";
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
