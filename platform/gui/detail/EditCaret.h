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
// the paragraph's direction shows. After the character before it when that
// one runs in the paragraph's direction (at the paragraph's start: its start
// edge), else before the character after it (at its end: its end edge).
int GetCaretX(const STextPlacement& line, std::size_t position);

// The pieces of the line (left, right) a selection of the characters from
// one position to another shows as, left to right, those that touch joined.
std::vector<std::pair<int, int>> GetSelectionPieces(const STextPlacement& line, std::size_t from, std::size_t to);

// The position, of those of the characters and the text's end (size), whose
// caret is nearest to x; of equally near ones the last whose caret is at or
// before x, else the first.
std::size_t GetPositionAt(const STextPlacement& line, std::size_t size, int x);

} // namespace Orrin::Platform::Detail
