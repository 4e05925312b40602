#include "platform/gui/detail/EditLine.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <utility>
#include <climits>

#include "platform/gui/detail/EditCaret.h"
#include "platform/gui/detail/Graphemes.h"

namespace Orrin::Platform::Detail {

namespace {

// The characters a piece holds at least before it is cut: where a line is
// laid out whole, and where a key changed it (the pieces a key lays out
// again are short).
constexpr std::size_t kLongLinePiece = 256;
constexpr std::size_t kPiece = 64;
// In a run without spaces, a piece is cut between two letters only after
// this many characters.
constexpr std::size_t kLetterPiece = 1024;
// The stops' places kept at once (those the caret, a click and a paint look
// at; the others are laid out again when asked for).
constexpr std::size_t kMaxKept = 32;
// Brackets open at once past which the line is one piece: the
// bidirectional algorithm pairs brackets to a depth of 63 and stops pairing
// past it.
constexpr std::size_t kMaxOpenBrackets = 48;

bool IsDirectionalControl(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

std::size_t CountControls(std::string_view text) {
  std::size_t count = 0;
  // Each is three bytes starting with 0xE2.
  for (std::size_t at = text.find('\xE2'); at != std::string_view::npos; at = text.find('\xE2', at + 1))
    count += IsDirectionalControl(DecodeCharacter(text, at)) ? 1 : 0;
  return count;
}

// 1 for a left-to-right letter, 2 for a right-to-left one, 0 for a character
// that is not strong.
int StrongDirection(char32_t c) {
  if (c < 0x80)
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? 1 : 0;
  const FriBidiCharType type = fribidi_get_bidi_type(FriBidiChar(c));
  return type == FRIBIDI_TYPE_LTR ? 1 : (type == FRIBIDI_TYPE_RTL || type == FRIBIDI_TYPE_AL) ? 2 : 0;
}

// The paragraph's direction: that of its first strong character (a line
// without directional controls has no isolate to skip).
bool IsRightToLeft(std::string_view shown) {
  for (std::size_t at = 0; at < shown.size();) {
    const int direction = StrongDirection(DecodeCharacter(shown, at, &at));
    if (direction != 0)
      return direction == 2;
  }
  return false;
}

// A character a piece may start with: strong in the paragraph's direction,
// not a mark (nor any character drawn with the one before it), of a script
// of its own (the characters of no script after it take its script, in the
// piece as in the line).
bool StartsPiece(char32_t c, bool rightToLeft) {
  if (StrongDirection(c) != (rightToLeft ? 2 : 1) || GetGraphemeBreak(c) != EGraphemeBreak::kOther)
    return false;
  if (c < 0x80)
    return true;
  const hb_script_t script = hb_unicode_script(hb_unicode_funcs_get_default(), c);
  return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN &&
         script != HB_SCRIPT_INVALID;
}

// Letters of scripts that draw each letter alone (a glyph for each, no
// joining), between which a long run without spaces may be cut: Latin,
// Greek, Cyrillic, kana and Han.
bool IsCutLetter(char32_t c) {
  if (c < 0x80)
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x024F}, {0x0388, 0x03FF}, {0x0400, 0x0481},
      {0x048A, 0x04FF}, {0x3041, 0x3096}, {0x30A1, 0x30FA}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}};
  for (const auto& [first, last] : kRanges)
    if (c >= first && c <= last)
      return true;
  return false;
}

// A bracket that the bidirectional algorithm pairs: its opening bracket (as
// FriBidi names the pair), and whether it opens; 0 for none.
FriBidiBracketType BracketOf(char32_t c) {
  if (c < 0x80 && c != '(' && c != ')' && c != '[' && c != ']' && c != '{' && c != '}')
    return FRIBIDI_NO_BRACKET;
  return fribidi_get_bracket(FriBidiChar(c));
}

int ToInt(std::int64_t value) { return int(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX)); }

} // namespace

std::size_t CEditLine::End(std::size_t segment, const SEditText& text) const {
  return segment + 1 < m_segments.size() ? m_segments[segment + 1].begin : text.shown.size();
}

std::size_t CEditLine::SegmentAt(std::size_t position) const {
  const auto found = std::upper_bound(m_segments.begin(), m_segments.end(), position,
                                      [](std::size_t at, const SSegment& segment) { return at < segment.begin; });
  return found == m_segments.begin() ? 0 : std::size_t(found - m_segments.begin()) - 1;
}

