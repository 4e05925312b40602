#pragma once
// The window system's types under the names the toolkit's classes use: the
// toolkit works on native windows, messages and cursors of platform/gui.

#include "platform/gui/WindowSystem.h"

namespace Orrin::GUI {

using Platform::ATOM;
using Platform::HCURSOR;
using Platform::HINSTANCE;
using Platform::HWND;
using Platform::LONG_PTR;
using Platform::LPARAM;
using Platform::LRESULT;
using Platform::UINT;
using Platform::UINT_PTR;
using Platform::WNDCLASS;
using Platform::WNDPROC;
using Platform::WPARAM;

// The module the toolkit's window classes and windows belong to: the one
// that holds the framework code.
HINSTANCE GetModuleInstance();

} // namespace Orrin::GUI
