#pragma once
// The common controls: push buttons, check boxes and radio buttons, static
// text, single-line edit boxes, drop-down lists, tab controls, tooltips and
// scroll bars, as window classes of the window system. Create them with
// CreateWindowEx and the class names below after InitCommonControls. Each
// paints itself plainly with its font (WM_SETFONT; the default GUI font until
// then) and the system colours, also when printed (WM_PRINT, WM_PRINTCLIENT),
// answers WM_GETDLGCODE, and sends its notifications to its parent (the owner
// of a top-level control) as WM_COMMAND (the control's identifier and the code
// in wParam, the control in lParam) or WM_NOTIFY (an NMHDR in lParam).
// docs/gui-platform.md lists the messages, notifications and their order.
//
// Text is UTF-8; positions in text (selections, carets) count bytes and stay
// on character boundaries. Text handed to a control is copied; text copied out
// always ends with a zero within the buffer's size.

#include <cstdint>

#include "platform/gui/WindowSystem.h"

namespace Orrin::Platform {

// Registers the control classes (once; later calls do nothing).
void InitCommonControls();

struct INITCOMMONCONTROLSEX {
  std::uint32_t dwSize = sizeof(INITCOMMONCONTROLSEX);
  std::uint32_t dwICC = 0; // which classes: every class is registered
};
bool InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

// Class names
inline constexpr const char* WC_BUTTON = "Button";
inline constexpr const char* WC_STATIC = "Static";
inline constexpr const char* WC_EDIT = "Edit";
inline constexpr const char* WC_COMBOBOX = "ComboBox";
inline constexpr const char* WC_COMBOLIST = "ComboLBox"; // a drop-down list's list window
inline constexpr const char* WC_TABCONTROL = "SysTabControl32";
inline constexpr const char* TOOLTIPS_CLASS = "tooltips_class32";
inline constexpr const char* WC_SCROLLBAR = "ScrollBar";
inline constexpr const char* WC_LISTBOX = "ListBox";

// ---------------------------------------------------------------------------
// Buttons ("Button")
inline constexpr std::uint32_t BS_PUSHBUTTON = 0x0000;
inline constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x0001;
inline constexpr std::uint32_t BS_CHECKBOX = 0x0002;
inline constexpr std::uint32_t BS_AUTOCHECKBOX = 0x0003;
inline constexpr std::uint32_t BS_RADIOBUTTON = 0x0004;
inline constexpr std::uint32_t BS_3STATE = 0x0005;
inline constexpr std::uint32_t BS_AUTO3STATE = 0x0006;
inline constexpr std::uint32_t BS_AUTORADIOBUTTON = 0x0009;
inline constexpr std::uint32_t BS_OWNERDRAW = 0x000B;
inline constexpr std::uint32_t BS_TYPEMASK = 0x000F;
inline constexpr std::uint32_t BS_LEFTTEXT = 0x0020;
inline constexpr std::uint32_t BS_PUSHLIKE = 0x1000;
inline constexpr std::uint32_t BS_MULTILINE = 0x2000;
inline constexpr std::uint32_t BS_NOTIFY = 0x4000;

inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTATE = 0x00F3;
inline constexpr UINT BM_SETSTYLE = 0x00F4;
inline constexpr UINT BM_CLICK = 0x00F5;

inline constexpr LRESULT BST_UNCHECKED = 0x0000;
inline constexpr LRESULT BST_CHECKED = 0x0001;
inline constexpr LRESULT BST_INDETERMINATE = 0x0002;
inline constexpr LRESULT BST_PUSHED = 0x0004;
inline constexpr LRESULT BST_FOCUS = 0x0008;

inline constexpr unsigned BN_CLICKED = 0;
inline constexpr unsigned BN_DOUBLECLICKED = 5;
inline constexpr unsigned BN_SETFOCUS = 6;
inline constexpr unsigned BN_KILLFOCUS = 7;

// Whether the window is a push button (also the default one, or owner-drawn),
// as its WM_GETDLGCODE answers: Return clicks it while it has the focus.
bool IsPushButton(HWND window);

// Owner-drawn buttons (BS_OWNERDRAW) send WM_DRAWITEM to their parent, wParam
// the identifier, lParam this record.
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_CHECKED = 0x0008;
inline constexpr UINT ODS_FOCUS = 0x0010;
inline constexpr UINT ODS_DEFAULT = 0x0020;

struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = 0;
  UINT itemState = 0;
  HWND hwndItem = nullptr;
  HDC hDC = nullptr; // client coordinates of the control
  RECT rcItem;
  UINT_PTR itemData = 0;
};

