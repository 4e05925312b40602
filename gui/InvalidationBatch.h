#pragma once
// One batch of invalidations of the transparent widgets over moved widgets.
//
// A widget that moves, is resized or is invalidated also invalidates, in the
// transparent visible widgets above it and above each of its ancestors, the
// part they cover of the area it changed (they show what lies under them).
// Done at once for each widget, that is one walk over the siblings above it,
// and a layout that moves every child of a window walks its child list once
// per child. While a batch is open on a thread, the widgets of that thread
// note the areas instead (in their parents' coordinates, each ancestor's too,
// as they are at that moment); when the outermost batch of the thread ends,
// each parent's children are walked once, from the bottom of the Z order to
// the top, and every transparent visible child gets what it covers of the
// union of the areas noted for the children below it. That is the same area
// as the walks one per widget would have invalidated.
//
// The layout holds a batch while it applies its moves. Batches nest. A batch
// belongs to the thread that made it, and only defers that thread's work.

namespace Orrin::GUI {

class CInvalidationBatch {
public:
  CInvalidationBatch();
  // The outermost batch of the thread applies what was noted; short of
  // memory, it invalidates the parents of the noted widgets whole instead.
  ~CInvalidationBatch();
  CInvalidationBatch(const CInvalidationBatch&) = delete;
  CInvalidationBatch& operator=(const CInvalidationBatch&) = delete;

  // Whether a batch is open on the calling thread.
  static bool IsOpen();
};

} // namespace Orrin::GUI
