#pragma once
// Scroll bars: their parts and geometry, drawing, and operating them with the
// mouse.

#include "platform/gui/detail/Desktop.h"

namespace Orrin::Platform::Detail {

enum EScrollPart {
  kScrollNone = 0,
  kScrollArrowBack = 1,    // up or left arrow
  kScrollPageBack = 2,     // the track before the thumb
  kScrollThumb = 3,
  kScrollPageForward = 4,  // the track after the thumb
  kScrollArrowForward = 5, // down or right arrow
};

// The largest position: max - max(page - 1, 0), never below min.
int MaxScrollPosition(const SScrollBarState& state);
// Whether the bar can move at all.
bool CanScroll(const SScrollBarState& state);

// Without the lock. Draws a bar into rect: arrows, track and thumb (at the
// dragged position while the thumb is dragged), greyed when disabled.
void DrawScrollBar(HDC dc, const RECT& rect, bool vertical, const SScrollBarState& state, bool enabled);

// Without the lock. Starts operating a bar with the left button pressed at a
// client point (a window's own bar lies outside its client area); takes the
// capture. False when the point is on no part or the bar is disabled.
bool BeginScrollTracking(HWND window, int bar, POINT client);
// Without the lock. While a bar is operated, the mouse messages of its window
// go here instead of to the window's procedure; true when one was taken.
bool TakeScrollTrackingInput(const MSG& message);

} // namespace Orrin::Platform::Detail
