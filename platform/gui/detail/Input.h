#pragma once
// Input bookkeeping used by the message retrieval.

#include "platform/gui/detail/Desktop.h"

namespace Orrin::Platform::Detail {

// Under the lock: posts WM_MOUSEHOVER to a window of the queue whose hover
// time has run out with the pointer still over it.
void PostDueHover(SThreadQueue& queue);
// The mouse-message key flags (MK_*) of a key state.
WPARAM MouseKeyFlags(const TKeyState& keys);

} // namespace Orrin::Platform::Detail
