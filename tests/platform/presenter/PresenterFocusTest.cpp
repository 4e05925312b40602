// The keys after a modal window closes, under a window manager (openbox) as on
// a desktop: the window it belonged to has the X focus again, and its keys go
// to the control that had them before (an editor's view, a dialog's field),
// with no click needed; also for an editor embedded in a host's window, and
// for a dialog whose desktop file chooser was closed. No modifier stays held
// after a box closed with the window manager's Alt+F4, and one still held
// when the keys come back counts; the host's top-level window activated again
// gives the keys back to the embedded editor's view.

#include <atomic>
#include <fstream>
#include <functional>
#include <list>
#include <string>
#include <thread>

#include "platform/gui/CommonDialogs.h"
#include "platform/gui/DialogKeys.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "support/FakeChooser.h"
#include "tests/platform/presenter/PresenterTestSupport.h"
#include "tests/platform/presenter/XChooserWindow.h"
#include "tests/platform/presenter/XTestInput.h"
#include "tests/platform/presenter/XWindowManager.h"

namespace Orrin::Platform::Testing {
namespace {

class CPresenterFocusTest : public CPresenterTest {
protected:
  void Configure(SPresenterOptions& options) const override { options.desktopFileChooser = true; }

  void SetUp() override {
    CPresenterTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!CWindowManager::IsInstalled())
      GTEST_SKIP() << "openbox is not installed (scripts/install-deps installs it)";
    ShowParent();
    m_manager = std::make_unique<CWindowManager>(m_server->Display());
    ASSERT_TRUE(m_manager->WaitUntilManaging(m_display));
    // The window manager has taken the window in.
    ASSERT_TRUE(PumpUntil([&] { return !ReadXProperty(m_display, XOf(m_parent), "WM_STATE").empty(); }));
    m_scope = std::make_unique<CModalProviderScope>(m_presenter.ModalProvider());
  }

  void TearDown() override {
    m_scope.reset();
    if (m_display)
      for (const Window host : m_hosts)
        XDestroyWindow(m_display, host);
    CPresenterTest::TearDown();
    m_manager.reset();
  }

  Window FocusWindow() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    return focus;
  }

