// Device contexts over windows' pixels.

#include "platform/gui/detail/WindowDC.h"

namespace Orrin::Platform::Detail {

// The functions here ignore their arguments: those with a result return null, zero or false, and
// the others do nothing. A region passed for output therefore keeps what it held before the call.
HDC CreateWindowSurfaceDC(SWindowRecord*, bool, const CPixelRegion&) { return nullptr; }

bool ReleaseWindowSurfaceDC(HDC) { return false; }

bool ReadRegion(HRGN, CPixelRegion&) { return false; }

bool WriteRegion(HRGN, const CPixelRegion&) { return false; }

int SaveSurfaceState(HDC) { return 0; }

void RestoreSurfaceState(HDC, int) {}

void OffsetSurfaceOrigin(HDC, int, int) {}

bool FillWithBrush(HDC, const RECT&, HBRUSH) { return false; }

void DrawFrameInto(HDC, HWND) {}

} // namespace Orrin::Platform::Detail
