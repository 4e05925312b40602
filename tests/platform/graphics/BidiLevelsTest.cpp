// The levels of the bidirectional algorithm as ResolveLevels resolves them:
// FriBidi handed only what the FriBidi of Debian 12 (1.0.8) handles safely
// (the controls the algorithm ignores as what it makes of them, first-strong
// isolates as what they resolve to, bracket pairs within a budget), against
// FriBidi alone where it is sound; and lines of a paragraph broken into
// lines, ordered by the paragraph's levels.

#include <gtest/gtest.h>

#include <fribidi.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "LayoutTestFont.h"
#include "platform/graphics/detail/TextLayout.h"
#include "support/ThreadStacks.h"

#include FT_SIZES_H

namespace {

using namespace Orrin::Platform::Detail;

constexpr char32_t kLRE = 0x202A, kRLE = 0x202B, kPDF = 0x202C, kLRO = 0x202D, kRLO = 0x202E;
constexpr char32_t kLRI = 0x2066, kRLI = 0x2067, kFSI = 0x2068, kPDI = 0x2069;

struct SLevels {
  bool rightToLeft = false;
  std::vector<int> levels;
};

bool IsIsolateStart(char32_t c) { return c == kLRI || c == kRLI || c == kFSI; }

bool IsLetter(char32_t c) { return FRIBIDI_IS_LETTER(fribidi_get_bidi_type(FriBidiChar(c))); }

// Each first-strong isolate (before the first paragraph separator) turned
// into the isolate it resolves to (rule X5c): right to left when the first
// letter between it and its matching end, not within an isolate inside, is.
std::u32string ResolveFirstStrongIsolates(std::u32string text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (fribidi_get_bidi_type(FriBidiChar(text[i])) == FRIBIDI_TYPE_BS)
      break;
    if (text[i] != kFSI)
      continue;
    bool rightToLeft = false;
    int depth = 0;
    for (std::size_t j = i + 1; j < text.size(); ++j) {
      const FriBidiCharType type = fribidi_get_bidi_type(FriBidiChar(text[j]));
      if (type == FRIBIDI_TYPE_BS || (text[j] == kPDI && depth == 0))
        break;
      if (IsIsolateStart(text[j]))
        ++depth;
      else if (text[j] == kPDI)
        --depth;
      else if (depth == 0 && IsLetter(text[j])) {
        rightToLeft = FRIBIDI_IS_RTL(type);
        break;
      }
    }
    text[i] = rightToLeft ? kRLI : kLRI;
  }
  return text;
}

// FriBidi alone, the reference where it is sound. It looks for a
// first-strong isolate's direction past the isolate's end when the isolate
// has no letter (so "FSI 1 PDI LRI alef PDI" is right to left): the
// reference takes the algorithm's.
SLevels FriBidiAlone(const std::u32string& original, ETextDirection direction) {
  const std::u32string text = ResolveFirstStrongIsolates(original);
  const auto* characters = reinterpret_cast<const FriBidiChar*>(text.data());
  const auto length = FriBidiStrIndex(text.size());
  std::vector<FriBidiCharType> types(text.size());
  std::vector<FriBidiBracketType> brackets(text.size());
  std::vector<FriBidiLevel> levels(text.size());
  fribidi_get_bidi_types(characters, length, types.data());
  fribidi_get_bracket_types(characters, length, types.data(), brackets.data());
  FriBidiParType base = direction == ETextDirection::kRightToLeft  ? FRIBIDI_PAR_RTL
                        : direction == ETextDirection::kLeftToRight ? FRIBIDI_PAR_LTR
                                                                     : FRIBIDI_PAR_ON;
  EXPECT_NE(0, fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &base, levels.data()));
  return {FRIBIDI_IS_RTL(base) != 0, std::vector<int>(levels.begin(), levels.end())};
}

SLevels Resolved(const std::u32string& text, ETextDirection direction) {
  std::vector<std::uint8_t> levels;
  const bool rightToLeft = ResolveLevels(text, direction, levels) == ETextDirection::kRightToLeft;
  return {rightToLeft, std::vector<int>(levels.begin(), levels.end())};
}

