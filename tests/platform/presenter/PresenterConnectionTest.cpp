// The presenter when its X connection is lost (the server ends, another
// client kills ours) and when other programs destroy the X windows it shows
// or watches: the process goes on, the presenter says what happened, and the
// modal services it shows end.

#include <atomic>
#include <thread>

#include "platform/gui/CommonDialogs.h"
#include "platform/gui/Menus.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "tests/platform/presenter/PresenterTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

class CPresenterConnectionTest : public CPresenterTest {
protected:
  // The test's own connection goes first: the default handlers of Xlib would
  // end the test program with it.
  void StopServer() {
    if (m_display)
      XCloseDisplay(m_display);
    m_display = nullptr;
    m_server->Stop();
  }

  // Pumps until the presenter says it is closed (a few pumps at most).
  bool PumpUntilLost() {
    for (int i = 0; i < 500; ++i)
      if (!m_presenter.PumpOnce(10))
        return true;
    return false;
  }

  void ExpectLost() {
    EXPECT_FALSE(m_presenter.IsOpen());
    EXPECT_EQ(m_presenter.GetError(), "the connection to the X display \"" + m_server->Display() + "\" was lost");
    // The windows stay; the presenter stays closed until opened again.
    EXPECT_TRUE(IsWindow(m_parent));
    EXPECT_FALSE(m_presenter.PumpOnce(0));
    EXPECT_EQ(m_presenter.RunUntilClosed(m_parent), EPresenterStop::kDisplayLost);
    EXPECT_EQ(m_presenter.GetXWindow(m_parent), 0u);
    m_presenter.Close();
  }
};

TEST_F(CPresenterConnectionTest, TheServerEndingClosesThePresenterAndTheProgramGoesOn) {
  ShowParent();
  // Something left to put when the connection goes.
  InvalidateRect(m_parent, nullptr, true);
  StopServer();
  ASSERT_TRUE(PumpUntilLost());
  ExpectLost();
  // A new server: the presenter opens and shows again.
  m_server = std::make_unique<CXvfbServer>();
  SPresenterOptions options;
  options.display = m_server->Display();
  ASSERT_TRUE(m_presenter.Open(options)) << m_presenter.GetError();
  m_display = XOpenDisplay(m_server->Display().c_str());
  ASSERT_NE(m_display, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return IsShown(m_parent); }));
}

TEST_F(CPresenterConnectionTest, AClientKilledByAnotherIsALostConnection) {
  ShowParent();
  // The pointer is over the window, without a cursor; the client is killed,
  // and then the program sets the arrow: the presenter makes its first font
  // cursor on a connection already gone. Xlib's cursor set-up then reads no
  // extension codes from a reply that never came (it once did, and said
  // "ignoring invalid extension event" on stderr).
  SetCursor(nullptr);
  XTestFakeMotionEvent(m_display, -1, kParentOrigin.x + 50, kParentOrigin.y + 50, CurrentTime);
  XSync(m_display, False);
  ASSERT_TRUE(PumpUntil([&] {
    POINT point;
    return GetCursorPos(&point) && point.x == kParentOrigin.x + 50;
  }));
  m_presenter.PumpOnce(0);
  // Between the presenter's reading and its drawing (a timer of the
  // program's), as a kill can come at any moment.
  static Display* s_killer;
  static Window s_killed;
  s_killer = m_display;
  s_killed = XOf(m_parent);
  SetOneShotTimer(m_parent, 1, 0, [](HWND, UINT, UINT_PTR, std::uint32_t) {
    XKillClient(s_killer, s_killed);
    XSync(s_killer, False);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
  });
  m_clock.AdvanceMilliseconds(1);
  testing::internal::CaptureStderr();
  const bool lost = PumpUntilLost();
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(lost);
  EXPECT_EQ(said.find("extension event"), std::string::npos) << said;
  ExpectLost();
  // The server and other clients go on.
  Window root = 0;
  int x = 0, y = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  EXPECT_TRUE(XGetGeometry(m_display, DefaultRootWindow(m_display), &root, &x, &y, &width, &height, &border, &depth));
}

