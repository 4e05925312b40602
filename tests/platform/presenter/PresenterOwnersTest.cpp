// The presenter among other programs' windows: owned windows transient for
// the top-level window that holds their owner (a host's, for an embedded
// editor), a click on a disabled window bringing up the window it waits for,
// keys reaching an embedded window wherever the pointer is (and those it
// does not use, by key or by character, going on to the host's window with
// their releases, also from an open menu), a window manager's close request
// taken from another thread, and pop-ups kept on the monitor of the pointer.

#include <atomic>
#include <functional>
#include <thread>
#include <tuple>

#include "platform/gui/ModalServices.h"
#include "tests/platform/presenter/PresenterTestSupport.h"
#include "tests/platform/presenter/XMonitors.h"
#include "tests/platform/presenter/XTestInput.h"
#include "tests/platform/presenter/XWindowManager.h"

namespace Orrin::Platform::Testing {
namespace {

class CPresenterOwnersTest : public CPresenterTest {
protected:
  void SetUp() override {
    CPresenterTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ShowParent();
  }

  void TearDown() override {
    if (m_display)
      for (const Window host : m_hosts)
        XDestroyWindow(m_display, host);
    CPresenterTest::TearDown();
  }

  // A window of another program (the test's client), shown: at the top level,
  // or inside a window of its own.
  Window MakeHost(RECT rect, Window parent = 0) {
    const Window host = XCreateSimpleWindow(m_display, parent ? parent : DefaultRootWindow(m_display),
                                            rect.left, rect.top, unsigned(rect.right - rect.left),
                                            unsigned(rect.bottom - rect.top), 0, 0, 0x203040);
    XMapWindow(m_display, host);
    XSync(m_display, False);
    if (!parent)
      m_hosts.push_back(host);
    return host;
  }

  // A window of ours shown inside a host's X window.
  HWND EmbedEditor(Window host, int width, int height) {
    const HWND editor = CreateTop(RECT{0, 0, width, height}, WS_POPUP);
    EXPECT_TRUE(m_presenter.Embed(editor, host));
    ShowWindow(editor, SW_SHOW);
    EXPECT_TRUE(PumpUntil([&] { return IsShown(editor); }));
    return editor;
  }

  // A view of an embedded editor, with the keys (the editor clicked): it
  // passes on the plain keys and the characters it does not use to the
  // editor, as the toolkit's windows do, and keeps those that `uses` takes.
  HWND MakeKeyView(HWND editor, std::function<bool(UINT message, WPARAM key)> uses = nullptr) {
    const HWND view = CreateChild(editor, RECT{10, 10, 200, 150});
    Recorder().SetHandler(
        view, [editor, uses](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
          if (uses && uses(message, wParam))
            return 0;
          if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR) {
            PostMessage(editor, message, wParam, lParam);
            return 0;
          }
          return std::nullopt;
        });
    ClickXWindow(m_display, XOf(editor), 250, 180);
    if (PumpUntil([&] { return FocusWindow() == XOf(editor); }))
      SetFocus(view);
    return view;
  }

  // Types a key where the keys are (with Shift, Ctrl or Alt held, or alone),
  // waits until its last release has been through the view, and gives what
  // the host's window got.
  std::vector<std::pair<int, KeySym>> TypeForHost(Window host, HWND view, KeySym modifier, KeySym key) {
    Recorder().Clear();
    TypeXKeyWith(m_display, modifier, key);
    const WPARAM last = modifier == XK_Shift_L     ? WPARAM(VK_SHIFT)
                        : modifier == XK_Control_L ? WPARAM(VK_CONTROL)
                        : modifier == XK_Alt_L     ? WPARAM(VK_MENU)
                                                   : 0;
    EXPECT_TRUE(PumpUntil([&] {
      for (const UINT up : {WM_KEYUP, WM_SYSKEYUP})
        for (const SLoggedMessage& release : Recorder().Find(up, view))
          if (!last || release.wParam == last)
            return true;
      return false;
    }));
    m_presenter.PumpOnce(50);
    XSync(m_display, False);
    return TakeXKeys(m_display, host);
  }

  // A captioned dialog of an owner, shown.
  HWND ShowDialog(HWND owner, const char* title, RECT rect) {
    const HWND dialog =
        Create(m_parentClass.Name(), WS_POPUP | WS_CAPTION | WS_SYSMENU, rect, owner, 0, title);
    ShowWindow(dialog, SW_SHOW);
    EXPECT_TRUE(PumpUntil([&] { return IsShown(dialog); }));
    return dialog;
  }

  Window FocusWindow() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    return focus;
  }

  Window RootProperty(const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window value = 0;
    if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, name, False), 0, 1,
                           False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data) {
      if (count == 1)
        value = *reinterpret_cast<Window*>(data);
      XFree(data);
    }
    return value;
  }

  // The window manager's clients from the bottom of the stack up.
  std::vector<Window> ClientStacking() {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Window> clients;
    if (XGetWindowProperty(m_display, DefaultRootWindow(m_display),
                           XInternAtom(m_display, "_NET_CLIENT_LIST_STACKING", False), 0, 1024, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data) {
      clients.assign(reinterpret_cast<Window*>(data), reinterpret_cast<Window*>(data) + count);
      XFree(data);
    }
    return clients;
  }

  // A property of 32-bit items (atoms, cardinals), empty when missing.
  std::vector<long> Longs(Window window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 64, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success &&
        data) {
      if (format == 32)
        values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
      XFree(data);
    }
    return values;
  }
  bool HasAtom(const std::vector<long>& atoms, const char* name) {
    return std::find(atoms.begin(), atoms.end(), long(XInternAtom(m_display, name, False))) != atoms.end();
  }

  std::vector<Window> m_hosts;
};