// Characters of every bidirectional class, each drawn with a weight.
struct SPool {
  const char32_t* characters;
  int weight;
};
constexpr SPool kNatural[] = {
    {U"abcdefxyzαβж", 30},      // L
    {U"אבגדהשלוםת", 20},        // R
    {U"سلامعربكتبف", 20},       // AL
    {U"0123456789", 8},         // EN
    {U"\u0660\u0661\u0662\u06F5", 3}, // AN (and an EN of the Persian digits)
    {U"+-", 3},                 // ES
    {U",.:/\u00A0", 4},         // CS
    {U"$%#\u00B0", 3},          // ET
    {U"!?\"&*;=@~", 5},         // ON
    {U"()[]{}", 8},             // brackets
    {U"\u0301\u064E\u05B4", 3}, // NSM
    {U"\u200B\u00AD\u200D", 2}, // BN
    {U"       \u2003", 25},     // WS
    {U"\t", 1},                 // S
};
constexpr SPool kControls[] = {
    {U"\u202A\u202B\u202D\u202E\u2066\u2067\u2068", 6}, // initiators
    {U"\u202C\u2069", 6},                               // PDF, PDI
    {U"\u2029", 1},                                     // B
};

char32_t Pick(std::mt19937& random, const SPool* pools, std::size_t count) {
  int total = 0;
  for (std::size_t i = 0; i < count; ++i)
    total += pools[i].weight;
  int at = std::uniform_int_distribution<int>(0, total - 1)(random);
  for (std::size_t i = 0; i < count; ++i) {
    if (at < pools[i].weight) {
      const std::u32string_view characters(pools[i].characters);
      return characters[std::uniform_int_distribution<std::size_t>(0, characters.size() - 1)(random)];
    }
    at -= pools[i].weight;
  }
  return U' ';
}

// A random paragraph of natural text with some explicit controls: at most
// 60 initiators, so that no level passes 125, and paragraph separators only
// where no isolate is open (FriBidi alone is sound on them).
std::u32string RandomParagraph(std::mt19937& random, std::size_t maxLength, int controlsPerHundred) {
  const std::size_t length = std::uniform_int_distribution<std::size_t>(0, maxLength)(random);
  std::u32string text;
  int initiators = 0, open = 0;
  for (std::size_t i = 0; i < length; ++i) {
    char32_t c;
    if (std::uniform_int_distribution<int>(0, 99)(random) < controlsPerHundred) {
      c = Pick(random, kControls, std::size(kControls));
      const bool initiator = (c >= kLRE && c <= kRLO && c != kPDF) || IsIsolateStart(c);
      if ((initiator && ++initiators > 60) || (c == U'\u2029' && open > 0))
        continue;
      open += IsIsolateStart(c) ? 1 : c == kPDI && open > 0 ? -1 : 0;
    } else {
      c = Pick(random, kNatural, std::size(kNatural));
    }
    text.push_back(c);
  }
  return text;
}

std::string Describe(const std::u32string& text) {
  std::string out;
  for (const char32_t c : text) {
    char hex[12];
    std::snprintf(hex, sizeof hex, "%04X ", unsigned(c));
    out += hex;
  }
  return out;
}

// Whether a paragraph gets the levels FriBidi alone gives it.
::testing::AssertionResult HasTheLevelsOfFriBidiAlone(const std::u32string& text, ETextDirection direction) {
  const SLevels reference = FriBidiAlone(text, direction);
  const SLevels resolved = Resolved(text, direction);
  if (reference.levels == resolved.levels)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << Describe(text) << " direction " << int(direction) << ", first unlike at "
         << std::mismatch(reference.levels.begin(), reference.levels.end(), resolved.levels.begin()).first -
                reference.levels.begin();
}

// Paragraphs cut into parts wherever they can be, while it lives.
struct SPartsCutEverywhere {
  SPartsCutEverywhere() { SetBidiPartPairs(0); }
  ~SPartsCutEverywhere() { SetBidiPartPairs(1024); }
};