// Menus, message boxes, file dialogs and modal loops waiting for the user end
// when the connection goes (as dismissed), and the call returns.
TEST_F(CPresenterConnectionTest, WhatWaitsForTheUserEndsWithTheConnection) {
  const CModalProviderScope scope(m_presenter.ModalProvider());
  ShowParent();
  const HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 5, "Freeze");
  const std::string display = m_server->Display();
  // The user's client waits until a box, a menu or a dialog shows, then ends
  // the server.
  std::atomic<bool> answered{false};
  std::thread user([&] {
    Display* look = XOpenDisplay(display.c_str());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool shown = false;
    while (look && !shown && std::chrono::steady_clock::now() < end) {
      Window root = 0, parent = 0;
      Window* children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(look, DefaultRootWindow(look), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
          XWindowAttributes attributes;
          // The parent window is 320 x 200; the box, menu or dialog is not.
          if (XGetWindowAttributes(look, children[i], &attributes) && attributes.map_state == IsViewable &&
              attributes.width != kParentWidth)
            shown = true;
        }
        if (children)
          XFree(children);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (look)
      XCloseDisplay(look);
    m_server->Stop();
    // Had the call not returned, it would wait for ever: the test fails then.
    for (int i = 0; i < 1000 && !answered; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!answered)
      PostMessage(GetActiveWindow(), WM_CLOSE, 0, 0);
  });
  XCloseDisplay(m_display);
  m_display = nullptr;
  const int answer = MessageBox(m_parent, "Keep the changes?", "Question", MB_YESNOCANCEL);
  answered = true;
  user.join();
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_FALSE(m_presenter.IsOpen());
  // Without the connection the provider answers as the headless one does.
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, m_parent, nullptr), 0);
  EXPECT_EQ(MessageBox(m_parent, "Sure?", "Question", MB_YESNO | MB_DEFBUTTON2), IDNO);
  DestroyMenu(menu);
  ExpectLost();
}

// An editor embedded in a host's window: when another program destroys that
// window (or the host ends, which takes it along), the menus, message boxes
// and dialogs of the editor end as dismissed (nobody can answer them now), also
// those of its dialogs, and the call returns.
TEST_F(CPresenterConnectionTest, WhatWaitsForTheUserEndsWhenTheHostsWindowAroundItGoes) {
  enum class EShown { kMenu, kMessageBox, kDialog, kDialogsMenu };
  const CModalProviderScope scope(m_presenter.ModalProvider());
  for (const EShown shown : {EShown::kMenu, EShown::kMessageBox, EShown::kDialog, EShown::kDialogsMenu}) {
    SCOPED_TRACE(int(shown));
    const Window host = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 10, 10, 400, 300, 0, 0, 0);
    XMapWindow(m_display, host);
    XSync(m_display, False);
    const HWND editor = CreateTop(RECT{0, 0, 240, 160}, WS_POPUP);
    m_windows.push_back(editor);
    ASSERT_TRUE(m_presenter.Embed(editor, host));
    ShowWindow(editor, SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return IsShown(editor); }));
    const HWND button = CreateControl(WC_BUTTON, "Menu", BS_PUSHBUTTON, RECT{10, 10, 90, 40}, 1, 0, editor);
    ASSERT_NE(button, nullptr);
    const HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 5, "Freeze");

    // The user's client waits until the menu, box or dialog shows (the
    // dialog's menu: a second window), then destroys the host's window.
    const std::string display = m_server->Display();
    const unsigned int windows = shown == EShown::kDialogsMenu ? 2 : 1;
    std::atomic<bool> answered{false}, waitedInVain{false};
    std::thread user([&] {
      Display* look = XOpenDisplay(display.c_str());
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      for (unsigned int viewable = 0; look && viewable < windows && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(look, DefaultRootWindow(look), &root, &parent, &children, &count))
          continue;
        viewable = 0;
        for (unsigned int i = 0; i < count; ++i) {
          XWindowAttributes attributes;
          if (children[i] != host && XGetWindowAttributes(look, children[i], &attributes) &&
              attributes.map_state == IsViewable && attributes.width != kParentWidth)
            ++viewable;
        }
        if (children)
          XFree(children);
      }
      if (look) {
        XDestroyWindow(look, host);
        XCloseDisplay(look);
      }
      // Had the call not returned, it would wait for ever: the test fails then.
      for (int i = 0; i < 500 && !answered; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!answered) {
        waitedInVain = true;
        CancelModalServices();
      }
    });
    int answer = -1;
    HWND dialog = nullptr;
    switch (shown) {
    case EShown::kMenu: answer = TrackPopupMenu(menu, TPM_RETURNCMD, 50, 50, 0, button, nullptr); break;
    case EShown::kMessageBox: answer = MessageBox(button, "Keep the changes?", "Question", MB_YESNOCANCEL); break;
    case EShown::kDialog:
    case EShown::kDialogsMenu:
      dialog = CreateWindowEx(0, m_parentClass.Name(), "Settings", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 40, 200,
                              120, editor, nullptr, nullptr, nullptr);
      ASSERT_NE(dialog, nullptr);
      if (shown == EShown::kDialogsMenu)
        PostMessage(dialog, WM_USER, 0, 0);
      Recorder().SetHandler(dialog, [&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_USER)
          answer = TrackPopupMenu(menu, TPM_RETURNCMD, 60, 60, 0, window, nullptr);
        return std::nullopt;
      });
      EXPECT_TRUE(RunModalLoop(dialog));
      if (shown == EShown::kDialog)
        answer = 0;
      break;
    }
    answered = true;
    user.join();
    EXPECT_FALSE(waitedInVain);
    EXPECT_EQ(answer, shown == EShown::kMessageBox ? IDCANCEL : 0);
    EXPECT_FALSE(dialog && IsWindow(dialog));
    EXPECT_TRUE(PumpUntil([&] { return m_presenter.IsXWindowLost(editor); }));
    EXPECT_TRUE(IsWindow(editor));
    EXPECT_TRUE(m_presenter.IsOpen());
    DestroyMenu(menu);
  }
}