  // A viewable top-level window of the title (a window manager's frame holds
  // the client: its children are looked at too).
  Window WaitForTitle(Display* display, const std::string& title) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      for (const Window frame : GetXChildren(display, DefaultRootWindow(display))) {
        std::vector<Window> candidates{frame};
        for (const Window child : GetXChildren(display, frame))
          candidates.push_back(child);
        for (const Window window : candidates) {
          XWindowAttributes attributes;
          if (ReadXProperty(display, window, "_NET_WM_NAME") == title &&
              XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            return window;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }

  // The window (the editor) takes the X focus as the user gives it, and the
  // view inside it the keys.
  void FocusView(HWND window, HWND view) {
    XSetInputFocus(m_display, XOf(window), RevertToParent, CurrentTime);
    XSync(m_display, False);
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == window; }));
    SetFocus(view);
  }

  // Ctrl+Z where the X focus is: true when the view gets it.
  bool CtrlZReaches(HWND view) {
    Recorder().Clear();
    TypeXControlKey(m_display, XK_z);
    return PumpUntil([&] {
      for (const SLoggedMessage& key : Recorder().Find(WM_KEYDOWN, view))
        if (key.wParam == WPARAM('Z'))
          return true;
      return false;
    });
  }

  // Shift+F10, then the Menu key, where the X focus is: true when each asks
  // the view for its context menu.
  bool MenuKeysReach(HWND view) {
    for (const auto& [modifier, key] : {std::pair<KeySym, KeySym>{XK_Shift_L, XK_F10}, {NoSymbol, XK_Menu}}) {
      Recorder().Clear();
      TypeXKeyWith(m_display, modifier, key);
      if (!PumpUntil([&] { return !Recorder().Find(WM_CONTEXTMENU, view).empty(); }))
        return false;
    }
    return true;
  }

  // The keys a host's window got (from the server or from the presenter),
  // after the presenter had its turn.
  std::vector<std::pair<int, KeySym>> HostKeys(Window host) {
    m_presenter.PumpOnce(50);
    XSync(m_display, False);
    return TakeXKeys(m_display, host);
  }

  // Runs the user's part on a thread of its own (a client of its own on the
  // server) while the test's thread waits in the modal calls. Should they
  // still wait 10 s after the user's part, they are cancelled (and the test
  // fails) rather than waited for for ever.
  void Act(const std::function<void(Display*)>& user, const std::function<void()>& ask) {
    std::atomic<bool> answered{false}, rescued{false};
    std::thread thread([&] {
      if (Display* display = XOpenDisplay(m_server->Display().c_str())) {
        user(display);
        XCloseDisplay(display);
      }
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!answered) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (std::chrono::steady_clock::now() > end) {
          rescued = true;
          CancelModalServices();
        }
      }
    });
    ask();
    answered = true;
    thread.join();
    EXPECT_FALSE(rescued) << "nobody answered: the questions were cancelled";
  }

  // An editor shown in a host's top-level window that the window manager
  // manages; null when it did not show.
  HWND EmbedEditor() {
    const Window host = MakeHost(RECT{400, 100, 900, 500});
    if (!PumpUntil([&] { return !ReadXProperty(m_display, host, "WM_STATE").empty(); }))
      return nullptr;
    const HWND editor = CreateTop(RECT{0, 0, 400, 300}, WS_POPUP);
    if (!m_presenter.Embed(editor, host))
      return nullptr;
    ShowWindow(editor, SW_SHOW);
    return PumpUntil([&] { return IsShown(editor); }) ? editor : nullptr;
  }

  // The boxes and dialogs an editor shows, each as a modal call: a message
  // box, a dialog in a modal loop that Escape closes, the built-in file
  // dialog.
  static void AskAbout(HWND owner) { MessageBox(owner, "Spectrel 1.0", "About", MB_OK); }

  void RunSettingsDialog(HWND owner) {
    const HWND dialog = Create(m_parentClass.Name(), WS_POPUP | WS_CAPTION | WS_SYSMENU,
                               RECT{150, 150, 450, 350}, owner, 0, "Global Settings");
    const HWND ok = CreateControl(WC_BUTTON, "Ok", WS_TABSTOP, RECT{20, 20, 100, 44}, IDOK, 0, dialog);
    RouteDialogKeys(ok);
    Recorder().SetHandler(dialog,
                          [](HWND window, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
                            if ((message == WM_KEYDOWN && wParam == WPARAM(VK_ESCAPE)) ||
                                (message == WM_COMMAND && LOWORD(wParam) == IDOK))
                              DestroyWindow(window);
                            return std::nullopt;
                          });
    ShowWindow(dialog, SW_SHOW);
    SetFocus(ok);
    RunModalLoop(dialog);
  }

  void AskLoadPreset(HWND owner) {
    // Without a desktop chooser on the path.
    OrrinTest::CScopedEnvironment path("PATH", "/nonexistent");
    char file[520] = {};
    OPENFILENAME record;
    record.hwndOwner = owner;
    record.lpstrFile = file;
    record.nMaxFile = sizeof(file);
    record.lpstrTitle = "Load Preset";
    record.lpstrInitialDir = "/tmp";
    GetOpenFileName(&record);
  }

  Window MakeHost(RECT rect) {
    const Window host = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), rect.left, rect.top,
                                            unsigned(rect.right - rect.left), unsigned(rect.bottom - rect.top), 0, 0,
                                            0x203040);
    XMapWindow(m_display, host);
    XSync(m_display, False);
    m_hosts.push_back(host);
    // The window manager maps it in its own time; the focus can go to it only
    // once it shows.
    EXPECT_TRUE(PumpUntil([&] {
      XWindowAttributes attributes;
      return XGetWindowAttributes(m_display, host, &attributes) && attributes.map_state == IsViewable;
    })) << "the host window shows";
    return host;
  }

  // A box or dialog of an editor and how the user closes it.
  struct SModalCase {
    std::string what;
    const char* title;
    std::function<void(HWND owner)> ask;
    // The user's part; null: the window of the title takes the key.
    std::function<void(Display*)> user = nullptr;
    KeySym key = XK_Escape;
  };

  // The boxes and dialogs an editor shows: a message box and a dialog in a
  // modal loop, each closed with each of the keys; the built-in file dialog
  // (Escape); and the desktop's file chooser (the stand-in), cancelled, and
  // with a file chosen. The chooser ends a moment after its window went, as
  // zenity does: the window manager gives the focus back to the editor's
  // top-level window (a host's, for an embedded editor) before the chooser
  // ends and the editor is enabled again.
  std::vector<SModalCase> ModalCases(OrrinTest::CFakeChoosers& fake, std::initializer_list<KeySym> keys) {
    const auto saveWithChooser = [&fake, this](const char* answer) {
      return [&fake, answer, this](HWND owner) {
        fake.Behave("while [ ! -e '" + fake.Folder().File("go") + "' ]; do sleep 0.02; done; rm -f '" +
                    fake.Folder().File("go") + "'; " + answer);
        OPENFILENAME record;
        record.hwndOwner = owner;
        record.lpstrFile = m_file;
        record.nMaxFile = sizeof(m_file);
        record.lpstrTitle = "Save Preset As";
        GetSaveFileName(&record);
      };
    };
    const auto useChooser = [&fake, this](Display* display) {
      pid_t started = 0;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while ((started = fake.LastPid()) <= 0 || started == m_lastChooser) {
        if (std::chrono::steady_clock::now() > end)
          return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      m_lastChooser = started;
      {
        CChooserWindow window(m_server->Display(), started, "Save Preset As");
        EXPECT_TRUE(window.WaitForOwner() && window.Focus());
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        EXPECT_EQ(focus, window.Id()) << "the chooser has the focus";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      std::ofstream(fake.Folder().File("go")) << "";
    };
    std::vector<SModalCase> cases;
    for (const KeySym key : keys) {
      const std::string with = std::string(", closed with ") + XKeysymToString(key);
      cases.push_back({"a message box" + with, "About", AskAbout, nullptr, key});
      cases.push_back({"a dialog in a modal loop" + with, "Global Settings",
                       [this](HWND owner) { RunSettingsDialog(owner); }, nullptr, key});
    }
    cases.push_back({"the built-in file dialog", "Load Preset", [this](HWND owner) { AskLoadPreset(owner); }});
    cases.push_back({"the desktop chooser, cancelled", "Save Preset As", saveWithChooser("exit 1"), useChooser});
    cases.push_back(
        {"the desktop chooser, a file chosen", "Save Preset As", saveWithChooser("echo /tmp/warm.preset"), useChooser});
    return cases;
  }

  // The user closes the box or dialog.
  void CloseModal(Display* display, const SModalCase& c) {
    if (c.user) {
      c.user(display);
    } else if (const Window window = WaitForTitle(display, c.title)) {
      XSetInputFocus(display, window, RevertToParent, CurrentTime);
      TypeXKeys(display, {c.key});
    }
  }

  // A knob of an editor's view, as the toolkit's knobs are: it takes the keys
  // on the move that brings the pointer over it (the first since the pointer
  // left it) while its window is active, and loses them with the focus; it
  // steps on Up while it has them. A drag is a move while a button pressed
  // on it is held. Its tool tip (shown 100 ms after the pointer came to rest
  // on it) follows the mouse messages relayed to it as the toolkit relays
  // them: moves, presses and releases (which deactivate and activate the
  // tip), and the pointer's leaving (which starts it anew).
  struct SKnob {
    HWND window = nullptr;
    HWND tip = nullptr;
    bool over = false;
    bool keys = false;
    bool pressed = false;
    int steps = 0;
    int moves = 0;
    int drags = 0;
  };

  // A knob at 10, 10 of the editor (the fixture keeps it for the life of
  // its window).
  SKnob& MakeKnob(HWND editor) {
    SKnob& knob = m_knobs.emplace_back();
    knob.window = CreateChild(editor, RECT{10, 10, 110, 110});
    knob.tip = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, editor, nullptr, nullptr, nullptr);
    EXPECT_TRUE(knob.tip);
    TOOLINFO info;
    info.uFlags = TTF_IDISHWND | TTF_TRANSPARENT;
    info.hwnd = knob.window;
    info.uId = reinterpret_cast<UINT_PTR>(knob.window);
    info.lpszText = const_cast<char*>("Release: 300 ms");
    EXPECT_EQ(SendMessage(knob.tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)), 1);
    SendMessage(knob.tip, TTM_SETDELAYTIME, TTDT_INITIAL, 100);
    Recorder().SetHandler(knob.window, [&knob](HWND window, UINT message, WPARAM wParam,
                                               LPARAM) -> std::optional<LRESULT> {
      const auto relay = [&](UINT relayed) {
        MSG event{};
        event.hwnd = window;
        event.message = relayed;
        SendMessage(knob.tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&event));
      };
      const auto activate = [&](bool active) { SendMessage(knob.tip, TTM_ACTIVATE, active ? 1 : 0, 0); };
      switch (message) {
      case WM_MOUSEMOVE: {
        ++knob.moves;
        if (knob.pressed && (wParam & MK_LBUTTON))
          ++knob.drags;
        if (!knob.over) {
          knob.over = true;
          if (GetActiveWindow() == GetAncestor(window, GA_ROOT)) {
            SetFocus(window);
            knob.keys = GetFocus() == window;
          }
        }
        TRACKMOUSEEVENT track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = window;
        track.dwHoverTime = 0;
        TrackMouseEvent(&track);
        relay(WM_MOUSEMOVE);
        return 0;
      }
      case WM_MOUSELEAVE:
        knob.over = false;
        activate(false);
        activate(true);
        return 0;
      case WM_LBUTTONDOWN:
        knob.pressed = true;
        SetCapture(window);
        activate(false);
        return 0;
      case WM_LBUTTONUP:
        knob.pressed = false;
        if (GetCapture() == window)
          ReleaseCapture();
        activate(true);
        return 0;
      case WM_KILLFOCUS: knob.keys = false; return std::nullopt;
      case WM_KEYDOWN:
        if (knob.keys && wParam == WPARAM(VK_UP))
          ++knob.steps;
        return 0;
      default: return std::nullopt;
      }
    });
    return knob;
  }

  // The knob's middle on the screen (it lies at 10, 10 of its editor, 100
  // pixels square).
  POINT KnobPoint(const SKnob& knob) {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(m_display, XOf(GetAncestor(knob.window, GA_ROOT)), DefaultRootWindow(m_display), 60, 60, &x,
                          &y, &child);
    return POINT{x, y};
  }

  // The pointer comes from outside the editor to rest on the knob; the knob
  // then has the keys.
  void PointAtKnob(const SKnob& knob) {
    XTestFakeMotionEvent(m_display, -1, 2, 2, CurrentTime);
    XSync(m_display, False);
    ASSERT_TRUE(PumpUntil([&] { return !knob.over; }));
    const POINT point = KnobPoint(knob);
    XTestFakeMotionEvent(m_display, -1, point.x, point.y, CurrentTime);
    XSync(m_display, False);
    ASSERT_TRUE(PumpUntil([&] { return knob.keys; })) << "the knob takes the keys under the pointer";
  }

  // The editor's menu, opened at the pointer as Shift+F10 opens it (over the
  // knob): the chosen item's identifier, 0 when the menu was dismissed.
  static int OpenMenu(HWND editor) {
    const HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 1, "Open Dialog...");
    AppendMenu(menu, MF_STRING, 2, "Undo");
    POINT at;
    GetCursorPos(&at);
    const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, editor, nullptr);
    DestroyMenu(menu);
    return chosen;
  }

  // The user waits for the menu opened at the pointer until it holds the
  // pointer and the keyboard: true once it does.
  static bool WaitForMenu(Display* display, POINT pointer) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      for (const Window window : GetXChildren(display, DefaultRootWindow(display))) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes) && attributes.override_redirect &&
            attributes.map_state == IsViewable && attributes.x == pointer.x && attributes.y == pointer.y)
          return WaitForXGrabs(display);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Up where the X focus is: true when the knob steps.
  bool KnobSteps(const SKnob& knob) {
    const int before = knob.steps;
    TypeXKeys(m_display, {XK_Up});
    return PumpUntil([&] { return knob.steps == before + 1; });
  }

  std::unique_ptr<CWindowManager> m_manager;
  std::unique_ptr<CModalProviderScope> m_scope;
  std::vector<Window> m_hosts;
  char m_file[520] = {};
  pid_t m_lastChooser = 0;
  std::list<SKnob> m_knobs;
};