TEST(BidiLevels, RandomParagraphsGetTheLevelsFriBidiGivesThemAlone) {
  // Letters of both directions, digits, neutrals, brackets, marks and every
  // explicit control, in each direction; a few texts where the runs handed
  // as one letter meet numbers (rules W2, W4, W5, W7) first.
  std::vector<std::u32string> texts = {U"abc 12 def",   U"a-b 1-2 1--2", U"א 12 ב",      U"ع ب 12",
                                       U"سلام א 12",    U"a$1 $ b",      U"a (b א) c",    U"א [b] (ג) d",
                                       U"a\u0301 b 1",  U"a\u200B b\u2003", U"a\tב c",   U"\u2067א 1\u2069 b",
                                       // A mark after an isolate's start: FriBidi joins the run after it
                                       // with it.
                                       U"\u2067\u202D\u2067\u2069\u2066ג\u2069\u2069\u2068\u2068\u202A\u064Eם\"ש"};
  std::mt19937 random(112);
  for (int i = 0; i < 3000; ++i)
    texts.push_back(RandomParagraph(random, 90, i % 3 == 0 ? 0 : 12));
  int compared = 0;
  for (const std::u32string& text : texts) {
    for (const auto direction : {ETextDirection::kAuto, ETextDirection::kLeftToRight, ETextDirection::kRightToLeft}) {
      const SLevels reference = FriBidiAlone(text, direction);
      const SLevels resolved = Resolved(text, direction);
      ASSERT_EQ(reference.rightToLeft, resolved.rightToLeft) << Describe(text);
      ASSERT_EQ(reference.levels, resolved.levels)
          << Describe(text) << " direction " << int(direction) << ", first unlike at "
          << std::mismatch(reference.levels.begin(), reference.levels.end(), resolved.levels.begin()).first -
                 reference.levels.begin();
      ++compared;
    }
  }
  EXPECT_EQ(compared, 3 * 3013);
}

// A paragraph cut into parts wherever it can be (before each letter outside
// every embedding, isolate and bracket pair): each part resolved alone, with
// the letter after it, gives the levels of the whole.
TEST(BidiLevels, ParagraphsCutIntoPartsGetTheLevelsOfTheWhole) {
  const SPartsCutEverywhere cut;
  std::mt19937 random(120);
  int compared = 0;
  for (int i = 0; i < 4000; ++i) {
    const std::u32string text = RandomParagraph(random, 200, i % 3 == 0 ? 0 : 6);
    for (const auto direction : {ETextDirection::kAuto, ETextDirection::kRightToLeft}) {
      ASSERT_TRUE(HasTheLevelsOfFriBidiAlone(text, direction));
      ++compared;
    }
  }
  EXPECT_EQ(compared, 8000);
}

// Paragraphs of isolated names, brackets and marks beside brackets, cut
// wherever they can be: between isolates where letters end and begin their
// contents, and after brackets beside marks, which FriBidi pairs or joins
// with the mark's run.
TEST(BidiLevels, ParagraphsOfIsolatesAndMarksCutIntoPartsGetTheLevelsOfTheWhole) {
  const SPartsCutEverywhere cut;
  // Pieces, each drawn with a weight.
  struct SPiece {
    const char32_t* text;
    int weight;
  };
  static constexpr SPiece kPieces[] = {
      {U"ab", 12}, {U"אב", 8},  {U"سل", 4},     {U"12", 3},      {U" ", 14},     {U", ", 2},
      {U"-", 2},   {U"(", 6},   {U")", 6},      {U"[", 3},       {U"]", 3},      {U"\u05B8", 5},
      {U"\u0301", 3}, {U"\u2068", 4}, {U"\u2067", 3}, {U"\u2066", 3}, {U"\u2069", 9}, {U"\u202B", 1},
      {U"\u202C", 1}, {U"\u200B", 1}, {U"(\u05B8)", 2}, {U")\u0301[", 2},
  };
  int total = 0;
  for (const SPiece& piece : kPieces)
    total += piece.weight;
  std::mt19937 random(129);
  int compared = 0;
  for (int i = 0; i < 1000; ++i) {
    std::u32string text;
    const int pieces = std::uniform_int_distribution<int>(0, 80)(random);
    int initiators = 0;
    for (int k = 0; k < pieces; ++k) {
      int at = std::uniform_int_distribution<int>(0, total - 1)(random);
      const SPiece* piece = kPieces;
      while (at >= piece->weight)
        at -= (piece++)->weight;
      const char32_t first = piece->text[0];
      if (((first >= kLRI && first <= kFSI) || first == kRLE) && ++initiators > 60)
        continue;
      text += piece->text;
    }
    for (const auto direction : {ETextDirection::kAuto, ETextDirection::kRightToLeft}) {
      ASSERT_TRUE(HasTheLevelsOfFriBidiAlone(text, direction));
      ++compared;
    }
  }
  EXPECT_EQ(compared, 2000);
}