// ---------------------------------------------------------------------------
// Static text ("Static")
inline constexpr std::uint32_t SS_LEFT = 0x0000;
inline constexpr std::uint32_t SS_CENTER = 0x0001;
inline constexpr std::uint32_t SS_RIGHT = 0x0002;
inline constexpr std::uint32_t SS_SIMPLE = 0x000B;
inline constexpr std::uint32_t SS_LEFTNOWORDWRAP = 0x000C;
inline constexpr std::uint32_t SS_TYPEMASK = 0x001F;
inline constexpr std::uint32_t SS_NOTIFY = 0x0100;
inline constexpr std::uint32_t SS_CENTERIMAGE = 0x0200;

inline constexpr unsigned STN_CLICKED = 0;
inline constexpr unsigned STN_DBLCLK = 1;

// ---------------------------------------------------------------------------
// Edit boxes ("Edit"; single line)
inline constexpr std::uint32_t ES_LEFT = 0x0000;
inline constexpr std::uint32_t ES_CENTER = 0x0001;
inline constexpr std::uint32_t ES_RIGHT = 0x0002;
inline constexpr std::uint32_t ES_PASSWORD = 0x0020;
inline constexpr std::uint32_t ES_AUTOHSCROLL = 0x0080;
inline constexpr std::uint32_t ES_NOHIDESEL = 0x0100;
inline constexpr std::uint32_t ES_READONLY = 0x0800;

inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_GETMODIFY = 0x00B8;
inline constexpr UINT EM_SETMODIFY = 0x00B9;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
inline constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
// The client position of a character's left edge (wParam: its index), x and y
// packed as signed words (GET_X_LPARAM, GET_Y_LPARAM); -1 past the text.
inline constexpr UINT EM_POSFROMCHAR = 0x00D6;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;

inline constexpr unsigned EN_SETFOCUS = 0x0100;
inline constexpr unsigned EN_KILLFOCUS = 0x0200;
inline constexpr unsigned EN_CHANGE = 0x0300;
inline constexpr unsigned EN_UPDATE = 0x0400;
inline constexpr unsigned EN_MAXTEXT = 0x0501;

// The text limit of a new edit box, and the largest one (EM_SETLIMITTEXT 0).
inline constexpr int kEditDefaultLimit = 30000;
inline constexpr int kEditMaximumLimit = 0x7FFFFFFE;

// ---------------------------------------------------------------------------
// Drop-down lists ("ComboBox" with CBS_DROPDOWNLIST)
inline constexpr std::uint32_t CBS_SIMPLE = 0x0001;
inline constexpr std::uint32_t CBS_DROPDOWN = 0x0002;
inline constexpr std::uint32_t CBS_DROPDOWNLIST = 0x0003;

inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_SHOWDROPDOWN = 0x014F;
inline constexpr UINT CB_GETITEMDATA = 0x0150;
inline constexpr UINT CB_SETITEMDATA = 0x0151;
inline constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;
inline constexpr UINT CB_GETITEMHEIGHT = 0x0154;
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
inline constexpr UINT CB_INITSTORAGE = 0x0161;
inline constexpr UINT CB_SETMINVISIBLE = 0x1701;
inline constexpr UINT CB_GETMINVISIBLE = 0x1702;

inline constexpr LRESULT CB_OKAY = 0;
inline constexpr LRESULT CB_ERR = -1;
inline constexpr LRESULT CB_ERRSPACE = -2;

inline constexpr unsigned CBN_SELCHANGE = 1;
inline constexpr unsigned CBN_SETFOCUS = 3;
inline constexpr unsigned CBN_KILLFOCUS = 4;
inline constexpr unsigned CBN_DROPDOWN = 7;
inline constexpr unsigned CBN_CLOSEUP = 8;
inline constexpr unsigned CBN_SELENDOK = 9;
inline constexpr unsigned CBN_SELENDCANCEL = 10;

// The most items a drop-down list holds.
inline constexpr int kComboMaxItems = 65536;

// ---------------------------------------------------------------------------
// List boxes ("ListBox"): a list of texts with one selected, scrolled with a
// vertical bar (WS_VSCROLL). With LBS_NOTIFY the parent hears of a selection
// made with the mouse or the keys (LBN_SELCHANGE, not for LB_SETCURSEL) and
// of a double click (LBN_DBLCLK).
inline constexpr std::uint32_t LBS_NOTIFY = 0x0001;

inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_INSERTSTRING = 0x0181;
inline constexpr UINT LB_DELETESTRING = 0x0182;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_GETTOPINDEX = 0x018E;
inline constexpr UINT LB_SETTOPINDEX = 0x0197;
inline constexpr UINT LB_GETITEMRECT = 0x0198;
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_SETITEMDATA = 0x019A;
inline constexpr UINT LB_GETITEMHEIGHT = 0x01A1;

inline constexpr LRESULT LB_OKAY = 0;
inline constexpr LRESULT LB_ERR = -1;
inline constexpr LRESULT LB_ERRSPACE = -2;

inline constexpr unsigned LBN_SELCHANGE = 1;
inline constexpr unsigned LBN_DBLCLK = 2;

// The most items a list box holds.
inline constexpr int kListBoxMaxItems = 1 << 20;