// A dialog of an embedded editor is the dialog of the host's top-level window
// (which the window manager knows), not of the editor's X window inside it,
// however deep that lies, and not of a window manager's frame around it.
TEST_F(CPresenterOwnersTest, AWindowOwnedByAnEmbeddedWindowIsTransientForTheHostsTopLevelWindow) {
  const Atom wmState = XInternAtom(m_display, "WM_STATE", False);
  for (const bool framed : {false, true}) {
    SCOPED_TRACE(framed ? "in a window manager's frame" : "without a window manager");
    // The host's top-level window, in a frame that marks it as the window
    // manager's client (WM_STATE) as a reparenting window manager does.
    const Window frame = framed ? MakeHost(RECT{500, 100, 940, 440}) : 0;
    const Window host = framed ? MakeHost(RECT{0, 20, 440, 340}, frame) : MakeHost(RECT{500, 100, 940, 420});
    if (framed) {
      const long state[2] = {NormalState, None};
      XChangeProperty(m_display, host, wmState, wmState, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(state), 2);
    }
    // The editor lies in a pane of the host's window.
    const Window pane = MakeHost(RECT{10, 10, 410, 310}, host);
    const HWND editor = EmbedEditor(pane, 300, 200);
    const HWND dialog = ShowDialog(editor, "Settings", RECT{600, 200, 800, 320});
    Window transientFor = 0;
    ASSERT_TRUE(XGetTransientForHint(m_display, XOf(dialog), &transientFor));
    EXPECT_EQ(transientFor, host);
    EXPECT_EQ(m_presenter.GetTopLevelXWindow(editor), host);
    EXPECT_EQ(m_presenter.GetTopLevelXWindow(dialog), XOf(dialog));
    DestroyWindow(dialog);
    DestroyWindow(editor);
    PumpUntil([&] { return XOf(editor) == 0; });
  }
}

// A window disabled by a modal dialog (or box) it owns does not take the
// click: the dialog comes up above everything and takes the focus, also when
// it went behind or was minimised, also for an embedded editor, and through a
// disabled dialog to the box that one waits for.
TEST_F(CPresenterOwnersTest, AClickOnADisabledWindowRaisesAndFocusesTheWindowItWaitsFor) {
  enum class EOwner { kTopLevel, kEmbedded };
  const struct {
    EOwner owner;
    bool nested;         // a box of the dialog, which the dialog waits for
    bool clickTheDialog; // the click is on the (disabled) dialog
    bool minimised;      // the window waited for was minimised, not put behind
  } cases[] = {{EOwner::kTopLevel, false, false, false},
               {EOwner::kEmbedded, false, false, false},
               {EOwner::kTopLevel, true, true, false},
               {EOwner::kTopLevel, false, false, true},
               {EOwner::kEmbedded, false, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.owner == EOwner::kEmbedded ? "embedded" : "top-level") +
                 (c.nested ? ", a box of the dialog" : "") + (c.minimised ? ", minimised" : ""));
    const HWND owner =
        c.owner == EOwner::kEmbedded ? EmbedEditor(MakeHost(RECT{500, 100, 900, 400}), 400, 300) : m_parent;
    const HWND dialog = ShowDialog(owner, "Settings", RECT{150, 420, 450, 600});
    const HWND box = c.nested ? ShowDialog(dialog, "Question", RECT{200, 620, 400, 720}) : nullptr;
    const HWND waiting = box ? box : dialog;
    EnableWindow(owner, false);
    if (box)
      EnableWindow(dialog, false);
    XSetInputFocus(m_display, PointerRoot, RevertToPointerRoot, CurrentTime);
    if (c.minimised) {
      // Minimised as a window manager does it: unmapped, its state iconic.
      XUnmapWindow(m_display, XOf(waiting));
      const Atom wmState = XInternAtom(m_display, "WM_STATE", False);
      const long state[2] = {IconicState, None};
      XChangeProperty(m_display, XOf(waiting), wmState, wmState, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(state), 2);
      XSync(m_display, False);
      ASSERT_TRUE(PumpUntil([&] { return !IsShown(waiting); }));
    } else {
      // The window waited for went behind and lost the focus (as a window
      // manager may do on a click on the owner's window).
      XLowerWindow(m_display, XOf(waiting));
      XSync(m_display, False);
      ASSERT_TRUE(PumpUntil(
          [&] { return GetXChildren(m_display, DefaultRootWindow(m_display)).front() == XOf(waiting); }));
    }

    ClickXWindow(m_display, XOf(c.clickTheDialog ? dialog : owner), 20, 20);
    EXPECT_TRUE(PumpUntil([&] {
      return IsShown(waiting) && FocusWindow() == XOf(waiting) &&
             GetXChildren(m_display, DefaultRootWindow(m_display)).back() == XOf(waiting);
    }));
    EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == waiting; }));
    EnableWindow(owner, true);
    for (const HWND window : {box, dialog, owner == m_parent ? nullptr : owner})
      if (window)
        DestroyWindow(window);
    PumpUntil([&] { return XOf(dialog) == 0; });
  }
}

