// Where the children of a window lie: a grid of cells per window with many
// children.

#include "platform/gui/detail/ChildGrid.h"

#include <algorithm>

#include "platform/gui/detail/Desktop.h"

namespace Orrin::Platform::Detail {

namespace {

// A child covering more cells than this is kept in the wide list.
constexpr std::int64_t kMaxCellsPerChild = 64;
// Cells of 4 to 4096 pixels.
constexpr int kMinShift = 2;
constexpr int kMaxShift = 12;

// Marks the children a query took already (a child may lie in several cells).
std::uint64_t g_visit = 0;
// Counts entries looked at, not distinct children: one lying in three searched cells adds three.
// Nothing here sets it back to zero.
std::uint64_t g_steps = 0;

struct SCellSpan {
  int left, top, right, bottom; // cells, inclusive

  // Widened to 64 bits before the arithmetic, so that a huge rectangle cannot overflow the count
  // that is compared with the limits.
  std::int64_t Count() const { return (std::int64_t(right) - left + 1) * (std::int64_t(bottom) - top + 1); }
};

// The rectangle must not be empty. Its right and bottom lie outside it, hence the - 1: with shift
// 4, left 0 and right 16 give cell 0 alone, right 17 gives cells 0 and 1. The shift rounds down
// for negative coordinates too, so -1 falls in cell -1 and not in cell 0.
SCellSpan SpanOf(const RECT& rect, int shift) {
  return SCellSpan{rect.left >> shift, rect.top >> shift, (rect.right - 1) >> shift, (rect.bottom - 1) >> shift};
}

// Both halves pass through 32 unsigned bits, or the sign of a negative y would spread over x: (-1,
// 2) gives 0xFFFFFFFF00000002.
std::uint64_t CellKey(int x, int y) { return (std::uint64_t(std::uint32_t(x)) << 32) | std::uint32_t(y); }

bool Meets(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Fills the gap with the last entry, so the order is not kept. A child that is not in the list is
// no error; the clean-up in Add relies on that.
void TakeOut(std::vector<SWindowRecord*>& list, SWindowRecord* child) {
  const auto found = std::find(list.begin(), list.end(), child);
  if (found != list.end()) {
    *found = list.back();
    list.pop_back();
  }
}

void Remove(SChildGrid& grid, SWindowRecord* child);

void Add(SChildGrid& grid, SWindowRecord* child) {
  // Remove finds the cells again from this copy, so it must match what was filed even if rect
  // changes later.
  child->filedRect = child->rect;
  if (IsEmptyRect(child->rect)) {
    child->filing = EGridFiling::kEmpty;
    return;
  }
  const SCellSpan span = SpanOf(child->rect, grid.shift);
  if (span.Count() > kMaxCellsPerChild) {
    grid.wide.push_back(child);
    child->filing = EGridFiling::kWide;
    return;
  }
  try {
    for (int y = span.top; y <= span.bottom; ++y)
      for (int x = span.left; x <= span.right; ++x)
        grid.cells[CellKey(x, y)].push_back(child);
  } catch (...) {
    // Short of memory: out of the cells it went into, as if never filed.
    child->filing = EGridFiling::kCells;
    // Walks the whole span, including cells never reached. A cell that was created but could not
    // take the child is empty and is erased as well.
    Remove(grid, child);
    throw;
  }
  child->filing = EGridFiling::kCells;
}

void Remove(SChildGrid& grid, SWindowRecord* child) {
  if (child->filing == EGridFiling::kWide) {
    TakeOut(grid.wide, child);
  } else if (child->filing == EGridFiling::kCells) {
    const SCellSpan span = SpanOf(child->filedRect, grid.shift);
    for (int y = span.top; y <= span.bottom; ++y)
      for (int x = span.left; x <= span.right; ++x) {
        const auto cell = grid.cells.find(CellKey(x, y));
        if (cell == grid.cells.end())
          continue;
        TakeOut(cell->second, child);
        // Without this, children moving about would leave empty cells behind and the map would
        // keep growing.
        if (cell->second.empty())
          grid.cells.erase(cell);
      }
  }
  child->filing = EGridFiling::kNone;
}

// Cells about the size of a typical child: the median of their longer sides.
int ShiftFor(const std::vector<SWindowRecord*>& children) {
  std::vector<int> sides;
  sides.reserve(children.size());
  for (const SWindowRecord* child : children)
    if (!IsEmptyRect(child->rect))
      sides.push_back(std::max(child->Width(), child->Height()));
  if (sides.empty())
    return kMinShift;
  const auto middle = sides.begin() + std::ptrdiff_t(sides.size() / 2);
  // Puts the median in its place without a full sort; for an even count it is the upper of the two
  // middle sides.
  std::nth_element(sides.begin(), middle, sides.end());
  int shift = kMinShift;
  // The smallest power of two not below the median, within the limits: a median of 20 passes 4, 8
  // and 16 and stops at 32, shift 5.
  while (shift < kMaxShift && (1 << shift) < *middle)
    ++shift;
  return shift;
}

void Build(SWindowRecord* parent) {
  auto grid = std::make_shared<SChildGrid>();
  // Must be set before the first Add and stay fixed afterwards, as Remove computes the cells with
  // the same shift.
  grid->shift = ShiftFor(parent->children);
  grid->builtFor = parent->children.size();
  for (SWindowRecord* child : parent->children)
    Add(*grid, child);
  parent->childGrid = std::move(grid);
}

void AllMeeting(const std::vector<SWindowRecord*>& children, const RECT& rect, std::vector<SWindowRecord*>& found) {
  g_steps += children.size();
  for (SWindowRecord* child : children)
    if (Meets(child->rect, rect))
      found.push_back(child);
}

} // namespace

void ChildrenMeeting(SWindowRecord* parent, const RECT& rect, std::vector<SWindowRecord*>& found) {
  const std::vector<SWindowRecord*>& children = parent->children;
  if (children.size() < kChildGridMinChildren) {
    // The children keep their old filing marks. SetWindowRect and UnfileChild check for the grid
    // first, and Build files each child afresh.
    parent->childGrid.reset();
    AllMeeting(children, rect, found);
    return;
  }
  if (IsEmptyRect(rect))
    return;
  // Made anew when the children have doubled: their cells may want another size.
  if (!parent->childGrid || children.size() >= 2 * parent->childGrid->builtFor)
    Build(parent);
  const SChildGrid& grid = *parent->childGrid;
  const SCellSpan span = SpanOf(rect, grid.shift);
  // An area of more cells than there are children is quicker walked child by child.
  if (span.Count() > std::int64_t(children.size())) {
    AllMeeting(children, rect, found);
    return;
  }
  // A fresh number for each query makes all earlier marks stale at once, so none need clearing.
  const std::uint64_t visit = ++g_visit;
  auto consider = [&](SWindowRecord* child) {
    ++g_steps;
    if (child->gridVisit == visit)
      return;
    child->gridVisit = visit;
    // Sharing a cell only makes a child a candidate; the exact test decides.
    if (Meets(child->rect, rect))
      found.push_back(child);
  };
  for (int y = span.top; y <= span.bottom; ++y)
    for (int x = span.left; x <= span.right; ++x) {
      const auto cell = grid.cells.find(CellKey(x, y));
      if (cell != grid.cells.end())
        for (SWindowRecord* child : cell->second)
          consider(child);
    }
  for (SWindowRecord* child : grid.wide)
    consider(child);
}

std::uint64_t ChildSteps() { return g_steps; }

void CountChildSteps(std::size_t steps) { g_steps += steps; }

void FileChild(SWindowRecord* child) {
  // Clears a mark that may remain from another parent's grid, also when this parent has no grid
  // yet.
  child->filing = EGridFiling::kNone;
  if (child->parent && child->parent->childGrid)
    Add(*child->parent->childGrid, child);
}

void UnfileChild(SWindowRecord* child) {
  if (child->parent && child->parent->childGrid)
    Remove(*child->parent->childGrid, child);
  child->filing = EGridFiling::kNone;
}

void SetWindowRect(SWindowRecord* window, const RECT& rect) {
  SChildGrid* grid = window->parent ? window->parent->childGrid.get() : nullptr;
  // A child not filed yet only takes the rectangle; FileChild files it later.
  if (!grid || window->filing == EGridFiling::kNone) {
    window->rect = rect;
    return;
  }
  // Out of the old cells before rect changes, into the new ones after.
  Remove(*grid, window);
  window->rect = rect;
  Add(*grid, window);
}

} // namespace Orrin::Platform::Detail
