#pragma once
// The window system: an in-process, headless set of windows with classes and
// procedures, per-thread message queues, timers on an injectable clock,
// painting into the pixels of each top-level window, and input that scripts
// or a presenter inject. The calls keep the shape the GUI classes were
// designed against; docs/gui-platform.md describes the objects, the messages
// and their order, the threads, and where the system differs from desktop
// platforms a reader may know.
//
// Threads. A window belongs to the thread that created it; its procedure runs
// only on that thread. Calls that change a window (show, enable, move, text,
// invalidate, focus) made on another thread are queued to the window's thread
// and return at once. Handle validity, the owning thread and the enabled and
// visible flags may be read from any thread. SendMessage to a window of
// another thread blocks while the caller keeps serving messages sent to its
// own windows.
//
// Checking. Every handle is looked up; a null, unknown or destroyed handle is
// refused (the call fails, returns null or 0) and nothing is dereferenced.
// Rectangles with right < left or bottom < top are empty; sizes are clamped
// to [0, kMaxWindowExtent].

#include <cstdint>

#include "platform/graphics/Gdi.h"
#include "platform/gui/WindowConstants.h"
#include "platform/gui/WindowTypes.h"

namespace Orrin::System {
class IClock;
}

namespace Orrin::Platform {

class CShapingMeter;

// The largest width or height of a window, in pixels.
inline constexpr int kMaxWindowExtent = 8192;
// The largest distance of a window from the origin, in pixels.
inline constexpr int kMaxWindowPosition = 30000;

// ---------------------------------------------------------------------------
// Window classes

// Registers a class by name (copied). Zero when the name is missing or taken,
// or the procedure is null.
ATOM RegisterClass(const WNDCLASS* windowClass);
// Fails while windows of the class exist, or for another module's class.
bool UnregisterClass(const char* className, HINSTANCE instance);
// Copies the class record; lpszClassName is set to className.
bool GetClassInfo(HINSTANCE instance, const char* className, WNDCLASS* windowClass);
// Copies the window's class name with its terminator; returns its length
// without the terminator (0 on failure).
int GetClassName(HWND window, char* buffer, int bufferSize);
LONG_PTR GetClassLong(HWND window, int index);
// Returns the previous value.
LONG_PTR SetClassLong(HWND window, int index, LONG_PTR value);

// ---------------------------------------------------------------------------
// Windows

// className may be an atom (a small integer cast to a pointer). A WS_CHILD
// window needs a parent of the same thread; for a top-level window parent
// names the owner (whose top-level window becomes the owner). Sends
// WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE and, with WS_VISIBLE,
// WM_SHOWWINDOW. Null when a message refuses the window (WM_NCCREATE 0,
// WM_CREATE -1), in which case it has been destroyed again.
HWND CreateWindowEx(std::uint32_t exStyle, const char* className, const char* windowName, std::uint32_t style,
                    int x, int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    void* param);
// Destroys the window on its own thread: its owned windows first, then
// WM_DESTROY to the window and then to its children (parents before
// children), then WM_NCDESTROY to the children and last to the window. Focus,
// capture and mouse tracking inside the destroyed tree are given up first.
// False for another thread's window or a window already being destroyed.
bool DestroyWindow(HWND window);
// True while the handle names a live window (any thread).
bool IsWindow(HWND window);

// The default handling of every message (docs/gui-platform.md lists it).
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the procedure, or DefWindowProc when it is null.
LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

LONG_PTR GetWindowLong(HWND window, int index);
// Returns the previous value. GWL_WNDPROC installs a procedure (null: the
// default procedure handles every message); GWL_STYLE and GWL_EXSTYLE send
// WM_STYLECHANGING and WM_STYLECHANGED.
LONG_PTR SetWindowLong(HWND window, int index, LONG_PTR value);

// The meter (platform/graphics/ShapingMeter.h) that the text calls of the
// window's thread charge while it, or a window inside it without a meter of
// its own, handles a message (null: none). The meter must outlive the
// window, or be taken away first. False for a stale handle.
bool SetWindowShapingMeter(HWND window, CShapingMeter* meter);

// Named window properties; names are case-sensitive and copied.
bool SetProp(HWND window, const char* name, HANDLE value);
HANDLE GetProp(HWND window, const char* name);
// Returns the value it removed.
HANDLE RemoveProp(HWND window, const char* name);

// A child window's parent; a WS_POPUP window's owner; null otherwise.
HWND GetParent(HWND window);
// Moves a child window under another parent of the same thread (null: makes
// it top-level). Returns the previous parent, null on failure.
HWND SetParent(HWND window, HWND newParent);
HWND GetAncestor(HWND window, UINT flags);
// Siblings in Z order (GW_HWNDFIRST is the top), the owner and the first child.
HWND GetWindow(HWND window, UINT relation);
// The topmost child of a window (null: of the desktop).
HWND GetTopWindow(HWND window);
// The window that stands for the screen; top-level windows are its children.
HWND GetDesktopWindow();
bool IsChild(HWND parent, HWND window);

// Visible when the window and all its ancestors are.
bool IsWindowVisible(HWND window);
// The window's own enabled flag.
bool IsWindowEnabled(HWND window);
// Returns true when the window was disabled before. Sends WM_ENABLE when the
// state changes; disabling takes the focus from the window and its children.
bool EnableWindow(HWND window, bool enable);
// Returns true when the window was visible before. Sends WM_SHOWWINDOW when
// the flag changes; showing a top-level window activates it unless the
// command says otherwise (SW_SHOWNA, SW_SHOWNOACTIVATE, SW_SHOWMINNOACTIVE).
bool ShowWindow(HWND window, int command);

// Positions of child windows are in their parent's client coordinates, of
// top-level windows in screen coordinates. Sends WM_MOVE when the client
// origin moves and WM_SIZE when the client size changes.
bool MoveWindow(HWND window, int x, int y, int width, int height, bool repaint);
bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
bool BringWindowToTop(HWND window);
// Screen coordinates.
bool GetWindowRect(HWND window, RECT* rect);
// (0, 0, client width, client height).
bool GetClientRect(HWND window, RECT* rect);
// Grows a client rectangle to the window rectangle of a window with that style.
bool AdjustWindowRectEx(RECT* rect, std::uint32_t style, bool menu, std::uint32_t exStyle);
// The width a captioned window needs for a desktop window manager's frame to
// show its title whole: the title in a bold caption font beside the room
// that the window's icon and three buttons take (our own call).
int GetCaptionWidthForTitle(const char* title);
bool ClientToScreen(HWND window, POINT* point);
bool ScreenToClient(HWND window, POINT* point);
// Converts points from one window's client coordinates to another's (null:
// screen coordinates). Returns the offset added, x in the low word.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
// The deepest visible window under a screen point, disabled child windows
// skipped (null when none).
HWND WindowFromPoint(POINT point);
// The visible child of a window that contains a client point, the window
// itself when no child does, null when the point lies outside.
HWND ChildWindowFromPoint(HWND parent, POINT point);

// Sends WM_SETTEXT on the window's own thread.
bool SetWindowText(HWND window, const char* text);
// Copies up to bufferSize - 1 bytes and a terminator; returns the bytes copied.
int GetWindowText(HWND window, char* buffer, int bufferSize);
int GetWindowTextLength(HWND window);

// The id of the thread that owns the window (0 when the handle is refused).
std::uint32_t GetWindowThreadId(HWND window);
// The calling thread's id in the window system (never 0).
std::uint32_t GetCurrentThreadId();

// A top-level window's menu (stored; menus are another part of the platform).
HMENU GetMenu(HWND window);
bool SetMenu(HWND window, HMENU menu);

// ---------------------------------------------------------------------------
// Messages

// Same thread: calls the procedure at once (re-entrant). Another thread:
// queues the message to that thread and waits, serving messages sent to the
// caller's own windows meanwhile; 0 when the window or its thread goes away.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message to the window's thread; a null window posts to the
// calling thread. False for a refused handle.
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool PostThreadMessage(std::uint32_t threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Makes the calling thread's GetMessage return false, once the posted
// messages before it have been retrieved.
void PostQuitMessage(int exitCode);

// Messages come out in this order: messages sent from other threads (served
// inside the call, never returned), posted messages and input in the order
// they were queued, WM_QUIT, WM_PAINT (windows with a non-empty update region,
// parents before children), WM_TIMER (due timers, one message per timer).
// filter selects a window and its children (null: all); a message range of
// 0, 0 selects every message.
// GetMessage waits; it returns false for WM_QUIT.
bool GetMessage(MSG* message, HWND filter, UINT first, UINT last);
// Never waits; false when nothing is there.
bool PeekMessage(MSG* message, HWND filter, UINT first, UINT last, UINT flags);
// Turns key-down messages of character keys into WM_CHAR messages that are
// posted to the same window. True when it posted one.
bool TranslateMessage(const MSG* message);
// Calls the window procedure (or the timer procedure of a WM_TIMER whose
// lParam holds one). 0 for a refused handle.
LRESULT DispatchMessage(const MSG* message);
// Waits until the calling thread has a message (or a message sent to it).
bool WaitMessage();
// The same, for at most milliseconds of real time; false on time-out.
bool WaitMessageTimeout(int milliseconds);
// The time and pointer position of the last message retrieved on this thread.
std::uint32_t GetMessageTime();
POINT GetMessagePos();
// The extra information of the last message retrieved on this thread: what
// InjectKey gave its key message (a key message that a window of the thread
// posted while handling one carries that one's); 0 for other messages.
LPARAM GetMessageExtraInfo();

// Retrieves, translates and dispatches the calling thread's messages until
// none is left: timers that are due when the call starts fire once each.
// Returns the number of messages dispatched; stops after maxMessages.
int PumpUntilIdle(int maxMessages = 100000);
// Runs GetMessage, TranslateMessage and DispatchMessage until WM_QUIT;
// returns its exit code.
int RunMessageLoop();

// ---------------------------------------------------------------------------
// Timers

// Sets (or resets) the periodic timer id of the window; with a null window
// the timer belongs to the calling thread and gets an id of its own. WM_TIMER
// carries the id in wParam and the procedure in lParam. Periods below 1 ms
// count as 1 ms. Returns the id, 0 on failure.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure);
// The same timer firing once.
UINT_PTR SetOneShotTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure);
bool KillTimer(HWND window, UINT_PTR id);

// The clock of timers, hover, double clicks and message times; null restores
// the steady clock. The clock must outlive its use.
void SetWindowSystemClock(const System::IClock* clock);
const System::IClock& GetWindowSystemClock();
// Milliseconds of the window system's clock.
std::uint32_t GetTickCount();

// ---------------------------------------------------------------------------
// Painting

// rect null: the whole client area. erase asks for WM_ERASEBKGND before the
// next paint. A window without WS_CLIPCHILDREN invalidates its children's
// overlapping parts too.
bool InvalidateRect(HWND window, const RECT* rect, bool erase);
bool ValidateRect(HWND window, const RECT* rect);
// rect receives the update region's bounding box (empty when none); true when
// it is not empty.
bool GetUpdateRect(HWND window, RECT* rect, bool erase);
// Paints the window now when its update region is not empty.
bool UpdateWindow(HWND window);
bool RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);
// Sends WM_ERASEBKGND when the background is to be erased, validates the
// window and returns a device context clipped to the painted region.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
bool EndPaint(HWND window, const PAINTSTRUCT* paint);