// About, a settings dialog, a file dialog: closed with Escape, the keys go on
// to the editor's view, in its own window and embedded in a host's. So too
// after the desktop's file chooser (another program's window, which has the
// focus while it is open), cancelled or with a file chosen: the window
// manager gives the focus back to the editor's top-level window (a host's,
// for an embedded editor) as the chooser's window goes, before the chooser
// ends and the editor is enabled again.
TEST_F(CPresenterFocusTest, AfterAModalWindowClosesTheKeysGoToTheViewThatHadThem) {
  OrrinTest::CFakeChoosers fake{"zenity"};
  const std::vector<SModalCase> cases = ModalCases(fake, {XK_Escape});
  for (const bool embedded : {false, true}) {
    const HWND editor = embedded ? EmbedEditor() : m_parent;
    ASSERT_TRUE(editor);
    const HWND view = CreateChild(editor, RECT{10, 10, 200, 150});
    for (const SModalCase& c : cases) {
      SCOPED_TRACE(c.what + (embedded ? ", embedded" : ""));
      FocusView(editor, view);
      ASSERT_TRUE(CtrlZReaches(view)) << "before";
      Act([&](Display* display) { CloseModal(display, c); }, [&] { c.ask(editor); });
      EXPECT_TRUE(PumpUntil([&] { return FocusWindow() == XOf(editor); }));
      EXPECT_TRUE(CtrlZReaches(view));
      EXPECT_EQ(GetFocus(), view);
    }
  }
}

