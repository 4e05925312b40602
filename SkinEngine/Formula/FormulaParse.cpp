#include "SkinEngine/Formula/FormulaTree.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <sys/mman.h>

// The generated headers define EOF and every token name as macros; they are
// included in this file only, after everything else.
#include "FormulaLexer.h"
#include "FormulaParser.h"

namespace Orrin::Formula {
namespace {

// Frees a runtime object through its own free function.
template <class T>
struct TRuntimeFree {
  void operator()(T* object) const { object->free(object); }
};
template <class T>
using TRuntimePtr = std::unique_ptr<T, TRuntimeFree<T>>;

struct CInputStreamClose {
  void operator()(ANTLR3_INPUT_STREAM* input) const { input->close(input); }
};

const char* ExceptionKind(const ANTLR3_EXCEPTION& exception) {
  switch (exception.type) {
  case ANTLR3_MISMATCHED_SET_EXCEPTION:
    return "Mismatched set";
  case ANTLR3_EARLY_EXIT_EXCEPTION:
    return "Early exit";
  case ANTLR3_NO_VIABLE_ALT_EXCEPTION:
    return "No viable alternative";
  case ANTLR3_MISMATCHED_TOKEN_EXCEPTION:
    return "Mismatched token";
  case ANTLR3_MISSING_TOKEN_EXCEPTION:
    return "Missing token";
  case ANTLR3_UNWANTED_TOKEN_EXCEPTION:
    return "Unwanted token";
  default:
    return exception.name != nullptr ? static_cast<const char*>(exception.name) : "Recognition error";
  }
}

// Where the recognizers' diagnostics go: the formula, to locate errors in, and
// the list that the lines are appended to.
struct CErrorCollector {
  const char* text;
  size_t length;
  std::vector<std::string>* diagnostics;

  // " at line L, column C" of a character, both counted from 1. The 8-bit
  // input stream marks characters by their address.
  std::string Position(ANTLR3_MARKER marker) const {
    const auto index = static_cast<size_t>(marker - reinterpret_cast<ANTLR3_MARKER>(text));
    if (marker < reinterpret_cast<ANTLR3_MARKER>(text) || index >= length)
      return " at the end of the formula";
    int line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < index; ++i) {
      if (text[i] == '\n') {
        ++line;
        lineStart = i + 1;
      }
    }
    return " at line " + std::to_string(line) + ", column " + std::to_string(index - lineStart + 1);
  }
};

// Where a lexical error happened and the character found there.
std::string DescribeLexicalError(const CErrorCollector& collector, const ANTLR3_EXCEPTION& exception) {
  const ANTLR3_UCHAR c = exception.c;
  if (c == static_cast<ANTLR3_UCHAR>(ANTLR3_CHARSTREAM_EOF))
    return " at the end of the formula";
  const std::string position = collector.Position(exception.index);
  if (c >= 0x20 && c < 0x7F)
    return position + ": character '" + static_cast<char>(c) + "'";
  static const char digits[] = "0123456789ABCDEF";
  return position + ": byte 0x" + digits[(c >> 4) & 0xF] + digits[c & 0xF];
}

// Where a syntax error happened and the token found there.
std::string DescribeSyntaxError(const CErrorCollector& collector, const ANTLR3_EXCEPTION& exception) {
  auto* token = static_cast<ANTLR3_COMMON_TOKEN*>(exception.token);
  if (token == nullptr || token->type == ANTLR3_TOKEN_EOF)
    return " at the end of the formula";
  std::string out = collector.Position(token->getStartIndex(token));
  pANTLR3_STRING text = token->getText(token);
  if (text != nullptr && text->chars != nullptr)
    out += ": '" + std::string(reinterpret_cast<const char*>(text->chars), text->len) + "'";
  return out;
}

// Replaces the runtime's printing of recognition errors: appends one line to
// the diagnostics of the collector that the recognizer's user pointer
// designates. Called from C code, so nothing may escape it; a diagnostic that
// cannot be stored is lost.
void CollectRecognitionError(ANTLR3_BASE_RECOGNIZER* recognizer, pANTLR3_UINT8* /*tokenNames*/) noexcept {
  const auto* collector = static_cast<const CErrorCollector*>(recognizer->state->userp);
  const ANTLR3_EXCEPTION* exception = recognizer->state->exception;
  if (collector == nullptr || exception == nullptr)
    return;
  try {
    const bool lexical = recognizer->type == ANTLR3_TYPE_LEXER;
    collector->diagnostics->push_back(std::string(lexical ? "Lexical error (" : "Syntax error (") +
                                      ExceptionKind(*exception) + ")" +
                                      (lexical ? DescribeLexicalError(*collector, *exception)
                                               : DescribeSyntaxError(*collector, *exception)));
  } catch (...) {
  }
}

// The deepest nesting of brackets among the tokens of the stream (all of them
// are lexed on this first request).
int BracketDepth(ANTLR3_COMMON_TOKEN_STREAM* stream) {
  pANTLR3_VECTOR tokens = stream->getTokens(stream);
  int depth = 0;
  int deepest = 0;
  for (ANTLR3_UINT32 i = 0; tokens != nullptr && i < tokens->count; ++i) {
    const auto* token = static_cast<const ANTLR3_COMMON_TOKEN*>(tokens->get(tokens, i));
    if (token->type == T__31)
      deepest = std::max(deepest, ++depth);
    else if (token->type == T__32 && depth > 0)
      --depth;
  }
  return deepest;
}

std::string NodeText(ANTLR3_BASE_TREE* node) {
  pANTLR3_STRING text = node->getText(node);
  if (text == nullptr || text->chars == nullptr)
    return std::string();
  return std::string(reinterpret_cast<const char*>(text->chars), text->len);
}

// Copies the children of source under target; false when the tree is deeper
// than a formula may be.
bool CopyChildren(ANTLR3_BASE_TREE* source, CFormulaNode& target, int depth) {
  if (depth > kMaxFormulaTreeDepth)
    return false;
  const ANTLR3_UINT32 count = source->getChildCount(source);
  for (ANTLR3_UINT32 i = 0; i < count; ++i) {
    auto* child = static_cast<ANTLR3_BASE_TREE*>(source->getChild(source, i));
    CFormulaNode& copy =
        target.AddChild(static_cast<EFormulaTokenType>(child->getType(child)), NodeText(child));
    if (!CopyChildren(child, copy, depth + 1))
      return false;
  }
  return true;
}

// The runtime objects of a parse: an input stream over the formula, the lexer
// over it, the token stream of the lexer and the parser over the tokens.
// Making them costs far more than parsing a short formula (each clears pools
// for a thousand tokens or trees), so a set serves formula after formula: the
// input takes the next text and the others are reset. The pools that hold
// the parser's trees and the texts of tokens only grow, so a set is retired
// once it has lexed kTokensPerSet tokens.
class CRecognizers {
public:
  static constexpr ANTLR3_UINT32 kTokensPerSet = 1024;

