#pragma once
// The keys of a dialog that its controls pass on: Return and Escape go to the
// dialog (the control's parent) as WM_KEYDOWN, unless the control wants them
// itself at that moment (an open drop-down list); Tab and Shift+Tab move the
// focus to the next or previous control with WS_TABSTOP.

#include "platform/gui/WindowTypes.h"

namespace Orrin::Platform {

// Subclasses the control for the life of its window.
void RouteDialogKeys(HWND control);

} // namespace Orrin::Platform
