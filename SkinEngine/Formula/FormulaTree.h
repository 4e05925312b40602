#pragma once
// The formula parser's entry point and the tree it returns: a formula text is
// lexed and parsed by the generated recognizers of Formula.g, and the tree they
// build is copied into nodes of our own before the recognizers move on to the
// next formula.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Orrin::Formula {

// Node and token types of the formula language; the builders dispatch on them.
// The numbers are those of FormulaTokens.tokens, which the generator uses.
enum class EFormulaTokenType : int {
  PARAM = 4,  // imaginary: root of an identifier reference, text "PARAM"
  NEGATE = 5, // imaginary: root of a unary minus, text "NEGATE"
  STRING = 6,
  OR = 7,
  AND = 8,
  EQUALS = 9,
  NOTEQUALS = 10,
  LTH = 11,
  LTEQ = 12,
  GT = 13,
  GTEQ = 14,
  PLUS = 15,
  MINUS = 16,
  MULT = 17,
  DIV = 18,
  MOD = 19,
  POW = 20,
  NOT = 21,
  INTEGER = 22,
  FLOAT = 23,
  DATETIME = 24,
  BOOLEAN = 25,
  IDENT = 26, // a name under PARAM, or the root of a function call
  // 27 to 29 are lexer fragments, 30 the whitespace of the hidden channel and
  // 31 to 33 the brackets and the comma: none of them ever stands in a tree.
};

// One node of a parsed formula: its type, its text as written and its children
// in order.
class CFormulaNode {
public:
  CFormulaNode(EFormulaTokenType type, std::string text) : m_type(type), m_text(std::move(text)) {}

  EFormulaTokenType GetType() const { return m_type; }
  const std::string& GetText() const { return m_text; }
  int GetChildCount() const { return static_cast<int>(m_children.size()); }
  const CFormulaNode& GetChild(int index) const { return m_children[static_cast<size_t>(index)]; }

  CFormulaNode& AddChild(EFormulaTokenType type, std::string text) {
    return m_children.emplace_back(type, std::move(text));
  }

private:
  EFormulaTokenType m_type;
  std::string m_text;
  std::vector<CFormulaNode> m_children;
};

// What ParseFormula found. A formula is accepted when the parser reported no
// syntax error; lexical errors are recovered by the lexer and do not reject it.
class CFormulaParseResult {
public:
  bool IsAccepted() const { return m_root != nullptr; }
  // The tree of an accepted formula; null when the formula was rejected.
  const CFormulaNode* GetRoot() const { return m_root.get(); }
  int GetSyntaxErrorCount() const { return m_syntaxErrors; }
  int GetLexicalErrorCount() const { return m_lexicalErrors; }
  // One line per error of the lexer or the parser, in the order reported.
  const std::vector<std::string>& GetDiagnostics() const { return m_diagnostics; }

private:
  friend CFormulaParseResult ParseFormula(const char* text);

  std::unique_ptr<CFormulaNode> m_root;
  int m_syntaxErrors = 0;
  int m_lexicalErrors = 0;
  std::vector<std::string> m_diagnostics;
};

// Deepest nesting of brackets, and deepest tree, that a formula may have: the
// recognizers and the builders recurse once per level, so deeper formulas are
// rejected (with a diagnostic) instead of exhausting the stack.
inline constexpr int kMaxFormulaBracketDepth = 200;
inline constexpr int kMaxFormulaTreeDepth = 1000;
// The longest formula text, in characters: longer texts are rejected (with a
// diagnostic) before they are lexed. It bounds the tokens as well (each is at
// least one character, a blank included) and so what the recognizers hold:
// they take several hundred bytes per character. The factory skin's longest
// formula has 125 characters.
inline constexpr int kMaxFormulaLength = 16384;

// A formula refused before its parse for want of the memory the parse may
// take (ParseFormula): "not enough memory to parse the formula".
class CFormulaMemoryRefusal : public std::bad_alloc {
public:
  const char* what() const noexcept override { return "not enough memory to parse the formula"; }
};

// Parses a formula text (8-bit, one character per byte, up to the first NUL).
// A null text, and one longer than kMaxFormulaLength, is rejected. The
// recognizers' diagnostics are collected in the result, never printed. Throws
// std::bad_alloc when memory runs out (CFormulaMemoryRefusal when the memory
// the parse may take is not there before it starts). The parser's runtime objects are kept
// for the next parses (they cost far more to make than a short formula to
// parse), a few sets of them for the threads that parse at once, each set used
// by one parse at a time; any thread may call this.
CFormulaParseResult ParseFormula(const char* text);

// The address space that ParseFormula asks for before it parses the text (of
// that length), and gives back at once, with a new set of recognizers or with
// one from those kept.
std::size_t GetParseHeadroom(const char* text, std::size_t length, bool newSet);
// Frees the sets of recognizers kept for the next parses.
void ReleaseIdleRecognizers();

} // namespace Orrin::Formula