// The pointer rests on a knob, which has the keys; the menu opened from the
// keyboard chooses a box or dialog (About, the settings, a file dialog, the
// desktop's chooser), which is closed with Return or Escape: the knob under
// the still pointer takes the keys again (Up steps it), in the editor's own
// window and embedded in a host's. The window under the pointer hears where
// the pointer is once the editor takes the mouse again, not while it waits
// for the dialog (a knob told then, its window inactive, would count the
// pointer as come and not take the keys when it could).
TEST_F(CPresenterFocusTest, AKnobUnderAStillPointerTakesTheKeysAgainAfterADialogOpenedFromTheMenu) {
  OrrinTest::CFakeChoosers fake{"zenity"};
  const std::vector<SModalCase> cases = ModalCases(fake, {XK_Return, XK_Escape});
  for (const bool embedded : {false, true}) {
    const HWND editor = embedded ? EmbedEditor() : m_parent;
    ASSERT_TRUE(editor);
    SKnob& knob = MakeKnob(editor);
    for (const SModalCase& c : cases) {
      SCOPED_TRACE(c.what + (embedded ? ", embedded" : ""));
      FocusView(editor, knob.window);
      PointAtKnob(knob);
      ASSERT_TRUE(KnobSteps(knob)) << "before";
      int chosen = 0;
      const POINT pointer = KnobPoint(knob);
      Act(
          [&](Display* display) {
            if (!WaitForMenu(display, pointer))
              return;
            TypeXKeys(display, {XK_Down, XK_Return});
            CloseModal(display, c);
          },
          [&] {
            chosen = OpenMenu(editor);
            if (chosen == 1)
              c.ask(editor);
          });
      EXPECT_EQ(chosen, 1);
      EXPECT_TRUE(PumpUntil([&] { return FocusWindow() == XOf(editor); }));
      EXPECT_TRUE(PumpUntil([&] { return knob.keys; })) << "the knob has the keys";
      EXPECT_TRUE(KnobSteps(knob));
    }
  }
}

