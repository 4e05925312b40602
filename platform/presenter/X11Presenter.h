#pragma once
// Puts the top-level windows of the window system on an X server, and turns
// the server's input into the window system's input.
//
// Each visible top-level window of the presenter's thread gets an X window of
// its own (or, embedded, a child of a foreign X window): its pixels are put
// with XPutImage (through shared memory when the server offers it), only where
// something was drawn or exposed, so an idle window costs nothing. Pointer,
// buttons, wheel, keys (under the keyboard's layout, modifiers and locks, with
// the characters the input method gives: detail/KeyTranslator.h), crossing
// and focus become the window system's input; cursors become X cursors; the
// window manager's close request becomes WM_CLOSE; the titles, class, size
// hints (fixed, or flexible with WS_THICKFRAME) and owners (transient windows)
// are told to the window manager. Popup windows (menus, drop-down lists,
// tooltips) are override-redirect windows, holding a pointer and keyboard grab
// while they hold the capture. Windows with a caption show their client area
// and leave the frame to the window manager; others show whole. Owned windows
// are transient for the top-level X window that holds their owner (for an
// embedded owner, the host's); a click on a disabled window raises and
// focuses the window it waits for. An embedded window takes the X focus when
// clicked and when the host's top-level window gets it, so that keys reach it
// wherever the pointer is. The display's monitors and work areas (RandR,
// _NET_WORKAREA) are told to the window system, which keeps pop-ups on them.
//
// The presenter belongs to one thread: the thread of the windows it shows,
// which runs it with RunUntilClosed, RunFor or PumpOnce (each runs the
// window system's messages too). While open it joins the window system's
// clipboard to the server's CLIPBOARD selection (copy and paste with other X
// programs). Its modal provider (ModalProvider()) shows
// menus, message boxes and file dialogs as windows and waits for the user.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/ModalServices.h"
#include "platform/gui/WindowTypes.h"

namespace Orrin::Platform {

struct SPresenterOptions {
  // The X display; empty: the DISPLAY variable.
  std::string display;
  // WM_CLASS: instance name and class name.
  std::string instanceName = "orrin";
  std::string className = "Orrin";
  // Put pixels through shared memory when the server offers it.
  bool useSharedMemory = true;
  // Show every window with a 32-bit visual (with alpha) when the screen has
  // one; layered windows use one whenever there is one.
  bool preferArgbVisual = false;
  // How long reading the clipboard waits for another X program that holds it
  // to hand over its text (then the clipboard reads as empty).
  int clipboardWaitMilliseconds = 1000;
  // File dialogs run the desktop's file chooser (zenity, or kdialog on a KDE
  // desktop) when one is installed, and the built-in dialog otherwise (or
  // when the chooser fails); false: always the built-in dialog.
  bool desktopFileChooser = true;
};

enum class EPresenterStop {
  kClosed,      // the window was destroyed
  kQuit,        // WM_QUIT was posted to the thread (it is posted again)
  kTimeOut,     // the time ran out
  kDisplayLost, // the presenter is not open
};

struct SPresenterStatistics {
  std::uint64_t puts = 0;         // image rectangles put
  std::uint64_t pixelsPut = 0;
  std::uint64_t eventsHandled = 0; // X events
  std::uint64_t connectionReads = 0; // reads of the connection for events
  std::uint64_t windowsCreated = 0;
};

class CX11Presenter {
public:
  CX11Presenter();
  ~CX11Presenter();
  CX11Presenter(const CX11Presenter&) = delete;
  CX11Presenter& operator=(const CX11Presenter&) = delete;

  // Connects to the display. False with a message (GetError) when there is
  // none or its screen has no 24- or 32-bit TrueColor visual.
  bool Open(const SPresenterOptions& options = {});
  // False once closed, and from the moment the connection to the server is
  // lost (the server ended, or the client was killed): the presenter then
  // asks nothing more of the server, its pumps return false and its modal
  // loops end, the outermost pump closes it, and GetError says what was lost.
  // The windows stay (unshown), and the process goes on.
  bool IsOpen() const;
  const std::string& GetError() const;
  // Destroys the X windows and disconnects; the windows stay.
  void Close();