// Under a window manager (openbox): a click on an embedded editor's window,
// disabled by its dialog, leaves the dialog above the host's window, active.
TEST_F(CPresenterOwnersTest, UnderAWindowManagerAnEmbeddedEditorsDialogStaysAboveWhenTheEditorIsClicked) {
  if (!CWindowManager::IsInstalled())
    GTEST_SKIP() << "openbox is not installed (scripts/install-deps installs it)";
  const CWindowManager manager(m_server->Display());
  ASSERT_TRUE(manager.WaitUntilManaging(m_display));
  const Window host = MakeHost(RECT{300, 100, 900, 560});
  ASSERT_TRUE(PumpUntil([&] { return !ReadXProperty(m_display, host, "WM_STATE").empty(); }));
  const HWND editor = EmbedEditor(host, 600, 460);
  const HWND dialog = ShowDialog(editor, "Settings", RECT{450, 250, 750, 430});
  auto above = [&](Window upper, Window lower) {
    const std::vector<Window> clients = ClientStacking();
    const auto at = [&](Window window) { return std::find(clients.begin(), clients.end(), window); };
    return at(upper) != clients.end() && at(lower) != clients.end() && at(upper) > at(lower);
  };
  ASSERT_TRUE(PumpUntil([&] { return above(XOf(dialog), host); }));
  EnableWindow(editor, false);

  // Clicked as a hand clicks: the button held for a moment.
  int rootX = 0, rootY = 0;
  Window child = 0;
  XTranslateCoordinates(m_display, XOf(editor), DefaultRootWindow(m_display), 10, 10, &rootX, &rootY, &child);
  XTestFakeMotionEvent(m_display, -1, rootX, rootY, CurrentTime);
  XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
  XSync(m_display, False);
  for (int i = 0; i < 5; ++i)
    m_presenter.PumpOnce(10);
  XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
  XSync(m_display, False);
  // The window manager has seen the click (it raised and focused the host)
  // and then the dialog was raised and made active. It stays above the host
  // (its transient hint names the host's window, which the window manager
  // keeps it above). Which of the two the window manager counts active
  // once both asked for the focus within the click's few milliseconds is
  // its own affair: at times it keeps the host's click.
  EXPECT_TRUE(PumpUntil([&] {
    return above(XOf(dialog), host) && RootProperty("_NET_ACTIVE_WINDOW") == XOf(dialog) &&
           FocusWindow() == XOf(dialog);
  }));
  for (int i = 0; i < 10; ++i)
    m_presenter.PumpOnce(10);
  XSync(m_display, False);
  EXPECT_TRUE(above(XOf(dialog), host));
  // It is marked modal, so that the window manager gives it the focus
  // whenever the host's window is activated.
  const Atom modal = XInternAtom(m_display, "_NET_WM_STATE_MODAL", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool marked = false;
  if (XGetWindowProperty(m_display, XOf(dialog), XInternAtom(m_display, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                         &type, &format, &count, &after, &data) == Success &&
      data) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    marked = std::find(atoms, atoms + count, modal) != atoms + count;
    XFree(data);
  }
  EXPECT_TRUE(marked);
  EnableWindow(editor, true);
}

// Keys follow the X focus: an embedded window that has it (by a click on it,
// or as the host's top-level window gets it from the window manager) gets the
// keys while the pointer is elsewhere.
TEST_F(CPresenterOwnersTest, KeysReachAnEmbeddedWindowWhereverThePointerIs) {
  for (const bool clicked : {true, false}) {
    SCOPED_TRACE(clicked ? "clicked" : "the host's window focused");
    XSetInputFocus(m_display, PointerRoot, RevertToPointerRoot, CurrentTime);
    const Window host = MakeHost(RECT{500, 100, 900, 400});
    const HWND editor = EmbedEditor(host, 300, 200);
    const HWND knob = CreateChild(editor, RECT{20, 20, 80, 80});
    SetFocus(knob);
    if (clicked)
      ClickXWindow(m_display, XOf(editor), 50, 50);
    else
      XSetInputFocus(m_display, host, RevertToParent, CurrentTime);
    XSync(m_display, False);
    EXPECT_TRUE(PumpUntil([&] { return FocusWindow() == XOf(editor); }));
    // The pointer goes away from every window; the key comes.
    XTestFakeMotionEvent(m_display, -1, 1000, 740, CurrentTime);
    XSync(m_display, False);
    m_presenter.PumpOnce(10);
    Recorder().Clear();
    PressKey(m_display, XK_Up, false);
    XSync(m_display, False);
    EXPECT_TRUE(PumpUntil([&] { return !Recorder().Find(WM_KEYUP, knob).empty(); }));
    const std::vector<SLoggedMessage> keys = Recorder().Find(WM_KEYDOWN, knob);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys.front().wParam, WPARAM(VK_UP));
    EXPECT_EQ(GetFocus(), knob);
    DestroyWindow(editor);
    XDestroyWindow(m_display, host);
    m_hosts.pop_back();
    PumpUntil([&] { return XOf(editor) == 0; });
  }
}

