// The X11 presenter: X windows for top-level windows, pixels put where they
// changed, X input turned into the window system's input.

#include "platform/presenter/X11Presenter.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileCalls.h"
#include "platform/gui/InputInjection.h"
#include "platform/gui/Presentation.h"
#include "platform/gui/WindowSystem.h"
#include "platform/presenter/detail/KeyTranslator.h"
#include "platform/presenter/detail/Keymap.h"
#include "platform/presenter/detail/PresenterModal.h"
#include "platform/presenter/detail/X11Clipboard.h"
#include "platform/presenter/detail/XErrors.h"

namespace Orrin::Platform {

namespace {

// The input method of the process's character type locale (a program takes
// it from the environment at its start, setlocale(LC_CTYPE, ""); inside a
// host, the host's), so that dead keys and Compose give what the user's
// locale composes ("€", "ć", "–" under UTF-8), with the modifiers the
// environment names (XMODIFIERS); Xlib's own when that input method does not
// answer. Null when Xlib has no input method for the locale.
XIM OpenInputMethod(Display* display) {
  if (!XSupportsLocale())
    return nullptr;
  XSetLocaleModifiers("");
  if (XIM im = XOpenIM(display, nullptr, nullptr, nullptr))
    return im;
  XSetLocaleModifiers("@im=none");
  return XOpenIM(display, nullptr, nullptr, nullptr);
}

RECT OffsetRect(const RECT& rect, int dx, int dy) {
  return RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

RECT IntersectRect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

int Width(const RECT& rect) { return rect.right - rect.left; }
int Height(const RECT& rect) { return rect.bottom - rect.top; }

int ShiftOf(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// Where each 8-bit channel goes in a visual's 32-bit pixels.
struct SPixelLayout {
  int depth = 24;
  Visual* visual = nullptr;
  int red = 16, green = 8, blue = 0, alpha = -1; // shifts; alpha -1: none
  bool native = true; // the window system's 0x00RRGGBB layout, alpha ignored
};

unsigned int CursorFontShape(int builtinId) {
  switch (builtinId) {
  case 32513: return XC_xterm;
  case 32514: return XC_watch;
  case 32515: return XC_crosshair;
  case 32516: return XC_sb_up_arrow;
  case 32642: return XC_bottom_right_corner;
  case 32643: return XC_bottom_left_corner;
  case 32644: return XC_sb_h_double_arrow;
  case 32645: return XC_sb_v_double_arrow;
  case 32646: return XC_fleur;
  case 32648: return XC_X_cursor;
  case 32649: return XC_hand2;
  case 32650: return XC_watch;
  default: return XC_left_ptr;
  }
}

} // namespace

// ---------------------------------------------------------------------------

class CX11Presenter::CImpl {
public:
  explicit CImpl(CX11Presenter& owner) : m_modal(owner) {}
  ~CImpl() { Close(); }

  bool Open(const SPresenterOptions& options);
  void Close();
  bool Embed(HWND window, unsigned long parent);
  bool PumpOnce(int timeoutMilliseconds);
  unsigned long GetXWindow(HWND window) const {
    auto found = m_windows.find(window);
    return found == m_windows.end() ? 0 : found->second.xwin;
  }
  bool IsXWindowLost(HWND window) const {
    auto found = m_windows.find(window);
    return found != m_windows.end() && found->second.lost;
  }
  bool WatchXWindow(Window xwin);
  bool IsXWindowGone(Window xwin) const {
    auto found = m_watched.find(xwin);
    return found != m_watched.end() && found->second;
  }
  bool IsOpen() const { return m_display && !m_lost; }
  const std::string& Error() const { return m_lost ? m_lostError : m_error; }

  unsigned long GetTopLevelXWindow(HWND window) const;
  bool SetTransientForProcess(long processId, HWND owner);
  bool TakeCloseRequest(Window xwin);
  const SPresenterOptions& Options() const { return m_options; }

  Display* m_display = nullptr;
  std::string m_error;
  bool m_shm = false;
  int m_shmCompletion = -1; // the event type of a finished put from shared memory
  SPresenterStatistics m_statistics;
  Detail::CPresenterModalProvider m_modal;
  std::unique_ptr<Detail::CX11Clipboard> m_clipboard;

private:
  struct SPresented {
    HWND hwnd = nullptr;
    Window xwin = 0;
    Window embedParent = 0;
    // Embedded: the top-level X window around it, whose focus it follows.
    Window topLevel = 0;
    bool lost = false;     // the X window went away with its foreign parent
    bool overrideRedirect = false;
    bool clientOnly = false;
    bool mapped = false;   // asked to be mapped
    bool viewable = false; // MapNotify seen
    SPixelLayout layout;
    Colormap colormap = 0;
    GC gc = nullptr;
    XIC ic = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo shmInfo{};
    bool shmImage = false;
    // The request of the last put from shared memory, and the last such put
    // the server said it has done: the memory is not written in between.
    unsigned long putSerial = 0;
    unsigned long doneSerial = 0;
    RECT area;   // the presented part, window coordinates
    RECT synced; // the presented part on the screen, as the X server has it
    std::string title;
    HWND owner = nullptr;
    HWND frameOwner = nullptr;
    std::uint32_t frameStyle = 0; // the styles that say what its frame offers
    bool modal = false; // its owner waits for it (is disabled): _NET_WM_STATE_MODAL
    bool enabled = true;
    bool focusWhenShown = false; // mapped again to be activated: the focus follows
    bool fixedSize = true;
    int hintedWidth = 0; // the size the size hints were set for
    int hintedHeight = 0;
    std::uint8_t alpha = 255;
    std::uint32_t layeredFlags = 0;
    COLORREF colorKey = 0;
    HCURSOR cursor = nullptr;
    bool cursorSet = false;
    std::vector<RECT> exposed;
    std::uint64_t seenAt = 0; // the last sync that found its window
  };

  bool ChooseLayouts();
  // The connection broke (Xlib's exit handler of the display): nothing is
  // asked of the server any more, and the outermost pump closes.
  static void OnConnectionLost(Display* display, void* self);
  // Whether an X window is none of the presenter's (any more): errors about
  // such windows are expected.
  static bool IsGoneWindow(XID window, void* self);
  void NoteWatched(const XEvent& event);
  Atom Intern(const char* name) { return XInternAtom(m_display, name, False); }
  // The top-level X window that holds an X window: the one the window manager
  // manages (it has WM_STATE), else the child of the root; 0 when gone.
  Window ManagedTopLevel(Window window) const;
  // Whether a window manager manages the window (it gave it WM_STATE).
  bool IsManaged(Window window) const;
  // Whether an X window is another one or lies inside it, below the root
  // (the root holds every window).
  bool Encloses(Window outer, Window inner) const;
  // Tells the window system the monitors (RandR's, else the screen) and their
  // work areas (_NET_WORKAREA of the current desktop, when a window manager
  // sets one).
  void ReadMonitors();
  // The root's notices that monitors or work areas changed; true when the
  // event was one.
  bool NoteMonitorChange(XEvent& event);
  // The top-level X window around an embedded window, looked up again (the
  // host's window may have been managed since); its focus is followed from
  // then on (FollowTopLevelFocus).
  Window FollowTopLevel(SPresented& embedded);
  // Gives an embedded window the X focus (or, while it is disabled, the
  // window it waits for): keys then reach it wherever the pointer is.
  void FocusEmbedded(SPresented& presented, Time time);
  // An embedded window shown inside a host's top-level window that has the
  // focus (in it or in a window inside it) takes it, as if the top-level
  // window had just been activated.
  void FocusEmbeddedInActiveHost(SPresented& presented);
  // The top-level X window around embedded windows got the focus: it goes on
  // into the embedded window, as into an embedder's client.
  void FollowTopLevelFocus(const XFocusChangeEvent& event);
  // An embedded window enabled again takes the focus that a window around it
  // holds: the host's top-level window gets it from the window manager when
  // the box or desktop chooser that the embedded window waited for goes,
  // which may be before the window is enabled again.
  void FocusEmbeddedAgain(SPresented& presented);
  // Raises and focuses the enabled window that a disabled window waits for
  // (its modal dialog or message box), as a click on the disabled window does
  // on desktops.
  void ActivateEnabledPopup(HWND disabled, Time time);
  void Sync();
  void Present(const STopLevelView& view, SPresented& presented);
  bool CreateXWindow(const STopLevelView& view, SPresented& presented);
  void DestroyXWindow(SPresented& presented);
  bool MakeImage(SPresented& presented, int width, int height);
  void FreeImage(SPresented& presented);
  void SetProperties(const STopLevelView& view, SPresented& presented, bool created);
  void SetSizeHints(SPresented& presented);
  // What the window is to the window manager (_NET_WM_WINDOW_TYPE) and what
  // its frame offers (_MOTIF_WM_HINTS), from its owner and styles.
  void SetFrameProperties(const STopLevelView& view, SPresented& presented);
  void Convert(SPresented& presented, const RECT& rect);
  // Puts the part of the image in the rectangle (within the image, not
  // empty); notify asks the server to say when it has read the shared memory.
  void Put(SPresented& presented, const RECT& rect, bool notify);
  void WaitForPuts(SPresented& presented);
  void UpdateCursor();
  void UpdateGrab();
  void Ungrab();
  // Handles the events that came; without `read`, only those already read
  // from the connection.
  void HandleEvents(bool read);
  // Whether the connection may hold events that a poll of its socket does
  // not show: a request written since the last read lets Xlib read the
  // socket (writing, or awaiting a reply) into a queue of its own.
  bool MayHoldUnseen() const { return NextRequest(m_display) != m_readRequest; }
  // Whether the socket has something to read (or has failed), without waiting.
  bool SocketReadable() const;
  // Whether the server has closed the connection (or it failed), without
  // reading it: Xlib would find the loss on the reading thread, and a loss
  // found on another thread than the presenter's leaves the display locked
  // against the presenter's thread for good (libX11 1.8), so another thread
  // leaves such a connection to the presenter's thread.
  bool ConnectionEnded() const;
  void HandleEvent(XEvent& event);
  // A key event: its text through the input method, then the key
  // translator (detail/KeyTranslator.h), which gives the window system its
  // messages and an embedded window's host the keys no window used.
  void HandleKey(SPresented& presented, XKeyEvent& event, bool down);
  // Whether the window with the keys is a text field (an edit box: it
  // answers WM_GETDLGCODE with DLGC_HASSETSEL).
  static bool TextFieldHasKeys();
  void SendKeyToHost(Window host, XKeyEvent event);
  void HandleConfigure(SPresented& presented, const XConfigureEvent& event);
  // The X window's origin on the screen, from an event's pointer position in
  // the window and on the screen.
  void FollowScreenPosition(SPresented& presented, int x, int y, int rootX, int rootY);
  void PointerAt(SPresented& presented, int x, int y, int rootX, int rootY);
  Cursor XCursorOf(HCURSOR cursor);
  SPresented* FindX(Window xwin);
  // Waits for the connection, a wake or the next timer; false when nothing
  // came from the connection.
  bool Wait(int milliseconds);

  SPresenterOptions m_options;
  int m_screen = 0;
  Window m_root = 0;
  SPixelLayout m_opaque;
  SPixelLayout m_argb; // depth 0: the screen has none
  XIM m_im = nullptr;
  Atom m_wmProtocols = 0, m_wmDelete = 0, m_netWmName = 0, m_utf8 = 0, m_netWmType = 0, m_typeDialog = 0,
       m_typeNormal = 0, m_typeMenu = 0, m_wmState = 0, m_netActiveWindow = 0, m_netWmState = 0, m_stateModal = 0,
       m_netWorkArea = 0, m_motifHints = 0,
       m_netCurrentDesktop = 0;
  // RandR: the first event number, -1 without the extension; whether it
  // tells monitors (1.5 and later).
  int m_randrEvents = -1;
  // XKB's event number, -1 without the extension.
  int m_xkbEvents = -1;
  bool m_randrMonitors = false;
  bool m_monitorsChanged = false;
  int m_wakeFd = -1;
  std::map<HWND, SPresented> m_windows;
  std::uint64_t m_syncs = 0; // counts the syncs: the windows they found
  std::map<Window, HWND> m_byX;
  std::vector<HWND> m_pendingEmbeds;
  std::map<HWND, Window> m_embeds;
  std::map<HCURSOR, Cursor> m_cursors;
  // The keys: what the window system gets of them, and what goes on to an
  // embedded window's host.
  Detail::CKeyTranslator m_keys{[this](Window host, const XKeyEvent& event) {
    if (IsOpen())
      SendKeyToHost(host, event);
  }};
  Window m_pointerWindow = 0;
  Window m_grabbed = 0; // the window holding the pointer grab
  bool m_keyboardGrabbed = false;
  std::vector<STopLevelView> m_views;
  std::vector<RECT> m_damaged;
  std::vector<RECT> m_puts; // a frame's puts, clipped to the image
  std::map<Window, bool> m_watched; // watched X windows: gone
  // Set by Xlib's exit handler, on whichever thread found the loss.
  std::atomic<bool> m_lost{false};
  // Held while the display is opened or closed, and by another thread while
  // it uses the display (TakeCloseRequest).
  std::mutex m_opening;
  // What GetError says once the connection is lost (the exit handler, which
  // may run on another thread, only sets m_lost).
  std::string m_lostError;
  int m_pumpDepth = 0;
  // The number of the next request when the connection was last flushed: a
  // flush with nothing new to send would only read the connection again.
  unsigned long m_flushedRequest = 0;
  // The number of the next request when the connection was last read to the
  // end (everything written, every event taken into the queue).
  unsigned long m_readRequest = 0;
};

bool CX11Presenter::CImpl::Open(const SPresenterOptions& options) {
  Close();
  const std::lock_guard<std::mutex> opening(m_opening);
  m_lost = false;
  m_options = options;
  const char* name = options.display.empty() ? nullptr : options.display.c_str();
  if (!name && !std::getenv("DISPLAY")) {
    m_error = "no X display (DISPLAY is not set)";
    return false;
  }
  // Xlib locks its displays (TakeCloseRequest comes from other threads):
  // libX11 1.8 does so from the start, an older one needs this first.
  XInitThreads();
  m_display = XOpenDisplay(name);
  if (!m_display) {
    m_error = std::string("cannot open the X display ") + XDisplayName(name);
    return false;
  }
  Detail::AttachDisplay(m_display);
  XSetIOErrorExitHandler(m_display, &CImpl::OnConnectionLost, this);
  m_flushedRequest = 0;
  m_readRequest = 0;
  m_lostError = std::string("the connection to the X display \"") + DisplayString(m_display) + "\" was lost";
  m_screen = DefaultScreen(m_display);
  m_root = RootWindow(m_display, m_screen);
  if (!ChooseLayouts()) {
    m_error = "the X screen has no 24- or 32-bit TrueColor visual";
    XCloseDisplay(m_display);
    Detail::DetachDisplay(m_display);
    m_display = nullptr;
    return false;
  }
  int major = 0, minor = 0;
  Bool pixmaps = False;
  m_shm = options.useSharedMemory && XShmQueryVersion(m_display, &major, &minor, &pixmaps);
  m_shmCompletion = m_shm ? XShmGetEventBase(m_display) + ShmCompletion : -1;
  Bool detectable = False;
  XkbSetDetectableAutoRepeat(m_display, True, &detectable);
  // The notices of the keyboard's mapping changing (setxkbmap, a keyboard of
  // another layout): a server with XKB sends them to a client that uses XKB
  // only as XKB's own events, and only when asked for (Xlib asks once it
  // looks a key up itself, and then gives them as MappingNotify).
  int xkbOpcode = 0, xkbError = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
  if (XkbQueryExtension(m_display, &xkbOpcode, &m_xkbEvents, &xkbError, &xkbMajor, &xkbMinor)) {
    constexpr unsigned long kKeyboard = XkbNKN_KeycodesMask | XkbNKN_DeviceIDMask;
    constexpr unsigned long kMap =
        XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask | XkbVirtualModsMask | XkbVirtualModMapMask;
    XkbSelectEventDetails(m_display, XkbUseCoreKbd, XkbNewKeyboardNotify, kKeyboard, kKeyboard);
    XkbSelectEventDetails(m_display, XkbUseCoreKbd, XkbMapNotify, kMap, kMap);
  } else {
    m_xkbEvents = -1;
  }
  m_keys.SetKeymap(Detail::ReadKeymap(m_display));
  m_im = OpenInputMethod(m_display);
  // The arrow made now: Xcursor sets up its extensions (RENDER, XFIXES) on
  // the display with the first cursor it makes, and on a connection that has
  // died by then Xlib takes a reply that never came for their codes (and says
  // "ignoring invalid extension event" on stderr).
  XCursorOf(LoadCursor(nullptr, IDC_ARROW));
  m_wmProtocols = Intern("WM_PROTOCOLS");
  m_wmDelete = Intern("WM_DELETE_WINDOW");
  m_netWmName = Intern("_NET_WM_NAME");
  m_utf8 = Intern("UTF8_STRING");
  m_netWmType = Intern("_NET_WM_WINDOW_TYPE");
  m_typeDialog = Intern("_NET_WM_WINDOW_TYPE_DIALOG");
  m_typeNormal = Intern("_NET_WM_WINDOW_TYPE_NORMAL");
  m_typeMenu = Intern("_NET_WM_WINDOW_TYPE_POPUP_MENU");
  m_wmState = Intern("WM_STATE");
  m_netActiveWindow = Intern("_NET_ACTIVE_WINDOW");
  m_netWmState = Intern("_NET_WM_STATE");
  m_stateModal = Intern("_NET_WM_STATE_MODAL");
  m_motifHints = Intern("_MOTIF_WM_HINTS");
  m_netWorkArea = Intern("_NET_WORKAREA");
  m_netCurrentDesktop = Intern("_NET_CURRENT_DESKTOP");
  // The monitors, and the notices of their changes and of the work area's.
  int randrError = 0;
  m_randrEvents = -1;
  m_randrMonitors = false;
  if (XRRQueryExtension(m_display, &m_randrEvents, &randrError)) {
    int randrMajor = 0, randrMinor = 0;
    XRRQueryVersion(m_display, &randrMajor, &randrMinor);
    const bool outputs = randrMajor > 1 || (randrMajor == 1 && randrMinor >= 2);
    m_randrMonitors = randrMajor > 1 || (randrMajor == 1 && randrMinor >= 5);
    XRRSelectInput(m_display, m_root,
                   RRScreenChangeNotifyMask | (outputs ? RRCrtcChangeNotifyMask | RROutputChangeNotifyMask : 0));
  } else {
    m_randrEvents = -1;
  }
  XWindowAttributes rootAttributes;
  if (XGetWindowAttributes(m_display, m_root, &rootAttributes))
    XSelectInput(m_display, m_root, rootAttributes.your_event_mask | PropertyChangeMask);
  ReadMonitors();
  m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  const int fd = m_wakeFd;
  SetThreadWakeHandler([fd] {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = WriteSome(fd, &one, sizeof(one));
  });
  SetThreadUnusedKeyHandler(
      [this](HWND window, UINT message, WPARAM wParam, LPARAM) { m_keys.TakeUnusedKey(window, message, wParam); });
  m_clipboard =
      std::make_unique<Detail::CX11Clipboard>(m_display, m_wakeFd, options.clipboardWaitMilliseconds);
  m_error.clear();
  return true;
}

bool CX11Presenter::CImpl::ChooseLayouts() {
  auto layoutOf = [&](int depth, SPixelLayout& layout) {
    XVisualInfo info{};
    Visual* visual = DefaultVisual(m_display, m_screen);
    if (depth == DefaultDepth(m_display, m_screen) && visual->c_class == TrueColor) {
      info.visual = visual;
      info.red_mask = visual->red_mask;
      info.green_mask = visual->green_mask;
      info.blue_mask = visual->blue_mask;
    } else if (!XMatchVisualInfo(m_display, m_screen, depth, TrueColor, &info)) {
      return false;
    }
    // Only 8-bit channels in 32-bit pixels.
    int formats = 0;
    XPixmapFormatValues* values = XListPixmapFormats(m_display, &formats);
    bool thirtyTwo = false;
    for (int i = 0; i < formats; ++i)
      if (values[i].depth == depth && values[i].bits_per_pixel == 32)
        thirtyTwo = true;
    XFree(values);
    const unsigned long all = info.red_mask | info.green_mask | info.blue_mask;
    if (!thirtyTwo || __builtin_popcountl(info.red_mask) != 8 || __builtin_popcountl(info.green_mask) != 8 ||
        __builtin_popcountl(info.blue_mask) != 8)
      return false;
    layout.depth = depth;
    layout.visual = info.visual;
    layout.red = ShiftOf(info.red_mask);
    layout.green = ShiftOf(info.green_mask);
    layout.blue = ShiftOf(info.blue_mask);
    layout.alpha = depth == 32 ? ShiftOf(~all & 0xFFFFFFFFul) : -1;
    layout.native = layout.red == 16 && layout.green == 8 && layout.blue == 0 && layout.alpha < 0;
    return true;
  };
  if (!layoutOf(32, m_argb))
    m_argb = SPixelLayout{0, nullptr};
  if (!layoutOf(24, m_opaque)) {
    if (m_argb.depth == 0)
      return false;
    m_opaque = m_argb;
  }
  return true;
}

void CX11Presenter::CImpl::OnConnectionLost(Display*, void* self) { static_cast<CImpl*>(self)->m_lost = true; }

bool CX11Presenter::CImpl::IsGoneWindow(XID window, void* self) {
  return static_cast<CImpl*>(self)->m_byX.count(Window(window)) == 0;
}

void CX11Presenter::CImpl::Close() {
  if (!m_display)
    return;
  const std::lock_guard<std::mutex> opening(m_opening);
  SetThreadWakeHandler(nullptr);
  SetThreadUnusedKeyHandler(nullptr);
  Detail::DropRequests(m_display);
  m_clipboard.reset();
  Ungrab();
  m_keys.Clear();
  for (auto& [hwnd, presented] : m_windows)
    DestroyXWindow(presented);
  m_windows.clear();
  m_byX.clear();
  m_embeds.clear();
  if (!m_lost)
    for (auto& [handle, cursor] : m_cursors)
      XFreeCursor(m_display, cursor);
  m_cursors.clear();
  Detail::DropRequests(m_display);
  if (m_im)
    XCloseIM(m_im);
  m_im = nullptr;
  Detail::DropRequests(m_display);
  Detail::ReportErrors(m_display, &CImpl::IsGoneWindow, this);
  XCloseDisplay(m_display);
  // After the display: closing a broken one still reports the loss here.
  Detail::DetachDisplay(m_display);
  m_display = nullptr;
  if (m_wakeFd >= 0)
    CloseFile(m_wakeFd);
  m_wakeFd = -1;
  m_pointerWindow = 0;
  m_watched.clear();
  // The window system's fixed screen again.
  SetMonitors({});
}

bool CX11Presenter::CImpl::Embed(HWND window, unsigned long parent) {
  STopLevelView view;
  if (!IsOpen() || !parent || !GetTopLevelView(window, view))
    return false;
  XWindowAttributes attributes;
  Detail::CErrorTrap trap(m_display);
  const Status found = XGetWindowAttributes(m_display, Window(parent), &attributes);
  if (trap.End() != 0 || !found)
    return false;
  auto presented = m_windows.find(window);
  if (presented != m_windows.end()) {
    // Already shown: shown again under the new parent.
    DestroyXWindow(presented->second);
    m_windows.erase(presented);
  }
  m_embeds[window] = Window(parent);
  return true;
}

CX11Presenter::CImpl::SPresented* CX11Presenter::CImpl::FindX(Window xwin) {
  auto found = m_byX.find(xwin);
  if (found == m_byX.end())
    return nullptr;
  auto presented = m_windows.find(found->second);
  return presented == m_windows.end() ? nullptr : &presented->second;
}

// --- Windows ---------------------------------------------------------------

bool CX11Presenter::CImpl::CreateXWindow(const STopLevelView& view, SPresented& presented) {
  presented.hwnd = view.window;
  auto embed = m_embeds.find(view.window);
  presented.embedParent = embed == m_embeds.end() ? 0 : embed->second;
  const bool popup = (view.style & WS_POPUP) && (view.style & WS_CAPTION) != WS_CAPTION;
  presented.overrideRedirect =
      !presented.embedParent && popup &&
      (view.owner || (view.exStyle & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST)) != 0);
  presented.clientOnly = !presented.embedParent && (view.style & WS_CAPTION) == WS_CAPTION;
  const bool layered = (view.exStyle & WS_EX_LAYERED) != 0;
  presented.layout = (m_argb.depth && (layered || m_options.preferArgbVisual)) ? m_argb : m_opaque;
  presented.area = presented.clientOnly ? OffsetRect(view.client, -view.rect.left, -view.rect.top)
                                        : RECT{0, 0, Width(view.rect), Height(view.rect)};
  presented.synced = OffsetRect(presented.area, view.rect.left, view.rect.top);
  const int width = std::max(1, Width(presented.area));
  const int height = std::max(1, Height(presented.area));

  XSetWindowAttributes attributes{};
  unsigned long mask = CWEventMask | CWBackPixmap | CWBorderPixel | CWColormap;
  attributes.background_pixmap = None;
  attributes.border_pixel = 0;
  attributes.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                          ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask |
                          FocusChangeMask;
  presented.colormap = XCreateColormap(m_display, m_root, presented.layout.visual, AllocNone);
  attributes.colormap = presented.colormap;
  if (presented.overrideRedirect) {
    mask |= CWOverrideRedirect | CWSaveUnder;
    attributes.override_redirect = True;
    attributes.save_under = True;
  }
  const Window parent = presented.embedParent ? presented.embedParent : m_root;
  const int x = presented.embedParent ? 0 : presented.synced.left;
  const int y = presented.embedParent ? 0 : presented.synced.top;
  Detail::CErrorTrap trap(m_display);
  presented.xwin = XCreateWindow(m_display, parent, x, y, unsigned(width), unsigned(height), 0,
                                 presented.layout.depth, InputOutput, presented.layout.visual, mask, &attributes);
  if (trap.End() != 0 || !presented.xwin) {
    if (presented.xwin)
      XDestroyWindow(m_display, presented.xwin);
    XFreeColormap(m_display, presented.colormap);
    presented.xwin = 0;
    presented.colormap = 0;
    presented.lost = true;
    return false;
  }
  m_byX[presented.xwin] = view.window;
  presented.gc = XCreateGC(m_display, presented.xwin, 0, nullptr);
  if (m_im)
    presented.ic = XCreateIC(m_im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                             presented.xwin, XNFocusWindow, presented.xwin, nullptr);
  XSetWMProtocols(m_display, presented.xwin, &m_wmDelete, 1);
  XClassHint classHint;
  classHint.res_name = const_cast<char*>(m_options.instanceName.c_str());
  classHint.res_class = const_cast<char*>(m_options.className.c_str());
  XSetClassHint(m_display, presented.xwin, &classHint);
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = presented.overrideRedirect ? False : True;
  hints.initial_state = NormalState;
  XSetWMHints(m_display, presented.xwin, &hints);
  if (presented.embedParent)
    FollowTopLevel(presented);
  SetProperties(view, presented, true);
  MakeImage(presented, width, height);
  ++m_statistics.windowsCreated;
  return true;
}

void CX11Presenter::CImpl::DestroyXWindow(SPresented& presented) {
  FreeImage(presented);
  if (presented.ic)
    XDestroyIC(presented.ic);
  presented.ic = nullptr;
  if (presented.gc)
    XFreeGC(m_display, presented.gc);
  presented.gc = nullptr;
  if (presented.xwin) {
    if (m_grabbed == presented.xwin)
      Ungrab();
    if (m_pointerWindow == presented.xwin)
      m_pointerWindow = 0;
    m_byX.erase(presented.xwin);
    if (!m_lost) {
      Detail::CErrorTrap trap(m_display); // a foreign parent may have taken it along
      XDestroyWindow(m_display, presented.xwin);
      trap.End();
    }
  }
  presented.xwin = 0;
  if (presented.colormap && !m_lost)
    XFreeColormap(m_display, presented.colormap);
  presented.colormap = 0;
}

bool CX11Presenter::CImpl::MakeImage(SPresented& presented, int width, int height) {
  FreeImage(presented);
  Visual* visual = presented.layout.visual;
  const int depth = presented.layout.depth;
  if (m_shm) {
    XImage* image = XShmCreateImage(m_display, visual, unsigned(depth), ZPixmap, nullptr, &presented.shmInfo,
                                    unsigned(width), unsigned(height));
    if (image) {
      presented.shmInfo.shmid =
          shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * std::size_t(height), IPC_CREAT | 0600);
      if (presented.shmInfo.shmid >= 0) {
        presented.shmInfo.shmaddr = static_cast<char*>(shmat(presented.shmInfo.shmid, nullptr, 0));
        if (presented.shmInfo.shmaddr != reinterpret_cast<char*>(-1)) {
          image->data = presented.shmInfo.shmaddr;
          presented.shmInfo.readOnly = False;
          Detail::CErrorTrap trap(m_display);
          const Bool attached = XShmAttach(m_display, &presented.shmInfo);
          const bool failed = trap.End() != 0 || !attached;
          // Freed once both sides have let go.
          shmctl(presented.shmInfo.shmid, IPC_RMID, nullptr);
          if (!failed) {
            presented.image = image;
            presented.shmImage = true;
            return true;
          }
          shmdt(presented.shmInfo.shmaddr);
        } else {
          shmctl(presented.shmInfo.shmid, IPC_RMID, nullptr);
        }
      }
      image->data = nullptr;
      XDestroyImage(image);
    }
    // The server cannot reach our memory (another host, another namespace).
    m_shm = false;
  }
  const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
  char* data = static_cast<char*>(std::calloc(bytes, 1));
  if (!data)
    return false;
  presented.image = XCreateImage(m_display, visual, unsigned(depth), ZPixmap, 0, data, unsigned(width),
                                 unsigned(height), 32, width * 4);
  if (!presented.image) {
    std::free(data);
    return false;
  }
  presented.shmImage = false;
  return true;
}

void CX11Presenter::CImpl::FreeImage(SPresented& presented) {
  if (!presented.image)
    return;
  if (presented.shmImage) {
    if (!m_lost) {
      XShmDetach(m_display, &presented.shmInfo);
      XSync(m_display, False);
      presented.doneSerial = presented.putSerial;
    }
    presented.image->data = nullptr;
    XDestroyImage(presented.image);
    shmdt(presented.shmInfo.shmaddr);
    presented.shmInfo = XShmSegmentInfo{};
  } else {
    XDestroyImage(presented.image); // frees the data too
  }
  presented.image = nullptr;
  presented.shmImage = false;
}

void CX11Presenter::CImpl::SetProperties(const STopLevelView& view, SPresented& presented, bool created) {
  if (created || view.title != presented.title) {
    presented.title = view.title;
    const auto* text = reinterpret_cast<const unsigned char*>(view.title.data());
    XChangeProperty(m_display, presented.xwin, m_netWmName, m_utf8, 8, PropModeReplace, text,
                    int(view.title.size()));
    XChangeProperty(m_display, presented.xwin, XA_WM_NAME, m_utf8, 8, PropModeReplace, text,
                    int(view.title.size()));
  }
  if (created || view.owner != presented.owner) {
    presented.owner = view.owner;
    // Transient for the window manager's window that holds the owner: an
    // embedded owner's X window is a child of a host's, which the window
    // manager does not know.
    auto owner = m_windows.find(view.owner);
    Window ownerX = 0;
    if (owner != m_windows.end() && owner->second.xwin)
      ownerX = owner->second.embedParent ? FollowTopLevel(owner->second) : owner->second.xwin;
    if (ownerX && !presented.embedParent)
      XSetTransientForHint(m_display, presented.xwin, ownerX);
  }
  constexpr std::uint32_t kFrameStyles = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                                         WS_MAXIMIZEBOX;
  if (created || view.owner != presented.frameOwner || (view.style & kFrameStyles) != presented.frameStyle) {
    presented.frameOwner = view.owner;
    presented.frameStyle = view.style & kFrameStyles;
    SetFrameProperties(view, presented);
  }
  // A window its owner waits for is modal: the window manager then gives it
  // the focus whenever the owner's window is clicked or activated, and keeps
  // it above (before it is mapped, the property; after, a request to the
  // window manager).
  const bool modal = !presented.embedParent && !presented.overrideRedirect && view.owner &&
                     IsWindow(view.owner) && !IsWindowEnabled(view.owner);
  if (modal != presented.modal || (created && modal)) {
    presented.modal = modal;
    if (!presented.mapped) {
      if (modal)
        XChangeProperty(m_display, presented.xwin, m_netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&m_stateModal), 1);
      else
        XDeleteProperty(m_display, presented.xwin, m_netWmState);
    } else {
      XEvent request{};
      request.xclient.type = ClientMessage;
      request.xclient.window = presented.xwin;
      request.xclient.message_type = m_netWmState;
      request.xclient.format = 32;
      request.xclient.data.l[0] = modal ? 1 : 0; // add, remove
      request.xclient.data.l[1] = long(m_stateModal);
      request.xclient.data.l[3] = 1; // from an application
      XSendEvent(m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    }
  }
  const bool fixed = (view.style & WS_THICKFRAME) == 0;
  if (created || fixed != presented.fixedSize) {
    presented.fixedSize = fixed;
    SetSizeHints(presented);
  }
}

void CX11Presenter::CImpl::SetFrameProperties(const STopLevelView& view, SPresented& presented) {
  // A dialog: owned, or a fixed-size captioned pop-up (a box that nobody
  // owns). Override-redirect pop-ups say they are menus.
  const bool captioned = (view.style & WS_CAPTION) == WS_CAPTION;
  const bool resizable = (view.style & WS_THICKFRAME) != 0;
  const bool dialog = view.owner || (captioned && (view.style & WS_POPUP) && !resizable);
  Atom type = presented.overrideRedirect ? m_typeMenu : (dialog ? m_typeDialog : m_typeNormal);
  XChangeProperty(m_display, presented.xwin, m_netWmType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
  if (presented.overrideRedirect || presented.embedParent)
    return;
  if (!captioned) {
    // The window manager's own choice, as for any window that says nothing.
    XDeleteProperty(m_display, presented.xwin, m_motifHints);
    return;
  }
  // The frame offers what the styles name: moving and closing, resizing
  // with a sizing frame, minimising and maximising with their boxes; a
  // dialog is never minimised on its own (it goes with its owner), nor
  // maximised at a fixed size.
  enum : long {
    kFunctions = 1L << 0,
    kDecorations = 1L << 1,
    kFunctionResize = 1L << 1,
    kFunctionMove = 1L << 2,
    kFunctionMinimize = 1L << 3,
    kFunctionMaximize = 1L << 4,
    kFunctionClose = 1L << 5,
    kDecorBorder = 1L << 1,
    kDecorResizeHandle = 1L << 2,
    kDecorTitle = 1L << 3,
    kDecorMenu = 1L << 4,
    kDecorMinimize = 1L << 5,
    kDecorMaximize = 1L << 6,
  };
  const bool minimise = !dialog && (view.style & WS_MINIMIZEBOX);
  const bool maximise = resizable && (view.style & WS_MAXIMIZEBOX);
  long hints[5] = {kFunctions | kDecorations, kFunctionMove | kFunctionClose, kDecorBorder | kDecorTitle | kDecorMenu,
                   0, 0};
  const struct {
    bool offered;
    long function, decoration;
  } offers[] = {{resizable, kFunctionResize, kDecorResizeHandle},
                {minimise, kFunctionMinimize, kDecorMinimize},
                {maximise, kFunctionMaximize, kDecorMaximize}};
  for (const auto& offer : offers)
    if (offer.offered) {
      hints[1] |= offer.function;
      hints[2] |= offer.decoration;
    }
  XChangeProperty(m_display, presented.xwin, m_motifHints, m_motifHints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(hints), 5);
}

void CX11Presenter::CImpl::SetSizeHints(SPresented& presented) {
  XSizeHints* hints = XAllocSizeHints();
  if (!hints)
    return;
  hints->flags = PPosition | PSize | PMinSize;
  hints->x = presented.synced.left;
  hints->y = presented.synced.top;
  hints->width = std::max(1, Width(presented.area));
  hints->height = std::max(1, Height(presented.area));
  presented.hintedWidth = hints->width;
  presented.hintedHeight = hints->height;
  hints->min_width = presented.fixedSize ? hints->width : 1;
  hints->min_height = presented.fixedSize ? hints->height : 1;
  if (presented.fixedSize) {
    hints->flags |= PMaxSize;
    hints->max_width = hints->width;
    hints->max_height = hints->height;
  }
  XSetWMNormalHints(m_display, presented.xwin, hints);
  XFree(hints);
}

// --- Pixels ----------------------------------------------------------------

void CX11Presenter::CImpl::Convert(SPresented& presented, const RECT& rect) {
  const SPixelLayout& layout = presented.layout;
  const bool layered = presented.layeredFlags != 0;
  if (layout.native && !layered)
    return; // the server ignores the unused byte
  const bool perPixel = layered && (presented.layeredFlags & LWA_PERPIXELALPHA);
  const bool keyed = layered && (presented.layeredFlags & LWA_COLORKEY);
  const std::uint32_t alpha = (presented.layeredFlags & (LWA_ALPHA | LWA_PERPIXELALPHA)) ? presented.alpha : 255;
  const std::uint32_t key = ((presented.colorKey & 0xFF) << 16) | (presented.colorKey & 0xFF00) |
                            ((presented.colorKey >> 16) & 0xFF);
  XImage& image = *presented.image;
  for (int y = rect.top; y < rect.bottom; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.data + std::ptrdiff_t(y) * image.bytes_per_line);
    for (int x = rect.left; x < rect.right; ++x) {
      const std::uint32_t pixel = row[x];
      std::uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
      std::uint32_t a = perPixel ? (pixel >> 24) : 255;
      if (keyed && (pixel & 0xFFFFFF) == key)
        a = r = g = b = 0;
      if (layout.alpha >= 0 && alpha != 255) {
        // Premultiplied by the window's opacity.
        a = (a * alpha + 127) / 255;
        r = (r * alpha + 127) / 255;
        g = (g * alpha + 127) / 255;
        b = (b * alpha + 127) / 255;
      }
      std::uint32_t out = (r << layout.red) | (g << layout.green) | (b << layout.blue);
      if (layout.alpha >= 0)
        out |= a << layout.alpha;
      row[x] = out;
    }
  }
}

void CX11Presenter::CImpl::Put(SPresented& presented, const RECT& clipped, bool notify) {
  // A put may fill Xlib's buffer: after a loss nothing more may follow.
  if (m_lost)
    return;
  if (presented.shmImage) {
    // The server says when it has read the memory (an event instead of a
    // round trip a frame).
    if (notify)
      presented.putSerial = NextRequest(m_display);
    XShmPutImage(m_display, presented.xwin, presented.gc, presented.image, clipped.left, clipped.top, clipped.left,
                 clipped.top, unsigned(Width(clipped)), unsigned(Height(clipped)), notify ? True : False);
  } else
    XPutImage(m_display, presented.xwin, presented.gc, presented.image, clipped.left, clipped.top, clipped.left,
              clipped.top, unsigned(Width(clipped)), unsigned(Height(clipped)));
  ++m_statistics.puts;
  m_statistics.pixelsPut += std::uint64_t(Width(clipped)) * std::uint64_t(Height(clipped));
}

void CX11Presenter::CImpl::WaitForPuts(SPresented& presented) {
  // Usually the server has long said so when the next frame is drawn.
  if (!presented.shmImage || presented.doneSerial >= presented.putSerial || m_lost)
    return;
  XSync(m_display, False);
  presented.doneSerial = presented.putSerial;
}

// --- Keeping the X windows in step ------------------------------------------

void CX11Presenter::CImpl::Present(const STopLevelView& view, SPresented& presented) {
  SetProperties(view, presented, false);
  const bool enabled = IsWindowEnabled(view.window);
  if (enabled && !presented.enabled && presented.embedParent)
    FocusEmbeddedAgain(presented);
  presented.enabled = enabled;
  const RECT area = presented.clientOnly ? OffsetRect(view.client, -view.rect.left, -view.rect.top)
                                         : RECT{0, 0, Width(view.rect), Height(view.rect)};
  const RECT onScreen = OffsetRect(area, view.rect.left, view.rect.top);
  bool everything = false;
  const int width = std::max(1, Width(area));
  const int height = std::max(1, Height(area));
  if (!presented.image || presented.image->width != width || presented.image->height != height) {
    if (!MakeImage(presented, width, height))
      return;
    everything = true;
  }
  presented.area = area;
  if (!SameRect(onScreen, presented.synced)) {
    // The window system moved or sized the window: the X window follows.
    const bool sized = Width(onScreen) != Width(presented.synced) || Height(onScreen) != Height(presented.synced);
    presented.synced = onScreen;
    // An embedded window keeps its place in its host's window.
    if (!presented.embedParent)
      XMoveResizeWindow(m_display, presented.xwin, onScreen.left, onScreen.top, unsigned(width), unsigned(height));
    else if (sized)
      XResizeWindow(m_display, presented.xwin, unsigned(width), unsigned(height));
  }
  if (width != presented.hintedWidth || height != presented.hintedHeight)
    SetSizeHints(presented);
  if (view.alpha != presented.alpha || view.layeredFlags != presented.layeredFlags ||
      view.colorKey != presented.colorKey) {
    presented.alpha = view.alpha;
    presented.layeredFlags = (view.exStyle & WS_EX_LAYERED) ? view.layeredFlags : 0;
    presented.colorKey = view.colorKey;
    everything = true;
  }
  SPixelTarget target;
  target.pixels = reinterpret_cast<std::uint32_t*>(presented.image->data);
  target.width = presented.image->width;
  target.height = presented.image->height;
  target.stride = presented.image->bytes_per_line;
  WaitForPuts(presented); // the damage is written into the memory the server reads
  TakeWindowDamage(view.window, area, target, everything, m_damaged);
  for (const RECT& rect : m_damaged)
    Convert(presented, rect);
  if (!presented.mapped) {
    if (presented.overrideRedirect)
      XMapRaised(m_display, presented.xwin);
    else
      XMapWindow(m_display, presented.xwin);
    presented.mapped = true;
    return; // the first Expose puts it all
  }
  if (!presented.viewable)
    return;
  // Only the frame's last put asks to be told when the server has read the
  // memory: it reads the requests in order, so the others are read by then.
  m_puts.clear();
  for (const std::vector<RECT>* rects : {&m_damaged, &presented.exposed})
    for (const RECT& rect : *rects) {
      const RECT clipped = IntersectRect(rect, RECT{0, 0, presented.image->width, presented.image->height});
      if (Width(clipped) > 0 && Height(clipped) > 0)
        m_puts.push_back(clipped);
    }
  for (std::size_t i = 0; i < m_puts.size(); ++i)
    Put(presented, m_puts[i], i + 1 == m_puts.size());
  presented.exposed.clear();
}

void CX11Presenter::CImpl::Sync() {
  GetThreadTopLevelWindows(m_views, true);
  ++m_syncs;
  for (const STopLevelView& view : m_views) {
    if (m_lost)
      return;
    auto found = m_windows.find(view.window);
    if (found != m_windows.end())
      found->second.seenAt = m_syncs;
    if (!view.visible) {
      if (found != m_windows.end() && found->second.mapped && found->second.xwin) {
        XUnmapWindow(m_display, found->second.xwin);
        found->second.mapped = false;
        found->second.viewable = false;
      }
      continue;
    }
    if (found == m_windows.end()) {
      found = m_windows.emplace(view.window, SPresented{}).first;
      found->second.seenAt = m_syncs;
      CreateXWindow(view, found->second);
    }
    SPresented& presented = found->second;
    if (!presented.xwin)
      continue;
    Present(view, presented);
  }
  // Windows destroyed since.
  for (auto it = m_windows.begin(); it != m_windows.end();) {
    if (it->second.seenAt == m_syncs) {
      ++it;
      continue;
    }
    DestroyXWindow(it->second);
    m_embeds.erase(it->first);
    it = m_windows.erase(it);
  }
  if (m_lost)
    return;
  UpdateCursor();
  UpdateGrab();
  // Only new requests need a flush (one with nothing to send reads the
  // socket all the same). A flush may read what the socket has into Xlib's
  // queue, where a poll no longer sees it: the next pump reads then
  // (MayHoldUnseen).
  if (NextRequest(m_display) != m_flushedRequest) {
    XFlush(m_display);
    m_flushedRequest = NextRequest(m_display);
  }
}

Cursor CX11Presenter::CImpl::XCursorOf(HCURSOR cursor) {
  auto found = m_cursors.find(cursor);
  if (found != m_cursors.end())
    return found->second;
  SCursorShape shape;
  Cursor made = 0;
  if (!cursor) {
    // No cursor: an invisible one.
    static const char blank[1] = {0};
    const Pixmap pixmap = XCreateBitmapFromData(m_display, m_root, blank, 1, 1);
    XColor black{};
    made = XCreatePixmapCursor(m_display, pixmap, pixmap, &black, &black, 0, 0);
    XFreePixmap(m_display, pixmap);
  } else if (GetCursorShape(cursor, &shape)) {
    if (shape.builtinId != 0 || !shape.pixels) {
      made = XCreateFontCursor(m_display, CursorFontShape(shape.builtinId));
    } else if (XcursorImage* image = XcursorImageCreate(shape.width, shape.height)) {
      image->xhot = unsigned(std::clamp(int(shape.hotSpot.x), 0, shape.width - 1));
      image->yhot = unsigned(std::clamp(int(shape.hotSpot.y), 0, shape.height - 1));
      const std::size_t count = std::size_t(shape.width) * std::size_t(shape.height);
      for (std::size_t i = 0; i < count; ++i) {
        // Premultiplied, as X cursors take them.
        const std::uint32_t pixel = shape.pixels[i];
        const std::uint32_t a = pixel >> 24;
        auto channel = [&](int shift) { return ((((pixel >> shift) & 0xFF) * a + 127) / 255) << shift; };
        image->pixels[i] = (a << 24) | channel(16) | channel(8) | channel(0);
      }
      made = XcursorImageLoadCursor(m_display, image);
      XcursorImageDestroy(image);
    }
  }
  if (!made)
    made = XCreateFontCursor(m_display, XC_left_ptr);
  m_cursors[cursor] = made;
  return made;
}

void CX11Presenter::CImpl::UpdateCursor() {
  SPresented* presented = FindX(m_pointerWindow);
  if (!presented)
    return;
  const HCURSOR cursor = GetCursor();
  if (presented->cursorSet && presented->cursor == cursor)
    return;
  // A cursor loaded from a file may have been destroyed: its handle is
  // never given out again, so its X cursor is simply dropped.
  for (auto it = m_cursors.begin(); it != m_cursors.end();) {
    SCursorShape shape;
    if (it->first && !GetCursorShape(it->first, &shape)) {
      XFreeCursor(m_display, it->second);
      it = m_cursors.erase(it);
    } else {
      ++it;
    }
  }
  XDefineCursor(m_display, presented->xwin, XCursorOf(cursor));
  presented->cursor = cursor;
  presented->cursorSet = true;
}

void CX11Presenter::CImpl::UpdateGrab() {
  // A popup window holding the capture (an open menu or list) gets every
  // pointer and key event, also outside it. Another client may hold the
  // pointer or keyboard for a moment: each grab is tried again at the next
  // pump until it is had.
  Window want = 0;
  if (const HWND capture = GetCapture()) {
    auto found = m_windows.find(GetAncestor(capture, GA_ROOT));
    if (found != m_windows.end() && found->second.overrideRedirect && found->second.viewable)
      want = found->second.xwin;
  }
  if (want != m_grabbed)
    Ungrab();
  if (!want)
    return;
  if (!m_grabbed) {
    const unsigned int events = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                                LeaveWindowMask;
    if (XGrabPointer(m_display, want, False, events, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) !=
        GrabSuccess)
      return;
    m_grabbed = want;
  }
  if (!m_keyboardGrabbed)
    m_keyboardGrabbed = XGrabKeyboard(m_display, want, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
}

void CX11Presenter::CImpl::Ungrab() {
  if (m_grabbed && !m_lost)
    XUngrabPointer(m_display, CurrentTime);
  if (m_keyboardGrabbed && !m_lost)
    XUngrabKeyboard(m_display, CurrentTime);
  m_grabbed = 0;
  m_keyboardGrabbed = false;
}

// --- Input -------------------------------------------------------------------

void CX11Presenter::CImpl::FollowScreenPosition(SPresented& presented, int x, int y, int rootX, int rootY) {
  // Pointer and key events tell where the X window is on the screen: a
  // window moved without our knowing (its host's window, in an embedded one)
  // moves the window along, so that screen positions (popups, menus) stay
  // true.
  const int left = rootX - x;
  const int top = rootY - y;
  if (left != presented.synced.left || top != presented.synced.top) {
    presented.synced = OffsetRect(presented.synced, left - presented.synced.left, top - presented.synced.top);
    SetWindowPos(presented.hwnd, nullptr, left - presented.area.left, top - presented.area.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CX11Presenter::CImpl::PointerAt(SPresented& presented, int x, int y, int rootX, int rootY) {
  FollowScreenPosition(presented, x, y, rootX, rootY);
  const POINT screen{rootX, rootY};
  POINT now;
  if (!GetCursorPos(&now) || now.x != screen.x || now.y != screen.y)
    InjectMouseMove(screen);
}

bool CX11Presenter::CImpl::TextFieldHasKeys() {
  const HWND focus = GetFocus();
  return focus && (SendMessage(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0;
}

void CX11Presenter::CImpl::HandleKey(SPresented& presented, XKeyEvent& event, bool down) {
  // Where the window is, also before any pointer event came (a key may open
  // a menu at its corner).
  if (event.same_screen && !event.send_event && event.window == presented.xwin)
    FollowScreenPosition(presented, event.x, event.y, event.x_root, event.y_root);
  if (!down) {
    m_keys.Release(presented.hwnd, presented.embedParent, event);
    return;
  }
  const bool textField = TextFieldHasKeys();
  // The text the input method makes of the key (dead keys and Compose
  // included); without one, the text of the key's symbol.
  std::optional<std::string> typed;
  if (presented.ic) {
    char text[64];
    KeySym symbol = NoSymbol;
    Status status = 0;
    const int length = Xutf8LookupString(presented.ic, &event, text, int(sizeof(text)), &symbol, &status);
    typed.emplace();
    if (status != XBufferOverflow && (status == XLookupChars || status == XLookupBoth) && length > 0)
      typed->assign(text, std::size_t(length));
  }
  m_keys.Press(presented.hwnd, presented.embedParent, event, typed, textField);
}

void CX11Presenter::CImpl::SendKeyToHost(Window host, XKeyEvent event) {
  // As if it came to the host's window (ours lies at its origin); on to the
  // nearest window up from it that takes keys.
  event.window = host;
  event.subwindow = None;
  XEvent sent{};
  sent.xkey = event;
  Detail::CErrorTrap trap(m_display); // the host's window may be going
  XSendEvent(m_display, host, True, event.type == KeyPress ? KeyPressMask : KeyReleaseMask, &sent);
  trap.End();
}

void CX11Presenter::CImpl::HandleConfigure(SPresented& presented, const XConfigureEvent& event) {
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(m_display, presented.xwin, m_root, 0, 0, &x, &y, &child);
  if (m_lost)
    return;
  const RECT onScreen{x, y, x + event.width, y + event.height};
  if (SameRect(onScreen, presented.synced))
    return;
  presented.synced = onScreen;
  // The window manager (or the user) moved or sized the X window: the window
  // follows, its frame kept around the presented part.
  STopLevelView view;
  if (!GetTopLevelView(presented.hwnd, view))
    return;
  const int extraWidth = Width(view.rect) - Width(presented.area);
  const int extraHeight = Height(view.rect) - Height(presented.area);
  SetWindowPos(presented.hwnd, nullptr, x - presented.area.left, y - presented.area.top, event.width + extraWidth,
               event.height + extraHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

// The window a structure notice is about (0 for other events): when it is not
// the window the event came for, the notice is about a child of that window.
Window SubjectOf(const XEvent& event) {
  switch (event.type) {
  case CreateNotify: return event.xcreatewindow.window;
  case DestroyNotify: return event.xdestroywindow.window;
  case UnmapNotify: return event.xunmap.window;
  case MapNotify: return event.xmap.window;
  case ReparentNotify: return event.xreparent.window;
  case ConfigureNotify: return event.xconfigure.window;
  case GravityNotify: return event.xgravity.window;
  case CirculateNotify: return event.xcirculate.window;
  default: return 0;
  }
}

} // namespace

bool CX11Presenter::CImpl::WatchXWindow(Window xwin) {
  if (!IsOpen() || !xwin)
    return false;
  // Our own event mask on the window (that of a window of ours, or none on a
  // foreign one) grows by the structure notices of the window and its children.
  Detail::CErrorTrap trap(m_display);
  XWindowAttributes attributes;
  const Status found = XGetWindowAttributes(m_display, xwin, &attributes);
  if (found)
    XSelectInput(m_display, xwin, attributes.your_event_mask | StructureNotifyMask | SubstructureNotifyMask);
  if (trap.End() != 0 || !found)
    return false;
  m_watched.emplace(xwin, false);
  return true;
}

void CX11Presenter::CImpl::NoteWatched(const XEvent& event) {
  if (event.type != DestroyNotify)
    return;
  // The watched window itself, or a child of it.
  for (const Window window : {event.xdestroywindow.window, event.xdestroywindow.event}) {
    auto watched = m_watched.find(window);
    if (watched != m_watched.end())
      watched->second = true;
  }
}

void CX11Presenter::CImpl::HandleEvent(XEvent& event) {
  ++m_statistics.eventsHandled;
  // The input method composes text (dead keys, Compose) for a text field
  // that has the keys; elsewhere each key is itself, and one the editor has
  // no use for reaches an embedding host whole (Compose or a dead key
  // pressed on a knob).
  if ((event.type != KeyPress || TextFieldHasKeys()) && XFilterEvent(&event, None))
    return;
  if (event.type == MappingNotify) {
    // The keyboard's layout changed: look keys up anew.
    XRefreshKeyboardMapping(&event.xmapping);
    if (event.xmapping.request == MappingModifier || event.xmapping.request == MappingKeyboard)
      m_keys.SetKeymap(Detail::ReadKeymap(m_display));
    return;
  }
  if (m_xkbEvents >= 0 && event.type == m_xkbEvents) {
    // The same through XKB: Xlib's own lookup (the input method's) and ours.
    auto& xkb = reinterpret_cast<XkbEvent&>(event);
    if (xkb.any.xkb_type == XkbNewKeyboardNotify || xkb.any.xkb_type == XkbMapNotify) {
      XkbRefreshKeyboardMapping(&xkb.map);
      m_keys.SetKeymap(Detail::ReadKeymap(m_display));
    }
    return;
  }
  if (event.type == m_shmCompletion) {
    const auto& done = reinterpret_cast<const XShmCompletionEvent&>(event);
    if (SPresented* presented = FindX(done.drawable))
      presented->doneSerial = std::max(presented->doneSerial, done.serial);
    return;
  }
  if (m_clipboard->HandleEvent(event))
    return;
  if (NoteMonitorChange(event))
    return;
  if (event.type == FocusIn)
    FollowTopLevelFocus(event.xfocus);
  if (!m_watched.empty()) {
    NoteWatched(event);
    // Notices about the children of a watched window are for the watch alone.
    const Window subject = SubjectOf(event);
    if (subject && subject != event.xany.window)
      return;
  }
  SPresented* presented = FindX(event.xany.window);
  if (!presented)
    return;
  switch (event.type) {
  case Expose: {
    const XExposeEvent& expose = event.xexpose;
    presented->exposed.push_back(RECT{expose.x, expose.y, expose.x + expose.width, expose.y + expose.height});
    break;
  }
  case MapNotify:
    presented->viewable = true;
    if (presented->embedParent)
      FocusEmbeddedInActiveHost(*presented);
    if (presented->focusWhenShown) {
      presented->focusWhenShown = false;
      Detail::CErrorTrap trap(m_display);
      XSetInputFocus(m_display, presented->xwin, RevertToParent, CurrentTime);
      trap.End();
    }
    break;
  case UnmapNotify:
    presented->viewable = false;
    break;
  case ConfigureNotify:
    HandleConfigure(*presented, event.xconfigure);
    break;
  case DestroyNotify:
    // Taken along by a foreign parent: the window stays, unshown.
    if (event.xdestroywindow.window == presented->xwin) {
      m_byX.erase(presented->xwin);
      presented->xwin = 0;
      presented->lost = true;
      DestroyXWindow(*presented);
    }
    break;
  case ClientMessage:
    if (event.xclient.message_type == m_wmProtocols && Atom(event.xclient.data.l[0]) == m_wmDelete &&
        IsWindowEnabled(presented->hwnd))
      PostMessage(presented->hwnd, WM_CLOSE, 0, 0);
    break;
  case MotionNotify: {
    // Only the last of a run of moves counts.
    XEvent next;
    while (XEventsQueued(m_display, QueuedAlready) > 0) {
      XPeekEvent(m_display, &next);
      if (next.type != MotionNotify || next.xmotion.window != event.xmotion.window)
        break;
      XNextEvent(m_display, &event);
      ++m_statistics.eventsHandled;
    }
    m_pointerWindow = presented->xwin;
    PointerAt(*presented, event.xmotion.x, event.xmotion.y, event.xmotion.x_root, event.xmotion.y_root);
    break;
  }
  case ButtonPress:
  case ButtonRelease: {
    const bool down = event.type == ButtonPress;
    // A press on a disabled window brings up the window it waits for; one on
    // an embedded window gives it the keys (nobody else does).
    if (down && !IsWindowEnabled(presented->hwnd))
      ActivateEnabledPopup(presented->hwnd, event.xbutton.time);
    else if (down && presented->embedParent)
      FocusEmbedded(*presented, event.xbutton.time);
    PointerAt(*presented, event.xbutton.x, event.xbutton.y, event.xbutton.x_root, event.xbutton.y_root);
    switch (event.xbutton.button) {
    case Button1: InjectMouseButton(EInputButton::kLeft, down); break;
    case Button2: InjectMouseButton(EInputButton::kMiddle, down); break;
    case Button3: InjectMouseButton(EInputButton::kRight, down); break;
    case Button4: if (down) InjectMouseWheel(WHEEL_DELTA); break;
    case Button5: if (down) InjectMouseWheel(-WHEEL_DELTA); break;
    case 8: InjectMouseButton(EInputButton::kX1, down); break;
    case 9: InjectMouseButton(EInputButton::kX2, down); break;
    default: break;
    }
    break;
  }
  case EnterNotify:
    m_pointerWindow = presented->xwin;
    presented->cursorSet = false;
    PointerAt(*presented, event.xcrossing.x, event.xcrossing.y, event.xcrossing.x_root, event.xcrossing.y_root);
    break;
  case LeaveNotify:
    if (event.xcrossing.mode == NotifyNormal) {
      if (m_pointerWindow == presented->xwin)
        m_pointerWindow = 0;
      // Our screen is the X screen: the pointer is where X says it is.
      InjectMouseMove(POINT{event.xcrossing.x_root, event.xcrossing.y_root});
    }
    break;
  case FocusIn:
    if (event.xfocus.detail != NotifyPointer) {
      if (presented->ic)
        XSetICFocus(presented->ic);
      // The modifiers and locks as they are now: they may have been pressed,
      // let go or locked while another window had the keys.
      Window root = 0, child = 0;
      int rootX = 0, rootY = 0, x = 0, y = 0;
      unsigned int state = 0;
      if (XQueryPointer(m_display, m_root, &root, &child, &rootX, &rootY, &x, &y, &state))
        m_keys.FollowState(state);
      // The window gets the focus (not back at the end of a grab: a client
      // that held the keyboard for a moment while a menu of ours opened
      // would take the menu's keys for the window under it).
      if (event.xfocus.mode != NotifyUngrab && IsWindowEnabled(presented->hwnd) &&
          GetActiveWindow() != presented->hwnd && !presented->overrideRedirect)
        SetActiveWindow(presented->hwnd);
    }
    break;
  case FocusOut:
    if (event.xfocus.detail != NotifyPointer) {
      if (presented->ic)
        XUnsetICFocus(presented->ic);
      if (event.xfocus.mode == NotifyNormal)
        m_keys.ReleaseKeys();
    }
    break;
  case KeyPress:
  case KeyRelease:
    HandleKey(*presented, event.xkey, event.type == KeyPress);
    break;
  default:
    break;
  }
}

void CX11Presenter::CImpl::HandleEvents(bool read) {
  if (read)
    ++m_statistics.connectionReads;
  while (!m_lost && (read ? XPending(m_display) : XEventsQueued(m_display, QueuedAlready)) > 0) {
    XEvent event;
    XNextEvent(m_display, &event);
    HandleEvent(event);
  }
  if (m_monitorsChanged && !m_lost)
    ReadMonitors();
  // The last XPending wrote (flushed) what the handlers asked for and read
  // what came.
  if (read && !m_lost)
    m_flushedRequest = m_readRequest = NextRequest(m_display);
}

bool CX11Presenter::CImpl::ConnectionEnded() const {
  pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
  if (poll(&fd, 1, 0) <= 0)
    return false;
  if (fd.revents & (POLLERR | POLLHUP | POLLNVAL))
    return true;
  char byte = 0;
  return recv(fd.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

bool CX11Presenter::CImpl::SocketReadable() const {
  pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
  return poll(&fd, 1, 0) != 0 && fd.revents != 0;
}

bool CX11Presenter::CImpl::Wait(int milliseconds) {
  const int due = GetMillisecondsUntilDue();
  if (due >= 0)
    milliseconds = std::min(milliseconds, due);
  if (XEventsQueued(m_display, QueuedAlready) > 0 || MayHoldUnseen())
    return true;
  // Everything the connection took in is in the queue: what came since is
  // in the socket.
  if (milliseconds <= 0)
    return SocketReadable();
  pollfd fds[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
  if (RetryInterrupted([&] { return poll(fds, 2, milliseconds); }) < 0)
    return true;
  if (fds[1].revents & POLLIN) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ReadSome(m_wakeFd, &count, sizeof(count));
  }
  return fds[0].revents != 0;
}

bool CX11Presenter::CImpl::PumpOnce(int timeoutMilliseconds) {
  if (!IsOpen())
    return false;
  // The thread's messages may run a modal loop that pumps again (nested): a
  // lost connection is closed by the outermost pump only.
  ++m_pumpDepth;
  for (int round = 0; round < (timeoutMilliseconds > 0 ? 2 : 1) && !m_lost; ++round) {
    // The connection is read only when it may have something (a read that
    // finds nothing costs as much as the poll that tells): a pump that waits
    // looks at the socket in its wait, so its first round takes what is
    // queued; one that does not wait looks at the socket at once.
    const bool read = round == 0 && timeoutMilliseconds > 0 ? MayHoldUnseen()
                                                            : Wait(round == 0 ? 0 : timeoutMilliseconds);
    HandleEvents(read);
    // The errors that came with the events just handled (a window destroyed
    // by another program brings errors about requests on their way to it).
    Detail::ReportErrors(m_display, &CImpl::IsGoneWindow, this);
    if (!m_lost)
      m_clipboard->Pump();
    m_modal.TellPointerIfDue();
    PumpUntilIdle();
    m_keys.MessagesDone();
    if (!m_lost && m_display)
      Sync();
  }
  --m_pumpDepth;
  if (m_lost && m_pumpDepth == 0 && m_display)
    Close();
  return !m_lost && m_display;
}

bool CX11Presenter::CImpl::IsManaged(Window window) const {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(m_display, window, m_wmState, 0, 0, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success &&
      data)
    XFree(data);
  return type != None;
}

bool CX11Presenter::CImpl::Encloses(Window outer, Window inner) const {
  // Up from the inner window (another program's, which may go at any moment).
  constexpr int kMaxDepth = 64; // X trees are far shallower; a bound all the same
  Detail::CErrorTrap trap(m_display);
  bool found = false;
  for (int depth = 0; inner && depth < kMaxDepth && !found; ++depth) {
    found = inner == outer;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!found && XQueryTree(m_display, inner, &root, &parent, &children, &count) == 0)
      parent = 0;
    if (children)
      XFree(children);
    inner = parent == root ? 0 : parent;
  }
  trap.End();
  return found;
}

Window CX11Presenter::CImpl::ManagedTopLevel(Window window) const {
  // Up from the window (another program's, which may go at any moment) to
  // the one the window manager manages, which it gave WM_STATE; its frame
  // around it is no client's. Without a window manager: the root's child.
  constexpr int kMaxDepth = 64; // X trees are far shallower; a bound all the same
  Detail::CErrorTrap trap(m_display);
  Window current = window;
  for (int depth = 0; current && depth < kMaxDepth; ++depth) {
    if (IsManaged(current))
      break;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int childCount = 0;
    const bool ok = XQueryTree(m_display, current, &root, &parent, &children, &childCount) != 0;
    if (children)
      XFree(children);
    if (!ok) {
      current = 0;
      break;
    }
    if (parent == root || parent == 0)
      break;
    current = parent;
  }
  return trap.End() == 0 ? current : 0;
}

unsigned long CX11Presenter::CImpl::GetTopLevelXWindow(HWND window) const {
  if (!IsOpen() || !IsWindow(window))
    return 0;
  auto found = m_windows.find(GetAncestor(window, GA_ROOT));
  if (found == m_windows.end() || !found->second.xwin)
    return 0;
  const SPresented& presented = found->second;
  // The host's window around an embedded one, looked up again: the host may
  // have been managed (or reparented) since.
  return presented.embedParent ? ManagedTopLevel(presented.embedParent) : ManagedTopLevel(presented.xwin);
}

void CX11Presenter::CImpl::ReadMonitors() {
  std::vector<SMonitorArea> monitors;
  if (m_randrMonitors) {
    int count = 0;
    if (XRRMonitorInfo* info = XRRGetMonitors(m_display, m_root, True, &count)) {
      for (int i = 0; i < count; ++i) {
        const RECT rect{info[i].x, info[i].y, info[i].x + info[i].width, info[i].y + info[i].height};
        // The primary monitor first.
        monitors.insert(info[i].primary ? monitors.begin() : monitors.end(), SMonitorArea{rect, rect});
      }
      XRRFreeMonitors(info);
    }
  }
  if (monitors.empty()) {
    const RECT screen{0, 0, DisplayWidth(m_display, m_screen), DisplayHeight(m_display, m_screen)};
    monitors.push_back(SMonitorArea{screen, screen});
  }
  // The window manager's work area of the current desktop (one rectangle over
  // all monitors): each monitor's part of it.
  auto cardinals = [&](Atom property, long length) {
    std::vector<long> values;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(m_display, m_root, property, 0, length, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
      if (type == XA_CARDINAL && format == 32)
        values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
      XFree(data);
    }
    return values;
  };
  constexpr long kMaxDesktops = 64; // work areas read; desktops beyond count as the first
  const std::vector<long> desktop = cardinals(m_netCurrentDesktop, 1);
  const std::vector<long> areas = cardinals(m_netWorkArea, 4 * kMaxDesktops);
  std::size_t index = desktop.empty() ? 0 : std::size_t(std::max(0L, desktop.front()));
  if (4 * index + 4 > areas.size())
    index = 0;
  if (areas.size() >= 4) {
    const long* area = &areas[4 * index];
    const RECT work{int(area[0]), int(area[1]), int(area[0] + area[2]), int(area[1] + area[3])};
    for (SMonitorArea& monitor : monitors)
      monitor.work = work; // cut to the monitor by the window system
  }
  SetMonitors(monitors);
  m_monitorsChanged = false;
}

bool CX11Presenter::CImpl::NoteMonitorChange(XEvent& event) {
  if (m_randrEvents >= 0 && event.type == m_randrEvents + RRScreenChangeNotify) {
    XRRUpdateConfiguration(&event);
    m_monitorsChanged = true;
    return true;
  }
  if (m_randrEvents >= 0 && event.type == m_randrEvents + RRNotify) {
    m_monitorsChanged = true;
    return true;
  }
  if (event.type == PropertyNotify && event.xproperty.window == m_root) {
    if (event.xproperty.atom == m_netWorkArea || event.xproperty.atom == m_netCurrentDesktop)
      m_monitorsChanged = true;
    return true;
  }
  return false;
}

Window CX11Presenter::CImpl::FollowTopLevel(SPresented& embedded) {
  const Window topLevel = ManagedTopLevel(embedded.embedParent);
  if (topLevel && topLevel != embedded.topLevel) {
    // Keys go where the X focus is: the focus that the host's top-level
    // window gets (from the window manager) goes on into the embedded window.
    // Other clients' selections on the window stay; ours grows.
    Detail::CErrorTrap trap(m_display);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(m_display, topLevel, &attributes))
      XSelectInput(m_display, topLevel, attributes.your_event_mask | FocusChangeMask);
    trap.End();
  }
  embedded.topLevel = topLevel;
  return topLevel;
}

void CX11Presenter::CImpl::FocusEmbedded(SPresented& presented, Time time) {
  if (!presented.xwin || !presented.viewable)
    return;
  if (!IsWindowEnabled(presented.hwnd)) {
    ActivateEnabledPopup(presented.hwnd, time);
    return;
  }
  Detail::CErrorTrap trap(m_display); // the host's window may be going
  XSetInputFocus(m_display, presented.xwin, RevertToParent, time);
  trap.End();
}

void CX11Presenter::CImpl::FocusEmbeddedInActiveHost(SPresented& presented) {
  const Window topLevel = FollowTopLevel(presented);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(m_display, &focus, &revert);
  if (!topLevel || focus == None || focus == PointerRoot || focus == presented.xwin)
    return;
  if (Encloses(topLevel, focus))
    FocusEmbedded(presented, CurrentTime);
}

void CX11Presenter::CImpl::FollowTopLevelFocus(const XFocusChangeEvent& event) {
  // The top-level window itself got the focus (the window manager activated
  // it, a click on its frame), from outside it or from the embedded window
  // inside it (activated again while active); not the pointer's pseudo focus
  // or a grab's.
  if (event.type != FocusIn ||
      (event.detail != NotifyNonlinear && event.detail != NotifyAncestor && event.detail != NotifyInferior) ||
      (event.mode != NotifyNormal && event.mode != NotifyWhileGrabbed))
    return;
  for (auto& [hwnd, presented] : m_windows)
    if (presented.embedParent && presented.topLevel == event.window) {
      FocusEmbedded(presented, CurrentTime);
      return;
    }
}

void CX11Presenter::CImpl::FocusEmbeddedAgain(SPresented& presented) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(m_display, &focus, &revert);
  if (focus == None || focus == PointerRoot || focus == presented.xwin || !presented.viewable)
    return;
  if (Encloses(focus, presented.xwin))
    FocusEmbedded(presented, CurrentTime);
}

void CX11Presenter::CImpl::ActivateEnabledPopup(HWND disabled, Time time) {
  // The topmost shown, enabled window that the disabled one owns, itself or
  // through windows it owns (a message box of its settings dialog).
  std::vector<STopLevelView> views;
  GetThreadTopLevelWindows(views, true);
  constexpr int kMaxOwners = 64; // owners form no cycles; a bound all the same
  SPresented* popup = nullptr;
  for (auto it = views.rbegin(); it != views.rend() && !popup; ++it) {
    if (!it->visible || !IsWindowEnabled(it->window))
      continue;
    auto found = m_windows.find(it->window);
    if (found == m_windows.end() || !found->second.xwin || found->second.overrideRedirect)
      continue;
    HWND owner = GetWindow(it->window, GW_OWNER);
    for (int i = 0; owner && owner != disabled && i < kMaxOwners; ++i)
      owner = GetWindow(owner, GW_OWNER);
    if (owner == disabled)
      popup = &found->second;
  }
  if (!popup)
    return;
  // Raised and focused directly (without a window manager, or one that lets
  // its clients), and asked of the window manager as the active window. One
  // the window manager minimised (unmapped) is mapped again, which asks for
  // it back (as a map request), and focused once shown.
  Detail::CErrorTrap trap(m_display);
  if (popup->viewable) {
    XRaiseWindow(m_display, popup->xwin);
    XSetInputFocus(m_display, popup->xwin, RevertToParent, time);
  } else {
    XMapRaised(m_display, popup->xwin);
    popup->focusWhenShown = true;
  }
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = popup->xwin;
  request.xclient.message_type = m_netActiveWindow;
  request.xclient.format = 32;
  request.xclient.data.l[0] = 1; // from an application
  request.xclient.data.l[1] = long(time);
  XSendEvent(m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
  trap.End();
}

bool CX11Presenter::CImpl::TakeCloseRequest(Window xwin) {
  // The presenter's thread may close the display meanwhile (a loss it found).
  const std::lock_guard<std::mutex> opening(m_opening);
  if (!IsOpen() || !xwin || ConnectionEnded())
    return false;
  // The window's client messages, read from the connection when none is
  // queued; the others go back in their order. (Not XCheckIfEvent: it holds
  // the display's user lock while it reads.)
  bool taken = false;
  std::vector<XEvent> others;
  XEvent event;
  while (!m_lost && XCheckTypedWindowEvent(m_display, xwin, ClientMessage, &event)) {
    if (event.xclient.message_type == m_wmProtocols && event.xclient.format == 32 &&
        Atom(event.xclient.data.l[0]) == m_wmDelete)
      taken = true;
    else
      others.push_back(event);
  }
  for (auto it = others.rbegin(); it != others.rend() && !m_lost; ++it)
    XPutBackEvent(m_display, &*it);
  return taken;
}

bool CX11Presenter::CImpl::SetTransientForProcess(long processId, HWND owner) {
  const Window ownerWindow = Window(GetTopLevelXWindow(owner));
  if (!m_display || !ownerWindow || processId <= 0)
    return false;
  const Atom pidAtom = Intern("_NET_WM_PID");
  // Other programs' windows may go at any moment.
  Detail::CErrorTrap trap(m_display);
  // The program's shown windows only: toolkits also make hidden ones (a
  // client leader) that carry the process id.
  auto pidOf = [&](Window window) -> long {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.map_state == IsUnmapped)
      return 0;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(m_display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      if (format == 32 && count == 1)
        pid = long(*reinterpret_cast<unsigned long*>(data));
      XFree(data);
    }
    return pid;
  };
  // The program's window is a child of the root, or, framed by a window
  // manager, a child of one.
  Window found = 0;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(m_display, m_root, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && !found; ++i) {
      if (pidOf(children[i]) == processId) {
        found = children[i];
        break;
      }
      Window* inner = nullptr;
      unsigned int innerCount = 0;
      if (XQueryTree(m_display, children[i], &root, &parent, &inner, &innerCount)) {
        for (unsigned int j = 0; j < innerCount && !found; ++j)
          if (pidOf(inner[j]) == processId)
            found = inner[j];
        if (inner)
          XFree(inner);
      }
    }
    if (children)
      XFree(children);
  }
  if (found)
    XSetTransientForHint(m_display, found, ownerWindow);
  return trap.End() == 0 && found;
}

// ---------------------------------------------------------------------------

CX11Presenter::CX11Presenter() : m_impl(std::make_unique<CImpl>(*this)) {}
CX11Presenter::~CX11Presenter() = default;

bool CX11Presenter::Open(const SPresenterOptions& options) { return m_impl->Open(options); }
bool CX11Presenter::IsOpen() const { return m_impl->IsOpen(); }
const std::string& CX11Presenter::GetError() const { return m_impl->Error(); }
void CX11Presenter::Close() { m_impl->Close(); }
bool CX11Presenter::Embed(HWND window, unsigned long parentWindowId) { return m_impl->Embed(window, parentWindowId); }
bool CX11Presenter::PumpOnce(int timeoutMilliseconds) { return m_impl->PumpOnce(timeoutMilliseconds); }

namespace {

bool TakeQuit() {
  MSG message;
  if (!PeekMessage(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) || message.message != WM_QUIT)
    return false;
  PostQuitMessage(int(message.wParam));
  return true;
}

} // namespace

EPresenterStop CX11Presenter::RunUntilClosed(HWND window) {
  for (;;) {
    if (!IsOpen())
      return EPresenterStop::kDisplayLost;
    if (!IsWindow(window))
      return EPresenterStop::kClosed;
    m_impl->PumpOnce(100);
    if (TakeQuit())
      return EPresenterStop::kQuit;
  }
}

EPresenterStop CX11Presenter::RunFor(double seconds, HWND window) {
  using TClock = std::chrono::steady_clock;
  const auto end = TClock::now() + std::chrono::duration_cast<TClock::duration>(
                                       std::chrono::duration<double>(std::max(0.0, seconds)));
  for (;;) {
    if (!IsOpen())
      return EPresenterStop::kDisplayLost;
    if (window && !IsWindow(window))
      return EPresenterStop::kClosed;
    const auto now = TClock::now();
    if (now >= end)
      return EPresenterStop::kTimeOut;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
    m_impl->PumpOnce(int(std::clamp<long long>(left, 1, 100)));
    if (TakeQuit())
      return EPresenterStop::kQuit;
  }
}

unsigned long CX11Presenter::GetXWindow(HWND window) const { return m_impl->GetXWindow(window); }
bool CX11Presenter::IsXWindowLost(HWND window) const { return m_impl->IsXWindowLost(window); }
bool CX11Presenter::WatchXWindow(unsigned long windowId) { return m_impl->WatchXWindow(Window(windowId)); }
bool CX11Presenter::IsXWindowGone(unsigned long windowId) const { return m_impl->IsXWindowGone(Window(windowId)); }
unsigned long CX11Presenter::GetTopLevelXWindow(HWND window) const { return m_impl->GetTopLevelXWindow(window); }
bool CX11Presenter::QueryPointer(POINT& screen) const {
  if (!m_impl->IsOpen())
    return false;
  Display* display = m_impl->m_display;
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int state = 0;
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &state))
    return false;
  screen = POINT{rootX, rootY};
  return true;
}

std::string CX11Presenter::GetDisplayName() const {
  return m_impl->m_display ? std::string(DisplayString(m_impl->m_display)) : std::string();
}
const SPresenterOptions& CX11Presenter::GetOptions() const { return m_impl->Options(); }
bool CX11Presenter::SetTransientForProcess(long processId, HWND owner) {
  return m_impl->SetTransientForProcess(processId, owner);
}
bool CX11Presenter::TakeCloseRequest(unsigned long xwindow) { return m_impl->TakeCloseRequest(Window(xwindow)); }
void* CX11Presenter::GetDisplay() const { return m_impl->m_display; }
bool CX11Presenter::UsesSharedMemory() const { return m_impl->m_shm; }
SPresenterStatistics CX11Presenter::GetStatistics() const { return m_impl->m_statistics; }
IModalProvider& CX11Presenter::ModalProvider() { return m_impl->m_modal; }

} // namespace Orrin::Platform
