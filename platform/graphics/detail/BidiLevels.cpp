// The levels of the bidirectional algorithm for a paragraph (ResolveLevels,
// TextLayout.h): FriBidi resolves them, handed a text it handles safely and
// in time and memory that grow as the text.
//
// The FriBidi Debian 12 ships (1.0.8) goes wrong on some crafted text:
// - An isolate begun while an embedding overflows (past level 125) is
//   counted as valid but never pushed; its end then pops every entry and
//   takes the isolate level below zero, and the runs after it index arrays
//   on the stack at -1 (63 left-to-right overrides, a right-to-left isolate
//   and its end kill the process).
// - An isolate past level 125 raises the isolate level that its end does
//   not lower, and a paragraph separator inside an isolate keeps the
//   isolate's level while all after it is at isolate level 0: runs of one
//   level at two isolate levels are then joined, and a run another one still
//   points to is freed (and read).
// - For each first-strong isolate it looks for a strong letter up to the
//   paragraph's end: quadratic in their number (40,000 took 2.4 s). Over
//   isolates side by side (their ends joined with what follows them) it
//   walks from each: quadratic too (40,000 took 2.8 s).
// - For each bracket pair without a strong letter of the embedding's
//   direction inside, it looks back over the runs to the strong letter before
//   the pair: quadratic in the pairs (one Hebrew letter and 20,000 "[]" took
//   5 s); and it sorts the pairs by a merge whose recursion is a pair deep
//   (600,000 pairs overflow an 8 MiB stack, 70,000 a host thread's 1 MiB).
// So the text is read first as the algorithm reads it (rules X1 to X8, the
// matching of isolates, the pairing of brackets as FriBidi pairs them), and
// FriBidi is handed what gives the same levels without those paths: the
// controls the algorithm ignores as what it makes of them, the isolates open
// at a paragraph separator ended there, first-strong isolates as the
// isolates they resolve to, isolates side by side and bracket pairs within a
// budget of work. Runs of letters of one direction with the spaces and
// punctuation between them (which rule N1 gives that direction) are handed
// as one letter: FriBidi keeps a run of its own (a malloc) for each change
// of type, and natural text changes type at every space.

#include "platform/graphics/detail/TextLayout.h"

#include <fribidi.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

