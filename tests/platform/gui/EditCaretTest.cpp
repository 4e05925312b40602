// The caret and the selection of an edit box's line in text of both
// directions: positions by the text's order, shown where the visual order
// puts them.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/gui/detail/EditCaret.h"

namespace {

using namespace Orrin::Platform;
using namespace Orrin::Platform::Detail;

// "ab" + Hebrew alef, bet (two bytes each) + "c" in a left-to-right
// paragraph, ten pixels a character: a b [bet alef] c.
STextPlacement MixedLeftToRight() {
  STextPlacement line;
  line.width = 50;
  line.rightToLeft = false;
  line.byCharacters = false;
  line.characters = {
      {0, 0, 10, false, 0}, {1, 10, 20, false, 0}, {2, 30, 40, true, 1}, {4, 20, 30, true, 1}, {6, 40, 50, false, 0}};
  return line;
}

// Hebrew alef, bet, a space, then "12" in a right-to-left paragraph:
// [1 2] space bet alef (the digits at level 2).
STextPlacement MixedRightToLeft() {
  STextPlacement line;
  line.width = 45;
  line.rightToLeft = true;
  line.byCharacters = false;
  line.characters = {
      {0, 35, 45, true, 1}, {2, 25, 35, true, 1}, {4, 20, 25, true, 1}, {5, 0, 10, false, 2}, {6, 10, 20, false, 2}};
  return line;
}

TEST(EditCaret, TheCaretShowsWhereTheParagraphsDirectionWouldTypeNext) {
  const STextPlacement ltr = MixedLeftToRight();
  const STextPlacement rtl = MixedRightToLeft();
  const struct {
    const STextPlacement& line;
    std::size_t position;
    int x;
  } cases[] = {
      {ltr, 0, 0},   {ltr, 1, 10},
      // After "b": at its end, not at the Hebrew's.
      {ltr, 2, 20},
      // Between alef and bet.
      {ltr, 4, 30},
      // After the Hebrew (against the paragraph): before "c".
      {ltr, 6, 40},  {ltr, 7, 50},
      {rtl, 0, 45},  {rtl, 2, 35}, {rtl, 4, 25}, {rtl, 5, 20},
      // Inside the number (left to right) and after it.
      {rtl, 6, 10}, {rtl, 7, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetCaretX(c.line, c.position), c.x) << (c.line.rightToLeft ? "rtl " : "ltr ") << c.position;
}

TEST(EditCaret, ASelectionShowsAsThePiecesOfItsCharacters) {
  using Pieces = std::vector<std::pair<int, int>>;
  const STextPlacement ltr = MixedLeftToRight();
  const STextPlacement rtl = MixedRightToLeft();
  const struct {
    const STextPlacement& line;
    std::size_t from;
    std::size_t to;
    Pieces pieces;
  } cases[] = {
      {ltr, 0, 2, {{0, 20}}},
      {ltr, 1, 4, {{10, 20}, {30, 40}}},
      {ltr, 4, 1, {{10, 20}, {30, 40}}},
      {ltr, 2, 6, {{20, 40}}},
      {ltr, 4, 7, {{20, 30}, {40, 50}}},
      {ltr, 0, 7, {{0, 50}}},
      {ltr, 3, 3, {}},
      {rtl, 2, 6, {{0, 10}, {20, 35}}},
      {rtl, 0, 7, {{0, 45}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetSelectionPieces(c.line, c.from, c.to), c.pieces)
        << (c.line.rightToLeft ? "rtl " : "ltr ") << c.from << ".." << c.to;
}

TEST(EditCaret, APointGivesThePositionWhoseCaretIsNearest) {
  const STextPlacement ltr = MixedLeftToRight();
  const STextPlacement rtl = MixedRightToLeft();
  const struct {
    const STextPlacement& line;
    int x;
    std::size_t position;
  } cases[] = {
      {ltr, -5, 0}, {ltr, 4, 0}, {ltr, 6, 1},
      // Halfway: the position on the left.
      {ltr, 25, 2}, {ltr, 29, 4}, {ltr, 44, 6}, {ltr, 90, 7},
      {rtl, 44, 0}, {rtl, 33, 2}, {rtl, 21, 5}, {rtl, 2, 7}, {rtl, -9, 7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetPositionAt(c.line, 7, c.x), c.position) << (c.line.rightToLeft ? "rtl " : "ltr ") << c.x;
  // Among positions at one place (a mark after its base): the last when the
  // point is at or after it, else the first.
  STextPlacement marked;
  marked.width = 20;
  marked.characters = {{0, 0, 10, false}, {1, 10, 10, false}, {3, 10, 20, false}};
  EXPECT_EQ(GetPositionAt(marked, 4, 8), 1u);
  EXPECT_EQ(GetPositionAt(marked, 4, 10), 3u);
  EXPECT_EQ(GetPositionAt(marked, 4, 12), 3u);
}

} // namespace