// ---------------------------------------------------------------------------
// Tab controls ("SysTabControl32")
inline constexpr UINT TCM_GETITEMCOUNT = 0x1304;
inline constexpr UINT TCM_GETITEM = 0x1305;
inline constexpr UINT TCM_SETITEM = 0x1306;
inline constexpr UINT TCM_INSERTITEM = 0x1307;
inline constexpr UINT TCM_DELETEITEM = 0x1308;
inline constexpr UINT TCM_DELETEALLITEMS = 0x1309;
inline constexpr UINT TCM_GETITEMRECT = 0x130A;
inline constexpr UINT TCM_GETCURSEL = 0x130B;
inline constexpr UINT TCM_SETCURSEL = 0x130C;

inline constexpr UINT TCIF_TEXT = 0x0001;
inline constexpr UINT TCIF_IMAGE = 0x0002;
inline constexpr UINT TCIF_PARAM = 0x0008;

struct TCITEM {
  UINT mask = 0;
  std::uint32_t dwState = 0;
  std::uint32_t dwStateMask = 0;
  char* pszText = nullptr; // in: the title; out: a buffer of cchTextMax bytes
  int cchTextMax = 0;
  int iImage = -1;
  LPARAM lParam = 0;
};

inline constexpr int TCN_SELCHANGE = -551;
inline constexpr int TCN_SELCHANGING = -552;

// ---------------------------------------------------------------------------
// Tooltips ("tooltips_class32")
inline constexpr std::uint32_t TTS_ALWAYSTIP = 0x0001;
inline constexpr std::uint32_t TTS_NOPREFIX = 0x0002;
inline constexpr std::uint32_t TTS_BALLOON = 0x0040;

inline constexpr UINT TTF_IDISHWND = 0x0001;   // uId is a window: the tool is its client area
inline constexpr UINT TTF_CENTERTIP = 0x0002;  // the tip is centred below the tool
inline constexpr UINT TTF_TRANSPARENT = 0x0100;

inline constexpr WPARAM TTDT_AUTOMATIC = 0;
inline constexpr WPARAM TTDT_RESHOW = 1;
inline constexpr WPARAM TTDT_AUTOPOP = 2;
inline constexpr WPARAM TTDT_INITIAL = 3;

inline constexpr UINT TTM_ACTIVATE = WM_USER + 1;
inline constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
inline constexpr UINT TTM_ADDTOOL = WM_USER + 4;
inline constexpr UINT TTM_DELTOOL = WM_USER + 5;
inline constexpr UINT TTM_NEWTOOLRECT = WM_USER + 6;
inline constexpr UINT TTM_RELAYEVENT = WM_USER + 7;
inline constexpr UINT TTM_GETTOOLINFO = WM_USER + 8;
inline constexpr UINT TTM_GETTEXT = WM_USER + 11;
inline constexpr UINT TTM_UPDATETIPTEXT = WM_USER + 12;
inline constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
inline constexpr UINT TTM_SETTIPBKCOLOR = WM_USER + 19;
inline constexpr UINT TTM_SETTIPTEXTCOLOR = WM_USER + 20;
inline constexpr UINT TTM_GETDELAYTIME = WM_USER + 21;
inline constexpr UINT TTM_GETTIPBKCOLOR = WM_USER + 22;
inline constexpr UINT TTM_GETTIPTEXTCOLOR = WM_USER + 23;
inline constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
inline constexpr UINT TTM_GETMAXTIPWIDTH = WM_USER + 25;
inline constexpr UINT TTM_POP = WM_USER + 28;

struct TOOLINFO {
  UINT cbSize = sizeof(TOOLINFO);
  UINT uFlags = 0;
  HWND hwnd = nullptr; // the window the tool belongs to
  UINT_PTR uId = 0;    // the tool's identifier; with TTF_IDISHWND a window
  RECT rect;           // without TTF_IDISHWND: the tool's area, client coordinates of hwnd
  HINSTANCE hinst = nullptr;
  char* lpszText = nullptr; // in: the text (copied); out: a buffer (TTM_GETTEXT)
  LPARAM lParam = 0;
  void* lpReserved = nullptr;
};

// The text of a tool whose owner is asked for it; shows nothing here.
inline char* const LPSTR_TEXTCALLBACK = reinterpret_cast<char*>(std::intptr_t(-1));

// The longest tip text kept, in bytes.
inline constexpr int kTooltipMaxText = 65536;

// ---------------------------------------------------------------------------
// Clipboard (text; within the process, or the display's while a presenter
// joins it to the display: see ClipboardProvider.h)

// Replaces the clipboard's text (a copy); null empties it.
void SetClipboardText(const char* text);
// Copies the clipboard's text with a terminator into the buffer; returns the
// bytes copied.
int GetClipboardText(char* buffer, int bufferSize);
int GetClipboardTextLength();

} // namespace Orrin::Platform
