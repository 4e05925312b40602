#pragma once
// The display's monitors as the window system keeps them (SetMonitors).

#include "platform/gui/WindowTypes.h"

namespace Orrin::Platform::Detail {

// The primary monitor's size: the fixed screen's until a presenter tells.
SIZE PrimaryMonitorSize();

} // namespace Orrin::Platform::Detail
