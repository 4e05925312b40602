#pragma once
// The caret and the selection of a line of text in an edit box, by the
// order of the text (positions are bytes) and shown where the line's visual
// order puts them, as desktop toolkits show them in text of either
// direction.

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/graphics/Gdi.h"

namespace Orrin::Platform::Detail {

// The caret's x at a position of a line: where a character typed there in
// the paragraph's direction shows (the strong caret). After the character
// before it when that one is at the paragraph's level (at the paragraph's
// start: its start edge); else before the character after it when that one
// is (at the paragraph's end: its end edge), so that after digits that
// follow right-to-left letters in a left-to-right line the caret is where a
// letter typed there goes, past them all; between two characters set at a
// higher level, after the one before when it runs in the paragraph's
// direction, else before the one after.
int GetCaretX(const STextPlacement& line, std::size_t position);
// The same between two characters of a line (null at its start or end), for
// a line of that direction and width.
int GetCaretX(const SCharacterPlace* before, const SCharacterPlace* after, bool rightToLeft, int width);

// Horizontal pieces (left, right) sorted and those that touch or overlap
// joined into one.
std::vector<std::pair<int, int>> JoinPieces(std::vector<std::pair<int, int>> pieces);

// The pieces of the line (left, right) a selection of the characters from
// one position to another shows as, left to right, those that touch joined.
std::vector<std::pair<int, int>> GetSelectionPieces(const STextPlacement& line, std::size_t from, std::size_t to);

// The position, of those of the characters and the text's end (size), whose
// caret is nearest to x; of equally near ones the last whose caret is at or
// before x, else the first. A point past the line's end (right of a
// left-to-right line, left of a right-to-left one) gives the end, one before
// its start the start.
std::size_t GetPositionAt(const STextPlacement& line, std::size_t size, int x);

} // namespace Orrin::Platform::Detail