// Keys an embedded window does not use go on to the host's window that embeds
// it (a host's own shortcuts work while the editor has the focus), their
// releases with them; the keys it uses stay with it.
TEST_F(CPresenterOwnersTest, KeysAnEmbeddedWindowDoesNotUseGoOnToTheHostsWindow) {
  const Window host = MakeHost(RECT{500, 100, 900, 400});
  XSelectInput(m_display, host, KeyPressMask | KeyReleaseMask);
  const HWND editor = EmbedEditor(host, 300, 200);
  // The editor uses the A key.
  Recorder().SetHandler(editor, [](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if ((message == WM_KEYDOWN || message == WM_KEYUP) && wParam == WPARAM('A'))
      return 0;
    return std::nullopt;
  });
  SetFocus(editor);
  ClickXWindow(m_display, XOf(editor), 50, 50);
  ASSERT_TRUE(PumpUntil([&] { return FocusWindow() == XOf(editor); }));
  const struct {
    KeySym key;
    bool used;
  } cases[] = {{XK_space, false}, {XK_a, true}, {XK_F5, false}, {XK_b, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(XKeysymToString(c.key));
    Recorder().Clear();
    PressKey(m_display, c.key, false);
    XSync(m_display, False);
    ASSERT_TRUE(PumpUntil([&] { return !Recorder().Find(WM_KEYUP, editor).empty(); }));
    // What the host's window got (the presenter's sent events come first
    // with a round trip of the presenter's own).
    m_presenter.PumpOnce(50);
    XSync(m_display, False);
    const std::vector<std::pair<int, KeySym>> got = TakeXKeys(m_display, host);
    using TKeys = std::vector<std::pair<int, KeySym>>;
    const TKeys expected = c.used ? TKeys{} : TKeys{{KeyPress, c.key}, {KeyRelease, c.key}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(FocusWindow(), XOf(editor)) << "the editor keeps the focus";
  }
  Recorder().SetHandler(editor, nullptr);
  DestroyWindow(editor);
  PumpUntil([&] { return XOf(editor) == 0; });
}

// Keys with Alt (or Ctrl), and F10, that reach a child window of an embedded
// editor and that no window uses go on to the host's window as the plain ones
// do, with the modifier's own press and release, in the order they came (also
// when they all come at once); those the child uses stay.
TEST_F(CPresenterOwnersTest, KeysWithModifiersThatAChildDoesNotUseGoOnToTheHostsWindow) {
  const Window host = MakeHost(RECT{500, 100, 900, 400});
  XSelectInput(m_display, host, KeyPressMask | KeyReleaseMask);
  const HWND editor = EmbedEditor(host, 300, 200);
  // The view uses Alt+A.
  const HWND view = MakeKeyView(editor, [](UINT message, WPARAM key) {
    return (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) && key == WPARAM('A');
  });
  ASSERT_EQ(GetFocus(), view);
  using TKeys = std::vector<std::pair<int, KeySym>>;
  const struct {
    KeySym modifier, key;
    TKeys expected;
  } cases[] = {
      {XK_Alt_L, XK_b, {{KeyPress, XK_Alt_L}, {KeyPress, XK_b}, {KeyRelease, XK_b}, {KeyRelease, XK_Alt_L}}},
      {NoSymbol, XK_F10, {{KeyPress, XK_F10}, {KeyRelease, XK_F10}}},
      {XK_Alt_L, XK_a, {{KeyPress, XK_Alt_L}, {KeyRelease, XK_Alt_L}}},
      {XK_Control_L, XK_s, {{KeyPress, XK_Control_L}, {KeyPress, XK_s}, {KeyRelease, XK_s}, {KeyRelease, XK_Control_L}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.modifier == NoSymbol ? "" : XKeysymToString(c.modifier)) + " " +
                 XKeysymToString(c.key));
    EXPECT_EQ(TypeForHost(host, view, c.modifier, c.key), c.expected);
    EXPECT_EQ(GetFocus(), view);
  }
  Recorder().SetHandler(view, nullptr);
  DestroyWindow(editor);
  PumpUntil([&] { return XOf(editor) == 0; });
}

// What goes on to the host's window is the very press that no window used,
// never an earlier one of the same key: a plain Z after a Ctrl+Z (Alt+Z,
// Shift+Z) that the editor took as Undo reaches the host as Z alone, also
// after more used keys than the presenter keeps in mind, and a second Z with
// Ctrl held that finds nothing to undo goes as itself, not as the first.
TEST_F(CPresenterOwnersTest, AnUnusedKeyReachesTheHostAsItselfNotAsAnEarlierUsedPressOfTheKey) {
  const Window host = MakeHost(RECT{500, 100, 900, 400});
  XSelectInput(m_display, host, KeyPressMask | KeyReleaseMask | PropertyChangeMask);
  const HWND editor = EmbedEditor(host, 300, 200);
  // The editor takes Z with Ctrl, Alt or Shift as Undo while it has steps to
  // undo; everything else it leaves.
  int undoSteps = 0;
  Recorder().SetHandler(editor, [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    const bool modified =
        GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0 || GetKeyState(VK_SHIFT) < 0;
    if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && wParam == WPARAM('Z') && modified &&
        undoSteps > 0) {
      --undoSteps;
      return 0;
    }
    return std::nullopt;
  });
  SetFocus(editor);
  ClickXWindow(m_display, XOf(editor), 50, 50);
  ASSERT_TRUE(PumpUntil([&] { return FocusWindow() == XOf(editor); }));
  // The server's time now: the unused press comes after it.
  const auto now = [&] {
    XChangeProperty(m_display, host, XInternAtom(m_display, "ORRIN_TEST_TIME", False), XA_INTEGER, 8,
                    PropModeReplace, nullptr, 0);
    XEvent event;
    XWindowEvent(m_display, host, PropertyChangeMask, &event);
    return event.xproperty.time;
  };
  const auto key = [&](KeySym symbol, bool down) {
    XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, symbol), down, CurrentTime);
    XSync(m_display, False);
  };
  // (event type, key, Shift/Control/Alt state) as the host's window gets them.
  using TKeys = std::vector<std::tuple<int, KeySym, unsigned int>>;
  // A modifier with Z that the editor uses, then a plain Z: the modifier's
  // own press and release reach the host, then the plain Z.
  const auto usedThenPlain = [&](KeySym modifier) {
    TypeXKeyWith(m_display, modifier, XK_z);
    const Time before = now();
    TypeXKeyWith(m_display, NoSymbol, XK_z);
    return before;
  };
  const auto plainAfter = [](KeySym modifier, unsigned int mask) {
    return TKeys{
        {KeyPress, modifier, 0}, {KeyRelease, modifier, mask}, {KeyPress, XK_z, 0}, {KeyRelease, XK_z, 0}};
  };
  const struct {
    const char* what;
    int undoSteps;
    std::function<Time()> type; // the time before the unused press
    TKeys expected;
  } cases[] = {
      {"a used Ctrl+Z, then Z", 1, [&] { return usedThenPlain(XK_Control_L); },
       plainAfter(XK_Control_L, ControlMask)},
      {"Z twice with Ctrl held and one step to undo",
       1,
       [&] {
         key(XK_Control_L, true);
         TypeXKeyWith(m_display, NoSymbol, XK_z);
         const Time before = now();
         TypeXKeyWith(m_display, NoSymbol, XK_z);
         key(XK_Control_L, false);
         return before;
       },
       {{KeyPress, XK_Control_L, 0},
        {KeyPress, XK_z, ControlMask},
        {KeyRelease, XK_z, ControlMask},
        {KeyRelease, XK_Control_L, ControlMask}}},
      {"Z after 64 used Ctrl+Z", 64,
       [&] {
         // Typed as a hand types: the editor takes each before the next.
         key(XK_Control_L, true);
         for (int i = 0; i < 64; ++i) {
           TypeXKeyWith(m_display, NoSymbol, XK_z);
           m_presenter.PumpOnce(5);
         }
         key(XK_Control_L, false);
         const Time before = now();
         TypeXKeyWith(m_display, NoSymbol, XK_z);
         return before;
       },
       plainAfter(XK_Control_L, ControlMask)},
      {"a used Alt+Z, then Z", 1, [&] { return usedThenPlain(XK_Alt_L); }, plainAfter(XK_Alt_L, Mod1Mask)},
      {"a used Shift+Z, then Z", 1, [&] { return usedThenPlain(XK_Shift_L); },
       plainAfter(XK_Shift_L, ShiftMask)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    undoSteps = c.undoSteps;
    const Time before = c.type();
    TKeys got;
    std::vector<Time> pressTimes; // of the Z presses
    const auto take = [&] {
      XEvent event;
      while (XCheckWindowEvent(m_display, host, KeyPressMask | KeyReleaseMask, &event)) {
        const KeySym symbol = XLookupKeysym(&event.xkey, 0);
        got.emplace_back(event.type, symbol, event.xkey.state & (ShiftMask | ControlMask | Mod1Mask));
        if (event.type == KeyPress && symbol == XK_z)
          pressTimes.push_back(event.xkey.time);
      }
      return got.size() >= c.expected.size();
    };
    EXPECT_TRUE(PumpUntil(take));
    // Nothing more comes.
    m_presenter.PumpOnce(50);
    XSync(m_display, False);
    take();
    EXPECT_EQ(got, c.expected);
    for (const Time time : pressTimes)
      EXPECT_GE(time, before) << "an earlier press of the key went on";
    EXPECT_EQ(undoSteps, 0);
  }
  Recorder().SetHandler(editor, nullptr);
  DestroyWindow(editor);
  PumpUntil([&] { return XOf(editor) == 0; });
}