// Text of ordinary structure just past where the budgets of earlier
// versions stopped (a million steps of work, 8,192 pairs): ordered as
// FriBidi alone orders it.
TEST(BidiLevels, LongTextsOfOrdinaryStructureGetTheLevelsFriBidiGivesThemAlone) {
  const auto repeated = [](const std::u32string& text, int count) {
    std::u32string out;
    for (int i = 0; i < count; ++i)
      out += text;
    return out;
  };
  const std::u32string texts[] = {
      // A Hebrew word, 1,000 pairs without a letter, then words and pairs of
      // both directions (the pairs look back to the word: 1.5 million steps).
      U"שלום " + repeated(U"(*)", 1000) + repeated(U" en (en אב) גד", 20),
      // 2,000 Hebrew names isolated side by side in an English sentence
      // (the isolates' ends cost 2 million steps).
      U"The files " + repeated(U"⁨שלום⁩, ", 2000) + U"are gone.",
      // 9,000 parentheticals of both directions in English prose.
      repeated(U"Some words (אבג and 12) more ", 9000),
      // And in a Hebrew paragraph.
      repeated(U"מילים (abc [ד] 3.5) עוד ", 9000),
      // With an isolated Hebrew name before and one after them (no part was
      // cut between two isolates).
      U"⁨שלום⁩ said: " + repeated(U"Some words (אבג and 12) more ", 9000) + U"to ⁨דוד⁩.",
      // After a bracket beside a point ("(הָ)"; no part was cut after one).
      U"(הָ) " + repeated(U"Some words (אבג and 12) more ", 9000),
  };
  for (const std::u32string& text : texts)
    for (const auto direction : {ETextDirection::kAuto, ETextDirection::kRightToLeft}) {
      const SLevels reference = FriBidiAlone(text, direction);
      const SLevels resolved = Resolved(text, direction);
      EXPECT_EQ(reference.levels, resolved.levels)
          << text.size() << " characters, direction " << int(direction) << ", first unlike at "
          << std::mismatch(reference.levels.begin(), reference.levels.end(), resolved.levels.begin()).first -
                 reference.levels.begin();
    }
}

// The levels of the characters of a text that are not explicit controls.
std::vector<int> ShownLevels(const std::u32string& text, const std::vector<int>& levels) {
  std::vector<int> shown;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] >= kLRE && text[i] <= kRLO))
      shown.push_back(levels[i]);
  return shown;
}

std::u32string Repeated(char32_t c, std::size_t count) { return std::u32string(count, c); }