// What the window under the pointer hears when a menu or box closes only
// tells it where the pointer is: no tool tip starts after it, and no drag.
// The pointer rests on a knob, whose tip shows and pops by itself; the menu
// opened at the pointer (as Shift+F10 opens it) closed with Escape, or a box
// or a dialog opened from it closed with Return: the knob has the keys again,
// and no tip shows for ten times the tip's delay. Own window and embedded.
TEST_F(CPresenterFocusTest, TheNewsOfThePointerAfterAMenuOrBoxStartsNoTooltipNorDrag) {
  struct SCase {
    const char* what;
    const char* title; // the dialog's, null for the menu alone
    std::function<void(HWND owner)> ask;
  };
  const SCase cases[] = {
      {"the menu closed with Escape", nullptr, nullptr},
      {"a box from the menu closed with Return", "About", AskAbout},
      {"a dialog from the menu closed with Return", "Global Settings",
       [this](HWND owner) { RunSettingsDialog(owner); }},
  };
  for (const bool embedded : {false, true}) {
    const HWND editor = embedded ? EmbedEditor() : m_parent;
    ASSERT_TRUE(editor);
    SKnob& knob = MakeKnob(editor);
    for (const SCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (embedded ? ", embedded" : ""));
      FocusView(editor, knob.window);
      PointAtKnob(knob);
      Advance(150);
      ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(knob.tip); })) << "the tip shows for a pointer at rest";
      Advance(5000);
      ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(knob.tip); })) << "the tip pops";
      const int movesBefore = knob.moves;
      const POINT pointer = KnobPoint(knob);
      Act(
          [&](Display* display) {
            if (!WaitForMenu(display, pointer))
              return;
            if (!c.title) {
              TypeXKeys(display, {XK_Escape});
              return;
            }
            TypeXKeys(display, {XK_Down, XK_Return});
            CloseModal(display, SModalCase{c.what, c.title, c.ask, nullptr, XK_Return});
          },
          [&] {
            if (OpenMenu(editor) == 1 && c.ask)
              c.ask(editor);
          });
      EXPECT_TRUE(PumpUntil([&] { return knob.keys && knob.moves > movesBefore; }))
          << "the knob heard where the pointer is and has the keys";
      bool tipShown = false;
      for (int i = 0; i < 10; ++i) {
        Advance(100);
        m_presenter.PumpOnce(10);
        tipShown = tipShown || IsWindowVisible(knob.tip);
      }
      EXPECT_FALSE(tipShown);
      EXPECT_EQ(knob.drags, 0);
    }
  }
}