// The Menu key and Shift+F10 ask the view of an embedded editor that has the
// keys for its context menu (-1, -1: from the keyboard), and are not also
// sent on to the host's window; Shift alone goes on as the other modifiers
// do.
TEST_F(CPresenterOwnersTest, TheContextMenuKeysAskAnEmbeddedViewForItsMenuAndStayFromTheHost) {
  const Window host = MakeHost(RECT{500, 100, 900, 400});
  XSelectInput(m_display, host, KeyPressMask | KeyReleaseMask);
  const HWND editor = EmbedEditor(host, 300, 200);
  const HWND view = MakeKeyView(editor);
  ASSERT_EQ(GetFocus(), view);
  using TKeys = std::vector<std::pair<int, KeySym>>;
  const struct {
    KeySym modifier, key;
    WPARAM last; // the virtual key released last
    TKeys expected;
  } cases[] = {
      {NoSymbol, XK_Menu, WPARAM(VK_APPS), {}},
      {XK_Shift_L, XK_F10, WPARAM(VK_SHIFT), {{KeyPress, XK_Shift_L}, {KeyRelease, XK_Shift_L}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(XKeysymToString(c.key));
    Recorder().Clear();
    TypeXKeyWith(m_display, c.modifier, c.key);
    ASSERT_TRUE(PumpUntil([&] {
      for (const SLoggedMessage& key : Recorder().Find(WM_KEYUP, view))
        if (key.wParam == c.last)
          return true;
      return false;
    }));
    m_presenter.PumpOnce(50);
    XSync(m_display, False);
    const std::vector<SLoggedMessage> asked = Recorder().Find(WM_CONTEXTMENU, view);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].wParam, reinterpret_cast<WPARAM>(view));
    EXPECT_EQ(GET_X_LPARAM(asked[0].lParam), -1);
    EXPECT_EQ(GET_Y_LPARAM(asked[0].lParam), -1);
    EXPECT_EQ(TakeXKeys(m_display, host), c.expected);
  }
  Recorder().SetHandler(view, nullptr);
  DestroyWindow(editor);
  PumpUntil([&] { return XOf(editor) == 0; });
}

// A key tells where an embedded window is on the screen, as the pointer's
// events do: after its host's window moved, the first key (with the pointer
// away from it) puts the window where it is, so that a menu the key opens at
// the window's corner shows there.
TEST_F(CPresenterOwnersTest, AKeyTellsWhereAnEmbeddedWindowIs) {
  const Window host = MakeHost(RECT{500, 100, 900, 400});
  const HWND editor = EmbedEditor(host, 300, 200);
  ClickXWindow(m_display, XOf(editor), 250, 180);
  ASSERT_TRUE(PumpUntil([&] { return FocusWindow() == XOf(editor); }));
  const auto whereX = [&] {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(m_display, XOf(editor), DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    return POINT{x, y};
  };
  const POINT before = whereX();
  XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, 50, 50);
  XMoveWindow(m_display, host, 420, 160);
  XSync(m_display, False);
  ASSERT_TRUE(PumpUntil([&] { return whereX().x != before.x && whereX().y != before.y; }));
  TypeXKeys(m_display, {XK_Shift_L});
  const POINT expected = whereX();
  EXPECT_TRUE(PumpUntil([&] {
    RECT rect{};
    GetWindowRect(editor, &rect);
    return rect.left == expected.x && rect.top == expected.y;
  }));
  DestroyWindow(editor);
  PumpUntil([&] { return XOf(editor) == 0; });
}

// An editor shown in a host's top-level window that already has the focus
// takes it at once, without a click or the window being activated again.
TEST_F(CPresenterOwnersTest, AnEditorShownInAFocusedHostWindowTakesTheFocus) {
  for (const bool inPane : {false, true}) {
    SCOPED_TRACE(inPane ? "in a pane of the host's window" : "in the host's window");
    const Window host = MakeHost(RECT{500, 100, 900, 400});
    const Window port = inPane ? MakeHost(RECT{10, 10, 390, 290}, host) : host;
    XSetInputFocus(m_display, host, RevertToParent, CurrentTime);
    XSync(m_display, False);
    const HWND editor = EmbedEditor(port, 300, 200);
    EXPECT_TRUE(PumpUntil([&] { return FocusWindow() == XOf(editor); }));
    DestroyWindow(editor);
    PumpUntil([&] { return XOf(editor) == 0; });
  }
  // Not when another window has the focus.
  const Window other = MakeHost(RECT{0, 500, 200, 700});
  const Window host = MakeHost(RECT{500, 100, 900, 400});
  XSetInputFocus(m_display, other, RevertToParent, CurrentTime);
  XSync(m_display, False);
  const HWND editor = EmbedEditor(host, 300, 200);
  m_presenter.PumpOnce(50);
  EXPECT_EQ(FocusWindow(), other);
  DestroyWindow(editor);
  PumpUntil([&] { return XOf(editor) == 0; });
}

