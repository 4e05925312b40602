#pragma once
// The line of an edit box, kept between keys: where its characters show,
// by pieces of the line (segments) that are laid out alone exactly as they
// show in the whole line, so that a key lays out again only the pieces it
// changed (and those beside them) and a caret query, a click or a paint only
// the pieces it looks at. A key in a line of 10,000 characters then costs
// about what it costs in a short one, and a line of megabytes keeps a few
// numbers for each piece, not places for each character.
//
// A piece starts at a character that is strong in the paragraph's direction
// (a left-to-right letter in a left-to-right paragraph, a right-to-left one
// in a right-to-left paragraph), of a script of its own and not a mark, that
// follows a space (or, in long runs without spaces, a letter of Latin,
// Greek, Cyrillic, kana or Han that follows another such letter), where no
// bracket before it is still open. There the bidirectional algorithm gives
// every character the level it gives in the whole line (the characters after
// such a strong character do not look back past it, and those before it see
// the paragraph's direction either way), runs above the paragraph's level do
// not reach across it, and shaping does not reach across it (nothing is
// shaped across a space, as the layout's own cuts of long runs assume). A
// line with explicit directional controls (embeddings, overrides,
// isolates) or brackets nested past the bidirectional algorithm's pairing
// depth is one piece, and so is one with text in a face that HarfBuzz
// shapes with its Graphite tables (which shape across blanks: HarfBuzz
// says no break in such text is safe). A password box's line (one character repeated) is cut
// anywhere.
//
// Positions are bytes of the shown text; the caret stops at the starts of
// the grapheme clusters of the box's text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/graphics/Gdi.h"

namespace Orrin::Platform::Detail {

// What a line shows, and how it is measured.
struct SEditText {
  // A device context with the box's font selected.
  HDC measure = nullptr;
  // The text shown: the box's text, or a password box's character once for
  // each character of it.
  std::string_view shown;
  // The box's text, whose clusters are the caret's stops.
  std::string_view text;
  // A password box: where the character shown at each byte starts in the
  // text (and the text's size after them); null: the text is shown.
  const std::vector<std::size_t>* starts = nullptr;
};

class CEditLine {
public:
  // Forgets the layout (a new font or style): the next query lays out anew.
  void Invalidate() { m_built = false; }
  // Lays the line out when it is not.
  void Build(const SEditText& text);
  // The shown bytes from start that were removed (their bytes) became
  // inserted bytes (the text is the new one).
  void Replace(const SEditText& text, std::size_t start, std::string_view removed, std::size_t inserted);

  int Width() const;
  bool RightToLeft() const { return m_rightToLeft; }
  // Whether the whole line is drawn a character at a time (then any part of
  // it drawn alone at its place shows as in the whole).
  bool ByCharacters() const { return m_laidOut == 0; }
  int LineHeight() const { return m_lineHeight; }
  // How many pieces the line is in, and where each starts (its first byte
  // and its left end), for tests.
  std::size_t Pieces() const { return m_segments.size(); }
  std::vector<std::pair<std::size_t, int>> PieceStarts() const;

  // Where the caret of a stop shows (see GetCaretX).
  int CaretX(const SEditText& text, std::size_t position);
  // The left end of the stop that starts at a byte, or of the first after it
  // (the line's width past the last).
  int StopLeft(const SEditText& text, std::size_t position);
  // The stop whose caret is nearest to x (see GetPositionAt).
  std::size_t PositionAt(const SEditText& text, int x);
  // The stop after the one that starts at a byte (the shown text's size
  // after the last).
  std::size_t NextStop(const SEditText& text, std::size_t position);
  // In a line drawn a character at a time: the stop whose pixels hold x
  // (the first at or before it).
  std::size_t StopAtX(const SEditText& text, int x);
  // The pieces (left, right) the stops from one position to another show as
  // between two x positions, left to right, those that touch joined.
  std::vector<std::pair<int, int>> SelectionPieces(const SEditText& text, std::size_t from, std::size_t to, int left,
                                                   int right);
  // The shown bytes that draw the line between two x positions, whole
  // pieces with a piece more on either side, and where they start (their
  // left end).
  void Stretch(int left, int right, std::size_t& begin, std::size_t& end, int& x) const;

private:
  struct SSegment {
    std::size_t begin = 0;
    std::int64_t width = 0;
    bool byCharacters = true;
    // The stops' places (bytes from the piece's start, pixels from its left
    // end) while kept.
    std::shared_ptr<std::vector<SCharacterPlace>> places;
  };

  std::size_t End(std::size_t segment, const SEditText& text) const;
  std::size_t SegmentAt(std::size_t position) const;
  std::size_t SegmentAtX(int x) const;
  std::int64_t Left(std::size_t segment) const;
  std::vector<SSegment> Cut(const SEditText& text, std::size_t from, std::size_t& kept, std::ptrdiff_t shift,
                            std::size_t piece, bool& single) const;
  void Measure(const SEditText& text, std::size_t segment, bool keep);
  std::shared_ptr<const std::vector<SCharacterPlace>> Places(const SEditText& text, std::size_t segment);
  void Place(std::size_t first);
  SCharacterPlace InLine(std::size_t segment, SCharacterPlace place) const;
  void Forget(std::size_t keepFirst, std::size_t keepLast);
  void BuildSingle(const SEditText& text);

  bool m_built = false;
  bool m_single = false;
  // Whether a piece, or the line, is in a face that shapes across blanks.
  bool m_shapedWhole = false;
  bool m_rightToLeft = false;
  int m_lineHeight = 13;
  std::size_t m_controls = 0;
  std::size_t m_laidOut = 0;
  std::size_t m_kept = 0;
  std::vector<SSegment> m_segments;
  // The widths of the pieces before each piece.
  std::vector<std::int64_t> m_offsets;
  std::int64_t m_width = 0;
  std::size_t m_shownSize = 0;
};

} // namespace Orrin::Platform::Detail
