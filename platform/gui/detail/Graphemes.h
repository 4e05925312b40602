#pragma once
// Grapheme clusters (user-perceived characters) of UTF-8 text, by the
// extended grapheme cluster rules of Unicode's text segmentation (UAX #29):
// a letter with its marks, a Hangul syllable of jamo, an emoji sequence
// joined by ZWJ, a flag of two regional indicators. The edit box steps its
// caret, its selection and Delete over whole clusters.
//
// The text's characters are those the controls step over (NextCharacter): a
// byte that starts no valid sequence counts as a character of its own, read
// as U+FFFD.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Orrin::Platform::Detail {

// The Grapheme_Cluster_Break property of a character, with
// Extended_Pictographic as a value of its own (for the characters that are
// Other).
enum class EGraphemeBreak : std::uint8_t {
  kOther,
  kCR,
  kLF,
  kControl,
  kExtend,
  kZWJ,
  kRegionalIndicator,
  kPrepend,
  kSpacingMark,
  kL,
  kV,
  kT,
  kLV,
  kLVT,
  kExtendedPictographic
};

EGraphemeBreak GetGraphemeBreak(char32_t character);

// Where the character holding a byte index starts, as the characters are
// read from the text's start.
std::size_t CharacterStartOf(std::string_view text, std::size_t index);

// The character starting at a byte index (one that starts a character) and
// where the next one starts.
char32_t DecodeCharacter(std::string_view text, std::size_t index, std::size_t* next = nullptr);

// Whether a cluster starts at a byte index (the text's start and end do;
// a byte inside a character does not).
bool IsGraphemeBoundary(std::string_view text, std::size_t index);
// The first boundary after a byte index (the text's size at its end).
std::size_t NextGraphemeBoundary(std::string_view text, std::size_t index);
// The last boundary before a byte index (0 at the start).
std::size_t PreviousGraphemeBoundary(std::string_view text, std::size_t index);
// The boundary at or before a byte index.
std::size_t GraphemeStart(std::string_view text, std::size_t index);
// What Backspace takes before a byte index (a boundary): a cluster of an
// emoji (one of Extended_Pictographic first, with its modifiers, selectors
// and what joiners join to it), a flag (regional indicators, or tags) or a
// keycap whole, as desktop boxes do; of any other cluster its last
// character (a mark, a vowel sign or a point alone). Where it starts.
std::size_t BackspaceStart(std::string_view text, std::size_t index);

// The boundaries of a stretch of text in order, a character at a time (a
// look back once at the start, then none): for the places of a line.
class CGraphemeScanner {
public:
  // From a character start.
  CGraphemeScanner(std::string_view text, std::size_t index);
  // Whether a cluster starts at the next character, which is read; false at
  // the text's end.
  bool Next(bool& boundary);
  // Where the character read last starts, and where the next one does.
  std::size_t Position() const { return m_at; }
  std::size_t NextPosition() const { return m_next; }

private:
  std::string_view m_text;
  std::size_t m_at;
  std::size_t m_next;
  std::uint8_t m_last;
  bool m_oddIndicators, m_pictographic, m_pictographicJoiner;
};

} // namespace Orrin::Platform::Detail
