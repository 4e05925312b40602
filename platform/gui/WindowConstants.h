/*
 * Gives the GUI code the numbers of a Win32-style window system as named constants, so that
 * callers and window procedures share one vocabulary. Constants come in groups, and a number has
 * meaning only within its group: 1 is WM_CREATE as a message, HTCLIENT as a hit code and
 * SW_SHOWNORMAL as a show command. Some groups are single choices to compare with ==, others are
 * bits to combine with | and test with &. ReflectedMessage is the one function; it shifts a
 * message number into a range of its own. No state is kept here.
 */
#pragma once
// Numbers of the window system: messages, styles, hit codes, flags and keys.
// Message numbers are the ones the GUI classes quote; docs/gui-platform.md
// lists which messages the system sends and in which order.

#include "platform/gui/WindowTypes.h"

namespace Orrin::Platform {

// ---------------------------------------------------------------------------
// Messages
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
// The length leaves out the terminating null, so a buffer for WM_GETTEXT needs one character more:
// 6 for a text of 5.
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
// A request, not a notice: the window still exists while it is handled, and a handler that doesn't
// destroy it keeps it open.
inline constexpr UINT WM_CLOSE = 0x0010;
// Ends a message loop rather than reaching a window procedure: GetMessage returns zero for it.
inline constexpr UINT WM_QUIT = 0x0012;
// A nonzero answer says the background is done; zero leaves the erasing to whoever paints.
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_NOTIFY = 0x004E;
// Asks for a window's context menu: wParam the window, lParam the pointer's
// screen position, or -1, -1 from the keyboard (the receiver places the
// menu itself).
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_STYLECHANGING = 0x007C;
inline constexpr UINT WM_STYLECHANGED = 0x007D;
// Comes before WM_CREATE, and an answer of zero stops the creation of the window.
inline constexpr UINT WM_NCCREATE = 0x0081;
// The last message of a window's life, after WM_DESTROY, and so the place to let go of data tied
// to the handle.
inline constexpr UINT WM_NCDESTROY = 0x0082;
// The answer is one of the HT codes below; it decides whether the mouse messages that follow are
// the client or the WM_NC ones.
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
// The frame's mouse messages are the client ones less 0x0160: WM_MOUSEMOVE 0x0200 gives 0x00A0,
// WM_MBUTTONDBLCLK 0x0209 gives 0x00A9. Their wParam carries a hit code instead of MK flags, and
// their lParam holds screen rather than client coordinates.
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONUP = 0x00A2;
inline constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr UINT WM_NCRBUTTONUP = 0x00A5;
inline constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
inline constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
inline constexpr UINT WM_NCMBUTTONUP = 0x00A8;
inline constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
// The system variants, for keys pressed with Alt, lie 4 above the plain ones: 0x0100 to 0x0104,
// 0x0101 to 0x0105 and 0x0102 to 0x0106.
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_MENUCOMMAND = 0x0126;
// Asks the parent for a control's colours: the answer is the brush for the background. The kinds
// are not numbered without gaps, and the static one stands before the scroll-bar one here, so name
// them singly instead of testing a range.
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
// Each button has a run of three, down, up and double click: left from 0x0201, right from 0x0204,
// middle from 0x0207. The wheel takes 0x020A, so the X buttons start at 0x020B, one later than the
// pattern would give.
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
// The high word of wParam is a signed distance in units of WHEEL_DELTA, and lParam holds screen
// coordinates, unlike the button messages.
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_XBUTTONDOWN = 0x020B;
inline constexpr UINT WM_XBUTTONUP = 0x020C;
inline constexpr UINT WM_XBUTTONDBLCLK = 0x020D;
// Tells a window that it has lost the mouse capture; a drag in progress should end here, as its
// button-up may go elsewhere.
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MOUSEHOVER = 0x02A1;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT WM_HOTKEY = 0x0312;
inline constexpr UINT WM_PRINT = 0x0317;
inline constexpr UINT WM_PRINTCLIENT = 0x0318;
// Numbers from here to 0x7FFF belong to a window class, so the same number can mean different
// things to different classes. Numbers from WM_APP on are the application's.
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// The message through which the GUI-thread invokers carry their work.
inline constexpr UINT WM_INVOKE = WM_APP + 1; // 0x8001
// Notifications and colour requests reflected back to the control that sent
// them arrive as this base plus the original message number.
inline constexpr UINT WM_REFLECT_BASE = 48128;
// WM_REFLECT_BASE is 0xBC00, so WM_COMMAND 0x0111 comes back as 0xBD11. Messages below WM_USER
// land in 0xBC00 to 0xBFFF, clear of the originals and of WM_INVOKE at 0x8001. A control can
// therefore tell its own reflected message from one that its children sent it. Subtract the base
// to get the original number back.
constexpr UINT ReflectedMessage(UINT message) { return WM_REFLECT_BASE + message; }

// High word of the X-button messages' wParam
inline constexpr unsigned XBUTTON1 = 0x0001;
// These are not the MK_XBUTTON bits: the second button is 2 in the high word but 0x0040 among the
// key flags in the low word.
inline constexpr unsigned XBUTTON2 = 0x0002;
// wParam of WM_SIZE
inline constexpr WPARAM SIZE_RESTORED = 0;
// wParam of WM_ACTIVATE (low word)
inline constexpr unsigned WA_INACTIVE = 0;
inline constexpr unsigned WA_ACTIVE = 1;
// Both active values are nonzero, so comparing with WA_INACTIVE is enough unless the click
// matters. Mask the low word first, because the high word tells whether the window is minimized.
inline constexpr unsigned WA_CLICKACTIVE = 2;
// wParam of WM_SYSCOMMAND
inline constexpr WPARAM SC_CLOSE = 0xF060;

// ---------------------------------------------------------------------------
// Window styles
inline constexpr std::uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
// The same bit as WS_TABSTOP: on a child control it means a tab stop, on a window with a caption a
// maximize box. Check which kind of window it is before reading the bit.
inline constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;
// Shares its bit with WS_MINIMIZEBOX in the same way; on a control it starts a new group for the
// arrow keys.
inline constexpr std::uint32_t WS_GROUP = 0x00020000;
inline constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
inline constexpr std::uint32_t WS_HSCROLL = 0x00100000;
inline constexpr std::uint32_t WS_VSCROLL = 0x00200000;
inline constexpr std::uint32_t WS_DLGFRAME = 0x00400000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
// Two bits, WS_BORDER and WS_DLGFRAME together. Test it with (style & WS_CAPTION) == WS_CAPTION,
// since a nonzero result alone is also what a plain border gives.
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000;
inline constexpr std::uint32_t WS_MAXIMIZE = 0x01000000;
inline constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr std::uint32_t WS_DISABLED = 0x08000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
// The top bit of the 32, which makes a style negative when it is held in a signed 32-bit integer;
// compare it as unsigned.
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
// Comes to 0x00CF0000. WS_OVERLAPPED adds no bit, so a window is overlapped when it has neither
// WS_POPUP nor WS_CHILD.
inline constexpr std::uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// Comes to 0x80880000. It has only the border half of WS_CAPTION, so the system menu needs
// WS_CAPTION added to show.
inline constexpr std::uint32_t WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;

// Extended window styles
inline constexpr std::uint32_t WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008;
inline constexpr std::uint32_t WS_EX_TRANSPARENT = 0x00000020;
inline constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr std::uint32_t WS_EX_WINDOWEDGE = 0x00000100;
inline constexpr std::uint32_t WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr std::uint32_t WS_EX_CONTROLPARENT = 0x00010000;
inline constexpr std::uint32_t WS_EX_STATICEDGE = 0x00020000;
// Needed before layered attributes, the LWA values below, can take effect on a window.
inline constexpr std::uint32_t WS_EX_LAYERED = 0x00080000;
inline constexpr std::uint32_t WS_EX_NOACTIVATE = 0x08000000;

// Class styles
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_CLASSDC = 0x0040;
inline constexpr UINT CS_PARENTDC = 0x0080;
inline constexpr UINT CS_NOCLOSE = 0x0200;
inline constexpr UINT CS_SAVEBITS = 0x0800;
inline constexpr UINT CS_GLOBALCLASS = 0x4000;

// CreateWindowEx: the default position or size
inline constexpr std::int32_t CW_USEDEFAULT = std::int32_t(0x80000000u);

// ---------------------------------------------------------------------------
// Window data indices (GetWindowLong, SetWindowLong); indices from 0 up
// address the per-window extra bytes.
inline constexpr int GWL_WNDPROC = -4;
inline constexpr int GWL_HINSTANCE = -6;
inline constexpr int GWL_HWNDPARENT = -8; // the owner of a top-level window
inline constexpr int GWL_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
// A slot for the application's own value; the window system gives it no meaning.
inline constexpr int GWL_USERDATA = -21;

// Class data indices (GetClassLong, SetClassLong)
inline constexpr int GCL_HBRBACKGROUND = -10;
// Also the value of GWL_ID: the window and class indices overlap, and only the function called
// tells them apart.
inline constexpr int GCL_HCURSOR = -12;
inline constexpr int GCL_HICON = -14;
inline constexpr int GCL_WNDPROC = -24;
inline constexpr int GCL_STYLE = -26;

// GetWindow
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
// Next means further down the Z order, and previous further up.
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
// Gives the child at the top of the Z order; from there GW_HWNDNEXT walks the siblings downwards.
inline constexpr UINT GW_CHILD = 5;

// GetAncestor
inline constexpr UINT GA_PARENT = 1;
inline constexpr UINT GA_ROOT = 2;
// Follows owners as well as parents, so a dialog leads to the window that owns it, where GA_ROOT
// stops at the dialog itself.
inline constexpr UINT GA_ROOTOWNER = 3;

// ShowWindow
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
// Shows the window in its present size and state, whereas SW_SHOWNOACTIVATE restores a minimized
// or maximized one; neither activates it.
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;

// SetWindowPos: insert-after values
inline const HWND HWND_TOP = reinterpret_cast<HWND>(std::intptr_t(0));
// These are marks, not windows: small integers cast to handles, never to be used as one. The cast
// is not allowed in a constant expression, hence const rather than constexpr.
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(std::intptr_t(1));
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(std::intptr_t(-1));
// Puts the window above all that are not topmost, but below the topmost ones.
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(std::intptr_t(-2));
// SetWindowPos: flags
inline constexpr UINT SWP_NOSIZE = 0x0001;
// The NO flags switch parts of the call off, and the arguments for those parts are then ignored.
// To have only the frame worked out anew, pass SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER |
// SWP_FRAMECHANGED, which is 0x0027.
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOCOPYBITS = 0x0100;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline constexpr UINT SWP_NOSENDCHANGING = 0x0400;
inline constexpr UINT SWP_DEFERERASE = 0x2000;
inline constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;

// ---------------------------------------------------------------------------
// Message queue
inline constexpr UINT PM_NOREMOVE = 0x0000;
// Without this bit the message stays in the queue, and a loop that peeks again finds the same one.
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

// ---------------------------------------------------------------------------
// Painting
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_INTERNALPAINT = 0x0002;
// Works only together with RDW_INVALIDATE. A whole tree to be erased and repainted is
// RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN, which is 0x0085.
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
inline constexpr UINT RDW_NOERASE = 0x0020;
inline constexpr UINT RDW_NOCHILDREN = 0x0040;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
// Has the paint done before the call returns instead of when the queue is next pumped, so window
// procedures run inside the call.
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASENOW = 0x0200;
inline constexpr UINT RDW_FRAME = 0x0400;
inline constexpr UINT RDW_NOFRAME = 0x0800;

// WM_PRINT flags (lParam)
inline constexpr LPARAM PRF_CHECKVISIBLE = 0x0001;
inline constexpr LPARAM PRF_NONCLIENT = 0x0002;
inline constexpr LPARAM PRF_CLIENT = 0x0004;
inline constexpr LPARAM PRF_ERASEBKGND = 0x0008;
inline constexpr LPARAM PRF_CHILDREN = 0x0010;
inline constexpr LPARAM PRF_OWNED = 0x0020;

// Layered windows
inline constexpr std::uint32_t LWA_COLORKEY = 0x0001;
// Says which of the given attributes count: the opacity is ignored without this bit, the colour
// key without LWA_COLORKEY.
inline constexpr std::uint32_t LWA_ALPHA = 0x0002;
// Our own: the window's pixels carry their own (premultiplied) alpha, which is
// multiplied by the window alpha when the window is composed.
inline constexpr std::uint32_t LWA_PERPIXELALPHA = 0x0100;

// ---------------------------------------------------------------------------
// Hit-test codes (WM_NCHITTEST)
inline constexpr LRESULT HTERROR = -2;
// Passes the point on to a window beneath this one in the same thread.
inline constexpr LRESULT HTTRANSPARENT = -1;
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTSYSMENU = 3;
inline constexpr LRESULT HTHSCROLL = 6;
inline constexpr LRESULT HTVSCROLL = 7;
// The sizing codes run from 10 to 17. A corner is its top or bottom edge plus 1 for left or plus 2
// for right: HTBOTTOM 15 gives HTBOTTOMLEFT 16 and HTBOTTOMRIGHT 17.
inline constexpr LRESULT HTLEFT = 10;
inline constexpr LRESULT HTRIGHT = 11;
inline constexpr LRESULT HTTOP = 12;
inline constexpr LRESULT HTTOPLEFT = 13;
inline constexpr LRESULT HTTOPRIGHT = 14;
inline constexpr LRESULT HTBOTTOM = 15;
inline constexpr LRESULT HTBOTTOMLEFT = 16;
inline constexpr LRESULT HTBOTTOMRIGHT = 17;
inline constexpr LRESULT HTBORDER = 18;

// Mouse-message key flags (wParam)
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;
inline constexpr WPARAM MK_XBUTTON1 = 0x0020;
inline constexpr WPARAM MK_XBUTTON2 = 0x0040;

// One notch of the wheel. A distance of -240 is two notches towards the user; finer wheels send
// smaller steps, such as 40, which have to be added up until they reach 120.
inline constexpr int WHEEL_DELTA = 120;

// TrackMouseEvent
inline constexpr std::uint32_t TME_HOVER = 0x00000001;
// Good for one WM_MOUSELEAVE: after it the tracking is over and must be asked for again when the
// mouse returns.
inline constexpr std::uint32_t TME_LEAVE = 0x00000002;
inline constexpr std::uint32_t TME_NONCLIENT = 0x00000010;
inline constexpr std::uint32_t TME_QUERY = 0x40000000;
inline constexpr std::uint32_t TME_CANCEL = 0x80000000;
// A value for the hover time, not a flag; it chooses the system's own time.
inline constexpr std::uint32_t HOVER_DEFAULT = 0xFFFFFFFF;

// Dialog codes (answers to WM_GETDLGCODE)
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// The same bit as DLGC_WANTALLKEYS, so an answer cannot tell the two apart.
inline constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// ---------------------------------------------------------------------------
// Scroll bars
// Which bar: the window's horizontal or vertical bar, or a scroll-bar control.
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
inline constexpr int SB_BOTH = 3;
// Requests in the low word of WM_HSCROLL and WM_VSCROLL
inline constexpr unsigned SB_LINEUP = 0;
// The horizontal names repeat the vertical numbers, so one switch can serve both messages, but it
// cannot list both names of a pair as cases.
inline constexpr unsigned SB_LINELEFT = 0;
inline constexpr unsigned SB_LINEDOWN = 1;
inline constexpr unsigned SB_LINERIGHT = 1;
inline constexpr unsigned SB_PAGEUP = 2;
inline constexpr unsigned SB_PAGELEFT = 2;
inline constexpr unsigned SB_PAGEDOWN = 3;
inline constexpr unsigned SB_PAGERIGHT = 3;
inline constexpr unsigned SB_THUMBPOSITION = 4;
// Sent repeatedly while the thumb is dragged; SB_THUMBPOSITION comes once when it is let go. The
// position in the message has only 16 bits, so longer ranges read it through SIF_TRACKPOS.
inline constexpr unsigned SB_THUMBTRACK = 5;
inline constexpr unsigned SB_TOP = 6;
inline constexpr unsigned SB_LEFT = 6;
inline constexpr unsigned SB_BOTTOM = 7;
inline constexpr unsigned SB_RIGHT = 7;
inline constexpr unsigned SB_ENDSCROLL = 8;
// SCROLLINFO::fMask
inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
// Comes to 0x0017: SIF_DISABLENOSCROLL is left out, since it asks for a bar to be disabled rather
// than naming a field.
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
// Scroll-bar control styles ("ScrollBar")
inline constexpr std::uint32_t SBS_HORZ = 0x0000;
inline constexpr std::uint32_t SBS_VERT = 0x0001;

// ---------------------------------------------------------------------------
// Virtual keys
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_XBUTTON1 = 0x05;
inline constexpr int VK_XBUTTON2 = 0x06;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
// The Alt key, not the Menu key, which is VK_APPS.
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
// Page Up; VK_NEXT is Page Down.
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
// '0'..'9' and 'A'..'Z' are their ASCII codes.
inline constexpr int VK_LWIN = 0x5B; // Super (the Windows logo key)
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_APPS = 0x5D; // the Menu key
// The other digits follow in order, so the keypad's 7 is 0x67.
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_F1 = 0x70;
// Function key n is VK_F1 + n - 1: 0x70 + 3 is 0x73 for F4, and 0x70 + 11 is 0x7B for F12.
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91; // Scroll Lock
// From here to VK_RMENU the left key is even and the right one is the next odd number. Key
// messages usually carry the sideless VK_SHIFT, VK_CONTROL or VK_MENU.
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;
inline constexpr int VK_OEM_1 = 0xBA;      // ;:
inline constexpr int VK_OEM_PLUS = 0xBB;   // =+
inline constexpr int VK_OEM_COMMA = 0xBC;  // ,<
inline constexpr int VK_OEM_MINUS = 0xBD;  // -_
inline constexpr int VK_OEM_PERIOD = 0xBE; // .>
inline constexpr int VK_OEM_2 = 0xBF;      // /?
inline constexpr int VK_OEM_3 = 0xC0;      // `~
inline constexpr int VK_OEM_4 = 0xDB;      // [{
inline constexpr int VK_OEM_5 = 0xDC;      // \|
inline constexpr int VK_OEM_6 = 0xDD;      // ]}
inline constexpr int VK_OEM_7 = 0xDE;      // '"
// A key that typed characters the keyboard's layout gives (they follow as
// WM_CHAR messages of their own).
inline constexpr int VK_PACKET = 0xE7;
// A key the window system has no virtual key for, which types nothing either
// (AltGr, Compose, Hyper): its messages tell the windows that a key went down
// and up, and no window acts on it.
inline constexpr int VK_UNMAPPED = 0xFF;

// ---------------------------------------------------------------------------
// Built-in cursors (LoadCursor with a null module)
inline const char* const IDC_ARROW = reinterpret_cast<const char*>(std::uintptr_t(32512));
// Numbers dressed as pointers, as resource names may be: they fit in 16 bits and must never be
// read as strings.
inline const char* const IDC_IBEAM = reinterpret_cast<const char*>(std::uintptr_t(32513));
inline const char* const IDC_WAIT = reinterpret_cast<const char*>(std::uintptr_t(32514));
inline const char* const IDC_CROSS = reinterpret_cast<const char*>(std::uintptr_t(32515));
inline const char* const IDC_UPARROW = reinterpret_cast<const char*>(std::uintptr_t(32516));
inline const char* const IDC_SIZENWSE = reinterpret_cast<const char*>(std::uintptr_t(32642));
inline const char* const IDC_SIZENESW = reinterpret_cast<const char*>(std::uintptr_t(32643));
inline const char* const IDC_SIZEWE = reinterpret_cast<const char*>(std::uintptr_t(32644));
inline const char* const IDC_SIZENS = reinterpret_cast<const char*>(std::uintptr_t(32645));
inline const char* const IDC_SIZEALL = reinterpret_cast<const char*>(std::uintptr_t(32646));
inline const char* const IDC_NO = reinterpret_cast<const char*>(std::uintptr_t(32648));
inline const char* const IDC_HAND = reinterpret_cast<const char*>(std::uintptr_t(32649));
inline const char* const IDC_APPSTARTING = reinterpret_cast<const char*>(std::uintptr_t(32650));

// ---------------------------------------------------------------------------
// System metrics (GetSystemMetrics); the values are fixed, see
// docs/gui-platform.md.
inline constexpr int SM_CXSCREEN = 0;
// These are indices to ask with, not the sizes themselves.
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;

} // namespace Orrin::Platform
