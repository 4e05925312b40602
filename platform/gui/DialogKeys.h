#pragma once
// The keys of a dialog that its controls pass on: Return and Escape go to the
// dialog (the control's parent) as WM_KEYDOWN, unless the control wants them
// itself at that moment (an open drop-down list), and Return on a push button
// clicks that button; Tab and Shift+Tab move the focus to the next or previous
// control with WS_TABSTOP, in reading order.

#include "platform/gui/WindowTypes.h"

namespace Orrin::Platform {

// Subclasses the control for the life of its window.
void RouteDialogKeys(HWND control);

// The control Tab (or, backwards, Shift+Tab) moves the focus to from a window
// inside a dialog: the next shown, enabled window with WS_TABSTOP anywhere
// inside the dialog (in its pages, panes and groups too, not only among its
// own children), around. The order is reading order: at each level of the
// window tree the children go by rows from the top, and left to right within
// a row (a window whose top lies above the middle of the row's first window
// joins that row); a window's own place comes before the windows inside it.
// From a window that is no tab stop (the dialog itself, a pane) the next one
// after it in that order; null when the dialog has no tab stop.
HWND NextDialogTabStop(HWND dialog, HWND from, bool backwards);

// Gives a control of a dialog the focus as Tab does: a control that keeps a
// selection (DLGC_HASSETSEL: an edit box) gets its whole text selected, so
// that what is typed next replaces it.
void SetDialogFocus(HWND control);

} // namespace Orrin::Platform