// The piece whose pixels hold x (clamped to the line).
std::size_t CEditLine::SegmentAtX(int x) const {
  // From the line's start edge: the left one, or the right one of a
  // right-to-left line.
  const std::int64_t along = m_rightToLeft ? m_width - 1 - std::int64_t(x) : std::int64_t(x);
  const auto found = std::upper_bound(m_offsets.begin(), m_offsets.end(), along);
  const std::size_t segment = found == m_offsets.begin() ? 0 : std::size_t(found - m_offsets.begin()) - 1;
  return std::min(segment, m_segments.size() - 1);
}

std::int64_t CEditLine::Left(std::size_t segment) const {
  return m_rightToLeft ? m_width - m_offsets[segment] - m_segments[segment].width : m_offsets[segment];
}

int CEditLine::Width() const { return ToInt(m_width); }

std::vector<std::pair<std::size_t, int>> CEditLine::PieceStarts() const {
  std::vector<std::pair<std::size_t, int>> starts;
  for (std::size_t i = 0; i < m_segments.size(); ++i)
    starts.emplace_back(m_segments[i].begin, ToInt(Left(i)));
  return starts;
}

// The pieces of the shown text from a cut up to the next kept piece (the
// first of the line's pieces from kept on, whose beginnings are shifted by
// shift; kept moves past those that can no longer start a piece) or the
// text's end; single when the line must be one piece.
std::vector<CEditLine::SSegment> CEditLine::Cut(const SEditText& text, std::size_t from, std::size_t& kept,
                                                std::ptrdiff_t shift, std::size_t piece, bool& single) const {
  const std::string_view shown = text.shown;
  const bool password = text.starts != nullptr;
  std::vector<SSegment> pieces(1);
  pieces[0].begin = from;
  std::vector<std::uint32_t> open;
  const auto keptBegin = [&] {
    return kept < m_segments.size() ? std::size_t(std::ptrdiff_t(m_segments[kept].begin) + shift)
                                    : std::string_view::npos;
  };
  std::size_t to = keptBegin();
  std::size_t characters = 0;
  char32_t before = 0;
  for (std::size_t at = from; at < shown.size();) {
    std::size_t next = at;
    const char32_t c = DecodeCharacter(shown, at, &next);
    if (at > pieces.back().begin) {
      const bool afterSpace = before == U' ';
      const bool valid =
          password || (open.empty() && StartsPiece(c, m_rightToLeft) &&
                       (afterSpace || (!m_rightToLeft && IsCutLetter(before) && IsCutLetter(c))));
      while (at > to) {
        ++kept;
        to = keptBegin();
      }
      if (at == to) {
        if (valid)
          return pieces;
        ++kept;
        to = keptBegin();
      }
      if (valid && characters >= (password || afterSpace ? piece : kLetterPiece)) {
        pieces.emplace_back().begin = at;
        characters = 0;
      }
    }
    if (!password) {
      const FriBidiBracketType bracket = BracketOf(c);
      if (FRIBIDI_IS_BRACKET_OPEN(bracket)) {
        if (open.size() >= kMaxOpenBrackets) {
          single = true;
          return {};
        }
        open.push_back(FRIBIDI_BRACKET_ID(bracket));
      } else if (bracket != FRIBIDI_NO_BRACKET) {
        const auto match = std::find(open.rbegin(), open.rend(), FRIBIDI_BRACKET_ID(bracket));
        if (match != open.rend())
          open.erase(match.base() - 1, open.end());
      }
    }
    before = c;
    at = next;
    ++characters;
  }
  kept = m_segments.size();
  return pieces;
}

