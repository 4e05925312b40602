#pragma once
// Free functions over native window handles that widgets and windows share:
// geometry in the toolkit's coordinate spaces, style bits, the window
// property that maps a window to its object, opacity through layered
// windows, key codes, and small conveniences. They hold no state; a null or
// stale handle makes the window system refuse the call (zero results).
//
// Coordinates: a child window's position is measured from its parent (the
// parent's window origin or its client origin, as each function says), a
// top-level window's on the screen; sizes are width and height in pixels.

#include "core/CharString.h"
#include "core/Geometry.h"
#include "graphics/GraphicsTypes.h"
#include "gui/Events.h"
#include "gui/NativeTypes.h"

namespace Orrin::GUI {

class ILightWidget;

// --- Geometry ---

// A child window's outer size; a top-level window's client size.
C2DSize GetWindowSize(HWND window);
// The window rectangle's origin on the screen.
C2DPoint GetWindowScreenPosition(HWND window);
// A child window's screen position minus its parent's (both window
// origins); (0, 0) for a window without a parent or not a child.
C2DPoint GetWindowPositionInParent(HWND window);
// The window rectangle's origin in the client coordinates of the parent
// (GetParent: the owner of a pop-up window); on the screen without one.
C2DPoint GetWindowClientPosition(HWND window);
// The client area against the window rectangle: its origin minus the window
// origin (both on the screen) and the client size; zero for a null handle.
C2DRectangle GetWindowClientRectangle(HWND window);
// The same for a child window; for a top-level window (0, 0) and
// GetWindowSize.
C2DRectangle GetWindowClientRectangleOfChild(HWND window);
// Child windows only: moves to the point (parent client coordinates),
// keeping GetWindowSize.
void SetChildWindowPosition(HWND window, const C2DPoint& position);
// Child windows only, non-zero offsets only: moves by the offset.
void OffsetChildWindow(HWND window, const C2DPoint& offset);
// Top-level windows: moves to the screen point, keeping the outer size.
void SetWindowPositionKeepSize(HWND window, const C2DPoint& position);
// Top-level windows, non-zero offsets only: moves by the offset.
void OffsetWindow(HWND window, const C2DPoint& offset);
// A child window gets that outer size; a top-level window the outer size
// that gives it that client size with its style, extended style and menu.
// Never moves the window or changes its Z order.
void SetWindowClientSize(HWND window, const C2DSize& size);

// --- Handles, styles and state ---

// The window itself, or the first ancestor that is not a child window.
HWND GetTopLevelWindow(HWND window);
// Asks the window what lies under a screen point: true unless it answers
// HTTRANSPARENT.
bool WindowHitTest(HWND window, const C2DPoint& screenPoint);
// alpha = opacity x 255, truncated: 255 or more removes WS_EX_LAYERED, less
// makes the window layered with that alpha. NaN counts as opaque.
void SetWindowOpacity(HWND window, float opacity);
// The layered alpha of a window (255 for a window that is not layered).
std::uint8_t GetWindowOpacityAlpha(HWND window);
// Stores a pointer in a named window property; null removes the property.
void SetWindowPointerProperty(const void* pointer, HWND window, const char* name);
// The pointer of a named property; null for a window without it.
void* GetWindowPointerProperty(HWND window, const char* name);
// VK_MENU, VK_SHIFT and VK_CONTROL for the modifier keys; 0 otherwise.
int GetKeyModifierVirtualKey(EModifierKey key);
// The framework's key code of a virtual key.
EKeyCode TranslateVirtualKey(int virtualKey);

// Whether the window has all the style bits.
bool HasWindowStyle(HWND window, std::uint32_t bits);
bool IsChildWindow(HWND window);
bool IsTabStopWindow(HWND window);
// Sets or clears style bits.
void SetWindowStyle(HWND window, std::uint32_t bits, bool set);
void SetWindowLayered(HWND window, bool layered);
// The window's text (empty for a null handle).
Core::CCharString GetWindowTextString(HWND window);
void SetWindowTextString(HWND window, const char* text);
HWND GetWindowOwner(HWND window);
// Z order without moving, sizing or activating.
void SetWindowTopMost(HWND window);
void BringWindowToTopOfSiblings(HWND window);
// Puts the window directly above another one.
void PlaceWindowAbove(HWND window, HWND other);
// Whether the window has the keyboard focus.
bool WindowHasFocus(HWND window);
// Whether the pointer over a widget inside the window may give that widget
// the keyboard focus (auto-focus): only while the window's top-level window
// is the active one, and never from a text field (a control that keeps a
// selection, DLGC_HASSETSEL: an edit box) other than the window or one around
// it: the field being typed in keeps the keys while the pointer passes over.
// From any other window the focus follows the pointer (knob to knob in a
// skin, also when each knob has a window of its own).
bool HoverMayTakeFocus(HWND window);
bool IsWindowShown(HWND window);
// Destroys a window; nothing for a null handle.
void DestroyNativeWindow(HWND window);
// The parent of a child window; null for other windows.
HWND GetChildWindowParent(HWND window);
// Child windows only.
void SetChildWindowParent(HWND window, HWND parent);
C2DPoint GetCursorPosition();
C2DPoint WindowClientToScreen(HWND window, const C2DPoint& point);
// A point in the light widget's coordinates on the screen, through its host
// window; the point unchanged when the widget has no host.
C2DPoint WidgetClientToScreen(const C2DPoint& point, ILightWidget& widget);
// WidgetClientToScreen of (0, 0).
C2DPoint GetWidgetScreenOrigin(ILightWidget& widget);
// Message boxes with an OK button and the error, warning or information
// icon; they return the answer.
int ShowErrorMessageBox(HWND owner, const char* text, const char* caption);
int ShowWarningMessageBox(HWND owner, const char* text, const char* caption);
int ShowInformationMessageBox(HWND owner, const char* text, const char* caption);
// System colours by the toolkit's index: 0 the window text colour, 1 and 2
// the window colour, black for the others.
Graphics::CRGBColor GetSystemColor(int index);

} // namespace Orrin::GUI