// The window manager asks to close a window while the presenter's thread is
// held elsewhere (in a plug-in's modal dialog): another thread takes the
// request; the other events stay for the presenter.
TEST_F(CPresenterOwnersTest, AnotherThreadTakesACloseRequestAndLeavesTheOtherEvents) {
  const Window window = XOf(m_parent);
  auto send = [&](const char* type, const char* protocol) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = protocol ? long(XInternAtom(m_display, protocol, False)) : 0;
    XSendEvent(m_display, window, False, NoEventMask, &event);
  };
  send("ORRIN_TEST_NOTHING", nullptr);
  send("WM_PROTOCOLS", "WM_DELETE_WINDOW");
  XSync(m_display, False);
  const SPresenterStatistics before = m_presenter.GetStatistics();
  bool taken = false, takenAgain = true, other = true;
  std::thread([&] {
    taken = m_presenter.TakeCloseRequest(window);
    takenAgain = m_presenter.TakeCloseRequest(window);
    other = m_presenter.TakeCloseRequest(XOf(m_parent) + 1);
  }).join();
  EXPECT_TRUE(taken);
  EXPECT_FALSE(takenAgain);
  EXPECT_FALSE(other);
  // Taken: no WM_CLOSE comes; the other message is the presenter's.
  EXPECT_TRUE(PumpUntil([&] { return m_presenter.GetStatistics().eventsHandled > before.eventsHandled; }));
  EXPECT_EQ(m_presenter.RunFor(0.1, m_parent), EPresenterStop::kTimeOut);
  EXPECT_TRUE(IsWindow(m_parent));
}

// Menus, drop-down lists and tooltips open on the monitor that holds the
// pointer (their point), whole: as RandR tells the monitors (a screen split
// in two here), within the window manager's work area (_NET_WORKAREA), else
// on the screen (1024 x 768 here).
TEST_F(CPresenterOwnersTest, PopUpsStayWholeOnTheMonitorOfThePointer) {
  enum class EPopUp { kTooltip, kList };
  const struct {
    const char* name;
    EPopUp popUp;
    std::vector<RECT> monitors; // empty: the screen
    RECT workArea;              // empty: none
    POINT at;                   // the pointer, or the box's top left corner
    RECT within;
  } cases[] = {
      {"a tip near the screen's right edge",
       EPopUp::kTooltip,
       {},
       RECT{},
       POINT{1010, 300},
       RECT{0, 0, 1024, 768}},
      {"a tip near the left monitor's right edge",
       EPopUp::kTooltip,
       {RECT{0, 0, 512, 768}, RECT{512, 0, 1024, 768}},
       RECT{},
       POINT{500, 300},
       RECT{0, 0, 512, 768}},
      {"a tip beside a panel",
       EPopUp::kTooltip,
       {},
       RECT{0, 0, 924, 768},
       POINT{900, 740},
       RECT{0, 0, 924, 768}},
      {"a list near the screen's bottom", EPopUp::kList, {}, RECT{}, POINT{600, 730}, RECT{0, 0, 1024, 768}},
      {"a list near the upper monitor's bottom",
       EPopUp::kList,
       {RECT{0, 0, 1024, 384}, RECT{0, 384, 1024, 768}},
       RECT{},
       POINT{600, 340},
       RECT{0, 0, 1024, 384}},
  };
  const Window root = DefaultRootWindow(m_display);
  const Atom workArea = XInternAtom(m_display, "_NET_WORKAREA", False);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Atom> names = DefineXMonitors(m_display, c.monitors);
    if (!names.empty()) {
      ASSERT_TRUE(ReopenPresenter());
    }
    if (c.workArea.right > 0) {
      const long area[4] = {c.workArea.left, c.workArea.top, c.workArea.right - c.workArea.left,
                            c.workArea.bottom - c.workArea.top};
      XChangeProperty(m_display, root, workArea, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(area), 4);
      XSync(m_display, False);
      EXPECT_TRUE(PumpUntil([&] { return GetWorkAreaAt(c.at).right == c.workArea.right; }));
    }

    HWND popUp = nullptr;
    HWND holder = nullptr;
    if (c.popUp == EPopUp::kTooltip) {
      // A tool under the pointer.
      holder = CreateTop(RECT{c.at.x - 10, c.at.y - 10, c.at.x + 10, c.at.y + 10});
      const HWND tip =
          CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, holder, nullptr, nullptr, nullptr);
      m_windows.push_back(tip);
      TOOLINFO info;
      info.uFlags = TTF_IDISHWND | TTF_TRANSPARENT;
      info.hwnd = holder;
      info.uId = reinterpret_cast<UINT_PTR>(holder);
      info.lpszText = const_cast<char*>("Reset Average: the averaged spectra start again");
      SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info));
      ASSERT_TRUE(PumpUntil([&] { return IsShown(holder); }));
      XTestFakeMotionEvent(m_display, -1, c.at.x, c.at.y, CurrentTime);
      XSync(m_display, False);
      ASSERT_TRUE(PumpUntil([&] {
        POINT pointer;
        return GetCursorPos(&pointer) && pointer == c.at;
      }));
      MSG relayed;
      relayed.hwnd = holder;
      relayed.message = WM_MOUSEMOVE;
      SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
      Advance(500); // the initial delay, on the window system's clock
      popUp = tip;
    } else {
      // A drop-down list in a window whose box lies at the point.
      holder = CreateTop(RECT{c.at.x, c.at.y, c.at.x + 200, c.at.y + 24});
      const HWND combo = CreateControl(WC_COMBOBOX, "", CBS_DROPDOWNLIST, RECT{0, 0, 200, 24}, 9, 0, holder);
      for (const char* item : {"1", "2", "3", "4", "5", "6", "7", "8"})
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
      ASSERT_TRUE(PumpUntil([&] { return IsShown(holder); }));
      ClickAt(POINT{c.at.x + 100, c.at.y + 12});
      ASSERT_TRUE(PumpUntil([&] {
        const HWND capture = GetCapture();
        return capture && GetAncestor(capture, GA_ROOT) != holder;
      }));
      popUp = GetAncestor(GetCapture(), GA_ROOT);
    }
    ASSERT_TRUE(PumpUntil([&] { return IsShown(popUp); }));
    XWindowAttributes shown;
    ASSERT_TRUE(XGetWindowAttributes(m_display, XOf(popUp), &shown));
    EXPECT_GE(shown.x, c.within.left);
    EXPECT_GE(shown.y, c.within.top);
    EXPECT_LE(shown.x + shown.width, c.within.right);
    EXPECT_LE(shown.y + shown.height, c.within.bottom);
    // The list opens above its box where there is no room below.
    if (c.popUp == EPopUp::kList) {
      EXPECT_EQ(shown.y + shown.height, c.at.y);
      PressKey(m_display, XK_Escape, false);
      XSync(m_display, False);
      EXPECT_TRUE(PumpUntil([&] { return GetCapture() == nullptr; }));
    }

    DestroyWindow(holder);
    DeleteXMonitors(m_display, names);
    XDeleteProperty(m_display, root, workArea);
    if (!names.empty()) {
      ASSERT_TRUE(ReopenPresenter());
    }
    XSync(m_display, False);
    PumpUntil([&] { return XOf(holder) == 0 && GetWorkAreaAt(c.at) == RECT{0, 0, 1024, 768}; });
  }
}