// Lays a piece out: its width, whether it is drawn a character at a time,
// and its stops' places when they are kept.
void CEditLine::Measure(const SEditText& text, std::size_t segment, bool keep) {
  SSegment& piece = m_segments[segment];
  const std::size_t begin = piece.begin, end = End(segment, text);
  STextPlacement placement;
  const bool measured =
      GetTextPlacement(text.measure, text.shown.data() + begin, int(std::min<std::size_t>(end - begin, INT_MAX)),
                       &placement);
  if (piece.places)
    --m_kept;
  piece.places.reset();
  if (!piece.byCharacters)
    --m_laidOut;
  piece.width = measured ? placement.width : 0;
  piece.byCharacters = !measured || placement.byCharacters;
  if (!piece.byCharacters)
    ++m_laidOut;
  m_shapedWhole = m_shapedWhole || (measured && placement.shapedWhole);
  if (m_single)
    m_rightToLeft = measured && placement.rightToLeft;
  else if (measured && ((placement.rightToLeft != m_rightToLeft && !placement.characters.empty()) ||
                         placement.shapedWhole))
    // A piece that finds another direction than the line's (none should), or
    // one in a face that shapes across blanks (where shaping says no break
    // is safe): the line is laid out whole.
    m_single = true;
  if (!keep)
    return;
  // One place for each stop: the places of the characters of a cluster
  // after its first are added to it (so are those of the bytes that the
  // layout reads as characters of their own inside one the box steps over).
  // They are gathered within the placement's own places (a line of
  // megabytes has as many stops as characters).
  std::vector<SCharacterPlace>& gathered = placement.characters;
  std::size_t stops = 0;
  const auto textAt = [&](std::size_t shown) { return text.starts ? (*text.starts)[shown] : shown; };
  CGraphemeScanner scanner(text.text, textAt(begin));
  // Where the character of the box (a character of its text) read last
  // ends in the shown text.
  std::size_t characterEnd = begin;
  bool boundary = false;
  const auto step = [&] {
    const std::size_t at = characterEnd;
    if (!scanner.Next(boundary))
      boundary = false;
    characterEnd = text.starts ? at + 1 : std::max(scanner.NextPosition(), at + 1);
  };
  if (measured) {
    for (std::size_t i = 0; i < gathered.size(); ++i) {
      SCharacterPlace place = gathered[i];
      const std::size_t at = begin + std::size_t(place.byte);
      boundary = false;
      while (at >= characterEnd)
        step();
      if (stops == 0 || boundary) {
        place.byte = int(at - begin);
        gathered[stops++] = place;
      } else {
        gathered[stops - 1].left = std::min(gathered[stops - 1].left, place.left);
        gathered[stops - 1].right = std::max(gathered[stops - 1].right, place.right);
      }
    }
    gathered.resize(stops);
  } else {
    // Nothing measured (no font): every stop without width.
    gathered.clear();
    for (std::size_t at = begin; at < end; at = characterEnd) {
      step();
      if (gathered.empty() || boundary)
        gathered.push_back({int(at - begin), 0, 0, m_rightToLeft, std::uint8_t(m_rightToLeft ? 1 : 0)});
    }
  }
  piece.places = std::make_shared<std::vector<SCharacterPlace>>(std::move(gathered));
  ++m_kept;
}

std::shared_ptr<const std::vector<SCharacterPlace>> CEditLine::Places(const SEditText& text, std::size_t segment) {
  if (!m_segments[segment].places) {
    if (m_kept >= kMaxKept)
      Forget(segment, segment);
    Measure(text, segment, true);
  }
  return m_segments[segment].places;
}

void CEditLine::Forget(std::size_t keepFirst, std::size_t keepLast) {
  for (std::size_t i = 0; i < m_segments.size() && m_kept > 0; ++i) {
    if ((i < keepFirst || i > keepLast) && m_segments[i].places) {
      m_segments[i].places.reset();
      --m_kept;
    }
  }
}

void CEditLine::Place(std::size_t first) {
  m_offsets.resize(m_segments.size());
  std::int64_t offset = first == 0 ? 0 : m_offsets[first - 1] + m_segments[first - 1].width;
  for (std::size_t i = first; i < m_segments.size(); ++i) {
    m_offsets[i] = offset;
    offset += m_segments[i].width;
  }
  m_width = offset;
}

SCharacterPlace CEditLine::InLine(std::size_t segment, SCharacterPlace place) const {
  const std::int64_t left = Left(segment);
  place.byte = int(std::min<std::size_t>(m_segments[segment].begin + std::size_t(place.byte), INT_MAX));
  place.left = ToInt(left + place.left);
  place.right = ToInt(left + place.right);
  return place;
}

void CEditLine::BuildSingle(const SEditText& text) {
  m_single = true;
  m_shapedWhole = false;
  m_segments.assign(1, SSegment{});
  m_kept = m_laidOut = 0;
  Measure(text, 0, true);
  Place(0);
}