// The update region in client coordinates, copied into a region handle;
// returns the region kind (kRegionError for a refused handle).
int GetUpdateRgn(HWND window, HRGN region, bool erase);
bool InvalidateRgn(HWND window, HRGN region, bool erase);
bool ValidateRgn(HWND window, HRGN region);
// A device context over the whole window, frame included (GetDC of the
// device-context layer gives the client area), clipped to what of it is not
// covered. Release it with ReleaseDC.
HDC GetWindowDC(HWND window);
// Puts the pixels of the 32-bit bitmap selected in source (premultiplied
// alpha), from sourceOrigin on, into the layered window, which is from then
// on composed with those pixels' alpha times alpha.
bool UpdateLayeredWindow(HWND window, HDC source, const POINT* sourceOrigin, std::uint8_t alpha);

// Layered windows (WS_EX_LAYERED): the window's opacity when composed.
bool SetLayeredWindowAttributes(HWND window, COLORREF colorKey, std::uint8_t alpha, std::uint32_t flags);
bool GetLayeredWindowAttributes(HWND window, COLORREF* colorKey, std::uint8_t* alpha, std::uint32_t* flags);

// ---------------------------------------------------------------------------
// Scroll bars and scrolling

// bar: SB_HORZ or SB_VERT for the window's own scroll bars (the styles
// WS_HSCROLL and WS_VSCROLL show them in the frame), SB_CTL for a scroll-bar
// control (class "ScrollBar", the control's handle). The position stays
// within min .. max - max(page - 1, 0). Setting the range or the page of a
// window's bar shows the bar when it can scroll and hides it when it cannot
// (with SIF_DISABLENOSCROLL it stays, disabled). Returns the position.
int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, bool redraw);
// Fills what fMask asks for; a hidden bar keeps and answers its values.
bool GetScrollInfo(HWND window, int bar, SCROLLINFO* info);
// Returns the previous position.
int SetScrollPos(HWND window, int bar, int position, bool redraw);
int GetScrollPos(HWND window, int bar);
bool SetScrollRange(HWND window, int bar, int minimum, int maximum, bool redraw);
bool GetScrollRange(HWND window, int bar, int* minimum, int* maximum);
// SB_HORZ, SB_VERT or SB_BOTH set or clear the window's scroll-bar styles
// (its frame follows); SB_CTL shows or hides the control.
bool ShowScrollBar(HWND window, int bar, bool show);

