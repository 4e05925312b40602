/*
 * Turns laid-out characters into caret, selection and click coordinates, keeping no state between
 * calls. A byte position becomes an index into the line's characters by binary search, and the
 * neighbours on either side of it decide the caret's x. Finding the position under a point runs
 * the same caret rule forward for each candidate, so clicks and drawn carets agree.
 */
#include "platform/gui/detail/EditCaret.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace Orrin::Platform::Detail {

namespace {

// The character starting at a position or the first after it.
std::size_t CharacterAt(const STextPlacement& line, std::size_t position) {
  // The search needs the characters in ascending byte order. A position inside a multi-byte
  // character gives the character after it.
  return std::size_t(std::lower_bound(line.characters.begin(), line.characters.end(), position,
                                      [](const SCharacterPlace& place, std::size_t at) {
                                        return std::size_t(place.byte) < at;
                                      }) -
                     line.characters.begin());
}

} // namespace

int GetCaretX(const SCharacterPlace* before, const SCharacterPlace* after, bool rightToLeft, int width) {
  const int base = rightToLeft ? 1 : 0;
  // Edges follow the character's own direction: a right-to-left one spanning 10 to 18 leads at 18
  // and trails at 10.
  const auto trailing = [](const SCharacterPlace& place) { return place.rightToLeft ? place.left : place.right; };
  const auto leading = [](const SCharacterPlace& place) { return place.rightToLeft ? place.right : place.left; };
  if (!before)
    return rightToLeft ? width : 0;
  if (before->level <= base)
    return trailing(*before);
  if (!after)
    return rightToLeft ? 0 : width;
  if (after->level <= base)
    return leading(*after);
  // In a left-to-right line, between a level 1 letter and a level 2 digit, the letter runs against
  // the line, so the digit's left edge is taken.
  return before->rightToLeft == rightToLeft ? trailing(*before) : leading(*after);
}

int GetCaretX(const STextPlacement& line, std::size_t position) {
  const std::size_t at = CharacterAt(line, position);
  return GetCaretX(at == 0 ? nullptr : &line.characters[at - 1],
                   at == line.characters.size() ? nullptr : &line.characters[at], line.rightToLeft, line.width);
}

std::vector<std::pair<int, int>> JoinPieces(std::vector<std::pair<int, int>> pieces) {
  std::sort(pieces.begin(), pieces.end());
  std::vector<std::pair<int, int>> joined;
  for (const auto& piece : pieces) {
    // Sorting by left edge makes comparing with the last joined piece enough. The maximum keeps a
    // contained piece from shortening it: (0,10), (2,5), (10,12) become (0,12).
    if (!joined.empty() && piece.first <= joined.back().second)
      joined.back().second = std::max(joined.back().second, piece.second);
    else
      joined.push_back(piece);
  }
  return joined;
}

std::vector<std::pair<int, int>> GetSelectionPieces(const STextPlacement& line, std::size_t from, std::size_t to) {
  if (from > to)
    std::swap(from, to);
  std::vector<std::pair<int, int>> pieces;
  for (std::size_t i = CharacterAt(line, from); i < line.characters.size() && std::size_t(line.characters[i].byte) < to;
       ++i)
    if (line.characters[i].right > line.characters[i].left)
      pieces.emplace_back(line.characters[i].left, line.characters[i].right);
  return JoinPieces(std::move(pieces));
}

std::size_t GetPositionAt(const STextPlacement& line, std::size_t size, int x) {
  if (x >= line.width || x < 0)
    return (x < 0) == line.rightToLeft ? size : 0;
  std::size_t best = 0;
  long long bestDistance = -1;
  const auto consider = [&](std::size_t position) {
    const int caret = GetCaretX(line, position);
    // Widened before subtracting so that distant coordinates cannot overflow.
    const long long distance = std::llabs(static_cast<long long>(caret) - x);
    // Of equally near positions the last whose caret is at or before x, else
    // the first.
    const bool atOrBefore = caret <= x;
    // With carets at 0 and 10 and x at 5, the caret at 0 wins whichever is considered first.
    if (bestDistance < 0 || distance < bestDistance || (distance == bestDistance && atOrBefore)) {
      best = position;
      bestDistance = distance;
    }
  };
  for (const SCharacterPlace& place : line.characters)
    consider(std::size_t(place.byte));
  consider(size);
  return best;
}

} // namespace Orrin::Platform::Detail