  // Throws std::bad_alloc when the runtime cannot make its objects.
  CRecognizers() {
    static ANTLR3_UINT8 empty[] = "";
    m_input.reset(antlr3StringStreamNew(empty, ANTLR3_ENC_8BIT, 0, Name()));
    if (!m_input)
      throw std::bad_alloc();
    m_lexer.reset(FormulaLexerNew(m_input.get()));
    if (!m_lexer)
      throw std::bad_alloc();
    m_lexer->pLexer->rec->displayRecognitionError = CollectRecognitionError;
    m_tokens.reset(antlr3CommonTokenStreamSourceNew(ANTLR3_SIZE_HINT, TOKENSOURCE(m_lexer.get())));
    if (!m_tokens)
      throw std::bad_alloc();
    m_parser.reset(FormulaParserNew(m_tokens.get()));
    if (!m_parser)
      throw std::bad_alloc();
    m_parser->pParser->rec->displayRecognitionError = CollectRecognitionError;
  }

  // Sets the recognizers on a new text, with no trace of an earlier parse.
  void Start(const char* text, ANTLR3_UINT32 length, CErrorCollector& collector) {
    m_input->reuse(m_input.get(), reinterpret_cast<pANTLR3_UINT8>(const_cast<char*>(text)), length, Name());
    m_lexer->reset(m_lexer.get()); // rewinds its token pool as well
    m_tokens->reset(m_tokens.get());
    m_parser->reset(m_parser.get());
    for (ANTLR3_BASE_RECOGNIZER* recognizer : {GetLexer(), GetParser()}) {
      ANTLR3_RECOGNIZER_SHARED_STATE& state = *recognizer->state;
      if (state.exception != nullptr)
        state.exception->freeEx(state.exception);
      state.exception = nullptr;
      state.error = ANTLR3_FALSE;
      state.failed = ANTLR3_FALSE;
      state.errorRecovery = ANTLR3_FALSE;
      state.lastErrorIndex = -1;
      state.errorCount = 0;
      state.backtracking = 0;
      state.userp = &collector;
    }
  }

