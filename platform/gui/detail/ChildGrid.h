#pragma once
// Where the children of a window lie, for windows with many children: the
// walks that look for children meeting an area (invalidation, visible
// regions) take the children near the area instead of all of them. Under the
// desktop's lock.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/gui/WindowSystem.h"

namespace Orrin::Platform::Detail {

struct SWindowRecord;

// How a child is filed in its parent's grid.
enum class EGridFiling : std::uint8_t { kNone, kEmpty, kCells, kWide };

// The children of one window filed in square cells of 2^shift pixels (the
// parent's client coordinates); a child covering more cells than a few is
// kept in a list of wide children instead. Made when a window with many
// children is first asked, kept current by the calls below from then on.
struct SChildGrid {
  int shift = 4;
  std::unordered_map<std::uint64_t, std::vector<SWindowRecord*>> cells;
  std::vector<SWindowRecord*> wide;
  std::size_t builtFor = 0; // the children when it was made
};

// A window with fewer children than this has no grid: walking them is as
// quick.
inline constexpr std::size_t kChildGridMinChildren = 32;

// Appends to found the children of parent whose window rectangles meet rect
// (parent's client coordinates; visible or not), in no particular order.
void ChildrenMeeting(SWindowRecord* parent, const RECT& rect, std::vector<SWindowRecord*>& found);

// After the child was put into its parent's children.
void FileChild(SWindowRecord* child);
// Before the child is taken out of its parent's children.
void UnfileChild(SWindowRecord* child);
// Sets a child's window rectangle (every change of it goes through here).
void SetWindowRect(SWindowRecord* window, const RECT& rect);

// How many children the searches for children meeting an area and the paint
// search have looked at so far (for tests).
std::uint64_t ChildSteps();
void CountChildSteps(std::size_t steps);

} // namespace Orrin::Platform::Detail