TEST(BidiLevels, ControlsTheAlgorithmIgnoresGetTheLevelsItGives) {
  // Left-to-right overrides take the level to 124; the 63rd overflows. An
  // isolate begun then overflows too (FriBidi 1.0.8 counted it as valid, and
  // its end took the isolate level below zero: the process died).
  const std::u32string overrides = Repeated(kLRO, 63);
  const struct {
    std::u32string text;
    std::vector<int> levels; // of the characters that are not embeddings
  } cases[] = {
      {overrides + kRLI + U"a" + kPDI + U"b", {124, 124, 124, 124}},
      {overrides + kRLI + U"א" + kPDI + U"b", {124, 124, 124, 124}},
      {overrides + kLRI + U"a" + kPDI + kPDI + U"b", {124, 124, 124, 124, 124}},
      // 62 overrides and an overflowing embedding: the isolate overflows; the
      // first closing control after its end matches the embedding, the next
      // one pops the last override (to 122).
      {Repeated(kLRO, 62) + kLRE + kRLI + U"a" + kPDI + kPDF + kPDF + U"b", {124, 124, 124, 122}},
      // Right-to-left embeddings to 125, one more overflowing: the first
      // closing control matches it, the next one pops to 123.
      {Repeated(kRLE, 64) + U"א" + kPDF + U"ב" + kPDF + U"ג", {125, 125, 123}},
      // An isolate past the deepest level, its end, and text at the level
      // before it.
      {Repeated(kRLE, 63) + kLRI + U"a" + kPDI + U"ב" + kPDF + U"ג", {125, 126, 125, 125, 123}},
      // Isolates to 124 (left and right alternating from 0): the next one
      // overflows; the ends pop the valid ones.
      {[] {
         std::u32string text;
         for (int i = 0; i < 62; ++i)
           text += std::u32string{kLRI, kRLI};
         return text + kLRI + U"a" + kPDI + kPDI + U"b";
       }(),
       {}},
  };
  // A paragraph separator inside an isolate (FriBidi 1.0.8 alone freed a
  // run another one still pointed to): the isolate ends there; the text
  // after the separator goes on at the paragraph's level.
  EXPECT_EQ(Resolved(U"a\u2067א\u2029!b", ETextDirection::kAuto).levels, std::vector<int>({0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(Resolved(U"\u2067\u2067\u2029\u2066", ETextDirection::kAuto).levels, std::vector<int>(4, 0));
  for (const auto& c : cases) {
    const SLevels resolved = Resolved(c.text, ETextDirection::kLeftToRight);
    if (!c.levels.empty()) {
      EXPECT_EQ(ShownLevels(c.text, resolved.levels), c.levels) << Describe(c.text);
      continue;
    }
    // The last case: 124 isolates open (to 125), the 125th overflows: it is
    // a neutral at 125 between the start of its level run (right to left)
    // and "a" (125 + 1); its end matches it, the next ends the 124th isolate,
    // "b" at 124.
    const std::size_t a = c.text.find(U'a'), b = c.text.find(U'b');
    EXPECT_EQ(resolved.levels[a - 1], 125);
    EXPECT_EQ(resolved.levels[a], 126);
    EXPECT_EQ(resolved.levels[b], 124);
  }
}

// Random text of explicit controls, brackets, marks and separators, deep
// past every bound: it is resolved (the sanitizers' builds watch), with
// levels of the algorithm's range, and the same twice.
TEST(BidiLevels, StormsOfControlsBracketsAndMarksEndWithLevelsInRange) {
  constexpr SPool kStorm[] = {
      {U"\u202A\u202B\u202D\u202E", 20}, {U"\u2066\u2067\u2068", 20}, {U"\u202C", 8},       {U"\u2069", 10},
      {U"()[]{}", 15},                   {U"\u0301\u064E", 5},        {U"aא1\u0661 ", 10}, {U"\u2029\t\u200B", 2},
  };
  std::mt19937 random(1120);
  for (int i = 0; i < 400; ++i) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 1500)(random);
    std::u32string text;
    for (std::size_t k = 0; k < length; ++k)
      text.push_back(Pick(random, kStorm, std::size(kStorm)));
    for (const auto direction : {ETextDirection::kAuto, ETextDirection::kRightToLeft}) {
      const SLevels resolved = Resolved(text, direction);
      ASSERT_EQ(resolved.levels.size(), text.size());
      for (const int level : resolved.levels)
        ASSERT_TRUE(level >= 0 && level <= 126) << Describe(text);
      ASSERT_EQ(resolved.levels, Resolved(text, direction).levels);
    }
  }
}

TEST(BidiLevels, FirstStrongIsolatesAreResolvedAsTheAlgorithmSays) {
  // The "!" at its end shows the isolate's direction: 1 right to left, 2
  // left to right.
  const struct {
    std::u32string text;
    std::size_t at;
    int level;
  } cases[] = {
      // Its first letter decides.
      {U"a\u2068א !\u2069", 4, 1},
      {U"a\u2068b !\u2069", 4, 2},
      // No letter before its end: left to right, whatever follows it (FriBidi
      // alone looks on past its end and took the alef's direction).
      {U"a\u2068!\u2069\u2066א\u2069", 2, 2},
      // Letters within an isolate inside it do not count.
      {U"a\u2068\u2067א\u2069 !\u2069", 6, 2},
      {U"a\u2068\u2067b\u2069 א !\u2069", 8, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Resolved(c.text, ETextDirection::kAuto).levels[c.at], c.level) << Describe(c.text);
  // 100,000 of them open, without letters: each looked for its letter to
  // the paragraph's end. They nest left to right to 124.
  const std::u32string open = U"a" + Repeated(kFSI, 100000) + U"1";
  EXPECT_EQ(Resolved(open, ETextDirection::kAuto).levels.back(), 124);
}

// "a", isolates side by side, then a digit in a right-to-left isolate:
// isolated, the digit is at 2; not (the isolate ignored), it follows the
// letters before it, at 0.
std::u32string IsolatesThenADigit(const std::u32string& isolate, std::size_t count) {
  std::u32string text = U"a";
  for (std::size_t i = 0; i < count; ++i)
    text += isolate;
  return text + kRLI + U"1" + kPDI;
}

TEST(BidiLevels, IsolatesSideBySideAreTakenWithinABudgetOfWork) {
  // A thousand: as FriBidi alone resolves them.
  {
    const std::u32string text = IsolatesThenADigit({kLRI, U'b', kPDI, U' '}, 1000);
    const SLevels resolved = Resolved(text, ETextDirection::kAuto);
    EXPECT_EQ(FriBidiAlone(text, ETextDirection::kAuto).levels, resolved.levels);
    EXPECT_EQ(resolved.levels[text.size() - 2], 2);
  }
  // 200,000 (FriBidi alone walked over the ends of the isolates from each):
  // the isolates past the budget are ignored.
  for (const char32_t start : {kLRI, kFSI}) {
    const std::u32string text = IsolatesThenADigit({start, U'b', kPDI, U' '}, 200000);
    const SLevels resolved = Resolved(text, ETextDirection::kAuto);
    EXPECT_EQ(resolved.levels[2], 2);
    EXPECT_EQ(resolved.levels[text.size() - 2], 0);
  }
}

// "abc", pairs of brackets, then a bracket pair around a Hebrew letter after
// one: rule N0 gives its closing bracket the Hebrew's level (1); as other
// punctuation (N2) it takes the paragraph's (0).
std::u32string PairsThenAHebrewPair(const std::u32string& pair, std::size_t pairs) {
  std::u32string text = U"abc ";
  for (std::size_t i = 0; i < pairs; ++i)
    text += pair;
  return text + U" א(ב)a";
}

TEST(BidiLevels, BracketPairsAreTakenWithinABudgetOfWork) {
  // Natural text: pairs cost little, all are paired as FriBidi pairs them.
  for (const std::size_t pairs : {0, 300, 8000}) {
    const std::u32string text = PairsThenAHebrewPair(U"[a] ", pairs);
    const SLevels resolved = Resolved(text, ETextDirection::kAuto);
    EXPECT_EQ(FriBidiAlone(text, ETextDirection::kAuto).levels, resolved.levels) << pairs;
    EXPECT_EQ(resolved.levels[text.size() - 2], 1);
  }
  // Past 8,192 pairs (FriBidi sorts them by a recursion a pair deep), the
  // brackets after are other punctuation.
  {
    const std::u32string text = PairsThenAHebrewPair(U"[a] ", 9000);
    EXPECT_EQ(Resolved(text, ETextDirection::kAuto).levels[text.size() - 2], 0);
  }
  // Empty pairs after a letter: each looks back to the letter (quadratic in
  // the pairs). A few hundred are paired; 100,000 spend the budget.
  {
    const std::u32string text = PairsThenAHebrewPair(U"[]", 300);
    const SLevels resolved = Resolved(text, ETextDirection::kAuto);
    EXPECT_EQ(FriBidiAlone(text, ETextDirection::kAuto).levels, resolved.levels);
    EXPECT_EQ(resolved.levels[text.size() - 2], 1);
  }
  {
    const std::u32string text = PairsThenAHebrewPair(U"[]", 100000);
    EXPECT_EQ(Resolved(text, ETextDirection::kAuto).levels[text.size() - 2], 0);
  }
}

TEST(BidiLevels, SixHundredThousandBracketPairsResolveOnAHostsStack) {
  // 70,000 pairs overflowed a thread's 1 MiB of stack in FriBidi's sort.
  std::u32string text = U"א";
  for (int i = 0; i < 600000; ++i)
    text += U"[]";
  std::vector<std::uint8_t> levels;
  OrrinTest::RunOnStackOf((std::size_t(1) << 20) * OrrinTest::kStackScale,
                          [&] { ResolveLevels(text, ETextDirection::kAuto, levels); });
  ASSERT_EQ(levels.size(), text.size());
  EXPECT_TRUE(std::all_of(levels.begin(), levels.end(), [](std::uint8_t level) { return level == 1; }));
}

// Parts cut between two isolates are joined again where the later one's
// content begins with a bracket: the brackets of the joined parts past the
// pairs one call of FriBidi may sort are other punctuation.
TEST(BidiLevels, PartsJoinedAgainResolveOnAHostsStack) {
  std::u32string text = U"\u2068אב\u2069 ";
  for (int i = 0; i < 100000; ++i)
    text += U"a[b] ";
  text += U"\u2068(אב)\u2069.";
  std::vector<std::uint8_t> levels;
  OrrinTest::RunOnStackOf((std::size_t(1) << 20) * OrrinTest::kStackScale,
                          [&] { ResolveLevels(text, ETextDirection::kAuto, levels); });
  ASSERT_EQ(levels.size(), text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'a' || text[i] == U'b') {
      ASSERT_EQ(levels[i], 0) << i;
    } else if (text[i] == U'א' || text[i] == U'ב') {
      ASSERT_EQ(levels[i], 1) << i;
    }
  }
}

// ---- Lines of a paragraph ----

// DejaVu Sans at 16 pixels, with no fallback: it has Latin, Hebrew and
// Arabic.
class CDejaVu {
public:
  bool IsOpen() const { return m_font.IsOpen(); }
  operator ILayoutFont&() { return m_font; }

private:
  OrrinTest::CFreeTypeLibrary m_library;
  OrrinTest::CLayoutTestFont m_font{m_library, OrrinTest::kDejaVuSansFile, 16};
};

class BidiLayout : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(font.IsOpen()) << OrrinTest::kDejaVuSansFile; }

  // A line [begin, end) of a paragraph laid out with the paragraph's levels:
  // its characters that have width (shown, by their place in the line),
  // from left to right.
  std::u32string ShownLine(const std::u32string& paragraph, std::size_t begin, std::size_t end,
                           std::vector<bool>* widths = nullptr) {
    std::vector<std::uint8_t> levels;
    const ETextDirection direction = ResolveLevels(paragraph, ETextDirection::kAuto, levels);
    SLineLayout layout;
    const std::u32string_view line = std::u32string_view(paragraph).substr(begin, end - begin);
    LayOutLine(line, font, direction, layout, {},
               std::span<const std::uint8_t>(levels).subspan(begin, end - begin));
    EXPECT_EQ(layout.rightToLeft, direction == ETextDirection::kRightToLeft);
    std::vector<std::pair<std::int64_t, char32_t>> shown;
    if (widths)
      widths->assign(line.size(), false);
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (layout.characters[i].right > layout.characters[i].left) {
        shown.push_back({layout.characters[i].left + layout.characters[i].right, line[i]});
        if (widths)
          (*widths)[i] = true;
      }
    }
    std::sort(shown.begin(), shown.end());
    std::u32string visual;
    for (const auto& entry : shown)
      visual.push_back(entry.second);
    return visual;
  }

  // The same line ordered plainly by the levels FriBidi alone gives the
  // paragraph: L1 at the line's end (whitespace, isolate controls and what
  // rule X9 removes take the paragraph's level), then L2 (from the highest
  // level to the lowest odd one, every run at that level or higher
  // reversed); the characters that have width kept.
  static std::u32string OrderedLine(const std::u32string& paragraph, std::size_t begin, std::size_t end,
                                    const std::vector<bool>& widths) {
    const SLevels reference = FriBidiAlone(paragraph, ETextDirection::kAuto);
    std::vector<int> levels(reference.levels.begin() + std::ptrdiff_t(begin),
                            reference.levels.begin() + std::ptrdiff_t(end));
    for (std::size_t i = end; i-- > begin;) {
      const FriBidiCharType type = fribidi_get_bidi_type(FriBidiChar(paragraph[i]));
      if (!(FRIBIDI_IS_EXPLICIT_OR_BN_OR_WS(type) || FRIBIDI_IS_ISOLATE(type)))
        break;
      levels[i - begin] = reference.rightToLeft ? 1 : 0;
    }
    std::vector<std::size_t> order(end - begin);
    for (std::size_t i = 0; i < order.size(); ++i)
      order[i] = begin + i;
    const int highest = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
    int lowestOdd = 127;
    for (const int level : levels)
      if (level % 2)
        lowestOdd = std::min(lowestOdd, level);
    for (int level = highest; level >= lowestOdd; --level)
      for (std::size_t i = 0; i < order.size();) {
        if (levels[i] < level) {
          ++i;
          continue;
        }
        std::size_t j = i;
        while (j < order.size() && levels[j] >= level)
          ++j;
        std::reverse(order.begin() + std::ptrdiff_t(i), order.begin() + std::ptrdiff_t(j));
        std::reverse(levels.begin() + std::ptrdiff_t(i), levels.begin() + std::ptrdiff_t(j));
        i = j;
      }
    std::u32string visual;
    for (const std::size_t i : order)
      if (widths[i - begin])
        visual.push_back(paragraph[i]);
    return visual;
  }

  CDejaVu font;
};