  // Detaches the collector and counts the tokens the parse made.
  void Finish() {
    GetLexer()->state->userp = nullptr;
    GetParser()->state->userp = nullptr;
    const pANTLR3_VECTOR tokens = m_tokens->tokens;
    m_tokensLexed += tokens != nullptr ? tokens->count : 0;
  }

  bool IsWornOut() const { return m_tokensLexed >= kTokensPerSet; }

  ANTLR3_BASE_RECOGNIZER* GetLexer() const { return m_lexer->pLexer->rec; }
  ANTLR3_BASE_RECOGNIZER* GetParser() const { return m_parser->pParser->rec; }
  ANTLR3_COMMON_TOKEN_STREAM* GetTokens() const { return m_tokens.get(); }
  FormulaParser_Ctx_struct* GetFormulaParser() const { return m_parser.get(); }

private:
  static pANTLR3_UINT8 Name() { return reinterpret_cast<pANTLR3_UINT8>(const_cast<char*>("formula")); }

  // Declared in the order of creation, so that they are freed in the reverse
  // order.
  std::unique_ptr<ANTLR3_INPUT_STREAM, CInputStreamClose> m_input;
  TRuntimePtr<FormulaLexer_Ctx_struct> m_lexer;
  TRuntimePtr<ANTLR3_COMMON_TOKEN_STREAM> m_tokens;
  TRuntimePtr<FormulaParser_Ctx_struct> m_parser;
  ANTLR3_UINT32 m_tokensLexed = 0;
};

// Sets of recognizers not in use, shared by all threads: a parse takes one
// (or makes one) and gives it back when it is done.
class CRecognizersPool {
public:
  // An idle set, or null when there is none (the caller makes one).
  std::unique_ptr<CRecognizers> TakeIdle() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_idle.empty())
      return nullptr;
    std::unique_ptr<CRecognizers> recognizers = std::move(m_idle.back());
    m_idle.pop_back();
    return recognizers;
  }

  void ReleaseIdle() {
    std::vector<std::unique_ptr<CRecognizers>> idle;
    const std::lock_guard<std::mutex> lock(m_mutex);
    idle.swap(m_idle);
  }

  // Called by a destructor: a set there is no memory to keep goes (freed
  // after the lock).
  void GiveBack(std::unique_ptr<CRecognizers> recognizers) noexcept {
    if (recognizers->IsWornOut())
      return;
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_idle.size() < kMaxIdle) {
      try {
        m_idle.push_back(std::move(recognizers));
      } catch (const std::bad_alloc&) {
      }
    }
  }

private:
  // One set per thread that parses at the same time; each holds about 1 MB.
  static constexpr std::size_t kMaxIdle = 2;

  std::mutex m_mutex;
  std::vector<std::unique_ptr<CRecognizers>> m_idle;
};

CRecognizersPool& GetRecognizersPool() {
  static CRecognizersPool pool;
  return pool;
}

void EnsureParseHeadroom(const char* text, std::size_t length, bool newSet);

// A set of recognizers for one parse, given back to the pool unless the parse
// ended in an exception. The memory the parse may take is asked for first
// (EnsureParseHeadroom), a new set's with it when none is idle.
class CRecognizersLease {
public:
  CRecognizersLease(const char* text, std::size_t length) : m_recognizers(GetRecognizersPool().TakeIdle()) {
    EnsureParseHeadroom(text, length, m_recognizers == nullptr);
    if (!m_recognizers)
      m_recognizers = std::make_unique<CRecognizers>();
  }
  ~CRecognizersLease() {
    if (m_recognizers && std::uncaught_exceptions() == m_exceptions)
      GetRecognizersPool().GiveBack(std::move(m_recognizers));
  }
  CRecognizersLease(const CRecognizersLease&) = delete;
  CRecognizersLease& operator=(const CRecognizersLease&) = delete;

  CRecognizers& operator*() const { return *m_recognizers; }
  CRecognizers* operator->() const { return m_recognizers.get(); }

private:
  std::unique_ptr<CRecognizers> m_recognizers;
  int m_exceptions = std::uncaught_exceptions();
};

