#pragma once
// The seam between the window system and the device-context layer: device
// contexts over a window's pixels, and regions handed in by callers.

#include "platform/gui/detail/Desktop.h"

namespace Orrin::Platform::Detail {

// Under the lock: a device context whose origin is the window's client area
// (or whole window) in its top-level window's pixels, clipped to clip (pixel
// coordinates of the top-level window). Null when it cannot be made.
HDC CreateWindowSurfaceDC(SWindowRecord* window, bool client, const CPixelRegion& clip);
// False for a context that is not a window's.
bool ReleaseWindowSurfaceDC(HDC dc);
// Copies a region handle's rectangles; false for a refused handle.
bool ReadRegion(HRGN region, CPixelRegion& out);
// Replaces a region handle's content; false for a refused handle.
bool WriteRegion(HRGN region, const CPixelRegion& in);

// Device-context operations the default procedure uses (without the lock).
int SaveSurfaceState(HDC dc);
void RestoreSurfaceState(HDC dc, int state);
void OffsetSurfaceOrigin(HDC dc, int dx, int dy);
bool FillWithBrush(HDC dc, const RECT& rect, HBRUSH brush);
// Draws a window's frame into a device context whose origin is the window's
// top-left corner.
void DrawFrameInto(HDC dc, HWND window);

} // namespace Orrin::Platform::Detail