  // Shows a top-level window inside a foreign X window (the id a host gives)
  // rather than as a window of its own. Call it before the window shows; false
  // when the presenter is closed, the window refused or the X window missing.
  bool Embed(HWND window, unsigned long parentWindowId);

  // Handles X events and the thread's messages, and puts what changed;
  // waits up to timeoutMilliseconds for X input or work for the thread when
  // there is nothing to do (0: never waits). False when the presenter is not
  // open (also when the connection was lost during the pump).
  bool PumpOnce(int timeoutMilliseconds = 0);
  // Runs until the window is destroyed (or WM_QUIT).
  EPresenterStop RunUntilClosed(HWND window);
  // Runs for seconds of real time, or less when window (if given) is destroyed
  // or WM_QUIT comes.
  EPresenterStop RunFor(double seconds, HWND window = nullptr);

  // The X window showing a top-level window, 0 when none.
  unsigned long GetXWindow(HWND window) const;
  // Whether a top-level window lost its X window to another program: the
  // foreign window it was embedded in was destroyed and took it along (or was
  // gone before it could be shown there). The window stays, unshown; the
  // menus, message boxes and dialogs it owns end as dismissed.
  bool IsXWindowLost(HWND window) const;
  // Watches an X window: a host's window that holds an editor (another
  // program's, or one of the presenter's own, by its X window id). From then
  // on IsXWindowGone tells whether it, or one of its child windows (the
  // editor), has been destroyed, by whoever. False when the presenter is not
  // open or the window does not exist.
  bool WatchXWindow(unsigned long windowId);
  bool IsXWindowGone(unsigned long windowId) const;
  // The X window the window manager manages for a window: its own X window,
  // or for an embedded window the top-level X window of the host's window
  // around it (the one with WM_STATE, not the window manager's frame; the
  // root's child without a window manager); 0 when none.
  unsigned long GetTopLevelXWindow(HWND window) const;
  // The display's name as other X programs are given it (DISPLAY).
  std::string GetDisplayName() const;
  // Where the pointer is on the screen now, as the server says: it may have
  // moved unseen while another program's window had it (a desktop chooser).
  // False when the presenter is closed or the pointer is on another screen.
  bool QueryPointer(POINT& screen) const;
  const SPresenterOptions& GetOptions() const;
  // Makes the top-level X window of another program on the display (found by
  // its _NET_WM_PID) a transient window of the window's top-level X window,
  // so that the window manager keeps it above as that window's dialog. False
  // while that program shows no window.
  bool SetTransientForProcess(long processId, HWND owner);
  // Any thread, while the presenter is open: takes the window manager's close
  // requests (WM_DELETE_WINDOW) for one of the presenter's X windows that
  // have come and not been handled, so that WM_CLOSE is not posted for them;
  // true when there was one. For a program whose presenter's thread is held
  // elsewhere for a while (a host's thread in a plug-in's modal dialog, which
  // runs the plug-in's own presenter) and that still ends when its window is
  // closed. Every other event stays for the presenter's thread (Xlib is
  // thread-safe from libX11 1.8 on); a connection the server has closed is
  // left for the presenter's thread to find.
  bool TakeCloseRequest(unsigned long xwindow);
  // The X connection (a Display*), for tests and hosts that share it.
  void* GetDisplay() const;
  bool UsesSharedMemory() const;
  SPresenterStatistics GetStatistics() const;

  // Shows menus, message boxes and file dialogs as windows and waits in modal
  // loops for X input; install it with SetModalProvider or CModalProviderScope.
  IModalProvider& ModalProvider();

  class CImpl;

private:
  std::unique_ptr<CImpl> m_impl;
};

} // namespace Orrin::Platform