// Moves the pixels of the client area (or of scrollRect, client coordinates)
// by dx, dy, keeping what lands inside clipRect (when given), and invalidates
// (with erasing) what was uncovered. The update region moves along. Without
// scrollRect the child windows move too (WM_MOVE), with it they stay.
bool ScrollWindow(HWND window, int dx, int dy, const RECT* scrollRect, const RECT* clipRect);

// ---------------------------------------------------------------------------
// Input state

// Returns the previous focus window. The focus goes to windows of the calling
// thread; another thread's window gets it through its own queue.
HWND SetFocus(HWND window);
HWND GetFocus();
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
// Returns the previous capture window; WM_CAPTURECHANGED goes to it.
HWND SetCapture(HWND window);
bool ReleaseCapture();
HWND GetCapture();
bool TrackMouseEvent(TRACKMOUSEEVENT* track);
// Bit 0x8000: down; bit 0x0001: toggled. GetKeyState answers as of the last
// input message the calling thread retrieved, GetAsyncKeyState as of now.
std::int16_t GetKeyState(int virtualKey);
std::int16_t GetAsyncKeyState(int virtualKey);
bool GetCursorPos(POINT* point);
// Moves the pointer as a mouse move would.
bool SetCursorPos(int x, int y);
// Milliseconds between the presses of a double click (500).
UINT GetDoubleClickTime();
// SM_CXSCREEN and SM_CYSCREEN are the primary monitor's size (the fixed
// screen of 1920 x 1080 until a presenter tells the display's, SetMonitors in
// Presentation.h); the others come from a fixed table.
int GetSystemMetrics(int index);
// The work area (the monitor less the desktop's panels) of the monitor that
// holds the point, else of the monitor nearest to it, in screen coordinates:
// where pop-ups (menus, drop-down lists, tooltips) are kept whole.
RECT GetWorkAreaAt(POINT point);

// ---------------------------------------------------------------------------
// Cursors

// Built-in shapes by IDC_* id with a null module; null otherwise.
HCURSOR LoadCursor(HINSTANCE instance, const char* name);
// A cursor file (.cur: monochrome, palette, true-colour or PNG images); what
// LoadImage with IMAGE_CURSOR and LR_LOADFROMFILE | LR_DEFAULTSIZE gives on
// desktop platforms (the device-context layer's LoadImage loads bitmaps).
HCURSOR LoadCursorFromFile(const char* path);
// Frees a cursor loaded from a file; built-in cursors stay.
bool DestroyCursor(HCURSOR cursor);
// Makes the cursor current; returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// What a cursor looks like, for a presenter or a test.
struct SCursorShape {
  int builtinId = 0; // the IDC_* number of a built-in cursor, 0 for a loaded one
  int width = 0;
  int height = 0;
  POINT hotSpot;
  const std::uint32_t* pixels = nullptr; // width x height, 0xAARRGGBB, top row first; null for built-ins
};
// Valid until the cursor is destroyed.
bool GetCursorShape(HCURSOR cursor, SCursorShape* shape);

} // namespace Orrin::Platform