void CEditLine::Build(const SEditText& text) {
  if (m_built)
    return;
  m_built = true;
  m_shownSize = text.shown.size();
  STextMetric metrics;
  m_lineHeight = text.measure && GetTextMetrics(text.measure, &metrics) ? metrics.height : 13;
  m_segments.clear();
  m_kept = m_laidOut = 0;
  m_shapedWhole = false;
  m_controls = text.starts ? 0 : CountControls(text.shown);
  m_rightToLeft = !text.starts && IsRightToLeft(text.shown);
  m_single = m_controls > 0;
  if (m_single)
    return BuildSingle(text);
  std::size_t kept = 0;
  m_segments = Cut(text, 0, kept, 0, text.shown.size() > 65536 ? kLongLinePiece : kPiece, m_single);
  if (m_single)
    return BuildSingle(text);
  for (std::size_t i = 0; i < m_segments.size(); ++i)
    Measure(text, i, m_kept < kMaxKept);
  if (m_single)
    return BuildSingle(text);
  Place(0);
}

void CEditLine::Replace(const SEditText& text, std::size_t start, std::string_view removed, std::size_t inserted) {
  if (!m_built)
    return;
  m_shownSize = text.shown.size();
  m_controls = m_controls - std::min(m_controls, CountControls(removed)) +
               CountControls(text.shown.substr(std::min(start, text.shown.size()), inserted));
  // A change of the paragraph's direction, or a line that is one piece, is
  // laid out anew: one in a face that shapes across blanks whole again at
  // once (cut into pieces again, a piece of it was laid out before it was
  // found one piece), and in pieces when no such face is left in it.
  const bool rightToLeft = IsRightToLeft(text.shown);
  if (!text.starts && m_single && m_shapedWhole && m_controls == 0 && rightToLeft == m_rightToLeft) {
    BuildSingle(text);
    if (!m_shapedWhole) {
      m_built = false;
      Build(text);
    }
    return;
  }
  if (text.starts || m_single || m_controls > 0 || rightToLeft != m_rightToLeft) {
    m_built = false;
    return Build(text);
  }
  // The pieces from the one before the change (whose cut the change may
  // undo) to the one after it, cut again.
  std::size_t first = SegmentAt(start);
  if (first > 0 && start == m_segments[first].begin)
    --first;
  std::size_t kept = SegmentAt(start + removed.size()) + 1;
  const std::ptrdiff_t shift = std::ptrdiff_t(inserted) - std::ptrdiff_t(removed.size());
  bool single = false;
  std::vector<SSegment> pieces = Cut(text, m_segments[first].begin, kept, shift, kPiece, single);
  if (single) {
    BuildSingle(text);
    return;
  }
  for (std::size_t i = first; i < kept; ++i) {
    m_kept -= m_segments[i].places ? 1 : 0;
    m_laidOut -= m_segments[i].byCharacters ? 0 : 1;
  }
  for (std::size_t i = kept; i < m_segments.size(); ++i)
    m_segments[i].begin = std::size_t(std::ptrdiff_t(m_segments[i].begin) + shift);
  const std::size_t count = pieces.size();
  m_segments.erase(m_segments.begin() + std::ptrdiff_t(first), m_segments.begin() + std::ptrdiff_t(kept));
  m_segments.insert(m_segments.begin() + std::ptrdiff_t(first), pieces.begin(), pieces.end());
  if (m_kept + count > kMaxKept)
    Forget(first, first + count - 1);
  for (std::size_t i = first; i < first + count; ++i)
    Measure(text, i, true);
  if (m_single) {
    BuildSingle(text);
    return;
  }
  Place(first);
}

int CEditLine::CaretX(const SEditText& text, std::size_t position) {
  Build(text);
  const std::size_t segment = SegmentAt(position);
  const SSegment& piece = m_segments[segment];
  // At a cut: between the pieces (the character before it is at the
  // paragraph's level).
  if (segment > 0 && position == piece.begin)
    return ToInt(m_rightToLeft ? Left(segment) + piece.width : Left(segment));
  const auto places = Places(text, segment);
  const std::size_t at = std::size_t(std::lower_bound(places->begin(), places->end(), position - piece.begin,
                                                      [](const SCharacterPlace& place, std::size_t byte) {
                                                        return std::size_t(place.byte) < byte;
                                                      }) -
                                     places->begin());
  SCharacterPlace before, after;
  if (at > 0)
    before = InLine(segment, (*places)[at - 1]);
  if (at < places->size())
    after = InLine(segment, (*places)[at]);
  return GetCaretX(at > 0 ? &before : nullptr, at < places->size() ? &after : nullptr, m_rightToLeft, Width());
}