TEST_F(BidiLayout, TheTextThatKilledTheProcessIsLaidOutWithTheLevelsTheAlgorithmGives) {
  // 68 of LRO, RLI and RLE, then 23 PDI, between letters, as a line of a
  // label: 62 overrides are valid (to 124), then all overflow; "y" follows
  // at 124 (FriBidi 1.0.8 alone took its isolate level below zero).
  std::u32string text = U"x";
  for (int i = 0; i < 68; ++i)
    text.push_back(i < 63 ? kLRO : i % 2 ? kRLI : kRLE);
  text += Repeated(kPDI, 23) + U"y";
  SLineLayout layout;
  LayOutLine(text, font, ETextDirection::kAuto, layout);
  EXPECT_FALSE(layout.rightToLeft);
  ASSERT_EQ(layout.characters.size(), text.size());
  EXPECT_EQ(layout.characters.front().level, 0);
  EXPECT_EQ(layout.characters.back().level, 124);
  // Its controls take no width: the two letters side by side.
  EXPECT_EQ(layout.characters.back().left, layout.characters.front().right);
}

TEST_F(BidiLayout, LinesAreOrderedByTheirParagraphsLevels) {
  // The examples: the dash between "def" and the Hebrew word (it is between
  // "abc" and "def" in the paragraph); "%10" where the line alone gives
  // "10%" (the digits follow Arabic letters in the paragraph).
  const std::u32string hebrew = U"שלום עולם abc - def סוף";
  EXPECT_TRUE(ShownLine(hebrew, 0, 13) == U"abc םלוע םולש");
  EXPECT_TRUE(ShownLine(hebrew, 14, 23) == U"ףוס - def");
  const std::u32string arabic = U"سعر الكتاب 10% فقط";
  EXPECT_TRUE(ShownLine(arabic, 0, 10) == U"باتكلا رعس");
  EXPECT_TRUE(ShownLine(arabic, 11, 18) == U"طقف %10");
  // Digits after Hebrew in a left-to-right paragraph, alone on a line: in
  // the paragraph's order ("2 1": both right to left with the space).
  EXPECT_TRUE(ShownLine(U"abc א 1 2", 6, 9) == U"2 1");
  // Whitespace at a line's end takes the paragraph's level: the em space
  // between Hebrew words (right to left in the paragraph) shows at the right
  // end of its line.
  EXPECT_TRUE(ShownLine(U"ab אב\u2003 גד", 0, 6) == U"ab בא\u2003");
}