// What a window is to the window manager and what its frame offers: a box or
// a dialog is a dialog (also a box that nobody owns), never minimised on its
// own and, at a fixed size, never maximised; a main window keeps its boxes.
// Openbox takes the maximising away where the window says so.
TEST_F(CPresenterOwnersTest, BoxesAndDialogsAreDialogsForTheWindowManagerWithoutMinimiseOrMaximise) {
  if (!CWindowManager::IsInstalled())
    GTEST_SKIP() << "openbox is not installed (scripts/install-deps installs it)";
  const CWindowManager manager(m_server->Display());
  ASSERT_TRUE(manager.WaitUntilManaging(m_display));
  constexpr std::uint32_t kBox = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  const struct {
    const char* name;
    bool owned;
    std::uint32_t style;
    bool dialog, minimise, maximise, resize;
  } cases[] = {
      {"a message box", true, kBox, true, false, false, false},
      {"a box that nobody owns", false, kBox, true, false, false, false},
      {"a fixed-size window of an owner", true, WS_OVERLAPPEDWINDOW & ~(WS_THICKFRAME | WS_MAXIMIZEBOX), true, false,
       false, false},
      {"a resizable dialog", true, kBox | WS_THICKFRAME | WS_MAXIMIZEBOX, true, false, true, true},
      {"a main window", false, WS_OVERLAPPEDWINDOW, false, true, true, true},
  };
  constexpr long kFunctionResize = 1L << 1, kFunctionMinimize = 1L << 3, kFunctionMaximize = 1L << 4;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HWND window =
        Create(m_parentClass.Name(), c.style, RECT{400, 300, 640, 420}, c.owned ? m_parent : nullptr, 0, "Question");
    ShowWindow(window, SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return IsShown(window) && !Longs(XOf(window), "_NET_WM_ALLOWED_ACTIONS").empty(); }));
    const std::vector<long> type = Longs(XOf(window), "_NET_WM_WINDOW_TYPE");
    EXPECT_TRUE(HasAtom(type, c.dialog ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL"));
    const std::vector<long> motif = Longs(XOf(window), "_MOTIF_WM_HINTS");
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_EQ((motif[1] & kFunctionMinimize) != 0, c.minimise);
    EXPECT_EQ((motif[1] & kFunctionMaximize) != 0, c.maximise);
    EXPECT_EQ((motif[1] & kFunctionResize) != 0, c.resize);
    const std::vector<long> allowed = Longs(XOf(window), "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_EQ(HasAtom(allowed, "_NET_WM_ACTION_MAXIMIZE_HORZ"), c.maximise);
    EXPECT_EQ(HasAtom(allowed, "_NET_WM_ACTION_MAXIMIZE_VERT"), c.maximise);
    EXPECT_TRUE(HasAtom(allowed, "_NET_WM_ACTION_CLOSE"));
    DestroyWindow(window);
    PumpUntil([&] { return XOf(window) == 0; });
  }
}

// A key that a view acts on by its character (a knob's "+" and "-", on the
// main keyboard and the keypad, "d" for the default, "e" for fine editing)
// is used as one it acts on by its key (the arrows, the page keys, Shift):
// neither its press nor its release reaches the host's window, though its key
// message went unused. A key whose key message and character both go unused
// reaches the host as before, the host's own shortcuts among them.
TEST_F(CPresenterOwnersTest, AKeyAViewUsesByItsCharacterStaysFromTheHost) {
  const Window host = MakeHost(RECT{500, 100, 900, 400});
  XSelectInput(m_display, host, KeyPressMask | KeyReleaseMask);
  const HWND editor = EmbedEditor(host, 300, 200);
  // The keys a knob uses.
  const HWND view = MakeKeyView(editor, [](UINT message, WPARAM key) {
    if (message == WM_CHAR)
      return std::string("+-dDeE").find(char(key)) != std::string::npos;
    return (message == WM_KEYDOWN || message == WM_KEYUP) &&
           (key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT || key == VK_SHIFT);
  });
  ASSERT_EQ(GetFocus(), view);
  using TKeys = std::vector<std::pair<int, KeySym>>;
  const struct {
    KeySym modifier, key;
    TKeys expected;
  } cases[] = {
      {XK_Shift_L, XK_equal, {}},
      {NoSymbol, XK_minus, {}},
      {NoSymbol, XK_KP_Add, {}},
      {NoSymbol, XK_KP_Subtract, {}},
      {NoSymbol, XK_d, {}},
      {XK_Shift_L, XK_d, {}},
      {NoSymbol, XK_e, {}},
      {NoSymbol, XK_Up, {}},
      {NoSymbol, XK_Down, {}},
      {NoSymbol, XK_Prior, {}},
      {NoSymbol, XK_Next, {}},
      {NoSymbol, XK_b, {{KeyPress, XK_b}, {KeyRelease, XK_b}}},
      {NoSymbol, XK_equal, {{KeyPress, XK_equal}, {KeyRelease, XK_equal}}},
      {NoSymbol, XK_F5, {{KeyPress, XK_F5}, {KeyRelease, XK_F5}}},
      {XK_Control_L,
       XK_s,
       {{KeyPress, XK_Control_L}, {KeyPress, XK_s}, {KeyRelease, XK_s}, {KeyRelease, XK_Control_L}}},
      {XK_Alt_L, XK_d, {{KeyPress, XK_Alt_L}, {KeyPress, XK_d}, {KeyRelease, XK_d}, {KeyRelease, XK_Alt_L}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.modifier == NoSymbol ? "" : XKeysymToString(c.modifier)) + " " +
                 XKeysymToString(c.key));
    EXPECT_EQ(TypeForHost(host, view, c.modifier, c.key), c.expected);
  }
  Recorder().SetHandler(view, nullptr);
  DestroyWindow(editor);
  PumpUntil([&] { return XOf(editor) == 0; });
}

// Shift+F10 typed as people type it, letting go of the keys one by one while
// the menu it opened has the keys: the host's window, which got Shift's
// press, gets its release too, in either order. One that did not get a
// press (Shift pressed in the open menu, let go after it closed) gets no
// release.
TEST_F(CPresenterOwnersTest, AHostThatGotAPressGetsItsReleaseFromAnOpenMenu) {
  CModalProviderScope scope(m_presenter.ModalProvider());
  const Window host = MakeHost(RECT{500, 100, 900, 400});
  XSelectInput(m_display, host, KeyPressMask | KeyReleaseMask);
  const HWND editor = EmbedEditor(host, 300, 200);
  const HWND view = MakeKeyView(editor);
  ASSERT_EQ(GetFocus(), view);
  const HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 11, "Freeze");
  AppendMenu(menu, MF_STRING, 12, "Reset peaks");
  Recorder().SetHandler(view,
                        [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
                          if (message == WM_CONTEXTMENU) {
                            TrackPopupMenu(menu, TPM_RETURNCMD, 550, 150, 0, view, nullptr);
                            return 0;
                          }
                          if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR) {
                            PostMessage(editor, message, wParam, lParam);
                            return 0;
                          }
                          return std::nullopt;
                        });
  // Whether a viewable override-redirect window (the menu) is on the screen.
  const auto menuShown = [](Display* display) {
    for (const Window window : GetXChildren(display, DefaultRootWindow(display))) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, window, &attributes) && attributes.override_redirect &&
          attributes.map_state == IsViewable)
        return true;
    }
    return false;
  };
  const auto waitFor = [&](Display* display, bool shown) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (menuShown(display) != shown && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  const auto key = [](Display* display, KeySym symbol, bool down) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), down, CurrentTime);
    XSync(display, False);
  };
  using TKeys = std::vector<std::pair<int, KeySym>>;
  const auto shiftF10 = [&](bool f10First) {
    return [&, f10First](Display* display) {
      key(display, XK_Shift_L, true);
      key(display, XK_F10, true);
      waitFor(display, true);
      key(display, f10First ? XK_F10 : XK_Shift_L, false);
      std::this_thread::sleep_for(std::chrono::milliseconds(80));
      key(display, f10First ? XK_Shift_L : XK_F10, false);
      std::this_thread::sleep_for(std::chrono::milliseconds(80));
      TypeXKeys(display, {XK_Escape});
    };
  };
  const struct {
    const char* what;
    std::function<void(Display*)> user;
    TKeys expected;
  } cases[] = {
      {"F10 let go first", shiftF10(true), {{KeyPress, XK_Shift_L}, {KeyRelease, XK_Shift_L}}},
      {"Shift let go first", shiftF10(false), {{KeyPress, XK_Shift_L}, {KeyRelease, XK_Shift_L}}},
      {"Shift pressed in the menu",
       [&](Display* display) {
         TypeXKeys(display, {XK_Menu});
         waitFor(display, true);
         key(display, XK_Shift_L, true);
         TypeXKeys(display, {XK_Escape});
         waitFor(display, false);
         std::this_thread::sleep_for(std::chrono::milliseconds(80));
         key(display, XK_Shift_L, false);
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder().Clear();
    std::atomic<bool> done{false};
    std::thread user([&] {
      if (Display* display = XOpenDisplay(m_server->Display().c_str())) {
        c.user(display);
        XCloseDisplay(display);
      }
      done = true;
    });
    // The menu has come and gone, and the last key has had its turn.
    PumpUntil([&] { return done.load() && !Recorder().Find(WM_CONTEXTMENU, view).empty(); });
    user.join();
    for (int i = 0; i < 5; ++i)
      m_presenter.PumpOnce(10);
    XSync(m_display, False);
    EXPECT_EQ(TakeXKeys(m_display, host), c.expected);
    EXPECT_EQ(GetCapture(), nullptr) << "the menu is closed";
  }
  Recorder().SetHandler(view, nullptr);
  DestroyMenu(menu);
  DestroyWindow(editor);
  PumpUntil([&] { return XOf(editor) == 0; });
}

} // namespace
} // namespace Orrin::Platform::Testing