// A dialog's desktop file chooser closed (as with Escape): the dialog takes
// Tab and Escape again, at the control that had the focus.
TEST_F(CPresenterFocusTest, AfterTheDesktopChooserADialogTakesItsKeysAgain) {
  OrrinTest::CFakeChoosers fake{"zenity"};
  const HWND dialog = Create(m_parentClass.Name(), WS_POPUP | WS_CAPTION | WS_SYSMENU, RECT{150, 150, 450, 350},
                             m_parent, 0, "Global Settings");
  const HWND path = CreateControl(WC_EDIT, "", WS_TABSTOP, RECT{20, 20, 200, 44}, 1, 0, dialog);
  const HWND browse = CreateControl(WC_BUTTON, "Browse...", WS_TABSTOP, RECT{210, 20, 290, 44}, 2, 0, dialog);
  RouteDialogKeys(path);
  RouteDialogKeys(browse);
  std::atomic<bool> chosen{false};
  char file[520] = {};
  HWND focusAfterTab = nullptr;
  Recorder().SetHandler(dialog, [&](HWND window, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_COMMAND && LOWORD(wParam) == 2) {
      OPENFILENAME record;
      record.hwndOwner = window;
      record.lpstrFile = file;
      record.nMaxFile = sizeof(file);
      record.lpstrTitle = "Choose Skin";
      GetOpenFileName(&record);
      chosen = true;
    } else if (message == WM_KEYDOWN && wParam == WPARAM(VK_ESCAPE)) {
      focusAfterTab = GetFocus();
      DestroyWindow(window);
    }
    return std::nullopt;
  });
  ShowWindow(dialog, SW_SHOW);
  std::atomic<bool> ended{false};
  Act(
      [&](Display* display) {
        const Window window = WaitForTitle(display, "Global Settings");
        if (!window)
          return;
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        // "Browse..." with the keyboard; the chooser is closed (cancelled).
        PostMessage(browse, BM_CLICK, 0, 0);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!chosen && std::chrono::steady_clock::now() < end)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        TypeXKeys(display, {XK_Tab, XK_Escape});
        // Should the dialog not take Escape, it is closed for the test to end.
        const auto late = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ended && std::chrono::steady_clock::now() < late)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!ended)
          PostMessage(dialog, WM_CLOSE, 0, 0);
      },
      [&] {
        SetFocus(browse);
        RunModalLoop(dialog);
        ended = true;
      });
  EXPECT_TRUE(fake.HasStarted());
  EXPECT_TRUE(chosen);
  // Tab went on from "Browse..." around to the path, and Escape ended it.
  EXPECT_EQ(focusAfterTab, path);
}

