/*
 * Finds grapheme cluster boundaries in UTF-8 text by byte offset, for stepping, snapping and
 * deleting. Bytes are decoded to characters, a sorted range table gives each one its break
 * property, and Breaks decides from that property and a small SState whether a cluster starts
 * there. Advance carries the state forwards over one character, while StateBefore rebuilds the
 * same state by looking back from a given point, so a query can start in the middle of a text.
 * Malformed bytes are decoded as U+FFFD, and the backward steps cut them into characters at the
 * same places as the forward ones.
 */
#include "platform/gui/detail/Graphemes.h"

#include <algorithm>
#include <iterator>

namespace Orrin::Platform::Detail {

namespace {

struct SBreakRange {
  char32_t first;
  char32_t last;
  EGraphemeBreak value;
};

constexpr EGraphemeBreak kCR = EGraphemeBreak::kCR, kLF = EGraphemeBreak::kLF, kControl = EGraphemeBreak::kControl,
                         kExtend = EGraphemeBreak::kExtend, kZWJ = EGraphemeBreak::kZWJ,
                         kRegionalIndicator = EGraphemeBreak::kRegionalIndicator,
                         kPrepend = EGraphemeBreak::kPrepend, kSpacingMark = EGraphemeBreak::kSpacingMark,
                         kL = EGraphemeBreak::kL, kV = EGraphemeBreak::kV, kT = EGraphemeBreak::kT,
                         kLV = EGraphemeBreak::kLV, kLVT = EGraphemeBreak::kLVT,
                         kExtendedPictographic = EGraphemeBreak::kExtendedPictographic;

// The lookup in GetGraphemeBreak is a binary search on the first character of each range, so the
// rows must ascend and must not overlap.
constexpr SBreakRange kBreakRanges[] = {
#include "platform/gui/detail/GraphemeBreak.inc"
};

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

} // namespace

std::size_t CharacterStartOf(std::string_view text, std::size_t index) {
  // An index at or past the end becomes the text's size, and a byte that is not a continuation
  // byte starts its own character.
  if (index >= text.size() || !IsContinuation(text[index]))
    return std::min(index, text.size());
  // Read forwards, a character takes at most three continuation bytes after
  // its first byte, and a continuation byte past them starts one of its own:
  // in a run of them the characters start every four bytes from the byte
  // before the run.
  std::size_t first = index;
  while (first > 0 && IsContinuation(text[first]))
    --first;
  // With a first byte at 10 and continuation bytes at 11 to 15, index 15 gives 10 + 5 / 4 * 4 =
  // 14: DecodeCharacter takes 10 to 13 as one character and starts the next at 14. The two must
  // keep the same limit of three continuation bytes, or steps back and forth would disagree.
  return first + (index - first) / 4 * 4;
}

namespace {

std::size_t CharacterStartIn(std::string_view text, std::size_t index) { return CharacterStartOf(text, index); }

std::size_t PreviousCharacterIn(std::string_view text, std::size_t index) {
  return index == 0 ? 0 : CharacterStartIn(text, index - 1);
}

EGraphemeBreak BreakAt(std::string_view text, std::size_t index) {
  return GetGraphemeBreak(DecodeCharacter(text, index));
}

// What the rules remember of the characters before a point: the property of
// the last one, whether the regional indicators that end there are odd in
// number, whether an Extended_Pictographic character followed by Extend
// characters ends there, and whether such a sequence and a ZWJ does.
struct SState {
  // As the state before the first character, kControl makes Breaks report a boundary at the start
  // of the text.
  EGraphemeBreak last = EGraphemeBreak::kControl;
  bool oddIndicators = false;
  bool pictographic = false;
  bool pictographicJoiner = false;
};

// Whether a cluster boundary comes before a character of this property.
bool Breaks(const SState& state, EGraphemeBreak next) {
  const EGraphemeBreak last = state.last;
  // The first rule that matches decides, so the order matters: CR LF has to be joined before the
  // control rules would split it, and those have to come before the rule for marks, so that a mark
  // after a line feed starts a cluster of its own.
  if (last == kCR && next == kLF)
    return false; // GB3
  if (last == kControl || last == kCR || last == kLF)
    return true; // GB4
  if (next == kControl || next == kCR || next == kLF)
    return true; // GB5
  if (last == kL && (next == kL || next == kV || next == kLV || next == kLVT))
    return false; // GB6
  if ((last == kLV || last == kV) && (next == kV || next == kT))
    return false; // GB7
  if ((last == kLVT || last == kT) && next == kT)
    return false; // GB8
  if (next == kExtend || next == kZWJ || next == kSpacingMark || last == kPrepend)
    return false; // GB9, GB9a, GB9b
  if (state.pictographicJoiner && next == kExtendedPictographic)
    return false; // GB11
  // Indicators pair up from the start of their run: of four, the second sees an odd count and
  // joins, the third sees an even one and breaks, the fourth joins again.
  if (last == kRegionalIndicator && next == kRegionalIndicator && state.oddIndicators)
    return false; // GB12, GB13
  return true;    // GB999
}

void Advance(SState& state, EGraphemeBreak next) {
  // The new values are worked out from the old ones, so last is assigned at the end, and the
  // joiner flag is set before pictographic is overwritten.
  state.oddIndicators = next == kRegionalIndicator && !(state.last == kRegionalIndicator && state.oddIndicators);
  state.pictographicJoiner = next == kZWJ && state.pictographic;
  state.pictographic = next == kExtendedPictographic || (next == kExtend && state.pictographic);
  state.last = next;
}

// The state before the character starting at a byte index, from the
// characters before it (as far back as the rules look).
SState StateBefore(std::string_view text, std::size_t index) {
  SState state;
  if (index == 0)
    return state;
  std::size_t at = PreviousCharacterIn(text, index);
  state.last = BreakAt(text, at);
  if (state.last == kRegionalIndicator) {
    // The indicator just before the index counts as one, and each further one behind it flips the
    // parity, so the cost grows with the length of the run.
    bool odd = true;
    for (std::size_t back = at; back > 0;) {
      back = PreviousCharacterIn(text, back);
      if (BreakAt(text, back) != kRegionalIndicator)
        break;
      odd = !odd;
    }
    state.oddIndicators = odd;
  }
  // Extend characters back to an Extended_Pictographic one, after a ZWJ or not.
  std::size_t scan = at;
  EGraphemeBreak value = state.last;
  // A ZWJ just before the index is stepped over once, and the result then goes to
  // pictographicJoiner instead of pictographic, as Advance would have left it.
  const bool joiner = value == kZWJ;
  if (joiner) {
    if (scan == 0)
      return state;
    scan = PreviousCharacterIn(text, scan);
    value = BreakAt(text, scan);
  }
  while (value == kExtend && scan > 0) {
    scan = PreviousCharacterIn(text, scan);
    value = BreakAt(text, scan);
  }
  const bool pictographic = value == kExtendedPictographic;
  if (joiner)
    state.pictographicJoiner = pictographic;
  else
    state.pictographic = pictographic;
  return state;
}

} // namespace

EGraphemeBreak GetGraphemeBreak(char32_t character) {
  if (character >= 0x20 && character < 0x7F)
    return EGraphemeBreak::kOther;
  const auto found = std::upper_bound(std::begin(kBreakRanges), std::end(kBreakRanges), character,
                                      [](char32_t c, const SBreakRange& range) { return c < range.first; });
  // No range starts at or before the character, so there is none to step back to.
  if (found == std::begin(kBreakRanges))
    return EGraphemeBreak::kOther;
  // The last range that starts at or before the character is the only one that can hold it; a
  // character in a gap between ranges is kOther.
  const SBreakRange& range = *(found - 1);
  return character <= range.last ? range.value : EGraphemeBreak::kOther;
}

// Reads the character at a byte index and, when next is given, stores where the following one
// starts. Inside the text next moves on by at least one byte even for malformed input, which the
// loops here rely on to end; at or past the end the result is 0 and next is the text's size.
char32_t DecodeCharacter(std::string_view text, std::size_t index, std::size_t* next) {
  if (index >= text.size()) {
    if (next)
      *next = text.size();
    return 0;
  }
  std::size_t end = index + 1;
  for (int i = 0; i < 3 && end < text.size() && IsContinuation(text[end]); ++i)
    ++end;
  if (next)
    *next = end;
  const auto lead = static_cast<unsigned char>(text[index]);
  const std::size_t length = end - index;
  // An ASCII byte with stray continuation bytes behind it is one malformed character together with
  // them.
  if (lead < 0x80)
    return length == 1 ? lead : 0xFFFD;
  // A first byte that cannot begin a sequence expects 0 bytes, which no length equals, so it ends
  // as U+FFFD like a sequence cut short.
  const std::size_t expected = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4                               ? 4
                                                                                              : 0;
  if (expected != length)
    return 0xFFFD;
  // For E2 82 AC the first byte leaves 2, then 2 << 6 | 2 = 0x82, then 0x82 << 6 | 0x2C = 0x20AC.
  char32_t value = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (std::size_t i = index + 1; i < end; ++i)
    value = value << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
  // Overlong forms, surrogates and values past U+10FFFF.
  if ((length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
      (length == 4 && (value < 0x10000 || value > 0x10FFFF)))
    return 0xFFFD;
  return value;
}

bool IsGraphemeBoundary(std::string_view text, std::size_t index) {
  if (index == 0 || index >= text.size())
    return true;
  // An index inside a character is never a boundary; StateBefore and BreakAt need the start of
  // one.
  if (CharacterStartIn(text, index) != index)
    return false;
  return Breaks(StateBefore(text, index), BreakAt(text, index));
}

std::size_t NextGraphemeBoundary(std::string_view text, std::size_t index) {
  if (index >= text.size())
    return text.size();
  std::size_t at = CharacterStartIn(text, index);
  // The state comes from the text before the character, so an index in the middle of a cluster or
  // of a run of indicators still finds the right end.
  SState state = StateBefore(text, at);
  Advance(state, BreakAt(text, at));
  DecodeCharacter(text, at, &at);
  while (at < text.size()) {
    std::size_t next = at;
    const EGraphemeBreak value = GetGraphemeBreak(DecodeCharacter(text, at, &next));
    if (at > index && Breaks(state, value))
      return at;
    Advance(state, value);
    at = next;
  }
  return text.size();
}

std::size_t PreviousGraphemeBoundary(std::string_view text, std::size_t index) {
  index = std::min(index, text.size());
  if (index == 0)
    return 0;
  // Back to a character before which a boundary is certain whatever comes
  // before it (one the rules that look back do not concern), then forwards.
  std::size_t start = PreviousCharacterIn(text, index);
  while (start > 0) {
    const EGraphemeBreak value = BreakAt(text, start);
    const EGraphemeBreak before = BreakAt(text, PreviousCharacterIn(text, start));
    // Only the rules for these two properties read the flags of the state, so for other characters
    // a state with just the preceding property gives the exact answer.
    if (value != kRegionalIndicator && value != kExtendedPictographic) {
      SState state;
      state.last = before;
      if (Breaks(state, value))
        break;
    }
    start = PreviousCharacterIn(text, start);
  }
  // Going forwards from there, last keeps the latest boundary before the index. For "a", "e" and a
  // two-byte accent with index 4, the search back stops at 1, the accent at 2 does not break, and
  // the result is 1.
  SState state = StateBefore(text, start);
  std::size_t last = start;
  for (std::size_t at = start; at < index;) {
    std::size_t next = at;
    const EGraphemeBreak value = GetGraphemeBreak(DecodeCharacter(text, at, &next));
    if (Breaks(state, value) || at == 0)
      last = at;
    Advance(state, value);
    at = next;
  }
  return last;
}

// The index must be the start of a character, since it is not moved to one; the text before it
// still counts towards the first boundary.
CGraphemeScanner::CGraphemeScanner(std::string_view text, std::size_t index)
    : m_text(text), m_at(index), m_next(index) {
  const SState state = StateBefore(text, index);
  m_last = std::uint8_t(state.last);
  m_oddIndicators = state.oddIndicators;
  m_pictographic = state.pictographic;
  m_pictographicJoiner = state.pictographicJoiner;
}

// Reads one character and tells whether a cluster starts at it; at the end it returns false and
// leaves boundary as it was. Carrying the state along spares a look back for each character, which
// a long run of indicators would make costly.
bool CGraphemeScanner::Next(bool& boundary) {
  if (m_next >= m_text.size())
    return false;
  m_at = m_next;
  const EGraphemeBreak value = GetGraphemeBreak(DecodeCharacter(m_text, m_at, &m_next));
  SState state{EGraphemeBreak(m_last), m_oddIndicators, m_pictographic, m_pictographicJoiner};
  boundary = m_at == 0 || Breaks(state, value);
  Advance(state, value);
  m_last = std::uint8_t(state.last);
  m_oddIndicators = state.oddIndicators;
  m_pictographic = state.pictographic;
  m_pictographicJoiner = state.pictographicJoiner;
  return true;
}

std::size_t GraphemeStart(std::string_view text, std::size_t index) {
  index = std::min(index, text.size());
  // PreviousGraphemeBoundary looks strictly before the index, so an index that is already a
  // boundary has to be returned as it is.
  return IsGraphemeBoundary(text, index) ? index : PreviousGraphemeBoundary(text, index);
}

// Where a backspace at the index deletes from: a cluster that begins with a pictograph or a
// regional indicator, or a keycap sequence, goes whole, while others lose only their last
// character, so "e" with a combining accent keeps the "e".
std::size_t BackspaceStart(std::string_view text, std::size_t index) {
  index = std::min(index, text.size());
  if (index == 0)
    return 0;
  const std::size_t start = PreviousGraphemeBoundary(text, index);
  std::size_t at = start;
  const char32_t first = DecodeCharacter(text, at, &at);
  const EGraphemeBreak value = GetGraphemeBreak(first);
  if (value == kExtendedPictographic || value == kRegionalIndicator)
    return start;
  // A digit, # or * counts as a keycap only if U+20E3 follows within the cluster before the index:
  // "1", U+FE0F, U+20E3 is deleted as one, 7 bytes.
  if ((first >= '0' && first <= '9') || first == '#' || first == '*')
    while (at < index)
      if (DecodeCharacter(text, at, &at) == 0x20E3)
        return start;
  return PreviousCharacterIn(text, index);
}

} // namespace Orrin::Platform::Detail