int CEditLine::StopLeft(const SEditText& text, std::size_t position) {
  Build(text);
  for (std::size_t segment = SegmentAt(position); segment < m_segments.size(); ++segment) {
    const auto places = Places(text, segment);
    const std::size_t begin = m_segments[segment].begin;
    for (const SCharacterPlace& place : *places)
      if (begin + std::size_t(place.byte) >= position)
        return InLine(segment, place).left;
  }
  return Width();
}

std::size_t CEditLine::NextStop(const SEditText& text, std::size_t position) {
  Build(text);
  for (std::size_t segment = SegmentAt(position); segment < m_segments.size(); ++segment) {
    const auto places = Places(text, segment);
    const std::size_t begin = m_segments[segment].begin;
    for (const SCharacterPlace& place : *places)
      if (begin + std::size_t(place.byte) > position)
        return begin + std::size_t(place.byte);
  }
  return text.shown.size();
}

std::size_t CEditLine::StopAtX(const SEditText& text, int x) {
  Build(text);
  if (x >= Width())
    return text.shown.size();
  const std::size_t segment = SegmentAtX(std::max(x, 0));
  const auto places = Places(text, segment);
  const std::int64_t left = Left(segment);
  std::size_t found = m_segments[segment].begin;
  for (const SCharacterPlace& place : *places)
    if (left + place.left <= x)
      found = m_segments[segment].begin + std::size_t(place.byte);
  return found;
}

std::size_t CEditLine::PositionAt(const SEditText& text, int x) {
  Build(text);
  if (x >= Width() || x < 0)
    return (x < 0) == m_rightToLeft ? text.shown.size() : 0;
  // The carets of a piece's stops are within its pixels, those at its ends
  // at its edges.
  const std::size_t segment = SegmentAtX(x);
  const auto places = Places(text, segment);
  std::size_t best = 0;
  long long bestDistance = -1;
  const auto consider = [&](std::size_t position) {
    const int caret = CaretX(text, position);
    const long long distance = std::llabs(static_cast<long long>(caret) - x);
    // Of equally near positions the last whose caret is at or before x, else
    // the first.
    if (bestDistance < 0 || distance < bestDistance || (distance == bestDistance && caret <= x)) {
      best = position;
      bestDistance = distance;
    }
  };
  for (const SCharacterPlace& place : *places)
    consider(m_segments[segment].begin + std::size_t(place.byte));
  consider(End(segment, text));
  return best;
}

std::vector<std::pair<int, int>> CEditLine::SelectionPieces(const SEditText& text, std::size_t from, std::size_t to,
                                                            int left, int right) {
  Build(text);
  if (from > to)
    std::swap(from, to);
  std::vector<std::pair<int, int>> pieces;
  if (from == to)
    return pieces;
  const std::size_t a = SegmentAtX(left), b = SegmentAtX(right);
  const std::size_t first = std::max(std::min(a, b), SegmentAt(from));
  const std::size_t last = std::min(std::max(a, b), SegmentAt(to));
  for (std::size_t segment = first; segment <= last && segment < m_segments.size(); ++segment) {
    const auto places = Places(text, segment);
    for (const SCharacterPlace& place : *places) {
      const std::size_t at = m_segments[segment].begin + std::size_t(place.byte);
      if (at >= from && at < to && place.right > place.left) {
        const SCharacterPlace shown = InLine(segment, place);
        pieces.emplace_back(shown.left, shown.right);
      }
    }
  }
  return JoinPieces(std::move(pieces));
}

void CEditLine::Stretch(int left, int right, std::size_t& begin, std::size_t& end, int& x) const {
  const std::size_t a = SegmentAtX(left), b = SegmentAtX(right);
  const std::size_t first = std::min(a, b) > 0 ? std::min(a, b) - 1 : 0;
  const std::size_t last = std::min(std::max(a, b) + 1, m_segments.size() - 1);
  begin = m_segments[first].begin;
  end = last + 1 < m_segments.size() ? m_segments[last + 1].begin : m_shownSize;
  x = ToInt(m_rightToLeft ? Left(last) : Left(first));
}

} // namespace Orrin::Platform::Detail