// A box or dialog closed with Alt+F4, the window manager's shortcut: the
// window manager takes F4, and Alt's release too when Alt is let go first,
// so the box had Alt's press and nobody its release. No modifier stays held
// for it: Ctrl+Z after it is Ctrl+Z, Shift+F10 and the Menu key ask for the
// view's menu, in the editor's own window and embedded, where none of them
// reaches the host's window.
TEST_F(CPresenterFocusTest, AfterABoxClosedWithAltF4NoModifierStaysHeld) {
  struct SCase {
    const char* what;
    const char* title;
    std::function<void(HWND owner)> ask;
  };
  const std::vector<SCase> cases{
      {"a message box", "About", AskAbout},
      {"a dialog in a modal loop", "Global Settings", [&](HWND owner) { RunSettingsDialog(owner); }},
      {"the built-in file dialog", "Load Preset", [&](HWND owner) { AskLoadPreset(owner); }},
  };
  for (const bool embedded : {false, true}) {
    const HWND editor = embedded ? EmbedEditor() : m_parent;
    ASSERT_TRUE(editor);
    const Window host = embedded ? m_hosts.back() : 0;
    if (host)
      XSelectInput(m_display, host, KeyPressMask | KeyReleaseMask);
    const HWND view = CreateChild(editor, RECT{10, 10, 200, 150});
    for (const SCase& c : cases)
      for (const bool altFirst : {true, false}) {
        SCOPED_TRACE(std::string(c.what) + (embedded ? ", embedded" : "") +
                     (altFirst ? ", Alt let go first" : ", F4 let go first"));
        FocusView(editor, view);
        Act(
            [&](Display* display) {
              const Window window = WaitForTitle(display, c.title);
              if (!window)
                return;
              XSetInputFocus(display, window, RevertToParent, CurrentTime);
              const KeyCode alt = XKeysymToKeycode(display, XK_Alt_L);
              const KeyCode f4 = XKeysymToKeycode(display, XK_F4);
              XTestFakeKeyEvent(display, alt, True, CurrentTime);
              XTestFakeKeyEvent(display, f4, True, CurrentTime);
              XTestFakeKeyEvent(display, altFirst ? alt : f4, False, CurrentTime);
              XTestFakeKeyEvent(display, altFirst ? f4 : alt, False, CurrentTime);
              XSync(display, False);
            },
            [&] { c.ask(editor); });
        ASSERT_TRUE(PumpUntil([&] { return FocusWindow() == XOf(editor); }));
        if (host)
          HostKeys(host);
        EXPECT_GE(GetAsyncKeyState(VK_MENU), 0) << "Alt is not held";
        EXPECT_TRUE(CtrlZReaches(view));
        EXPECT_TRUE(MenuKeysReach(view));
        if (host) {
          EXPECT_EQ(HostKeys(host), (std::vector<std::pair<int, KeySym>>{}));
        }
      }
  }
}

// A modifier pressed while another window had the keys, and still held when
// the editor gets them back, is held for the editor: Z then is Ctrl+Z.
TEST_F(CPresenterFocusTest, AModifierHeldWhenTheFocusComesBackIsHeld) {
  const Window other = MakeHost(RECT{600, 600, 800, 700});
  for (const bool embedded : {false, true}) {
    SCOPED_TRACE(embedded ? "embedded" : "own window");
    const HWND editor = embedded ? EmbedEditor() : m_parent;
    ASSERT_TRUE(editor);
    const HWND view = CreateChild(editor, RECT{10, 10, 200, 150});
    FocusView(editor, view);
    XSetInputFocus(m_display, other, RevertToParent, CurrentTime);
    XSync(m_display, False);
    ASSERT_TRUE(PumpUntil([&] { return FocusWindow() == other; }));
    const KeyCode control = XKeysymToKeycode(m_display, XK_Control_L);
    XTestFakeKeyEvent(m_display, control, True, CurrentTime);
    XSync(m_display, False);
    m_presenter.PumpOnce(20);
    EXPECT_GE(GetAsyncKeyState(VK_CONTROL), 0) << "another window has the keys";
    XSetInputFocus(m_display, XOf(editor), RevertToParent, CurrentTime);
    XSync(m_display, False);
    EXPECT_TRUE(PumpUntil([&] { return GetAsyncKeyState(VK_CONTROL) < 0; })) << "Ctrl is held";
    SetFocus(view);
    bool withControl = false;
    Recorder().Clear();
    Recorder().SetHandler(view, [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
      if (message == WM_KEYDOWN && wParam == WPARAM('Z'))
        withControl = GetKeyState(VK_CONTROL) < 0;
      return std::nullopt;
    });
    TypeXKeys(m_display, {XK_z});
    EXPECT_TRUE(PumpUntil([&] { return !Recorder().Find(WM_KEYDOWN, view).empty(); }));
    EXPECT_TRUE(withControl);
    XTestFakeKeyEvent(m_display, control, False, CurrentTime);
    XSync(m_display, False);
    EXPECT_TRUE(PumpUntil([&] { return GetAsyncKeyState(VK_CONTROL) >= 0; }));
    Recorder().SetHandler(view, nullptr);
  }
}