// The ANTLR3 runtime does not check its own allocations inside a parse (the
// pools of its tokens and trees, its vectors and strings): one that fails is
// followed as a null pointer, in the runtime and in the code it generated.
// So before a parse the address space it may take is asked for and given
// back: a process short of memory refuses the formula here, with
// CFormulaMemoryRefusal, rather than inside the runtime. Mapped without
// access and without reserving memory, it costs the parse a pair of system
// calls and leaves the allocator's state (and its thresholds) as they were.
//
// What a parse takes was measured (bench/formula_memory_bench.cpp: the bytes
// the runtime holds at the peak of the parse, over formulas of every kind up
// to the longest): a new set of recognizers 1.05 MB; then at most 1.49 KB a
// character (a long sum of names: a token and a tree for nearly every
// character, the pools growing a block at a time) and 2.7 KB a level of
// brackets (the rules' frames and rewrite streams of each level, 200 levels at
// most). Each is given a quarter more, and the allocator room to grow its
// heap by its step (128 KB) twice over.
constexpr std::size_t kNewSetHeadroom = std::size_t{1310} << 10;
constexpr std::size_t kAllocatorHeadroom = std::size_t{256} << 10;
constexpr std::size_t kHeadroomPerCharacter = 1900;
constexpr std::size_t kHeadroomPerLevel = 3400;

// The deepest nesting of round brackets in the text, as the lexer finds it:
// those inside a string ('...', with its escapes) or a date (#...#) do not
// count.
std::size_t TextBracketDepth(const char* text, std::size_t length) {
  std::size_t depth = 0, deepest = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '\'' || c == '#') {
      for (++i; i < length && text[i] != c; ++i)
        if (c == '\'' && text[i] == '\\')
          ++i;
    } else if (c == '(') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ')' && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

void EnsureParseHeadroom(const char* text, std::size_t length, bool newSet) {
  const std::size_t bytes = GetParseHeadroom(text, length, newSet);
  void* room = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED)
    throw CFormulaMemoryRefusal();
  munmap(room, bytes);
}

} // namespace

std::size_t GetParseHeadroom(const char* text, std::size_t length, bool newSet) {
  const std::size_t levels = std::min(TextBracketDepth(text, length), std::size_t(kMaxFormulaBracketDepth));
  return (newSet ? kNewSetHeadroom : 0) + kAllocatorHeadroom + length * kHeadroomPerCharacter +
         levels * kHeadroomPerLevel;
}

void ReleaseIdleRecognizers() { GetRecognizersPool().ReleaseIdle(); }

CFormulaParseResult ParseFormula(const char* text) {
  CFormulaParseResult result;
  if (text == nullptr)
    return result;
  // Past the limit nothing is lexed: a text of millions of tokens would take
  // gigabytes of the recognizers' memory.
  const size_t length = strnlen(text, static_cast<size_t>(kMaxFormulaLength) + 1);
  if (length > static_cast<size_t>(kMaxFormulaLength)) {
    char message[64];
    std::snprintf(message, sizeof message, "The formula is longer than %d characters", kMaxFormulaLength);
    result.m_diagnostics.emplace_back(message);
    return result;
  }

  // The input stream reads the caller's text in place.
  CRecognizersLease recognizers(text, length);
  CErrorCollector collector{text, length, &result.m_diagnostics};
  recognizers->Start(text, static_cast<ANTLR3_UINT32>(length), collector);
  struct CFinish {
    CRecognizers& recognizers;
    ~CFinish() { recognizers.Finish(); }
  } finish{*recognizers};
  ANTLR3_BASE_RECOGNIZER* lexerRecognizer = recognizers->GetLexer();
  ANTLR3_BASE_RECOGNIZER* parserRecognizer = recognizers->GetParser();

  const bool tooDeep = BracketDepth(recognizers->GetTokens()) > kMaxFormulaBracketDepth;
  result.m_lexicalErrors = static_cast<int>(lexerRecognizer->state->errorCount);
  if (tooDeep) {
    result.m_diagnostics.emplace_back("The formula nests its brackets too deeply");
    return result;
  }

  FormulaParser_Ctx_struct* parser = recognizers->GetFormulaParser();
  FormulaParser_formula_return tree = parser->formula(parser);
  result.m_syntaxErrors = static_cast<int>(parserRecognizer->state->errorCount);
  result.m_lexicalErrors = static_cast<int>(lexerRecognizer->state->errorCount);
  if (result.m_syntaxErrors != 0 || tree.tree == nullptr || tree.tree->isNilNode(tree.tree))
    return result;

  auto root = std::make_unique<CFormulaNode>(static_cast<EFormulaTokenType>(tree.tree->getType(tree.tree)),
                                             NodeText(tree.tree));
  if (!CopyChildren(tree.tree, *root, 1)) {
    result.m_diagnostics.emplace_back("The formula nests its operations too deeply");
    return result;
  }
  result.m_root = std::move(root);
  return result;
}

} // namespace Orrin::Formula