TEST_F(BidiLayout, RandomBreaksShowTheOrderOfTheParagraphsLevels) {
  std::mt19937 random(1122);
  int lines = 0;
  for (int i = 0; i < 400; ++i) {
    const std::u32string paragraph = RandomParagraph(random, 120, i % 2 ? 0 : 6);
    // Lines broken at random blanks, the blanks at a break left out, as
    // DrawText breaks them.
    std::size_t begin = 0;
    while (begin < paragraph.size()) {
      std::size_t end = begin;
      while (end < paragraph.size()) {
        const bool blank = paragraph[end] == U' ' || paragraph[end] == U'\t';
        if (blank && end > begin && std::uniform_int_distribution<int>(0, 3)(random) == 0)
          break;
        ++end;
      }
      std::size_t shownEnd = end;
      while (shownEnd > begin && (paragraph[shownEnd - 1] == U' ' || paragraph[shownEnd - 1] == U'\t'))
        --shownEnd;
      if (shownEnd > begin) {
        std::vector<bool> widths;
        const std::u32string shown = ShownLine(paragraph, begin, shownEnd, &widths);
        ASSERT_TRUE(shown == OrderedLine(paragraph, begin, shownEnd, widths))
            << Describe(paragraph) << " line " << begin << "-" << shownEnd;
        ++lines;
      }
      begin = end;
      while (begin < paragraph.size() && (paragraph[begin] == U' ' || paragraph[begin] == U'\t'))
        ++begin;
    }
  }
  EXPECT_GT(lines, 1000);
}

} // namespace
