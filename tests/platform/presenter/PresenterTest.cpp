// The X11 presenter under an Xvfb server of the test's own: windows mapped
// and exposed, their pixels on the server, input through the server reaching
// controls, embedding, closing, following sizes both ways.

#include <thread>

#include "tests/platform/presenter/PresenterTestSupport.h"

#include <X11/extensions/XShm.h>

namespace Orrin::Platform::Testing {
namespace {

// Checks one window from the X side: geometry, pixels, title and class are read over the test's
// own connection, then the window is hidden, shown and destroyed to see the X window follow each
// step.
TEST_F(CPresenterTest, AVisibleTopLevelWindowIsMappedWithItsPixelsNameAndClass) {
  CreateControl(WC_BUTTON, "Press", 0, RECT{20, 20, 120, 50}, 1);
  CreateControl(WC_BUTTON, "Box", BS_AUTOCHECKBOX, RECT{20, 70, 120, 90}, 2);
  SetWindowText(m_parent, "Spectrum \xC3\xA9");
  ShowParent();

  const Window window = XOf(m_parent);
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(m_display, window, &attributes));
  EXPECT_EQ(attributes.x, kParentOrigin.x);
  EXPECT_EQ(attributes.y, kParentOrigin.y);
  EXPECT_EQ(attributes.width, kParentWidth);
  EXPECT_EQ(attributes.height, kParentHeight);
  // PumpUntil is needed here because the presenter has to run before its pixels are on the server;
  // a single comparison straight after showing could come too early.
  EXPECT_TRUE(PumpUntil([&] { return DifferingPixels(m_parent) == 0; }));
  // The two bytes C3 A9 are "é" in UTF-8, the encoding _NET_WM_NAME is defined to hold, so the
  // title has to arrive byte for byte.
  EXPECT_EQ(Property(window, "_NET_WM_NAME"), "Spectrum \xC3\xA9");
  XClassHint hint;
  ASSERT_TRUE(XGetClassHint(m_display, window, &hint));
  EXPECT_STREQ(hint.res_name, "orrin");
  EXPECT_STREQ(hint.res_class, "Orrin");
  // XGetClassHint allocates both strings for the caller, and each is freed on its own.
  XFree(hint.res_name);
  XFree(hint.res_class);

  // A hidden window is unmapped, a destroyed one goes.
  ShowWindow(m_parent, SW_HIDE);
  EXPECT_TRUE(PumpUntil([&] { return !IsShown(m_parent); }));
  ShowWindow(m_parent, SW_SHOW);
  EXPECT_TRUE(PumpUntil([&] { return IsShown(m_parent); }));
  DestroyWindow(m_parent);
  // The handle is dead by now and serves just as a key: XOf gives 0 once the presenter has no X
  // window for it.
  EXPECT_TRUE(PumpUntil([&] { return XOf(m_parent) == 0; }));
}

// Damages the window on the server behind the presenter's back, then asks for an Expose. The
// pixels must come back while the window procedure sees no WM_PAINT, which tells a copy put again
// from a repaint.
TEST_F(CPresenterTest, ExposedPartsArePutAgainFromThePresentersCopyWithoutARepaint) {
  CreateControl(WC_BUTTON, "Press", 0, RECT{20, 20, 120, 50}, 1);
  ShowParent();
  const Window window = XOf(m_parent);
  // Something else draws over the window (as an overlapping window would).
  GC gc = XCreateGC(m_display, window, 0, nullptr);
  XSetForeground(m_display, gc, 0xFF00FF);
  XFillRectangle(m_display, window, gc, 0, 0, 200, 100);
  XFreeGC(m_display, gc);
  // The drawing goes over the test's connection; the sync makes sure the server has carried it out
  // before the pixels are compared.
  XSync(m_display, False);
  // Without this check the test could pass with nothing damaged: the later wait for 0 differing
  // pixels would hold from the start.
  ASSERT_GT(DifferingPixels(m_parent), 0);

  // Showing the window may have logged paints of its own; they are dropped so that the last check
  // sees just what the Expose caused.
  Recorder().Clear();
  XClearArea(m_display, window, 0, 0, 200, 100, True); // background None: an Expose only
  EXPECT_TRUE(PumpUntil([&] { return DifferingPixels(m_parent) == 0; }));
  EXPECT_TRUE(Recorder().Find(WM_PAINT).empty());
}

TEST_F(CPresenterTest, AClickThroughTheServerChecksABox) {
  const HWND box = CreateControl(WC_BUTTON, "Box", BS_AUTOCHECKBOX, RECT{20, 70, 120, 90}, 2);
  ShowParent();
  ASSERT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);

