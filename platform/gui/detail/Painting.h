#pragma once
// Update regions, backing pixels and the regions windows paint through.
// Everything here runs under the window system's lock.

#include <memory>

#include "platform/gui/detail/Desktop.h"

namespace Orrin::Platform::Detail {

// True when the window is to get WM_PAINT: visible, alive, and with a
// non-empty update region, an internal paint request or a stale frame.
bool NeedsPaint(const SWindowRecord* window);
// The window may need painting now (its update region grew, it asks for an
// internal paint or its frame is stale): the paint search looks into it and
// its ancestors again. reached: it was shown or given another parent, so what
// inside it was marked before comes into the search's reach.
void NotePaintNeed(SWindowRecord* window, bool reached = false);
// Makes the window and every window inside it wholly invalid, frames and
// backgrounds too, needing no memory: what a failed paint or message may have
// left undrawn, or lost of what was to be drawn, is drawn again whole.
void InvalidateWhole(SWindowRecord* window) noexcept;
// Invalidate (Desktop.h) as it is made when its regions can be had; throws
// std::bad_alloc when they cannot.
void InvalidatePart(SWindowRecord* window, const CPixelRegion& region, bool erase, int children);
// Called in the handler of an exception that a window procedure, timer
// procedure or queued call let out while the window system dispatched it
// (nothing above may see it): notes the failure (DrawingFailures.h) and makes
// the window's top-level window wholly invalid, or, without a window, every
// top-level window of the queue's. Takes the lock.
void HandlingFailed(const SThreadQueue* queue, HWND window, UINT message) noexcept;
// Marks the window (or, without one, every top-level window of the queue's)
// as built with a lasting drawing failure. Takes the lock; needs no memory.
void NoteLastingFailure(const SThreadQueue* queue, HWND window) noexcept;
// While it lives, a lasting drawing failure noted on the thread (a font or
// picture file that could not be read) is the window's (NoteLastingFailure):
// around a window or timer procedure.
class CLastingFailureWatch {
public:
  CLastingFailureWatch(const SThreadQueue* queue, HWND window) noexcept;
  ~CLastingFailureWatch();
  CLastingFailureWatch(const CLastingFailureWatch&) = delete;
  CLastingFailureWatch& operator=(const CLastingFailureWatch&) = delete;

private:
  const SThreadQueue* m_queue;
  HWND m_window;
  std::uint64_t m_failures;
};
// The next window of the queue to paint: parents before children, lower
// siblings before upper ones; filter limits the search to a window and its
// children.
SWindowRecord* FindPaintWindow(const SThreadQueue& queue, HWND filter);

// The pixels of a top-level window, made (zero) when missing.
std::shared_ptr<SBacking> EnsureBacking(SWindowRecord* topLevel);
// Gives the backing the window's size, keeping the pixels that still fit.
void ResizeBacking(SWindowRecord* topLevel);

// Where the window's client area (or whole window) starts in its top-level
// window's pixels.
POINT OffsetInBacking(const SWindowRecord* window, bool client);
// The part of the client area (or whole window) that is not covered, in the
// top-level window's pixel coordinates: clipped by every ancestor's client
// area, by the siblings above it where WS_CLIPSIBLINGS asks, and (client
// areas) by its visible children where WS_CLIPCHILDREN asks, unless
// withChildren.
CPixelRegion VisibleRegion(const SWindowRecord* window, bool client, bool withChildren = false);

// RedrawWindow on the window's own thread, with the area made a region.
bool RedrawWindowRegion(HWND window, const CPixelRegion& area, UINT flags);
// Sends WM_ERASEBKGND now when the window's background is to be erased
// (without the lock).
bool EraseNow(HWND window);

// Without the lock: draws a window's frame into a device context whose origin
// is the window's top-left corner; and into the window's own pixels.
void DrawFrameInto(HDC dc, HWND window);
void PaintFrame(HWND window);

} // namespace Orrin::Platform::Detail