// Whatever gives the focus to the top-level window around an editor (a click
// on its title bar, the window activated again as a task bar does, which
// leaves the focus with the top-level window itself), the keys go back to
// the editor's view: Ctrl+Z and Shift+F10 reach it, and nothing reaches the
// host's window. A window of the host's own inside its top-level window that
// takes the focus keeps it.
TEST_F(CPresenterFocusTest, ActivatingTheTopLevelWindowAgainGivesTheKeysBackToTheView) {
  const HWND editor = EmbedEditor();
  ASSERT_TRUE(editor);
  const Window host = m_hosts.back();
  XSelectInput(m_display, host, KeyPressMask | KeyReleaseMask);
  const HWND view = CreateChild(editor, RECT{10, 10, 200, 150});
  // A field of the host's own, beside the editor.
  const Window field = XCreateSimpleWindow(m_display, host, 420, 20, 60, 20, 0, 0, 0xFFFFFF);
  XSelectInput(m_display, field, KeyPressMask | KeyReleaseMask);
  XMapWindow(m_display, field);
  const auto frame = [&] {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(m_display, host, &root, &parent, &children, &count);
    if (children)
      XFree(children);
    return parent;
  };
  const struct {
    const char* what;
    std::function<void()> activate;
    bool toView;
  } cases[] = {
      {"a click on the title bar",
       [&] {
         int x = 0, y = 0;
         Window child = 0;
         XTranslateCoordinates(m_display, host, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
         // The frame's title bar, above the host's window.
         ClickAt(POINT{x + 100, y - 8});
       },
       true},
      {"the window activated again as a task bar does",
       [&] {
         XEvent event{};
         event.xclient.type = ClientMessage;
         event.xclient.window = host;
         event.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
         event.xclient.format = 32;
         event.xclient.data.l[0] = 2; // from a pager or task bar
         event.xclient.data.l[1] = CurrentTime;
         XSendEvent(m_display, DefaultRootWindow(m_display), False,
                    SubstructureRedirectMask | SubstructureNotifyMask, &event);
         XSync(m_display, False);
       },
       true},
      {"the focus given to the top-level window",
       [&] {
         XSetInputFocus(m_display, host, RevertToParent, CurrentTime);
         XSync(m_display, False);
       },
       true},
      {"the host's own field given the focus",
       [&] {
         XSetInputFocus(m_display, field, RevertToParent, CurrentTime);
         XSync(m_display, False);
       },
       false},
  };
  ASSERT_NE(frame(), DefaultRootWindow(m_display)) << "the window manager frames the host's window";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FocusView(editor, view);
    ASSERT_TRUE(PumpUntil([&] { return FocusWindow() == XOf(editor); }));
    HostKeys(host);
    c.activate();
    // The window manager and the presenter have had their turns.
    const Window expected = c.toView ? XOf(editor) : field;
    EXPECT_TRUE(PumpUntil([&] { return FocusWindow() == expected; }));
    for (int i = 0; i < 10; ++i)
      m_presenter.PumpOnce(10);
    EXPECT_EQ(FocusWindow(), expected);
    if (c.toView) {
      EXPECT_TRUE(CtrlZReaches(view));
      EXPECT_TRUE(MenuKeysReach(view));
      EXPECT_EQ(HostKeys(host), (std::vector<std::pair<int, KeySym>>{}));
      EXPECT_EQ(GetFocus(), view);
    } else {
      TypeXControlKey(m_display, XK_z);
      EXPECT_EQ(TakeXKeys(m_display, field).size(), 4u) << "the host's field has Ctrl+Z";
    }
  }
}

} // namespace
} // namespace Orrin::Platform::Testing