  // The point is 30, 80 inside the parent, within the box's rectangle of 20 to 120 across and 70
  // to 90 down.
  ClickAt(POINT{kParentOrigin.x + 30, kParentOrigin.y + 80});
  EXPECT_TRUE(PumpUntil([&] { return SendMessage(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
  // The press and the release together must give one notification, so the whole list is compared
  // and not just searched for BN_CLICKED.
  EXPECT_EQ(Codes(box), std::vector<int>{BN_CLICKED});
  // The box's new look is on the server.
  EXPECT_TRUE(PumpUntil([&] { return DifferingPixels(m_parent) == 0; }));
}

TEST_F(CPresenterTest, AnIdleWindowCostsNoPutAndADrawnRectangleIsPutAlone) {
  ShowParent();
  // One pump first takes care of what showing the window left to do, so that the count taken next
  // is that of an idle window.
  m_presenter.PumpOnce(0);
  const SPresenterStatistics before = m_presenter.GetStatistics();
  for (int i = 0; i < 5; ++i)
    m_presenter.PumpOnce(0);
  EXPECT_EQ(m_presenter.GetStatistics().puts, before.puts);

  const RECT part{10, 20, 40, 30};
  InvalidateRect(m_parent, &part, true);
  m_presenter.PumpOnce(0);
  const SPresenterStatistics after = m_presenter.GetStatistics();
  // The rectangle runs from 10 to 40 and from 20 to 30, so one put of 30 by 10, or 300 pixels, is
  // due. A larger figure would mean that more than the invalid part was sent.
  EXPECT_EQ(after.puts - before.puts, 1u);
  EXPECT_EQ(after.pixelsPut - before.pixelsPut, 30u * 10u);
}

// Reading an empty connection costs as much as the poll that tells: idle
// pumps, waiting or not, read only once something has come.
TEST_F(CPresenterTest, IdlePumpsReadTheConnectionOnlyWhenSomethingCame) {
  ShowParent();
  // These pumps wait a little, to let events still on their way from the showing arrive before the
  // baseline is taken.
  for (int i = 0; i < 3; ++i)
    m_presenter.PumpOnce(10);
  const SPresenterStatistics before = m_presenter.GetStatistics();
  // Both kinds of idle pump are tried, one that returns at once and one that waits a millisecond:
  // neither may touch the connection when nothing is there.
  for (int i = 0; i < 5; ++i) {
    m_presenter.PumpOnce(0);
    m_presenter.PumpOnce(1);
  }
  EXPECT_EQ(m_presenter.GetStatistics().connectionReads, before.connectionReads);

  // A message of no meaning to the presenter, from another client.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = XOf(m_parent);
  event.xclient.message_type = XInternAtom(m_display, "ORRIN_TEST_NOTHING", False);
  event.xclient.format = 32;
  // With an empty event mask the server delivers the event to the client that created the window,
  // here the presenter, whatever events that client selected.
  XSendEvent(m_display, XOf(m_parent), False, NoEventMask, &event);
  XSync(m_display, False);
  m_presenter.PumpOnce(0);
  const SPresenterStatistics after = m_presenter.GetStatistics();
  // One read and one event: the message counts as handled although it has no effect, and the pump
  // does not read a second time to find the connection empty.
  EXPECT_EQ(after.connectionReads - before.connectionReads, 1u);
  EXPECT_EQ(after.eventsHandled - before.eventsHandled, 1u);
}

// The server reads a frame's puts in order: only the last one asks it to say
// when it has read the shared memory, so a frame brings one event back.
TEST_F(CPresenterTest, AFrameOfSeveralPutsBringsOneAnswerFromTheServer) {
  ShowParent();
  ASSERT_TRUE(PumpUntil([&] { return DifferingPixels(m_parent) == 0; }));
  // Answers to the puts of the first showing may still be coming; they are taken in here, or they
  // would be counted against the frame under test.
  for (int i = 0; i < 5; ++i)
    m_presenter.PumpOnce(10);
  const SPresenterStatistics before = m_presenter.GetStatistics();
  // The three parts lie apart from each other, the first two on the same rows but 60 pixels from
  // one another, so they are expected as three puts and not as one.
  for (const RECT& part : {RECT{10, 20, 40, 30}, RECT{100, 20, 120, 30}, RECT{10, 60, 40, 70}})
    InvalidateRect(m_parent, &part, true);
  m_presenter.PumpOnce(0);
  EXPECT_EQ(m_presenter.GetStatistics().puts - before.puts, 3u);
  int major = 0, minor = 0;
  Bool pixmaps = False;
  // The count of puts above holds with or without shared memory; the answers checked below exist
  // just with the extension, so the test stops here when the server lacks it.
  if (!XShmQueryVersion(m_display, &major, &minor, &pixmaps))
    GTEST_SKIP() << "no shared memory: plain puts, no answers";
  EXPECT_TRUE(PumpUntil([&] { return m_presenter.GetStatistics().eventsHandled > before.eventsHandled; }));
  // The wait above ends at the first answer. Pumping on gives a second or third one time to
  // arrive, so that the exact count below would catch it.
  for (int i = 0; i < 5; ++i)
    m_presenter.PumpOnce(10);
  EXPECT_EQ(m_presenter.GetStatistics().eventsHandled - before.eventsHandled, 1u);
  EXPECT_EQ(DifferingPixels(m_parent), 0);
}

TEST_F(CPresenterTest, MovesAreCompressedWheelAndLeaveArriveAndCursorsFollow) {
  const HWND edit = CreateControl(WC_EDIT, "", ES_AUTOHSCROLL, RECT{20, 20, 200, 44}, 3, WS_EX_CLIENTEDGE);
  ShowParent();
  // Reads the cursor the server shows at the moment as its pixels. Comparing such copies tells
  // that the cursor changed without needing to know its shape. The image comes as one block, freed
  // by one XFree.
  auto cursorImage = [&] {
    std::vector<unsigned long> pixels;
    if (XFixesCursorImage* image = XFixesGetCursorImage(m_display)) {
      pixels.assign(image->pixels, image->pixels + std::size_t(image->width) * image->height);
      XFree(image);
    }
    return pixels;
  };
  // Over the parent (whose class names no cursor): the arrow set here, in
  // place of the server's own cursor. (The server takes the presenter's
  // requests in its own time: the test waits for them.)
  const std::vector<unsigned long> initial = cursorImage();
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  // Screen -1 stands for the one the pointer is on; the coordinates are the screen's, so the
  // parent's origin is added.
  XTestFakeMotionEvent(m_display, -1, kParentOrigin.x + 250, kParentOrigin.y + 150, CurrentTime);
  XSync(m_display, False);
  ASSERT_TRUE(PumpUntil([&] {
    POINT point;
    return GetCursorPos(&point) && point.x == kParentOrigin.x + 250;
  }));
  ASSERT_TRUE(PumpUntil([&] { return cursorImage() != initial; }));
  const std::vector<unsigned long> arrow = cursorImage();

  // A run of moves is handled as its last one.
  Recorder().Clear();
  // The moves go from 221 to 240 across in the parent. The sync after the loop has the server take
  // all of them before the presenter is pumped, so they wait together and can be compressed.
  for (int i = 1; i <= 20; ++i)
    XTestFakeMotionEvent(m_display, -1, kParentOrigin.x + 220 + i, kParentOrigin.y + 120, CurrentTime);
  XSync(m_display, False);
  ASSERT_TRUE(PumpUntil([&] {
    POINT point;
    return GetCursorPos(&point) && point.x == kParentOrigin.x + 240;
  }));
  const std::vector<SLoggedMessage> moves = Recorder().Find(WM_MOUSEMOVE, m_parent);
  ASSERT_FALSE(moves.empty());
  // How many moves get through depends on how the events come in, so the test asks for fewer than
  // the 20 sent and for the last position, not for exactly one message.
  EXPECT_LT(moves.size(), 20u);
  EXPECT_EQ(GET_X_LPARAM(moves.back().lParam), 240);
  // Over the edit box: its I-beam.
  XTestFakeMotionEvent(m_display, -1, kParentOrigin.x + 60, kParentOrigin.y + 30, CurrentTime);
  XSync(m_display, False);
  ASSERT_TRUE(PumpUntil([&] {
    POINT point;
    return GetCursorPos(&point) && point.x == kParentOrigin.x + 60;
  }));
  EXPECT_TRUE(PumpUntil([&] { return cursorImage() != arrow; }));

  // The wheel goes to the focus window (the box passes it to its parent).
  SetFocus(edit);
  Recorder().Clear();
  // X has no wheel messages: a notch down is a press and release of button 5, and the pair must
  // give one step of -WHEEL_DELTA.
  XTestFakeButtonEvent(m_display, 5, True, CurrentTime);
  XTestFakeButtonEvent(m_display, 5, False, CurrentTime);
  XSync(m_display, False);
  ASSERT_TRUE(PumpUntil([&] { return !Recorder().Find(WM_MOUSEWHEEL, m_parent).empty(); }));
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(Recorder().Find(WM_MOUSEWHEEL, m_parent).front().wParam), -WHEEL_DELTA);

  // Leaving the X window leaves the window.
  TRACKMOUSEEVENT track;
  // WM_MOUSELEAVE is sent just to a window that has asked for it, and each request is good for one
  // leave, so it is made right before the pointer goes.
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = m_parent;
  ASSERT_TRUE(TrackMouseEvent(&track));
  XTestFakeMotionEvent(m_display, -1, 5, 5, CurrentTime);
  XSync(m_display, False);
  EXPECT_TRUE(PumpUntil([&] { return !Recorder().Find(WM_MOUSELEAVE, m_parent).empty(); }));
}

TEST_F(CPresenterTest, TypedKeysReachTheFocusedEditBox) {
  const HWND edit = CreateControl(WC_EDIT, "", ES_AUTOHSCROLL, RECT{20, 20, 200, 44}, 3, WS_EX_CLIENTEDGE);
  ShowParent();
  SetFocus(edit);
  // Two focuses are involved: the server sends keys to the X window with the input focus, while
  // SetFocus above decides which control gets them. The X window must already be viewable, or the
  // server refuses this request.
  XSetInputFocus(m_display, XOf(m_parent), RevertToParent, CurrentTime);
  XSync(m_display, False);
  // Letters are typed as keys with or without Shift, so h with Shift has to come out as "H" and 1
  // with Shift as "!".
  auto type = [&](KeySym symbol, bool shift) { PressKey(m_display, symbol, shift); };
  type(XK_h, true);
  type(XK_i, false);
  type(XK_1, true);
  XSync(m_display, False);
  auto text = [&] {
    char buffer[64] = {};
    GetWindowText(edit, buffer, int(sizeof(buffer)));
    return std::string(buffer);
  };
  EXPECT_TRUE(PumpUntil([&] { return text() == "Hi!"; })) << text();
  type(XK_BackSpace, false);
  XSync(m_display, False);
  EXPECT_TRUE(PumpUntil([&] { return text() == "Hi"; })) << text();
}

TEST_F(CPresenterTest, TextNoKeyOfTheWindowSystemGivesArrivesAsItsCharacters) {
  const HWND edit = CreateControl(WC_EDIT, "", ES_AUTOHSCROLL, RECT{20, 20, 200, 44}, 3, WS_EX_CLIENTEDGE);
  ShowParent();
  SetFocus(edit);
  XSetInputFocus(m_display, XOf(m_parent), RevertToParent, CurrentTime);
  // A key of its own for "é" (as another keyboard layout would have one).
  int first = 0, last = 0;
  XDisplayKeycodes(m_display, &first, &last);
  int perCode = 0;
  KeySym* map = XGetKeyboardMapping(m_display, KeyCode(first), last - first + 1, &perCode);
  KeyCode spare = 0;
  // The mapping holds perCode symbols for each key code, starting at the first code: with codes
  // from 8 and 7 symbols each, code 10 has entries 14 to 20. Searching from the top, the loop
  // stops at the first code whose entries are all NoSymbol.
  for (int code = last; code >= first && !spare; --code) {
    bool unused = true;
    for (int i = 0; i < perCode; ++i)
      unused = unused && map[(code - first) * perCode + i] == NoSymbol;
    if (unused)
      spare = KeyCode(code);
  }
  XFree(map);
  // Key codes of X start at 8, so 0 can stand for "none found".
  ASSERT_NE(spare, 0);
  KeySym accented = XK_eacute;
  XChangeKeyboardMapping(m_display, spare, 1, &accented, 1);
  // (The server tells every client of the new mapping before the key.)
  XTestFakeKeyEvent(m_display, spare, True, CurrentTime);
  XTestFakeKeyEvent(m_display, spare, False, CurrentTime);
  XSync(m_display, False);
  auto text = [&] {
    char buffer[64] = {};
    GetWindowText(edit, buffer, int(sizeof(buffer)));
    return std::string(buffer);
  };
  EXPECT_TRUE(PumpUntil([&] { return text() == "\xC3\xA9"; })) << text();
}

TEST_F(CPresenterTest, AWindowEmbeddedUnderAForeignWindowIsItsChild) {
  const Window host = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 10, 10, 400, 300, 0, 0, 0);
  XMapWindow(m_display, host);
  // The host is made over the test's connection. The presenter talks to the server over another,
  // so the window must exist there before Embed is given its number.
  XSync(m_display, False);
  const HWND editor = CreateTop(RECT{0, 0, 240, 160}, WS_POPUP);
  m_windows.push_back(editor);
  // A refused Embed must leave the editor usable, as the next line embeds the same window.
  EXPECT_FALSE(m_presenter.Embed(editor, 0x7FFFFFF)); // no such X window
  ASSERT_TRUE(m_presenter.Embed(editor, host));
  ShowWindow(editor, SW_SHOW);
  ASSERT_TRUE(PumpUntil([&] { return IsShown(editor); }));
  m_presenter.PumpOnce(0);

  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  ASSERT_TRUE(XQueryTree(m_display, XOf(editor), &root, &parent, &children, &count));
  if (children)
    XFree(children);
  EXPECT_EQ(parent, host);
  EXPECT_TRUE(PumpUntil([&] { return DifferingPixels(editor) == 0; }));
  // The pointer tells where the host put it: the window's screen position
  // follows (popups open at true places).
  XTestFakeMotionEvent(m_display, -1, 10 + 30, 10 + 30, CurrentTime);
  XSync(m_display, False);
  RECT rect;
  EXPECT_TRUE(PumpUntil([&] { return GetWindowRect(editor, &rect) && rect.left == 10 && rect.top == 10; }));
  POINT point;
  EXPECT_TRUE(GetCursorPos(&point));
  EXPECT_EQ(point.x, 40);
  // The host's window goes, and takes ours along: the window stays, unshown.
  XDestroyWindow(m_display, host);
  XSync(m_display, False);
  EXPECT_TRUE(PumpUntil([&] { return XOf(editor) == 0; }));
  EXPECT_TRUE(IsWindow(editor));
}

TEST_F(CPresenterTest, AMessagePostedFromAnotherThreadWakesAWaitingPump) {
  ShowParent();
  constexpr UINT kPing = WM_USER + 7;
  // A plain bool will do: a posted message is handled on the window's own thread, the one pumping
  // here, and the posting thread never touches the flag.
  bool handled = false;
  Recorder().SetHandler(m_parent, [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == kPing)
      handled = true;
    return std::nullopt;
  });
  const HWND parent = m_parent;
  std::thread poster([parent] { PostMessage(parent, kPing, 0, 0); });
  // A pump that would wait a minute returns once the message is handled.
  const auto start = std::chrono::steady_clock::now();
  // A pump that is not woken would return after its 60 seconds, past the limit of 30, and the last
  // check would fail. The loop allows for pumps that return early for something else.
  while (!handled && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
    m_presenter.PumpOnce(60000);
  // A thread must be joined before its object goes out of scope, or the program is terminated.
  poster.join();
  EXPECT_TRUE(handled);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(CPresenterTest, RunningStopsAtTheTimeAtAQuitWhichStaysAndWhenClosed) {
  ShowParent();
  EXPECT_EQ(m_presenter.RunFor(0.02, m_parent), EPresenterStop::kTimeOut);
  PostQuitMessage(3);
  // RunFor must report the quit without using it up: GetMessage below still finds it, returns
  // false for it and gives the exit code 3.
  EXPECT_EQ(m_presenter.RunFor(30, m_parent), EPresenterStop::kQuit);
  MSG message;
  EXPECT_FALSE(GetMessage(&message, nullptr, 0, 0));
  EXPECT_EQ(message.wParam, 3u);
  m_presenter.Close();
  // The window still exists when the presenter is closed, so the reason reported has to be the
  // lost display and not a closed window.
  EXPECT_EQ(m_presenter.RunUntilClosed(m_parent), EPresenterStop::kDisplayLost);
  EXPECT_FALSE(m_presenter.PumpOnce(0));
}

TEST_F(CPresenterTest, TheWindowManagersCloseRequestClosesTheWindow) {
  ShowParent();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = XOf(m_parent);
  event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  // A close request is a WM_PROTOCOLS message whose first item names WM_DELETE_WINDOW and whose
  // second is a time. It asks the client to close and destroys nothing by itself.
  event.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(m_display, XOf(m_parent), False, NoEventMask, &event);
  XSync(m_display, False);
  EXPECT_EQ(m_presenter.RunUntilClosed(m_parent), EPresenterStop::kClosed);
  EXPECT_FALSE(IsWindow(m_parent));
  EXPECT_TRUE(PumpUntil([&] { return XOf(m_parent) == 0; }));
}

TEST_F(CPresenterTest, SizesFollowEachOtherBothWays) {
  ShowParent();
  // The window system sizes the window: the X window follows.
  SetWindowPos(m_parent, nullptr, 0, 0, 400, 260, SWP_NOMOVE | SWP_NOZORDER);
  XWindowAttributes attributes;
  EXPECT_TRUE(PumpUntil([&] {
    XGetWindowAttributes(m_display, XOf(m_parent), &attributes);
    return attributes.width == 400 && attributes.height == 260;
  }));
  EXPECT_TRUE(PumpUntil([&] { return DifferingPixels(m_parent) == 0; }));
  // The X window is sized (as by a window manager): the window follows.
  XMoveResizeWindow(m_display, XOf(m_parent), 150, 120, 300, 220);
  XSync(m_display, False);
  RECT rect;
  EXPECT_TRUE(PumpUntil([&] {
    GetWindowRect(m_parent, &rect);
    return rect.left == 150 && rect.top == 120 && rect.right == 450 && rect.bottom == 340;
  })) << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
  EXPECT_TRUE(PumpUntil([&] { return DifferingPixels(m_parent) == 0; }));
  // Without a sizing frame the size is fixed for the window manager.
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(m_display, XOf(m_parent), &hints, &supplied));
  // A fixed size is told as a smallest and a largest size that are equal. They must be those of
  // the latest size, 300 by 220; hints left from an earlier one would hold the window to that.
  EXPECT_TRUE(hints.flags & PMaxSize);
  EXPECT_EQ(hints.max_width, 300);
  EXPECT_EQ(hints.min_height, 220);
}

TEST_F(CPresenterTest, ACaptionedWindowShowsItsClientAreaAsADialogOfItsOwner) {
  ShowParent();
  // The 200 by 120 asked for include the caption. The X window has just the client area, since
  // drawing a title bar is the window manager's part, so its size is compared with the client
  // rectangle below.
  const HWND dialog = CreateWindowEx(0, m_parentClass.Name(), "Settings", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                     150, 150, 200, 120, m_parent, nullptr, nullptr, nullptr);
  m_windows.push_back(dialog);
  ShowWindow(dialog, SW_SHOW);
  ASSERT_TRUE(PumpUntil([&] { return IsShown(dialog); }));
  RECT client;
  GetClientRect(dialog, &client);
  XWindowAttributes attributes;
  XGetWindowAttributes(m_display, XOf(dialog), &attributes);
  EXPECT_EQ(attributes.width, client.right);
  EXPECT_EQ(attributes.height, client.bottom);
  Window owner = 0;
  ASSERT_TRUE(XGetTransientForHint(m_display, XOf(dialog), &owner));
  EXPECT_EQ(owner, XOf(m_parent));
}

TEST_F(CPresenterTest, AnOpenDropDownListIsAnOverrideRedirectWindowHoldingTheGrab) {
  const HWND combo = CreateControl(WC_COMBOBOX, "", CBS_DROPDOWNLIST, RECT{20, 20, 160, 44}, 4);
  for (const char* item : {"Linear", "Logarithmic", "Octaves"})
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  ShowParent();
  ClickAt(POINT{kParentOrigin.x + 60, kParentOrigin.y + 30});
  HWND list = nullptr;
  // The list is known by its capture: the click has worked once the capture is held by a window
  // whose root is not the parent and that root is shown.
  ASSERT_TRUE(PumpUntil([&] {
    list = GetCapture();
    return list && GetAncestor(list, GA_ROOT) != m_parent && IsShown(GetAncestor(list, GA_ROOT));
  }));
  const HWND popup = GetAncestor(list, GA_ROOT);
  XWindowAttributes attributes;
  XGetWindowAttributes(m_display, XOf(popup), &attributes);
  EXPECT_TRUE(attributes.override_redirect);
  // Another client cannot take the pointer while the list holds it (which
  // the list takes once the presenter has heard that the server shows it).
  const Window other = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 10, 10, 0, 0, 0);
  XMapWindow(m_display, other);
  XSync(m_display, False);
  const auto otherGrab = [&] {
    const int status =
        XGrabPointer(m_display, other, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    // A grab that succeeds is given back at once; kept, it would stop the list from ever getting
    // the pointer while the test asks again.
    if (status == GrabSuccess)
      XUngrabPointer(m_display, CurrentTime);
    XSync(m_display, False);
    return status;
  };
  EXPECT_TRUE(PumpUntil([&] { return otherGrab() == AlreadyGrabbed; }));
  // Choosing the second item through the server.
  RECT listRect;
  GetWindowRect(popup, &listRect);
  const int itemHeight = int(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
  // One item's height and a half reaches the middle of the second row: with items 16 high, 16 + 8
  // + 1 = 25, which lies in it even if a thin border shifts the rows by a pixel.
  ClickAt(POINT{listRect.left + 10, listRect.top + itemHeight + itemHeight / 2 + 1});
  EXPECT_TRUE(PumpUntil([&] { return SendMessage(combo, CB_GETCURSEL, 0, 0) == 1; }));
  // Either way of closing will do, the popup's X window destroyed or just unmapped.
  EXPECT_TRUE(PumpUntil([&] { return XOf(popup) == 0 || !IsShown(popup); }));
  EXPECT_EQ(XGrabPointer(m_display, other, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                         CurrentTime),
            GrabSuccess);
  XUngrabPointer(m_display, CurrentTime);
}

TEST_F(CPresenterTest, ALayeredWindowGetsItsOpacityAsPremultipliedAlphaOnAThirtyTwoBitVisual) {
  XVisualInfo info;
  if (!XMatchVisualInfo(m_display, DefaultScreen(m_display), 32, TrueColor, &info))
    GTEST_SKIP() << "the server offers no 32-bit visual";
  const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // The window has no content of its own: the red brush of its class fills it, so one pixel is
  // enough to judge the whole.
  CTestClass redClass(0, red);
  const HWND layered = CreateWindowEx(WS_EX_LAYERED, redClass.Name(), "", WS_POPUP, 500, 400, 40, 30, nullptr,
                                      nullptr, nullptr, nullptr);
  m_windows.push_back(layered);
  ASSERT_TRUE(SetLayeredWindowAttributes(layered, 0, 128, LWA_ALPHA));
  ShowWindow(layered, SW_SHOWNA);
  ASSERT_TRUE(PumpUntil([&] { return IsShown(layered); }));
  XWindowAttributes attributes;
  XGetWindowAttributes(m_display, XOf(layered), &attributes);
  EXPECT_EQ(attributes.depth, 32);
  auto pixel = [&] {
    // Takes the single pixel at the middle of the 40 by 30 window.
    XImage* image = XGetImage(m_display, XOf(layered), 20, 15, 1, 1, AllPlanes, ZPixmap);
    const unsigned long value = image ? XGetPixel(image, 0, 0) : 0;
    if (image)
      XDestroyImage(image);
    return value;
  };
  // Alpha 128 and red 128 (premultiplied), wherever the channels lie.
  EXPECT_TRUE(PumpUntil([&] {
    const unsigned long value = pixel();
    // X names masks for red, green and blue alone; alpha is what remains of the 32 bits,
    // 0xFF000000 when the colours fill the lower 24.
    const unsigned long alphaMask = 0xFFFFFFFFul & ~(info.red_mask | info.green_mask | info.blue_mask);
    auto channel = [&](unsigned long mask) {
      int shift = 0;
      // Finds how far the channel is from bit 0: a mask of 0xFF0000 is shifted 16 times, so the
      // value's bits 16 to 23 are taken.
      while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
      }
      return int((value >> shift) & 0xFF);
    };
    // Premultiplied means the colour is scaled by the opacity: 255 * 128 / 255 = 128 for red, and
    // green stays 0. Red at 255 would show that just the alpha had been set.
    return channel(alphaMask) == 128 && channel(info.red_mask) == 128 && channel(info.green_mask) == 0;
  })) << std::hex << pixel();
  // The window goes first and the presenter is pumped until it has nothing left to do, since the
  // brush deleted last is the one the window is painted with.
  DestroyWindow(layered);
  PumpUntilIdle();
  DeleteObject(red);
}

// The same presenter on a 32-bit visual (with alpha), also for a layered
// window with an opacity.
class CPresenterArgbTest : public CPresenterTest {
protected:
  bool PreferArgb() const override { return true; }
};

TEST_F(CPresenterArgbTest, PixelsOnAThirtyTwoBitVisualMatch) {
  XVisualInfo info;
  if (!XMatchVisualInfo(m_display, DefaultScreen(m_display), 32, TrueColor, &info))
    GTEST_SKIP() << "the server offers no 32-bit visual";
  CreateControl(WC_BUTTON, "Press", 0, RECT{20, 20, 120, 50}, 1);
  ShowParent();
  XWindowAttributes attributes;
  XGetWindowAttributes(m_display, XOf(m_parent), &attributes);
  // The depth is checked first, as matching pixels on an ordinary 24-bit visual would prove
  // nothing about this case.
  EXPECT_EQ(attributes.depth, 32);
  EXPECT_TRUE(PumpUntil([&] { return DifferingPixels(m_parent) == 0; }));
}

} // namespace
} // namespace Orrin::Platform::Testing