namespace Orrin::Platform::Detail {

namespace {

// The bidirectional classes, a byte a character, as the text is handed.
enum EClass : std::uint8_t {
  kL,
  kR,
  kAL,
  kEN,
  kES,
  kET,
  kAN,
  kCS,
  kNSM,
  kBN,
  kB,
  kS,
  kWS,
  kON,
  kLRE,
  kLRO,
  kRLE,
  kRLO,
  kPDF,
  kLRI,
  kRLI,
  kFSI,
  kPDI,
  // A bracket (ON with a bracket property): handed with its property.
  kBracket,
  // An isolate's start or end the algorithm ignores (an overflowing one):
  // handed as ON, whitespace-like at a line's end (rule L1).
  kIgnoredIsolate,
};

EClass ToClass(FriBidiCharType type) {
  switch (type) {
  case FRIBIDI_TYPE_LTR: return kL;
  case FRIBIDI_TYPE_RTL: return kR;
  case FRIBIDI_TYPE_AL: return kAL;
  case FRIBIDI_TYPE_EN: return kEN;
  case FRIBIDI_TYPE_ES: return kES;
  case FRIBIDI_TYPE_ET: return kET;
  case FRIBIDI_TYPE_AN: return kAN;
  case FRIBIDI_TYPE_CS: return kCS;
  case FRIBIDI_TYPE_NSM: return kNSM;
  case FRIBIDI_TYPE_BN: return kBN;
  case FRIBIDI_TYPE_BS: return kB;
  case FRIBIDI_TYPE_SS: return kS;
  case FRIBIDI_TYPE_WS: return kWS;
  case FRIBIDI_TYPE_LRE: return kLRE;
  case FRIBIDI_TYPE_LRO: return kLRO;
  case FRIBIDI_TYPE_RLE: return kRLE;
  case FRIBIDI_TYPE_RLO: return kRLO;
  case FRIBIDI_TYPE_PDF: return kPDF;
  case FRIBIDI_TYPE_LRI: return kLRI;
  case FRIBIDI_TYPE_RLI: return kRLI;
  case FRIBIDI_TYPE_FSI: return kFSI;
  case FRIBIDI_TYPE_PDI: return kPDI;
  default: return kON;
  }
}

FriBidiCharType ToFriBidi(EClass type) {
  static constexpr FriBidiCharType kTypes[] = {
      FRIBIDI_TYPE_LTR, FRIBIDI_TYPE_RTL, FRIBIDI_TYPE_AL,  FRIBIDI_TYPE_EN,  FRIBIDI_TYPE_ES,
      FRIBIDI_TYPE_ET,  FRIBIDI_TYPE_AN,  FRIBIDI_TYPE_CS,  FRIBIDI_TYPE_NSM, FRIBIDI_TYPE_BN,
      FRIBIDI_TYPE_BS,  FRIBIDI_TYPE_SS,  FRIBIDI_TYPE_WS,  FRIBIDI_TYPE_ON,  FRIBIDI_TYPE_LRE,
      FRIBIDI_TYPE_LRO, FRIBIDI_TYPE_RLE, FRIBIDI_TYPE_RLO, FRIBIDI_TYPE_PDF, FRIBIDI_TYPE_LRI,
      FRIBIDI_TYPE_RLI, FRIBIDI_TYPE_FSI, FRIBIDI_TYPE_PDI, FRIBIDI_TYPE_ON,  FRIBIDI_TYPE_ON};
  return kTypes[type];
}

// The class of a character (FriBidi's; ASCII from a table made of its answers).
EClass GetClass(char32_t c) {
  static const auto kAscii = [] {
    std::array<EClass, 128> ascii{};
    for (char32_t a = 0; a < 128; ++a)
      ascii[a] = ToClass(fribidi_get_bidi_type(FriBidiChar(a)));
    return ascii;
  }();
  return c < 128 ? kAscii[c] : ToClass(fribidi_get_bidi_type(FriBidiChar(c)));
}

bool IsLetter(EClass type) { return type == kL || type == kR || type == kAL; }

// Characters that rule L1 gives the paragraph's level before a separator
// and at a line's end: whitespace, the isolate controls, and those that
// rule X9 removes.
bool IsTrailing(EClass type) {
  return type == kWS || type == kBN || (type >= kLRE && type <= kPDI) || type == kIgnoredIsolate;
}

// The neutrals that take the direction of the letters on both sides of them
// (rules W1 to N1) in a run of letters of one direction at one level: none
// changes a level (no control the algorithm keeps), none pairs (no bracket
// handed so), none takes part in a number (no digit).
bool Folds(EClass type) {
  return type == kWS || type == kON || type == kES || type == kCS || type == kET || type == kNSM || type == kBN ||
         type == kIgnoredIsolate;
}

// The deepest level of an embedding or isolate, and the deepest nesting of
// brackets the pairing keeps (BD16), as FriBidi has them.
constexpr int kMaxDepth = FRIBIDI_BIDI_MAX_EXPLICIT_LEVEL;
constexpr int kMaxBracketDepth = FRIBIDI_BIDI_MAX_NESTED_BRACKET_PAIRS;
// The levels of valid isolates nested (each raises the level): at most 124.
constexpr int kIsolateLevels = kMaxDepth;
// What the bracket pairs of a paragraph may cost FriBidi (steps over the
// characters between a pair's brackets, twice, and back from its opening
// bracket to the strong character before it), and what the isolates may
// cost it (steps over the ends of isolates side by side, below): at most
// kStepsPerCharacter a character and as many again as the work that costs
// FriBidi some 40 milliseconds (bench_text_bidi: 4,000 empty pairs after a
// letter, 16 million steps, 41 ms; 4,000 isolates side by side, 8 million
// steps, 38 ms; each step of the isolates costs it twice what one of the
// pairs does). Text of ordinary structure spends a few steps a character.
constexpr std::uint64_t kStepsPerCharacter = 4;
constexpr std::uint64_t kBracketStepsAlways = std::uint64_t(1) << 24;
constexpr std::uint64_t kIsolateStepsAlways = std::uint64_t(1) << 23;
// FriBidi sorts the pairs it is handed in one call by a recursion a pair
// deep, 16 bytes of stack each: a call is handed at most kMaxPairs pairs
// (128 KiB), past which the brackets of the paragraph are other
// punctuation. A paragraph is handed in parts (see SReading::chunks) of at
// least kChunkPairs pairs each where it can be cut, so that only brackets
// without a letter between them outside brackets (8,192 pairs, "[a] [b]
// ...", with nothing else) come near it.
constexpr std::size_t kMaxPairs = 8192;
std::size_t g_chunkPairs = 1024;

// The direction each first-strong isolate of a paragraph (up to its first
// paragraph separator) resolves to, in the text's order (rule X5c): that of
// the first letter between it and its matching end (BD9) not within an
// isolate inside; left to right without one.
std::vector<bool> ResolveFirstStrongIsolates(std::u32string_view text) {
  std::vector<bool> rightToLeft;
  // The isolates open: for a first-strong one still without its letter, its
  // index in rightToLeft; -1 for the others.
  std::vector<std::ptrdiff_t> open;
  for (const char32_t c : text) {
    const EClass type = GetClass(c);
    if (type == kLRI || type == kRLI) {
      open.push_back(-1);
    } else if (type == kFSI) {
      open.push_back(std::ptrdiff_t(rightToLeft.size()));
      rightToLeft.push_back(false);
    } else if (type == kPDI) {
      if (!open.empty())
        open.pop_back();
    } else if (type == kB) {
      break;
    } else if (IsLetter(type) && !open.empty() && open.back() >= 0) {
      rightToLeft[std::size_t(open.back())] = type != kL;
      open.back() = -1;
    }
  }
  return rightToLeft;
}

// Where the brackets handed without their property begin, where the text's
// first paragraph separator is (the text's size: none), and how many
// isolates are open there; and where the paragraph is cut into parts that
// FriBidi resolves one at a time.
//
// A part starts at a letter, before the first paragraph separator, where no
// embedding, override or isolate is open, no bracket waits for its pair and
// the character before it (that rule X9 keeps) is no mark. No rule looks
// back past a strong letter, so the part from it on is resolved alone as it
// is in the whole paragraph; the part before it is resolved with that
// letter after it, as what its last neutrals and numbers look ahead to (a
// letter ends every search forward too). FriBidi 1.0.8 joins the content of
// an isolate with that of the isolate before it at the same depth, however
// far (so in "LRI d PDI x RLI c PDI" the blank after the right-to-left
// isolate's start takes the left-to-right level of "d" and "c"), and pairs
// brackets across them: a part may start between two isolates only where
// no bracket waits for its pair at any depth, and where, at each depth, the
// last character before it and the first after it are letters (whose
// levels no rule changes, and past which no rule looks). And it joins the
// character after a mark with the mark's run when it is of the type of the
// one before (rule W1): a bracket so joined pairs with nothing (in
// "(b[<mark>) c" the ")" does not close the "("), and the pairing read here
// follows it. A part is cut once it holds kChunkPairs pairs, so paragraphs
// of ordinary length are resolved whole.
struct SReading {
  std::size_t bracketsEnd;
  std::size_t separator;
  int isolatesAtSeparator;
  std::vector<std::size_t> chunks;
};

// Reads a paragraph as the algorithm does, and gives each character the
// class it is handed as (classes).
SReading ReadParagraph(std::u32string_view text, std::uint8_t baseLevel, std::vector<std::uint8_t>& classes) {
  const std::size_t length = text.size();
  std::vector<bool> firstStrong;
  if (std::find(text.begin(), text.end(), U'\u2068') != text.end())
    firstStrong = ResolveFirstStrongIsolates(text);
  std::size_t nextFirstStrong = 0;

  // The directional status stack (rules X1 to X8): a level, an override
  // (kON: none) and whether an isolate pushed it.
  struct SStatus {
    std::uint8_t level;
    EClass override;
    bool isolate;
  };
  std::array<SStatus, kMaxDepth + 2> stack;
  std::size_t depth = 1;
  stack[0] = {baseLevel, kON, false};
  int overflowIsolates = 0, overflowEmbeddings = 0, validIsolates = 0;
  // After the first paragraph separator FriBidi applies no explicit rule:
  // the rest is handed as it is, at level 0 and isolate level 0.
  bool ended = false;

  // The pairing of brackets as FriBidi does it over the characters it keeps
  // (not those rule X9 removes): a stack of open brackets for each isolate
  // level, emptied where the level changes at the same isolate level, the
  // pairing given up where one is full.
  struct SOpen {
    std::size_t position;
    FriBidiBracketType id;
    std::uint64_t back;
  };
  std::vector<SOpen> opens;
  std::array<int, kIsolateLevels> openCount{};
  // The last strong character at each isolate level (one past: 0 none).
  std::array<std::size_t, kIsolateLevels> lastStrong{};
  int lastLevel = -1, lastIsolateLevel = 0;
  bool pairing = true;
  std::uint64_t steps = 0;
  const std::uint64_t budget = kStepsPerCharacter * length + kBracketStepsAlways;
  // FriBidi 1.0.8 joins the end of an isolate with the neutrals and the
  // next isolate's start after it (at one isolate level, one level), and
  // looks for the character after a run past the runs that begin with an
  // isolate's end: over every such run of isolates side by side, from each
  // (40,000 of them took 2.8 s). The runs that begin with an isolate's end
  // at each isolate level since its last strong character, and the steps
  // they cost; an isolate that would take them past the budget is ignored
  // (as one past the deepest level: its content not isolated).
  std::array<std::uint64_t, kIsolateLevels> isolatesSideBySide{};
  std::uint64_t isolateSteps = 0;
  const std::uint64_t isolateBudget = kStepsPerCharacter * length + kIsolateStepsAlways;
  // The pairs of the paragraph, the parts (where each starts, and the pairs
  // before it), and the class of the last character that rule X9 keeps.
  std::size_t pairs = 0;
  std::vector<std::size_t> chunks, pairsBeforeChunk;
  EClass lastKept = kON;
  // The last character rule X9 keeps at each isolate level (FriBidi's runs
  // of one isolate level are joined): where it is (one past: 0 none), its
  // level, whether it is a letter, and whether its run is of type ON as rule
  // W1 leaves it (a mark joined with the run before it takes its type).
  struct SLastKept {
    std::size_t end = 0;
    std::uint8_t level = 0;
    bool letter = false;
    bool on = false;
  };
  std::array<SLastKept, kIsolateLevels> lastAtIsolateLevel{};
  int deepestIsolateLevel = 0;
  std::size_t lastKeptEnd = 0;
  EClass lastKeptAs = kON;
  bool lastKeptIsolateControl = false;
  // After a mark: whether the run after it joins the mark's (rule W1: the
  // type before the mark is ON, and the run is of type ON at its level and
  // isolate level), so that a bracket there pairs with nothing.
  bool joinsOn = false;
  int markLevel = 0, markIsolateLevel = 0;
  std::size_t bracketsEnd = length, separator = length;
  int isolatesAtSeparator = 0;
  // A character FriBidi keeps (not removed by rule X9) at a level and an
  // isolate level, for the pairing.
  const auto keep = [&](int level, int isolateLevel) {
    if (level != lastLevel && lastIsolateLevel == isolateLevel)
      openCount[std::size_t(lastIsolateLevel)] = 0;
    lastLevel = level;
    lastIsolateLevel = isolateLevel;
  };
  // The end of the innermost valid isolate (rule X6a).
  const auto endIsolate = [&] {
    overflowEmbeddings = 0;
    while (!stack[depth - 1].isolate)
      --depth;
    --depth;
    --validIsolates;
    isolateSteps += ++isolatesSideBySide[std::size_t(validIsolates)];
  };

  classes.resize(length);
  for (std::size_t i = 0; i < length; ++i) {
    const EClass type = GetClass(text[i]);
    if (pairs - (chunks.empty() ? 0 : pairsBeforeChunk.back()) >= g_chunkPairs && IsLetter(type) && !ended &&
        depth == 1 && validIsolates == 0 && overflowIsolates == 0 && overflowEmbeddings == 0 && pairing &&
        lastKept != kNSM &&
        std::all_of(openCount.begin(), openCount.begin() + deepestIsolateLevel + 1, [](int n) { return n == 0; })) {
      chunks.push_back(i);
      pairsBeforeChunk.push_back(pairs);
    }
    EClass handed = type;
    int level = 0, isolateLevel = 0;
    bool removed = false, unmatched = false;
    EClass override = kON;
    if (ended) {
      // As FriBidi leaves it: level 0, isolate level 0.
    } else if (type >= kLRE && type <= kRLO) {
      const bool rightToLeft = type == kRLE || type == kRLO;
      const int current = stack[depth - 1].level;
      const int next = rightToLeft ? (current + 1) | 1 : (current + 2) & ~1;
      if (next <= kMaxDepth && overflowIsolates == 0 && overflowEmbeddings == 0) {
        stack[depth++] = {std::uint8_t(next), type == kLRO ? kL : type == kRLO ? kR : kON, false};
      } else {
        overflowEmbeddings += overflowIsolates == 0 ? 1 : 0;
        handed = kBN;
      }
      removed = true;
    } else if (type == kPDF) {
      if (overflowIsolates > 0) {
        handed = kBN;
      } else if (overflowEmbeddings > 0) {
        --overflowEmbeddings;
        handed = kBN;
      } else if (!stack[depth - 1].isolate && depth >= 2) {
        --depth;
      } else {
        handed = kBN;
      }
      removed = true;
    } else if (type == kLRI || type == kRLI || type == kFSI) {
      bool rightToLeft = type == kRLI;
      if (type == kFSI)
        rightToLeft = nextFirstStrong < firstStrong.size() && firstStrong[nextFirstStrong++];
      level = stack[depth - 1].level;
      override = stack[depth - 1].override;
      isolateLevel = validIsolates;
      const int next = rightToLeft ? (level + 1) | 1 : (level + 2) & ~1;
      if (next <= kMaxDepth && overflowIsolates == 0 && overflowEmbeddings == 0 &&
          isolateSteps + isolatesSideBySide[std::size_t(isolateLevel)] + 1 <= isolateBudget) {
        ++validIsolates;
        stack[depth++] = {std::uint8_t(next), kON, true};
        handed = rightToLeft ? kRLI : kLRI;
      } else {
        ++overflowIsolates;
        handed = kIgnoredIsolate;
      }
    } else if (type == kPDI) {
      if (overflowIsolates > 0) {
        --overflowIsolates;
        handed = kIgnoredIsolate;
      } else if (validIsolates > 0) {
        endIsolate();
      } else {
        unmatched = true; // FriBidi makes it ON
      }
      level = stack[depth - 1].level;
      isolateLevel = validIsolates;
    } else if (type == kBN) {
      removed = true;
    } else {
      if (type == kB) {
        // FriBidi 1.0.8 gives a paragraph separator the isolate level of the
        // isolates open before it and all after it isolate level 0, and may
        // join it with the run after it, freeing a run another one still
        // points to: the isolates are ended before it (rule X8 ends them
        // there), by ends handed without a character.
        isolatesAtSeparator = validIsolates;
        while (validIsolates > 0) {
          endIsolate();
          if (pairing)
            keep(stack[depth - 1].level, validIsolates);
        }
        ended = true;
        separator = i;
      } else {
        level = stack[depth - 1].level;
      }
      override = stack[depth - 1].override;
      isolateLevel = validIsolates;
    }

    // A bracket as FriBidi reads it: ON, with a bracket property.
    FriBidiBracketType bracket = FRIBIDI_NO_BRACKET;
    if (type == kON) {
      bracket = fribidi_get_bracket(FriBidiChar(text[i]));
      if (bracket != FRIBIDI_NO_BRACKET)
        handed = kBracket;
    }
    classes[i] = handed;
    if (removed)
      continue;
    if (!ended) {
      // The type FriBidi's runs take (rules X6 and X9), and rule W1 read
      // over them for the marks and the runs after them.
      const bool isolateControl =
          (handed == kLRI || handed == kRLI || handed == kPDI) && override == kON && !unmatched;
      const EClass as = override != kON ? override
                        : unmatched || handed == kBracket || handed == kIgnoredIsolate ? kON
                                                                                        : handed;
      SLastKept& before = lastAtIsolateLevel[std::size_t(isolateLevel)];
      const bool sameLevel = before.end != 0 && before.level == level;
      bool on = as == kON;
      if (lastKeptAs == kNSM && as == kNSM && before.end == lastKeptEnd && sameLevel) {
        on = before.on; // the same run of marks
      } else if (as == kNSM) {
        // The type before the mark: the run's before it at its level, else
        // the direction of its level (never ON).
        const bool onBefore = sameLevel && before.on;
        if (sameLevel && before.end == lastKeptEnd)
          on = before.on; // joined with the run before it
        else
          on = sameLevel && lastKeptIsolateControl;
        joinsOn = onBefore;
        markLevel = level;
        markIsolateLevel = isolateLevel;
      } else if (joinsOn && lastKeptAs == kNSM && markLevel == level && markIsolateLevel == isolateLevel && on) {
        // Joined with the mark's run (handed as it is, so that FriBidi joins
        // what it joins in the text).
        bracket = FRIBIDI_NO_BRACKET;
      }
      if (as != kNSM)
        joinsOn = false;
      // A part between two isolates of one depth holds only where a letter
      // ends the content before it and one begins the content after it.
      const bool letter = IsLetter(as);
      if (isolateLevel > 0 && before.end != 0 && !(before.letter && letter) && !chunks.empty() &&
          chunks.back() >= before.end) {
        std::size_t firstJoined = 0;
        while (!chunks.empty() && chunks.back() >= before.end) {
          firstJoined = chunks.back();
          chunks.pop_back();
          pairsBeforeChunk.pop_back();
        }
        // The parts joined hold at most kMaxPairs pairs before the first
        // of them that was cut: the brackets after it are other punctuation
        // past that.
        if (pairs - (chunks.empty() ? 0 : pairsBeforeChunk.back()) > kMaxPairs) {
          bracketsEnd = std::min(bracketsEnd, firstJoined);
          pairing = false;
        }
      }
      before = {i + 1, std::uint8_t(level), letter, on};
      deepestIsolateLevel = std::max(deepestIsolateLevel, isolateLevel);
      lastKeptEnd = i + 1;
      lastKeptAs = as;
      lastKeptIsolateControl = isolateControl;
    }
    lastKept = type;
    const bool strong = type == kL || type == kR || type == kAL || type == kEN || type == kAN;
    if (strong && !ended)
      isolatesSideBySide[std::size_t(isolateLevel)] = 0;
    if (!pairing)
      continue;
    keep(level, isolateLevel);
    const std::size_t at = std::size_t(isolateLevel);
    if (bracket != FRIBIDI_NO_BRACKET && override == kON) {
      if (opens.empty())
        opens.resize(std::size_t(kIsolateLevels) * kMaxBracketDepth);
      SOpen* stackOfLevel = &opens[at * kMaxBracketDepth];
      int& count = openCount[at];
      if (FRIBIDI_IS_BRACKET_OPEN(bracket)) {
        if (count == kMaxBracketDepth) {
          pairing = false;
          continue;
        }
        stackOfLevel[count++] = {i, FRIBIDI_BRACKET_ID(bracket), i + 1 - lastStrong[at]};
      } else {
        for (int k = count - 1; k >= 0; --k) {
          if (stackOfLevel[k].id != FRIBIDI_BRACKET_ID(bracket))
            continue;
          count = k;
          steps += 2 * (i - stackOfLevel[k].position) + stackOfLevel[k].back;
          if (steps > budget || ++pairs - (chunks.empty() ? 0 : pairsBeforeChunk.back()) > kMaxPairs) {
            bracketsEnd = i;
            pairing = false;
          }
          break;
        }
      }
    }
    if (strong)
      lastStrong[at] = i + 1;
  }
  return {bracketsEnd, separator, isolatesAtSeparator, std::move(chunks)};
}

// The characters of a paragraph as they are handed, in order: a run of
// letters of one direction and the neutrals between them as one letter (of
// the class of its last letter, which the rules after it look back to; a
// run ends before the start of a part), a run of European or of Arabic
// digits as one digit (FriBidi joins a run of one class into one run
// itself), any other character alone, and every character alone after the
// first paragraph separator (where FriBidi keeps what rule X9 removes);
// before that separator the ends of the isolates open there, without a
// character. Calls handed(begin, end, class).
template <class THanded>
void ForEachHanded(const std::vector<std::uint8_t>& classes, const SReading& reading, THanded&& handed) {
  const std::size_t length = classes.size();
  const auto classAt = [&](std::size_t i) {
    const EClass type = EClass(classes[i]);
    return type == kBracket && i >= reading.bracketsEnd ? kON : type;
  };
  // Whether the last character handed that rule X9 keeps is a mark. FriBidi
  // 1.0.8 joins the run after a mark with the mark's (rule W1) taking the
  // mark's type, which is not the run's when the mark follows an isolate's
  // start or end: a run of letters after a mark is handed as it is, so
  // that FriBidi joins what it would join in the text.
  bool afterMark = false;
  std::size_t nextChunk = 0;
  for (std::size_t i = 0; i < length;) {
    while (nextChunk < reading.chunks.size() && reading.chunks[nextChunk] <= i)
      ++nextChunk;
    const std::size_t chunkEnd = nextChunk < reading.chunks.size() ? reading.chunks[nextChunk] : length;
    if (i == reading.separator)
      for (int k = 0; k < reading.isolatesAtSeparator; ++k)
        handed(i, i, kPDI);
    const EClass type = classAt(i);
    if ((type == kEN || type == kAN) && i < reading.separator) {
      std::size_t end = i + 1;
      while (end < reading.separator && classAt(end) == type)
        ++end;
      handed(i, end, type);
      afterMark = false;
      i = end;
      continue;
    }
    if (!IsLetter(type) || i >= reading.separator) {
      handed(i, i + 1, type);
      if (type != kBN && !(type >= kLRE && type <= kPDF))
        afterMark = type == kNSM;
      ++i;
      continue;
    }
    const bool rightToLeft = type != kL;
    std::size_t last = i;
    for (std::size_t j = i + 1; j < std::min(reading.separator, chunkEnd); ++j) {
      const EClass next = classAt(j);
      if (IsLetter(next) && (next != kL) == rightToLeft)
        last = j;
      else if (!Folds(next))
        break;
    }
    if (afterMark) {
      for (; i <= last; ++i)
        handed(i, i + 1, classAt(i));
    } else {
      handed(i, last + 1, classAt(last));
      i = last + 1;
    }
    afterMark = false;
  }
}

} // namespace

ETextDirection ResolveLevels(std::u32string_view paragraph, ETextDirection direction,
                             std::vector<std::uint8_t>& levels) {
  if (direction == ETextDirection::kAuto)
    direction = GetParagraphDirection(paragraph);
  if (direction == ETextDirection::kAuto)
    direction = ETextDirection::kLeftToRight;
  const std::uint8_t baseLevel = direction == ETextDirection::kRightToLeft ? 1 : 0;
  const std::size_t length = std::min<std::size_t>(paragraph.size(), INT_MAX);
  paragraph = paragraph.substr(0, length);
  levels.assign(length, baseLevel);
  if (length == 0)
    return direction;

  std::vector<std::uint8_t> classes;
  const SReading reading = ReadParagraph(paragraph, baseLevel, classes);
  std::size_t count = 0;
  ForEachHanded(classes, reading, [&](std::size_t, std::size_t, EClass) { ++count; });
  std::vector<FriBidiCharType> types(count);
  std::vector<FriBidiBracketType> brackets(count, FRIBIDI_NO_BRACKET);
  std::vector<FriBidiLevel> handedLevels(count, FriBidiLevel(baseLevel));
  // The first of the characters handed of each part, and the end.
  std::vector<std::size_t> parts(1, 0);
  std::size_t k = 0;
  ForEachHanded(classes, reading, [&](std::size_t begin, std::size_t, EClass type) {
    if (parts.size() <= reading.chunks.size() && begin == reading.chunks[parts.size() - 1])
      parts.push_back(k);
    types[k] = ToFriBidi(type);
    if (type == kBracket)
      brackets[k] = fribidi_get_bracket(FriBidiChar(paragraph[begin]));
    ++k;
  });
  parts.push_back(count);
  // Each part with the letter that starts the next one (whose level the
  // next part then resolves).
  for (std::size_t part = 0; part + 1 < parts.size(); ++part) {
    const std::size_t first = parts[part], end = std::min(parts[part + 1] + 1, count);
    FriBidiParType base = baseLevel ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    if (fribidi_get_par_embedding_levels_ex(types.data() + first, brackets.data() + first,
                                            FriBidiStrIndex(end - first), &base, handedLevels.data() + first) == 0)
      return direction;
  }
  k = 0;
  ForEachHanded(classes, reading, [&](std::size_t begin, std::size_t end, EClass) {
    std::fill(levels.begin() + std::ptrdiff_t(begin), levels.begin() + std::ptrdiff_t(end),
              std::uint8_t(handedLevels[k++]));
  });

  // Rule L1 for the paragraph, by the classes of its characters (FriBidi
  // applied it to what it was handed): separators, and whitespace and
  // isolate controls before a separator or at the paragraph's end.
  bool resetting = true;
  for (std::size_t i = length; i-- > 0;) {
    const EClass type = EClass(classes[i]);
    if (type == kS || type == kB) {
      levels[i] = baseLevel;
      resetting = true;
    } else if (resetting && IsTrailing(type)) {
      levels[i] = baseLevel;
    } else {
      resetting = false;
    }
  }
  return direction;
}

void SetBidiPartPairs(std::size_t pairs) { g_chunkPairs = pairs; }

void ResetLineEndLevels(std::u32string_view line, std::uint8_t paragraphLevel, std::span<std::uint8_t> levels) {
  for (std::size_t i = std::min(line.size(), levels.size()); i-- > 0 && IsTrailing(GetClass(line[i]));)
    levels[i] = paragraphLevel;
}

} // namespace Orrin::Platform::Detail
