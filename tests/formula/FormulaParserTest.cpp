/*
 * Checks what ParseFormula makes of a formula text: the tree, the error counts, the diagnostics
 * and the limits it keeps. The tree checks are tables of formula and expected text; one
 * parameterized test turns the parsed tree into a string and compares the two, with the word
 * "rejected" standing for a refused formula. The later tests read the parse result directly, where
 * counts and messages matter. The last two reduce a whole parse to one string, so that repeated,
 * reordered and concurrent parses can be compared with a first run.
 */
#include "SkinEngine/Formula/FormulaTree.h"
#include "formula/FormulaGenerator.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace Orrin::Formula {
namespace {

using OrrinTest::Repeat;

// The names are the first half of what Render writes for a node, so the expected trees in the
// tables depend on their exact spelling. The switch has no default, which lets a compiler warn
// when an enumerator is added without a name here.
const char* TypeName(EFormulaTokenType type) {
  switch (type) {
  case EFormulaTokenType::PARAM:
    return "PARAM";
  case EFormulaTokenType::NEGATE:
    return "NEGATE";
  case EFormulaTokenType::STRING:
    return "STRING";
  case EFormulaTokenType::OR:
    return "OR";
  case EFormulaTokenType::AND:
    return "AND";
  case EFormulaTokenType::EQUALS:
    return "EQUALS";
  case EFormulaTokenType::NOTEQUALS:
    return "NOTEQUALS";
  case EFormulaTokenType::LTH:
    return "LTH";
  case EFormulaTokenType::LTEQ:
    return "LTEQ";
  case EFormulaTokenType::GT:
    return "GT";
  case EFormulaTokenType::GTEQ:
    return "GTEQ";
  case EFormulaTokenType::PLUS:
    return "PLUS";
  case EFormulaTokenType::MINUS:
    return "MINUS";
  case EFormulaTokenType::MULT:
    return "MULT";
  case EFormulaTokenType::DIV:
    return "DIV";
  case EFormulaTokenType::MOD:
    return "MOD";
  case EFormulaTokenType::POW:
    return "POW";
  case EFormulaTokenType::NOT:
    return "NOT";
  case EFormulaTokenType::INTEGER:
    return "INTEGER";
  case EFormulaTokenType::FLOAT:
    return "FLOAT";
  case EFormulaTokenType::DATETIME:
    return "DATETIME";
  case EFormulaTokenType::BOOLEAN:
    return "BOOLEAN";
  case EFormulaTokenType::IDENT:
    return "IDENT";
  }
  return "?";
}

// TYPE:text, followed by the children in brackets when there are any.
std::string Render(const CFormulaNode& node) {
  // The node's own text follows its type, which tells spellings of one operator apart: "a = b"
  // gives EQUALS:= and "a == b" gives EQUALS:==.
  std::string out = std::string(TypeName(node.GetType())) + ":" + node.GetText();
  if (node.GetChildCount() > 0) {
    out += "(";
    // Children are rendered recursively from left to right, so operand order is part of the
    // comparison. For "1+2" the string grows from "PLUS:+(" to "PLUS:+(INTEGER:1" and then to
    // "PLUS:+(INTEGER:1,INTEGER:2)".
    for (int i = 0; i < node.GetChildCount(); ++i)
      out.append(i > 0 ? "," : "").append(Render(node.GetChild(i)));
    out += ")";
  }
  return out;
}

std::string RenderFormula(const char* text) {
  const CFormulaParseResult result = ParseFormula(text);
  // The root is dereferenced only for an accepted result. "rejected" cannot be confused with a
  // tree, because a rendered tree has a colon after its type name.
  return result.IsAccepted() ? Render(*result.GetRoot()) : "rejected";
}

struct STreeCase {
  const char* formula;
  const char* tree;
};

class FormulaTreeTest : public testing::TestWithParam<STreeCase> {};

TEST_P(FormulaTreeTest, BuildsTheTree) {
  // The left side is a std::string, so the contents are compared and not the pointers. The formula
  // is added to the message because the comparison itself shows only the two trees.
  EXPECT_EQ(RenderFormula(GetParam().formula), GetParam().tree) << "formula: " << GetParam().formula;
}

// The nesting of the expected text shows which operator binds tighter and which side groups first.
// Powers group from the left here: "2^3^2" is (2^3)^2, that is 64, and not 2^9 = 512. Comparisons
// bind tighter than equality, so "1 < 2 = 2 > 1" compares two comparison results.
const STreeCase kPrecedenceAndAssociativity[] = {
    {"1+2*3", "PLUS:+(INTEGER:1,MULT:*(INTEGER:2,INTEGER:3))"},
    {"(1+2)*3", "MULT:*(PLUS:+(INTEGER:1,INTEGER:2),INTEGER:3)"},
    {"8/4/2", "DIV:/(DIV:/(INTEGER:8,INTEGER:4),INTEGER:2)"},
    {"2^3^2", "POW:^(POW:^(INTEGER:2,INTEGER:3),INTEGER:2)"},
    {"a - b - c", "MINUS:-(MINUS:-(PARAM:PARAM(IDENT:a),PARAM:PARAM(IDENT:b)),PARAM:PARAM(IDENT:c))"},
    {"a || b && c", "OR:||(PARAM:PARAM(IDENT:a),AND:&&(PARAM:PARAM(IDENT:b),PARAM:PARAM(IDENT:c)))"},
    {"a or b and c", "OR:or(PARAM:PARAM(IDENT:a),AND:and(PARAM:PARAM(IDENT:b),PARAM:PARAM(IDENT:c)))"},
    {"a = b == c", "EQUALS:==(EQUALS:=(PARAM:PARAM(IDENT:a),PARAM:PARAM(IDENT:b)),PARAM:PARAM(IDENT:c))"},
    {"1 < 2 = 2 > 1", "EQUALS:=(LTH:<(INTEGER:1,INTEGER:2),GT:>(INTEGER:2,INTEGER:1))"},
    {"1 <= 2 != 3 >= 4", "NOTEQUALS:!=(LTEQ:<=(INTEGER:1,INTEGER:2),GTEQ:>=(INTEGER:3,INTEGER:4))"},
    {"a <> b", "NOTEQUALS:<>(PARAM:PARAM(IDENT:a),PARAM:PARAM(IDENT:b))"},
    {"a != b", "NOTEQUALS:!=(PARAM:PARAM(IDENT:a),PARAM:PARAM(IDENT:b))"},
    {"7 % 3 * 2", "MULT:*(MOD:%(INTEGER:7,INTEGER:3),INTEGER:2)"},
    // A single '|' is a lexical error: the lexer skips it and what follows it.
    {"1 + 2 < 3 * 4 && 5 | 6",
     "AND:&&(LTH:<(PLUS:+(INTEGER:1,INTEGER:2),MULT:*(INTEGER:3,INTEGER:4)),INTEGER:5)"},
    {"1 + 2 < 3 * 4 && 5 || 6",
     "OR:||(AND:&&(LTH:<(PLUS:+(INTEGER:1,INTEGER:2),MULT:*(INTEGER:3,INTEGER:4)),INTEGER:5),INTEGER:6)"},
};
// GoogleTest numbers the rows from 0 under this prefix, so inserting a row in the middle of a
// table renumbers the test cases after it.
INSTANTIATE_TEST_SUITE_P(Precedence, FormulaTreeTest, testing::ValuesIn(kPrecedenceAndAssociativity));

// A sign binds tighter than a power, so "-2^2" is (-2)^2. An operand takes one unary operator; a
// second one needs brackets, which is why "-(-x)" has a tree and "--x" has none.
const STreeCase kUnaryOperators[] = {
    {"-x^2", "POW:^(NEGATE:NEGATE(PARAM:PARAM(IDENT:x)),INTEGER:2)"},
    {"-2^2", "POW:^(NEGATE:NEGATE(INTEGER:2),INTEGER:2)"},
    {"not x", "NOT:not(PARAM:PARAM(IDENT:x))"},
    {"!x", "NOT:!(PARAM:PARAM(IDENT:x))"},
    {"!a = b", "EQUALS:=(NOT:!(PARAM:PARAM(IDENT:a)),PARAM:PARAM(IDENT:b))"},
    {"-(-x)", "NEGATE:NEGATE(NEGATE:NEGATE(PARAM:PARAM(IDENT:x)))"},
    {"2^-1", "POW:^(INTEGER:2,NEGATE:NEGATE(INTEGER:1))"},
    {"3*-x", "MULT:*(INTEGER:3,NEGATE:NEGATE(PARAM:PARAM(IDENT:x)))"},
    {"a<-1", "LTH:<(PARAM:PARAM(IDENT:a),NEGATE:NEGATE(INTEGER:1))"},
    {"-sin(x)", "NEGATE:NEGATE(IDENT:sin(PARAM:PARAM(IDENT:x)))"},
    {"--x", "rejected"},
    {"-!x", "rejected"},
    {"!-x", "rejected"},
    {"- -1", "rejected"},
    {"!!x", "rejected"},
};
INSTANTIATE_TEST_SUITE_P(Unary, FormulaTreeTest, testing::ValuesIn(kUnaryOperators));

// A bare name is a PARAM node around an IDENT, while a call is an IDENT node with its arguments as
// children; hence "f()" is a lone IDENT:f. Brackets leave no node behind. Literals keep their
// source text, with quotes, escapes and leading zeros: "007" stays 007.
const STreeCase kOperandsAndCalls[] = {
    {"sin(x)", "IDENT:sin(PARAM:PARAM(IDENT:x))"},
    {"sin (x)", "IDENT:sin(PARAM:PARAM(IDENT:x))"},
    {"min(a, b)", "IDENT:min(PARAM:PARAM(IDENT:a),PARAM:PARAM(IDENT:b))"},
    {"f()", "IDENT:f"},
    {"f(-1, !x, (2), g(3))",
     "IDENT:f(NEGATE:NEGATE(INTEGER:1),NOT:!(PARAM:PARAM(IDENT:x)),INTEGER:2,IDENT:g(INTEGER:3))"},
    {"x.y$z_1", "PARAM:PARAM(IDENT:x.y$z_1)"},
    {"dsp.input1", "PARAM:PARAM(IDENT:dsp.input1)"},
    {"$a", "PARAM:PARAM(IDENT:$a)"},
    {"_", "PARAM:PARAM(IDENT:_)"},
    {"'it\\'s'", "STRING:'it\\'s'"},
    {"'tab\\t, quote \\', \\\\ and \\u00e9 @;'", "STRING:'tab\\t, quote \\', \\\\ and \\u00e9 @;'"},
    {"#1999-12-31 23:59#", "DATETIME:#1999-12-31 23:59#"},
    {"#a\nb'c#", "DATETIME:#a\nb'c#"},
    // DEL and bytes above 0x7F may stand in a string.
    {"'caf\xc3\xa9 \x7f\\u00E9'", "STRING:'caf\xc3\xa9 \x7f\\u00E9'"},
    {".5", "FLOAT:.5"},
    {"12.25", "FLOAT:12.25"},
    {"007", "INTEGER:007"},
    {"true", "BOOLEAN:true"},
    {"false", "BOOLEAN:false"},
    {"\t( 1 )\r\n", "INTEGER:1"},
};
INSTANTIATE_TEST_SUITE_P(Operands, FormulaTreeTest, testing::ValuesIn(kOperandsAndCalls));

// Lower-case keywords only, and the longest match wins.
const STreeCase kKeywordsAndIdentifiers[] = {
    {"order", "PARAM:PARAM(IDENT:order)"},
    {"android", "PARAM:PARAM(IDENT:android)"},
    {"notes", "PARAM:PARAM(IDENT:notes)"},
    {"nota", "PARAM:PARAM(IDENT:nota)"},
    {"notx", "PARAM:PARAM(IDENT:notx)"},
    {"trueness", "PARAM:PARAM(IDENT:trueness)"},
    {"true.x", "PARAM:PARAM(IDENT:true.x)"},
    {"falsey", "PARAM:PARAM(IDENT:falsey)"},
    {"OR", "PARAM:PARAM(IDENT:OR)"},
    {"True", "PARAM:PARAM(IDENT:True)"},
    {"NOT", "PARAM:PARAM(IDENT:NOT)"},
    {"or", "rejected"},
    {"a and not b", "AND:and(PARAM:PARAM(IDENT:a),NOT:not(PARAM:PARAM(IDENT:b)))"},
};
INSTANTIATE_TEST_SUITE_P(Keywords, FormulaTreeTest, testing::ValuesIn(kKeywordsAndIdentifiers));

// Lexical errors are recovered by the lexer and do not reject the formula.
const STreeCase kLexicalRecovery[] = {
    {"2 +? 3", "PLUS:+(INTEGER:2,INTEGER:3)"},
    {"1.+2", "INTEGER:2"},
    {"5 .", "INTEGER:5"},
    {"x + \"y\"", "PLUS:+(PARAM:PARAM(IDENT:x),PARAM:PARAM(IDENT:y))"},
    {"a\x80 + \xff b", "PLUS:+(PARAM:PARAM(IDENT:a),PARAM:PARAM(IDENT:b))"},
    {"{[1]}", "INTEGER:1"},
    // Every character that begins no token is skipped on its own.
    {"1 ;+: 2`~@\\\x01\x7f", "PLUS:+(INTEGER:1,INTEGER:2)"},
    {"1\v+\x1b 2", "PLUS:+(INTEGER:1,INTEGER:2)"},
    {"a & b", "PARAM:PARAM(IDENT:a)"},
};
// How much is lost depends on the error: "2 +? 3" loses only the question mark, while "a & b"
// loses the b as well. In "5 ." the blank has already ended the integer, so 5 survives; "5." in
// the table of syntax errors leaves no operand.
INSTANTIATE_TEST_SUITE_P(LexicalRecovery, FormulaTreeTest, testing::ValuesIn(kLexicalRecovery));

// Syntax errors reject the formula.
const STreeCase kSyntaxErrors[] = {
    {"", "rejected"},          {" \t\r\n\f", "rejected"}, {"1 2", "rejected"},    {"(1", "rejected"},
    {"1)", "rejected"},        {"1 +", "rejected"},       {"f(1,)", "rejected"},  {"f(,1)", "rejected"},
    {"x y", "rejected"},       {"x 1", "rejected"},       {"x !y", "rejected"},   {"1x", "rejected"},
    {"'a", "rejected"},        {"5.", "rejected"},        {"a =< b", "rejected"}, {"1 < = 2", "rejected"},
    {"()", "rejected"},        {"'a\tb'", "rejected"},    {"#open", "rejected"},  {"'\\q'", "rejected"},
    {"'\\u12g4'", "rejected"}, {"x(", "rejected"},        {"1 +* 2", "rejected"},
};
INSTANTIATE_TEST_SUITE_P(SyntaxErrors, FormulaTreeTest, testing::ValuesIn(kSyntaxErrors));

TEST(FormulaParser, NullTextIsRejected) {
  const CFormulaParseResult result = ParseFormula(nullptr);
  EXPECT_FALSE(result.IsAccepted());
  EXPECT_EQ(result.GetRoot(), nullptr);
}

// The question mark is dropped by the lexer, so the parser sees a sound "2 + 3" and counts
// nothing. In "1 2" both numbers are sound tokens and only the parser objects.
TEST(FormulaParser, CountsLexicalAndSyntaxErrorsApart) {
  const CFormulaParseResult recovered = ParseFormula("2 +? 3");
  EXPECT_TRUE(recovered.IsAccepted());
  EXPECT_EQ(recovered.GetLexicalErrorCount(), 1);
  EXPECT_EQ(recovered.GetSyntaxErrorCount(), 0);

  const CFormulaParseResult rejected = ParseFormula("1 2");
  EXPECT_FALSE(rejected.IsAccepted());
  EXPECT_EQ(rejected.GetLexicalErrorCount(), 0);
  EXPECT_GT(rejected.GetSyntaxErrorCount(), 0);
}

TEST(FormulaParser, CollectsDiagnosticsInsteadOfPrintingThem) {
  // The capture has to start before the parses and be ended by GetCapturedStderr, since GoogleTest
  // allows only one capture of a stream at a time.
  testing::internal::CaptureStderr();
  const CFormulaParseResult dropped = ParseFormula("5.");
  const CFormulaParseResult strange = ParseFormula("1 ? (2");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  ASSERT_FALSE(dropped.GetDiagnostics().empty());
  EXPECT_NE(dropped.GetDiagnostics().front().find("Early exit"), std::string::npos);
  // One lexical and one syntax message are expected. The assertion ends the test on another count,
  // before the indexing below could go past the end.
  ASSERT_EQ(strange.GetDiagnostics().size(), 2u);
  EXPECT_EQ(strange.GetDiagnostics()[0],
            "Lexical error (No viable alternative) at line 1, column 3: character '?'");
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(strange.GetDiagnostics()[1].rfind("Syntax error", 0), 0u) << strange.GetDiagnostics()[1];
  // Columns count from 1 in the original text, the skipped question mark included: in "1 ? (2" the
  // bracket is the fifth character.
  EXPECT_NE(strange.GetDiagnostics()[1].find("at line 1, column 5: '('"), std::string::npos);
}

// The lexer names its errors by their kind.
TEST(FormulaParser, NamesLexicalErrorsByTheirKind) {
  const struct {
    const char* formula;
    const char* diagnostic;
  } cases[] = {
      {"'\\u12g4'", "Lexical error (Mismatched set) at line 1, column 6: character 'g'"},
      {"1.+2", "Lexical error (Early exit) at line 1, column 3: character '+'"},
      {"5 .", "Lexical error (Early exit) at the end of the formula"},
      {"5.", "Lexical error (Early exit) at the end of the formula"},
      {"2 +? 3", "Lexical error (No viable alternative) at line 1, column 4: character '?'"},
  };
  for (const auto& c : cases) {
    const CFormulaParseResult result = ParseFormula(c.formula);
    ASSERT_FALSE(result.GetDiagnostics().empty()) << c.formula;
    // Only the first message is compared, because a formula such as "5." is also rejected and may
    // add a syntax error after the lexical one.
    EXPECT_EQ(result.GetDiagnostics().front(), c.diagnostic) << c.formula;
  }
}

TEST(FormulaParser, ParsesTheTextOnlyUpToTheFirstNul) {
  // The array holds more text after the NUL, but the pointer passed on carries no length. The
  // escape ends at the plus sign; an octal digit directly after \0 would become part of it.
  const char text[] = "1+2\0+3";
  EXPECT_EQ(RenderFormula(text), "PLUS:+(INTEGER:1,INTEGER:2)");
}

TEST(FormulaParser, AcceptsNestingUpToTheLimits) {
  const int brackets = kMaxFormulaBracketDepth;
  // Brackets add no tree nodes, so this reaches the bracket limit with a tree of a single node.
  EXPECT_EQ(RenderFormula((Repeat("(", brackets) + "1" + Repeat(")", brackets)).c_str()), "INTEGER:1");
  // A chain of n operators is a tree n + 1 deep.
  const std::string chain = Repeat("1+", kMaxFormulaTreeDepth - 1) + "1";
  // The limit itself is still allowed: with a depth limit of 4 the chain would be "1+1+1+1", three
  // operators and a tree 4 deep.
  EXPECT_TRUE(ParseFormula(chain.c_str()).IsAccepted());
}

TEST(FormulaParser, RejectsDeeperNestingWithoutExhaustingTheStack) {
  const int brackets = kMaxFormulaBracketDepth + 1;
  const CFormulaParseResult nested =
      ParseFormula((Repeat("(", brackets) + "1" + Repeat(")", brackets)).c_str());
  EXPECT_FALSE(nested.IsAccepted());
  ASSERT_FALSE(nested.GetDiagnostics().empty());

  // As deep as a formula of the longest length allows.
  const int deepest = kMaxFormulaLength / 2;
  // Two characters per call keep the text within the length limit, so the length check does not
  // answer first. Unclosed calls are no formula at any depth; what counts is that the parse
  // returns.
  EXPECT_FALSE(ParseFormula(Repeat("f(", deepest).c_str()).IsAccepted());
  EXPECT_FALSE(ParseFormula((Repeat("1+", kMaxFormulaTreeDepth) + "1").c_str()).IsAccepted());
  EXPECT_FALSE(ParseFormula((Repeat("x^", deepest - 1) + "x").c_str()).IsAccepted());
}

// A text longer than the limit is rejected before it is lexed: its tokens
// would take hundreds of bytes of the recognizers' memory per character.
TEST(FormulaParser, RejectsTextsLongerThanTheLimitBeforeLexingThem) {
  // As many tokens as characters: the blanks are tokens too.
  const std::string blanks = "1" + std::string(kMaxFormulaLength - 1, ' ');
  // The digit and the blanks together are exactly as long as the limit, which is still accepted;
  // the first text below adds one blank to it.
  EXPECT_TRUE(ParseFormula(blanks.c_str()).IsAccepted());
  const std::string message = "The formula is longer than " + std::to_string(kMaxFormulaLength) + " characters";
  for (const std::string& text : {blanks + " ", Repeat("1+", kMaxFormulaLength / 2) + "1",
                                  "1" + std::string(10 << 20, ' '), Repeat("1+", 5 << 20) + "1"}) {
    const CFormulaParseResult result = ParseFormula(text.c_str());
    EXPECT_FALSE(result.IsAccepted()) << text.size();
    // A refusal for length counts as neither kind of error, so a caller has to look at IsAccepted
    // and not at the counts alone.
    EXPECT_EQ(result.GetLexicalErrorCount() + result.GetSyntaxErrorCount(), 0);
    EXPECT_EQ(std::vector<std::string>{message}, result.GetDiagnostics()) << text.size();
  }
}

// What a parse gives, diagnostics and error counts included.
std::string Outcome(const char* text) {
  const CFormulaParseResult result = ParseFormula(text);
  // RenderFormula parses the text a second time, so the tree in the string comes from a different
  // parse than the counts and diagnostics.
  std::string out = RenderFormula(text) + " lexical " + std::to_string(result.GetLexicalErrorCount()) +
                    " syntax " + std::to_string(result.GetSyntaxErrorCount());
  for (const std::string& line : result.GetDiagnostics())
    out += "\n" + line;
  return out;
}

// The parser's runtime objects serve one formula after another: what a
// formula gives does not depend on what was parsed before it, errors and
// rejections included, nor on how many formulas went before.
TEST(FormulaParser, AParseDoesNotDependOnTheFormulasBeforeIt) {
  std::vector<std::string> formulas = {"1+2",     "2 +? 3",  "1 2",        "'\\u12g4'", "5.",       "(1",
                                       "sin(x)", "f(1,)",   "#1999-12-31#", "x y",        "-x^2",     "1 ? (2",
                                       Repeat("(", kMaxFormulaBracketDepth + 1) + "1", "a <> b", ""};
  OrrinTest::CFormulaGenerator generator(5);
  for (int i = 0; i < 300; ++i)
    formulas.push_back(i % 2 ? generator.Formula() : generator.Mutate(generator.Formula()));
  std::vector<std::string> forward;
  for (const std::string& formula : formulas)
    forward.push_back(Outcome(formula.c_str()));
  // The index is tested before it is decremented, so the loop ends after element 0 without
  // wrapping the unsigned value. Going backwards gives the formulas other predecessors than in the
  // first run.
  for (size_t i = formulas.size(); i-- > 0;)
    EXPECT_EQ(Outcome(formulas[i].c_str()), forward[i]) << formulas[i];
  // Each alone, after a long run of others.
  for (size_t i = 0; i < formulas.size(); i += 17) {
    // The 50 formulas after number i are parsed, wrapping at the end of the list. With 315
    // formulas, i = 306 runs 307 to 314 and then 0 to 41, so the formula itself is not among them.
    for (int k = 0; k < 50; ++k)
      ParseFormula(formulas[(i + 1 + size_t(k)) % formulas.size()].c_str());
    EXPECT_EQ(Outcome(formulas[i].c_str()), forward[i]) << formulas[i];
  }
}

TEST(FormulaParser, ThreadsMayParseAtOnce) {
  OrrinTest::CFormulaGenerator generator(11);
  std::vector<std::string> formulas;
  for (int i = 0; i < 200; ++i)
    formulas.push_back(i % 3 ? generator.Formula() : generator.Mutate(generator.Formula()));
  // The expected outcomes are computed before any thread starts; afterwards the threads only read
  // them and the formulas.
  std::vector<std::string> expected;
  for (const std::string& formula : formulas)
    expected.push_back(Outcome(formula.c_str()));
  std::vector<std::thread> threads;
  // Each thread counts in its own element, so the counters need no lock.
  std::vector<int> mismatches(4, 0);
  // The thread number is captured by value because the loop changes it while threads run; the
  // other locals are captured by reference and must outlive the threads.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < formulas.size(); ++i) {
          // 7 and 200 share no factor, so each round visits every formula once. The offset of 13
          // per thread makes the threads parse different formulas at the same step: for i = 30,
          // thread 0 takes 10 and thread 1 takes 23.
          const size_t k = (i * 7 + size_t(t) * 13) % formulas.size();
          mismatches[size_t(t)] += Outcome(formulas[k].c_str()) != expected[k];
        }
    });
  // Joining comes before the counters are read and before the captured locals go away; destroying
  // a thread that is still joinable would terminate the program.
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

} // namespace
} // namespace Orrin::Formula