// A host's window around an editor: its end, and that of the editor in it.
TEST_F(CPresenterConnectionTest, AWatchedWindowTellsWhenItOrAWindowInItIsDestroyed) {
  ShowParent();
  EXPECT_FALSE(m_presenter.WatchXWindow(0x7FFFFFF)); // no such X window
  const Window host = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 10, 10, 400, 300, 0, 0, 0);
  const Window editor = XCreateSimpleWindow(m_display, host, 0, 0, 200, 100, 0, 0, 0);
  XMapWindow(m_display, host);
  XSync(m_display, False);
  ASSERT_TRUE(m_presenter.WatchXWindow(host));
  m_presenter.PumpOnce(0);
  // Changes inside it are not an end.
  XMapWindow(m_display, editor);
  XMoveResizeWindow(m_display, editor, 5, 5, 150, 90);
  XSync(m_display, False);
  for (int i = 0; i < 20; ++i)
    m_presenter.PumpOnce(10);
  EXPECT_FALSE(m_presenter.IsXWindowGone(host));
  XDestroyWindow(m_display, editor);
  XSync(m_display, False);
  EXPECT_TRUE(PumpUntil([&] { return m_presenter.IsXWindowGone(host); }));

  // The window itself.
  const Window other = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 10, 10, 100, 100, 0, 0, 0);
  XSync(m_display, False);
  ASSERT_TRUE(m_presenter.WatchXWindow(other));
  EXPECT_FALSE(m_presenter.IsXWindowGone(other));
  XDestroyWindow(m_display, other);
  XSync(m_display, False);
  EXPECT_TRUE(PumpUntil([&] { return m_presenter.IsXWindowGone(other); }));
  XDestroyWindow(m_display, host);
}

// The presenter's own window holding another client's window (a host's window
// holding the plug-in's editor): what happens to the child leaves the
// presenter's window as it is; the child's end, or the window's own, shows.
TEST_F(CPresenterConnectionTest, AWatchedWindowOfThePresentersOwnKeepsShowing) {
  ShowParent();
  const Window window = XOf(m_parent);
  const Window editor = XCreateSimpleWindow(m_display, window, 0, 0, 100, 60, 0, 0, 0x00FF00);
  XSync(m_display, False);
  ASSERT_TRUE(m_presenter.WatchXWindow(window));
  XMapWindow(m_display, editor);
  XMoveResizeWindow(m_display, editor, 10, 10, 50, 30);
  XUnmapWindow(m_display, editor);
  XSync(m_display, False);
  for (int i = 0; i < 20; ++i)
    m_presenter.PumpOnce(10);
  RECT rect;
  ASSERT_TRUE(GetWindowRect(m_parent, &rect));
  EXPECT_EQ(rect.right - rect.left, kParentWidth);
  EXPECT_EQ(rect.bottom - rect.top, kParentHeight);
  EXPECT_FALSE(m_presenter.IsXWindowGone(window));
  // Still presented: a change is put.
  InvalidateRect(m_parent, nullptr, true);
  EXPECT_TRUE(PumpUntil([&] { return DifferingPixels(m_parent) == 0; }));
  XDestroyWindow(m_display, editor);
  XSync(m_display, False);
  EXPECT_TRUE(PumpUntil([&] { return m_presenter.IsXWindowGone(window); }));

  // Another program destroys the presenter's window itself: the window stays,
  // unshown, and the watch tells.
  const HWND top = CreateTop(RECT{50, 50, 250, 150}, WS_POPUP | WS_VISIBLE);
  m_windows.push_back(top);
  ASSERT_TRUE(PumpUntil([&] { return IsShown(top); }));
  const Window topWindow = XOf(top);
  ASSERT_TRUE(m_presenter.WatchXWindow(topWindow));
  XDestroyWindow(m_display, topWindow);
  XSync(m_display, False);
  EXPECT_TRUE(PumpUntil([&] { return m_presenter.IsXWindowGone(topWindow); }));
  EXPECT_TRUE(IsWindow(top));
  EXPECT_TRUE(m_presenter.IsOpen());
}

} // namespace
} // namespace Orrin::Platform::Testing
