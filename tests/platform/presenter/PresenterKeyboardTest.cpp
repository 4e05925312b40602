// Keys off the US layout and with locks, through an X server as a user types
// them (XTest, the keyboard's layout set with setxkbmap while the presenter
// runs), in the editor's own window and embedded in a host's: text typed
// with AltGr on the German and French layouts, Alt's shortcuts beside it,
// Caps Lock and Num Lock turned on before the editor had the keys, a key of
// another layout that a view acts on, Super's combinations and lone keys
// that only the host can use.

#include <X11/XKBlib.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "platform/gui/InputInjection.h"
#include "platform/presenter/detail/KeyTranslator.h"
#include "platform/presenter/detail/Keys.h"

#include "tests/platform/presenter/KeyTables.h"
#include "tests/platform/presenter/PresenterTestSupport.h"
#include "tests/platform/presenter/XTestInput.h"

namespace Orrin::Platform::Testing {
namespace {

// Key events as a host's window gets them: (event type, key code).
using TCodes = std::vector<std::pair<int, unsigned int>>;

// A tap of the keys as the host gets it: the presses in turn, the releases
// the other way round.
TCodes Tapped(const std::vector<unsigned int>& keys) {
  TCodes codes;
  for (const unsigned int key : keys)
    codes.emplace_back(KeyPress, key);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it)
    codes.emplace_back(KeyRelease, *it);
  return codes;
}

class CPresenterKeyboardTest : public CPresenterTest {
protected:
  void SetUp() override {
    CPresenterTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ShowParent();
  }

  void TearDown() override {
    if (m_display && m_host)
      XDestroyWindow(m_display, m_host);
    CPresenterTest::TearDown();
  }

  static bool CanSetLayouts() { return std::system("command -v setxkbmap >/dev/null 2>&1") == 0; }

  // The keyboard's layout on the server, as a user sets it while the editor
  // runs; the key codes below are the evdev rules' (the keys' places).
  void SetLayout(const std::string& layout) {
    ASSERT_EQ(std::system(("setxkbmap -display " + m_server->Display() + " " + layout).c_str()), 0);
    m_keymap = LayoutKeymap(layout);
  }

  // Makes a group of the layouts the active one, as a group switch does.
  void LockGroup(unsigned int group) {
    XkbLockGroup(m_display, XkbUseCoreKbd, group);
    XSync(m_display, False);
  }

  unsigned int Code(unsigned long symbol) const {
    const unsigned int code = KeyCodeOf(m_keymap, symbol);
    EXPECT_NE(code, 0u) << XKeysymToString(symbol);
    return code;
  }

  void Key(unsigned int code, bool down) { XTestFakeKeyEvent(m_display, code, down, CurrentTime); }

  // Presses the held keys (by key code), taps the key, lets them go.
  void Tap(std::vector<unsigned int> held, unsigned int code) {
    for (const unsigned int key : held)
      Key(key, true);
    Key(code, true);
    Key(code, false);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
      Key(*it, false);
    XSync(m_display, False);
  }

  // The presenter opened again under a UTF-8 character type (as a program
  // of the project takes it from the environment), its input method too.
  void ReopenUnderUtf8() {
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    const bool reopened = ReopenPresenter();
    std::setlocale(LC_CTYPE, before.c_str());
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(PumpUntil([&] { return IsShown(m_parent); }));
  }

  Window FocusWindow() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    return focus;
  }

  // The editor: the test's own top-level window, or one embedded in a host's
  // X window (made once); it has the keys.
  HWND ShowEditor(bool embedded) {
    HWND editor = embedded ? m_embedded : m_parent;
    if (!editor) {
      m_host =
          XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 500, 100, 400, 300, 0, 0, 0x203040);
      XSelectInput(m_display, m_host, KeyPressMask | KeyReleaseMask);
      XMapWindow(m_display, m_host);
      XSync(m_display, False);
      editor = m_embedded = CreateTop(RECT{0, 0, 300, 200}, WS_POPUP);
      EXPECT_TRUE(m_presenter.Embed(editor, m_host));
      ShowWindow(editor, SW_SHOW);
      EXPECT_TRUE(PumpUntil([&] { return IsShown(editor); }));
    }
    XSetInputFocus(m_display, XOf(editor), RevertToParent, CurrentTime);
    XSync(m_display, False);
    EXPECT_TRUE(PumpUntil([&] { return FocusWindow() == XOf(editor) && GetActiveWindow() == editor; }));
    return editor;
  }

  // A view that acts on the keys a knob does: "+", "-", "d" and "e" by their
  // characters, the arrows and Shift by their keys; the others it passes on
  // to the editor's window, as the toolkit's widgets do.
  HWND MakeKnob(HWND editor) {
    const HWND view = CreateChild(editor, RECT{10, 10, 120, 120});
    Recorder().SetHandler(
        view, [editor](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
          const bool key = message == WM_KEYDOWN || message == WM_KEYUP;
          if (!key && message != WM_CHAR)
            return std::nullopt;
          if (message == WM_CHAR ? std::string("+-dDeE").find(char(wParam)) != std::string::npos
                                 : wParam == VK_UP || wParam == VK_DOWN || wParam == VK_SHIFT)
            return 0;
          PostMessage(editor, message, wParam, lParam);
          return 0;
        });
    SetFocus(view);
    return view;
  }

  // Waits until the keys typed have been through the editor and the host's
  // window had what it is sent; gives what the host's window got.
  TCodes HostKeys() {
    for (int i = 0; i < 5; ++i)
      m_presenter.PumpOnce(10);
    XSync(m_display, False);
    TCodes got;
    XEvent event;
    while (m_host && XCheckWindowEvent(m_display, m_host, KeyPressMask | KeyReleaseMask, &event))
      got.emplace_back(event.type, event.xkey.keycode);
    return got;
  }

  // The knob's "d" and "e" keys, tapped: the knob gets the characters
  // expected, and the host's window none of them.
  void ExpectKnobKeysUsed(HWND knob, const std::string& expected) {
    Recorder().Clear();
    HostKeys();
    Tap({}, Code(XK_d));
    Tap({}, Code(XK_e));
    EXPECT_TRUE(PumpUntil([&] { return Characters(knob) == expected; })) << Characters(knob);
    EXPECT_EQ(HostKeys(), TCodes{});
  }

  std::string Characters(HWND view) {
    std::string text;
    for (const SLoggedMessage& message : Recorder().Find(WM_CHAR, view))
      text += char(message.wParam);
    return text;
  }

  Detail::SKeymap m_keymap = LayoutKeymap("us");
  Window m_host = 0;
  HWND m_embedded = nullptr;
};

// On the German layout, AltGr (the right Alt key, ISO_Level3_Shift) types
// the layout's third level: "@", "{", "[", "]", "}", "€", "µ", "²", "³" as
// well as "\", "~" and "|" (and a dead key composes with the next); and on
// the French layout, set while the editor
// runs, "{", "€", "~", "@" and "\". Alt's shortcuts stay on Alt (Alt+D a
// system key with Alt held), while AltGr+F10 opens no menu and AltGr+Z
// undoes nothing: AltGr is not Alt. In the editor's own window and embedded,
// where nothing of it reaches the host's window.
TEST_F(CPresenterKeyboardTest, TextTypedWithAltGrArrivesAndAltGrIsNotAlt) {
  if (!CanSetLayouts())
    GTEST_SKIP() << "setxkbmap is not installed (scripts/install-deps installs x11-xkb-utils)";
  constexpr unsigned int kAltGr = 108;
  SetLayout("de");
  HWND edits[2] = {};
  for (const bool embedded : {false, true}) {
    SCOPED_TRACE(embedded ? "embedded" : "own window");
    const HWND editor = ShowEditor(embedded);
    const HWND edit = edits[embedded] =
        CreateControl(WC_EDIT, "", WS_TABSTOP, RECT{130, 10, 290, 34}, 1, 0, editor);
    SetFocus(edit);
    Tap({}, Code(XK_x));
    for (const unsigned long key :
         {XK_q, XK_7, XK_e, XK_8, XK_9, XK_0, XK_m, XK_2, XK_3, XK_ssharp, XK_plus, XK_less})
      Tap({kAltGr}, Code(key));
    // A dead key, composed in the field.
    Tap({}, Code(XK_dead_circumflex));
    Tap({}, Code(XK_e));
    Tap({}, Code(XK_y));
    EXPECT_TRUE(PumpUntil([&] { return Text(edit) == "x@{\u20AC[]}\u00B5\u00B2\u00B3\\~|\u00EAy"; }))
        << Text(edit);

    // Alt+D is Alt's; AltGr+F10 and AltGr+Z are no shortcuts.
    const HWND view = CreateChild(editor, RECT{10, 10, 120, 120});
    SetFocus(view);
    Recorder().Clear();
    Tap({Code(XK_Alt_L)}, Code(XK_d));
    Tap({kAltGr}, Code(XK_F10));
    Tap({kAltGr}, Code(XK_z));
    Tap({}, Code(XK_Escape));
    EXPECT_TRUE(PumpUntil([&] { return !Recorder().Find(WM_KEYUP, view).empty(); }));
    HostKeys();
    const auto pressed = [&](UINT message, int key) {
      for (const SLoggedMessage& logged : Recorder().Find(message, view))
        if (int(logged.wParam) == key)
          return true;
      return false;
    };
    EXPECT_TRUE(pressed(WM_SYSKEYDOWN, 'D')) << "Alt+D";
    EXPECT_TRUE(Recorder().Find(WM_CONTEXTMENU, view).empty()) << "AltGr+F10 opened a menu";
    EXPECT_FALSE(pressed(WM_SYSKEYDOWN, 'Z') || pressed(WM_KEYDOWN, 'Z')) << "AltGr+Z came as a Z";
    EXPECT_EQ(Characters(view), "\u2190\x1B") << "AltGr+Z types the layout's arrow";
  }
  // The French layout, set while the editor runs.
  SetLayout("fr");
  for (const bool embedded : {false, true}) {
    SCOPED_TRACE(embedded ? "embedded, French" : "own window, French");
    ShowEditor(embedded);
    const HWND edit = edits[embedded];
    SetWindowText(edit, "");
    SetFocus(edit);
    for (const unsigned long key : {XK_apostrophe, XK_e, XK_eacute, XK_agrave, XK_underscore})
      Tap({kAltGr}, Code(key));
    EXPECT_TRUE(PumpUntil([&] { return Text(edit) == "{\u20AC~@\\"; })) << Text(edit);
  }
  EXPECT_EQ(HostKeys(), TCodes{}) << "the host's window got keys the editor used";
}

// Caps Lock, and Num Lock with it, turned on while another window had the
// keys: on a knob of an embedded editor "d" resets (it types "D") and "e"
// opens the fine edit, and neither reaches the host's window. On the German
// layout its own "+" key steps the knob and stays from the host too, while
// "#", which the knob does not act on, goes on. With the locks on, Ctrl+Z
// and Shift+F10 are what they are, and a field gets capitals and the
// keypad's digits. In the editor's own window and embedded.
TEST_F(CPresenterKeyboardTest, LocksOnBeforeTheEditorHadTheKeysAndOtherLayoutsKeysAKnobActsOn) {
  if (!CanSetLayouts())
    GTEST_SKIP() << "setxkbmap is not installed (scripts/install-deps installs x11-xkb-utils)";
  const Window other =
      XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 500, 100, 100, 0, 0, 0xFFFFFF);
  XMapWindow(m_display, other);
  XSync(m_display, False);
  for (const bool embedded : {false, true})
    for (const bool numLock : {false, true}) {
      SCOPED_TRACE(std::string(embedded ? "embedded" : "own window") + (numLock ? ", Num Lock on too" : ""));
      // The locks go on while the other window has the keys.
      XSetInputFocus(m_display, other, RevertToParent, CurrentTime);
      Tap({}, Code(XK_Caps_Lock));
      if (numLock)
        Tap({}, Code(XK_Num_Lock));
      PumpUntil([&] { return FocusWindow() == other; });
      const HWND editor = ShowEditor(embedded);
      const HWND knob = MakeKnob(editor);
      ExpectKnobKeysUsed(knob, "DE");
      // Ctrl+Z, Shift+F10.
      Recorder().Clear();
      Tap({Code(XK_Control_L)}, Code(XK_z));
      Tap({Code(XK_Shift_L)}, Code(XK_F10));
      EXPECT_TRUE(PumpUntil([&] { return !Recorder().Find(WM_CONTEXTMENU, knob).empty(); }));
      bool controlZ = false;
      for (const SLoggedMessage& message : Recorder().Find(WM_KEYDOWN, knob))
        controlZ = controlZ || message.wParam == WPARAM('Z');
      EXPECT_TRUE(controlZ);
      // A field.
      const HWND edit = CreateControl(WC_EDIT, "", WS_TABSTOP, RECT{130, 10, 290, 34}, 1, 0, editor);
      SetFocus(edit);
      Tap({}, Code(XK_a));
      Tap({Code(XK_Shift_L)}, Code(XK_b));
      Tap({}, Code(XK_KP_Home));
      EXPECT_TRUE(PumpUntil([&] { return Text(edit) == (numLock ? "Ab7" : "Ab"); })) << Text(edit);
      DestroyWindow(edit);
      // The locks off again.
      XSetInputFocus(m_display, other, RevertToParent, CurrentTime);
      Tap({}, Code(XK_Caps_Lock));
      if (numLock)
        Tap({}, Code(XK_Num_Lock));
      PumpUntil([&] { return FocusWindow() == other; });
    }
  XDestroyWindow(m_display, other);
  // A key of the German layout's own, on the embedded editor's knob.
  SetLayout("de");
  const HWND knob = MakeKnob(ShowEditor(true));
  Recorder().Clear();
  HostKeys();
  Tap({}, Code(XK_plus));
  EXPECT_TRUE(PumpUntil([&] { return Characters(knob) == "+"; })) << Characters(knob);
  EXPECT_EQ(HostKeys(), TCodes{}) << "the knob stepped on \"+\"";
  Tap({}, Code(XK_numbersign));
  EXPECT_EQ(HostKeys(), Tapped({Code(XK_numbersign)}));
}

// Super's combinations belong to the desktop or the host: Super+Shift+F10
// opens no menu and Super+Ctrl+Z undoes nothing, in the editor's own window
// and embedded, where they go on to the host's window whole. Lone keys that
// have no virtual key or character of the window system's (Num Lock, Scroll
// Lock, Super, Compose) reach the host once each, press and release. Without
// Super, Shift+F10 and Ctrl+Z are the editor's.
TEST_F(CPresenterKeyboardTest, SuperAndLoneKeysBelongToTheHost) {
  // A Compose key, as an option puts it on a spare key.
  constexpr unsigned int kCompose = 147;
  KeySym compose = XK_Multi_key;
  XChangeKeyboardMapping(m_display, kCompose, 1, &compose, 1);
  XSync(m_display, False);
  const unsigned int super = Code(XK_Super_L), shift = Code(XK_Shift_L), control = Code(XK_Control_L);
  for (const bool embedded : {false, true}) {
    SCOPED_TRACE(embedded ? "embedded" : "own window");
    const HWND editor = ShowEditor(embedded);
    const HWND view = MakeKnob(editor);
    Recorder().Clear();
    HostKeys();
    Tap({super, shift}, Code(XK_F10));
    Tap({super, control}, Code(XK_z));
    TCodes expected = Tapped({super, shift, Code(XK_F10)});
    const TCodes undo = Tapped({super, control, Code(XK_z)});
    expected.insert(expected.end(), undo.begin(), undo.end());
    EXPECT_EQ(HostKeys(), embedded ? expected : TCodes{});
    EXPECT_TRUE(Recorder().Find(WM_CONTEXTMENU, view).empty()) << "Super+Shift+F10 opened a menu";
    EXPECT_TRUE(Recorder().Find(WM_KEYDOWN, view).empty() && Recorder().Find(WM_SYSKEYDOWN, view).empty())
        << "the editor got keys of Super's";
    if (embedded)
      for (const unsigned int key : {Code(XK_Num_Lock), Code(XK_Scroll_Lock), super, kCompose}) {
        SCOPED_TRACE(key);
        Tap({}, key);
        EXPECT_EQ(HostKeys(), Tapped({key}));
      }
    // Without Super.
    Recorder().Clear();
    Tap({shift}, Code(XK_F10));
    Tap({control}, Code(XK_z));
    EXPECT_TRUE(PumpUntil([&] { return !Recorder().Find(WM_CONTEXTMENU, view).empty(); }));
    EXPECT_TRUE(PumpUntil([&] {
      for (const SLoggedMessage& message : Recorder().Find(WM_KEYDOWN, view))
        if (message.wParam == WPARAM('Z'))
          return true;
      return false;
    }));
  }
  // Num Lock off again.
  Tap({}, Code(XK_Num_Lock));
}

// A Russian or Greek layout first (ru,us; gr,us): Ctrl+Z, Ctrl+Shift+Z and
// Ctrl+Y are the keys Z and Y with Control in either group, in the editor's
// own window and embedded, and Ctrl+S, which the editor does not use, reaches
// the host's window whole. Russian or Greek second (us,ru; us,gr) with its
// group active: the knob's "d" and "e" work and stay from the host, while a
// text field types the group's letters.
TEST_F(CPresenterKeyboardTest, ShortcutsAndKnobKeysOnTheLatinKeysOfRussianAndGreekGroups) {
  if (!CanSetLayouts())
    GTEST_SKIP() << "setxkbmap is not installed (scripts/install-deps installs x11-xkb-utils)";
  for (const char* layouts : {"ru,us", "gr,us"}) {
    SetLayout(layouts);
    const unsigned int control = Code(XK_Control_L), shift = Code(XK_Shift_L);
    for (const bool embedded : {false, true})
      for (const unsigned int group : {0u, 1u}) {
        SCOPED_TRACE(std::string(layouts) + (embedded ? ", embedded" : ", own window") + ", group " +
                     std::to_string(group + 1));
        LockGroup(group);
        const HWND editor = ShowEditor(embedded);
        const HWND knob = MakeKnob(editor);
        Recorder().Clear();
        HostKeys();
        Tap({control}, Code(XK_z));
        Tap({control, shift}, Code(XK_z));
        Tap({control}, Code(XK_y));
        std::string keys;
        EXPECT_TRUE(PumpUntil([&] {
          keys.clear();
          for (const SLoggedMessage& message : Recorder().Find(WM_KEYDOWN, knob))
            if (message.wParam == WPARAM('Z') || message.wParam == WPARAM('Y'))
              keys += char(message.wParam);
          return keys == "ZZY";
        })) << keys;
        HostKeys();
        Tap({control}, Code(XK_s));
        EXPECT_EQ(HostKeys(), embedded ? Tapped({control, Code(XK_s)}) : TCodes{});
        DestroyWindow(knob);
      }
    LockGroup(0);
  }
  for (const char* layouts : {"us,ru", "us,gr"}) {
    SetLayout(layouts);
    LockGroup(1);
    for (const bool embedded : {false, true}) {
      SCOPED_TRACE(std::string(layouts) + (embedded ? ", embedded" : ", own window"));
      const HWND editor = ShowEditor(embedded);
      const HWND knob = MakeKnob(editor);
      ExpectKnobKeysUsed(knob, "de");
      const HWND edit = CreateControl(WC_EDIT, "", WS_TABSTOP, RECT{130, 10, 290, 34}, 1, 0, editor);
      SetFocus(edit);
      Tap({}, Code(XK_d));
      Tap({}, Code(XK_e));
      const std::string typed = std::string(layouts) == "us,ru" ? "\u0432\u0443" : "\u03B4\u03B5";
      EXPECT_TRUE(PumpUntil([&] { return Text(edit) == typed; })) << Text(edit);
      DestroyWindow(edit);
      DestroyWindow(knob);
    }
    LockGroup(0);
  }
}

// Layouts set while the editor runs are followed, whether or not a key was
// typed before: started on the US layout, then on us,gr with the Greek group
// active and on ru,us in either group, and started on the Russian layout
// alone, then on ru,us, Ctrl+Z is the key Z with Control, and the knob's "d"
// and "e" work and stay from the host, in the editor's own window and
// embedded.
TEST_F(CPresenterKeyboardTest, LayoutsSetWhileTheEditorRunsAreFollowed) {
  if (!CanSetLayouts())
    GTEST_SKIP() << "setxkbmap is not installed (scripts/install-deps installs x11-xkb-utils)";
  struct SCase {
    const char* start;
    const char* layouts;
    std::vector<unsigned int> groups;
    bool typedBefore;
  };
  for (const SCase& change : {SCase{"us", "us,gr", {1}, false}, SCase{"us", "ru,us", {0, 1}, false},
                              SCase{"ru", "ru,us", {0, 1}, false}, SCase{"us", "us,gr", {1}, true}}) {
    SCOPED_TRACE(std::string(change.start) + " to " + change.layouts +
                 (change.typedBefore ? ", keys typed before" : ""));
    // The editor starts anew.
    SetLayout(change.start);
    if (m_embedded) {
      DestroyWindow(m_embedded);
      XDestroyWindow(m_display, m_host);
      m_embedded = nullptr;
      m_host = 0;
    }
    ASSERT_TRUE(ReopenPresenter()) << m_presenter.GetError();
    ASSERT_TRUE(PumpUntil([&] { return IsShown(m_parent); }));
    if (change.typedBefore)
      for (const bool embedded : {false, true}) {
        const HWND knob = MakeKnob(ShowEditor(embedded));
        ExpectKnobKeysUsed(knob, "de");
        DestroyWindow(knob);
      }
    SetLayout(change.layouts);
    const unsigned int control = Code(XK_Control_L);
    for (const bool embedded : {false, true})
      for (const unsigned int group : change.groups) {
        SCOPED_TRACE(std::string(embedded ? "embedded" : "own window") + ", group " + std::to_string(group + 1));
        LockGroup(group);
        const HWND knob = MakeKnob(ShowEditor(embedded));
        ExpectKnobKeysUsed(knob, "de");
        Recorder().Clear();
        Tap({control}, Code(XK_z));
        EXPECT_TRUE(PumpUntil([&] {
          for (const SLoggedMessage& message : Recorder().Find(WM_KEYDOWN, knob))
            if (message.wParam == WPARAM('Z'))
              return true;
          return false;
        })) << "Ctrl+Z";
        DestroyWindow(knob);
      }
    LockGroup(0);
  }
}

// Under a UTF-8 locale (a program of the project takes its character type
// from the environment), Compose and dead keys give what that locale
// composes beyond Latin-1: Compose e = "€", dead acute c "ć", Compose - - .
// "–", in a text field of the editor's own window and of an embedded one.
// The German keypad's decimal key types its "," into a text field.
TEST_F(CPresenterKeyboardTest, ComposeAndDeadKeysGiveWhatTheUtf8LocaleComposes) {
  if (!CanSetLayouts())
    GTEST_SKIP() << "setxkbmap is not installed (scripts/install-deps installs x11-xkb-utils)";
  ASSERT_NO_FATAL_FAILURE(ReopenUnderUtf8());
  ASSERT_EQ(std::system(("setxkbmap -display " + m_server->Display() +
                         " -layout us -variant intl -option -option compose:ralt")
                            .c_str()),
            0);
  // The keys by their places (evdev): the right Alt key is Compose, the
  // apostrophe's key a dead acute.
  constexpr unsigned int kCompose = 108, kDeadAcute = 48, kC = 54, kE = 26, kEqual = 21, kMinus = 20,
                         kPeriod = 60;
  for (const bool embedded : {false, true}) {
    SCOPED_TRACE(embedded ? "embedded" : "own window");
    const HWND editor = ShowEditor(embedded);
    const HWND edit = CreateControl(WC_EDIT, "", WS_TABSTOP, RECT{130, 10, 290, 34}, 1, 0, editor);
    SetFocus(edit);
    for (const unsigned int key : {kCompose, kE, kEqual, kDeadAcute, kC, kCompose, kMinus, kMinus, kPeriod})
      Tap({}, key);
    EXPECT_TRUE(PumpUntil([&] { return Text(edit) == "\u20AC\u0107\u2013"; })) << Text(edit);
    DestroyWindow(edit);
  }
  // The German keypad's decimal key, Num Lock on, in a text field.
  SetLayout("de");
  const HWND editor = ShowEditor(true);
  const HWND edit = CreateControl(WC_EDIT, "", WS_TABSTOP, RECT{130, 10, 290, 34}, 1, 0, editor);
  SetFocus(edit);
  Tap({}, Code(XK_Num_Lock));
  Tap({}, 87); // KP_1
  Tap({}, Code(XK_KP_Delete));
  Tap({}, 84); // KP_5
  Tap({}, Code(XK_Num_Lock));
  EXPECT_TRUE(PumpUntil([&] { return Text(edit) == "1,5"; })) << Text(edit);
}

// A Latin layout second with its group active (us,de; us,fr), set while the
// editor runs: Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y are the keys of that group's
// Z and Y (the German Z is the US Y key, the French Z the US W key), and the
// knob's d and e work, in the editor's own window and embedded. The knob
// leaves the shortcuts, and an embedded editor's host gets each as the very
// key, which its lookup reads as the group's letter: Ctrl+Shift+Z, not
// Ctrl+Shift+Y; the French Ctrl+Z, not Ctrl+W.
TEST_F(CPresenterKeyboardTest, ShortcutsOfALatinSecondGroupAreThatGroupsLetters) {
  if (!CanSetLayouts())
    GTEST_SKIP() << "setxkbmap is not installed (scripts/install-deps installs x11-xkb-utils)";
  // The keys by their places (evdev): Control, Shift, and the group's Z and Y.
  constexpr unsigned int kControl = 37, kShift = 50;
  struct SCase {
    const char* layouts;
    unsigned int z, y;
  };
  for (const SCase& c : {SCase{"us,de", 29, 52}, SCase{"us,fr", 25, 29}}) {
    SetLayout(c.layouts);
    m_keymap = LayoutKeymap("us");
    LockGroup(1);
    for (const bool embedded : {false, true}) {
      SCOPED_TRACE(std::string(c.layouts) + (embedded ? ", embedded" : ", own window"));
      const HWND knob = MakeKnob(ShowEditor(embedded));
      ExpectKnobKeysUsed(knob, "de");
      Recorder().Clear();
      Tap({kControl}, c.z);
      Tap({kControl, kShift}, c.z);
      Tap({kControl}, c.y);
      std::string keys;
      EXPECT_TRUE(PumpUntil([&] {
        keys.clear();
        for (const SLoggedMessage& message : Recorder().Find(WM_KEYDOWN, knob))
          if (message.wParam >= WPARAM('A') && message.wParam <= WPARAM('Z'))
            keys += char(message.wParam);
        return keys == "ZZY";
      })) << keys;
      // What the host's lookup reads of the presses it got, Control and
      // Shift aside.
      for (int i = 0; i < 5; ++i)
        m_presenter.PumpOnce(10);
      XSync(m_display, False);
      std::string read;
      XEvent event;
      while (m_host && XCheckWindowEvent(m_display, m_host, KeyPressMask | KeyReleaseMask, &event)) {
        char text[8] = {};
        KeySym symbol = NoSymbol;
        XLookupString(&event.xkey, text, int(sizeof(text)), &symbol, nullptr);
        if (event.type == KeyPress && symbol != XK_Control_L && symbol != XK_Shift_L)
          read += XKeysymToString(symbol);
      }
      EXPECT_EQ(read, embedded ? "zZy" : "");
      DestroyWindow(knob);
    }
    LockGroup(0);
  }
}

// Under a UTF-8 locale Xlib's input method gives a key's letter with Control
// as without: a text field gets no letter of Ctrl+ü (German), Ctrl+ě
// (Czech), Ctrl+ф (Russian alone), Ctrl+α (Greek alone) nor Ctrl+ы (Ctrl+S on
// ru,us), while the same keys without Control type their letters, in the
// editor's own window and embedded.
TEST_F(CPresenterKeyboardTest, ControlWithALetterTypesNothingInATextField) {
  if (!CanSetLayouts())
    GTEST_SKIP() << "setxkbmap is not installed (scripts/install-deps installs x11-xkb-utils)";
  ASSERT_NO_FATAL_FAILURE(ReopenUnderUtf8());
  constexpr unsigned int kControl = 37;
  struct SCase {
    const char* layouts;
    unsigned int key; // by its place (evdev)
    const char* letter;
  };
  HWND edits[2] = {};
  for (const SCase& c : {SCase{"de", 34, "\u00FC"}, SCase{"cz", 11, "\u011B"}, SCase{"ru", 38, "\u0444"},
                         SCase{"gr", 38, "\u03B1"}, SCase{"ru,us", 39, "\u044B"}}) {
    SetLayout(c.layouts);
    for (const bool embedded : {false, true}) {
      SCOPED_TRACE(std::string(c.layouts) + (embedded ? ", embedded" : ", own window"));
      const HWND editor = ShowEditor(embedded);
      HWND& edit = edits[embedded];
      if (!edit)
        edit = CreateControl(WC_EDIT, "", WS_TABSTOP, RECT{130, 10, 290, 34}, 1, 0, editor);
      SetWindowText(edit, "");
      SetFocus(edit);
      Tap({}, c.key);
      Tap({kControl}, c.key);
      Tap({}, c.key);
      const std::string expected = std::string(c.letter) + c.letter;
      EXPECT_TRUE(PumpUntil([&] { return Text(edit) == expected; })) << Text(edit);
      // Until the last key's messages are through.
      for (int i = 0; i < 5; ++i)
        m_presenter.PumpOnce(10);
      EXPECT_EQ(Text(edit), expected);
    }
  }
}

} // namespace
} // namespace Orrin::Platform::Testing

namespace Orrin::Platform::Testing {
namespace {

// The layouts XKB ships (its rules' list), empty when it is not installed.
std::vector<std::string> ShippedLayouts() {
  std::vector<std::string> layouts;
  std::ifstream list("/usr/share/X11/xkb/rules/evdev.lst");
  std::string line;
  bool inLayouts = false;
  while (std::getline(list, line)) {
    if (!line.empty() && line[0] == '!') {
      inLayouts = line.find("layout") != std::string::npos;
      continue;
    }
    std::istringstream words(line);
    std::string name;
    // "custom" names the user's own file, which XKB ships empty.
    if (inLayouts && words >> name && name != "custom")
      layouts.push_back(name);
  }
  return layouts;
}

// What Xlib's own lookup types of a key in a state under the display's
// locale (XkbTranslateKeyCode, XkbTranslateKeySym: XLookupString's steps),
// and the symbol it looks up.
std::string XlibText(Display* display, XkbDescPtr xkb, unsigned int code, unsigned int state, KeySym& symbol) {
  unsigned int consumed = 0;
  symbol = NoSymbol;
  XkbTranslateKeyCode(xkb, KeyCode(code), state, &consumed, &symbol);
  char buffer[32] = {};
  int extra = 0;
  const int length =
      symbol == NoSymbol ? 0 : XkbTranslateKeySym(display, &symbol, state & ~consumed, buffer, int(sizeof(buffer)), &extra);
  return std::string(buffer, std::size_t(std::max(length, 0)));
}

// The text a window gets of a key's translation in the state: its
// characters, or the character the window system's translation makes of its
// virtual key.
std::string TypedText(const Detail::CKeyTranslator::STranslation& got, unsigned int state) {
  if (got.virtualKey == VK_PACKET)
    return got.characters;
  if (got.decimalCharacter)
    return std::string(1, got.decimalCharacter);
  if (got.typesCharacter)
    return std::string(1, KeyCharacter(got.virtualKey, (state & ShiftMask) != 0, (state & LockMask) != 0,
                                       (state & ControlMask) != 0));
  return {};
}

// A keymap made of some groups of another (each key's groups in that order).
Detail::SKeymap GroupsOf(const Detail::SKeymap& keymap, const std::vector<std::pair<const Detail::SKeymap*, int>>& groups) {
  Detail::SKeymap made;
  made.types = keymap.types;
  made.modifierKeys = keymap.modifierKeys;
  for (unsigned int code = 0; code < 256; ++code)
    for (const auto& [from, group] : groups) {
      const auto& own = from->keys[code].groups;
      if (!own.empty())
        made.keys[code].groups.push_back(own[std::size_t(group) % own.size()]);
    }
  return made;
}

// For every layout XKB ships, compiled by the server four at a time as the
// groups of one keymap: the text the key translator gives each key in each
// group, with Shift, Caps Lock, AltGr's level and Num Lock, in a text field,
// is what Xlib's own lookup gives under a UTF-8 locale (XkbTranslateKeyCode,
// XkbTranslateKeySym: XLookupString's steps); with Control too (Ctrl+ü,
// Ctrl+ě, Ctrl+ф, Ctrl+α type nothing), whether the text comes from Xlib's
// conversion or from the input method. And with each layout alone,
// after a US one and (a layout of another script) before it, in each group:
// Ctrl+Z, Ctrl+Shift+Z, Ctrl+Y and Shift+F10 are the keys Z, Y and F10 (in a
// Latin group its own Z and Y keys, else the US group's), and outside a text
// field the knob's d and e keys type "d" and "e".
TEST_F(CPresenterKeyboardTest, EveryShippedLayoutTypesWhatXlibLooksUpAndKeepsItsShortcutsOnLatinKeys) {
  const std::vector<std::string> layouts = ShippedLayouts();
  if (layouts.empty())
    GTEST_SKIP() << "XKB's rules are not installed (xkb-data)";
  // Xlib's key symbol conversions follow the locale the display's XKB was
  // set up under (its first use): a display of its own, set up under UTF-8.
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  Display* display = XOpenDisplay(m_server->Display().c_str());
  XkbDescPtr usDescription = display ? XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd) : nullptr;
  char euro[8] = {};
  KeySym euroSign = XK_EuroSign;
  const int euroLength = display ? XkbTranslateKeySym(display, &euroSign, 0, euro, int(sizeof(euro)), nullptr) : 0;
  std::setlocale(LC_CTYPE, before.c_str());
  ASSERT_NE(display, nullptr);
  ASSERT_EQ(std::string(euro, std::size_t(std::max(euroLength, 0))), "\u20AC") << "Xlib converts to UTF-8";
  ASSERT_NE(usDescription, nullptr);
  const std::array<std::vector<unsigned int>, 8> modifierKeys = Detail::ReadKeymap(display).modifierKeys;
  const Detail::SKeymap us = Detail::KeymapOfXkb(*usDescription, 8, 255, modifierKeys);
  XkbFreeKeyboard(usDescription, 0, True);
  Detail::CKeyTranslator translator{[](Window, const XKeyEvent&) {}};
  std::vector<std::string> mismatches;
  const auto mismatch = [&](const std::string& what) {
    if (mismatches.size() < 40)
      mismatches.push_back(what);
  };
  constexpr unsigned int kLevelThree = Mod5Mask, kNumLock = Mod2Mask;
  const unsigned int states[] = {0,           ShiftMask,  LockMask,   ShiftMask | LockMask, kLevelThree,
                                 kLevelThree | ShiftMask, kLevelThree | LockMask, kNumLock, kNumLock | ShiftMask};
  const unsigned int controlStates[] = {ControlMask,          ControlMask | ShiftMask,
                                        ControlMask | LockMask, ControlMask | kLevelThree,
                                        ControlMask | kLevelThree | ShiftMask, ControlMask | kNumLock};
  std::size_t keysCompared = 0, controlStatesCompared = 0, controlTyping = 0;
  struct SLatinLayout {
    std::string name;
    Detail::SKeymap keymap;              // its group alone
    std::array<unsigned long, 256> symbols; // by key code: its first level, as Xlib looks it up
  };
  std::vector<SLatinLayout> latinLayouts;
  for (std::size_t first = 0; first < layouts.size(); first += 4) {
    const std::vector<std::string> batch(layouts.begin() + long(first),
                                         layouts.begin() + long(std::min(first + 4, layouts.size())));
    std::string symbols = "pc";
    for (std::size_t i = 0; i < batch.size(); ++i)
      symbols += "+" + batch[i] + (i ? ":" + std::to_string(i + 1) : "");
    symbols += "+inet(evdev)";
    XkbComponentNamesRec names{};
    std::string keycodes = "evdev+aliases(qwerty)", types = "complete", compat = "complete";
    names.keycodes = keycodes.data();
    names.types = types.data();
    names.compat = compat.data();
    names.symbols = symbols.data();
    constexpr unsigned int kParts = XkbGBN_TypesMask | XkbGBN_ClientSymbolsMask | XkbGBN_KeyNamesMask;
    XkbDescPtr xkb = XkbGetKeyboardByName(display, XkbUseCoreKbd, &names, kParts, kParts, False);
    if (!xkb || xkb->max_key_code < 8) {
      ADD_FAILURE() << "the server could not compile " << symbols;
      continue;
    }
    const Detail::SKeymap keymap = Detail::KeymapOfXkb(*xkb, 8, 255, modifierKeys);
    translator.SetKeymap(keymap);
    for (unsigned int code = 8; code < 256; ++code) {
      const int groups = XkbKeyNumGroups(xkb, code);
      for (int group = 0; group < int(batch.size()) && group < groups; ++group)
        for (const unsigned int modifiers : states) {
          const unsigned int state = modifiers | (unsigned(group) << 13);
          KeySym symbol = NoSymbol;
          const std::string xlib = XlibText(display, xkb, code, state, symbol);
          const std::string ours = TypedText(translator.Translate(code, state, std::nullopt, true), state);
          // A dead key composes with the next (Xlib's lookup gives its
          // accent alone).
          if (symbol >= XK_dead_grave && symbol <= XK_dead_greek)
            continue;
          // A control key types what the window system's translation makes
          // of its virtual key (Delete nothing, Shift+Tab a Tab, which Xlib's
          // lookup leaves out).
          if ((xlib.size() == 1 && (static_cast<unsigned char>(xlib[0]) < 0x20 || xlib[0] == 0x7F)) ||
              symbol == XK_ISO_Left_Tab)
            continue;
          if (!xlib.empty())
            ++keysCompared;
          if (ours != xlib)
            mismatch(batch[std::size_t(group)] + " key " + std::to_string(code) + " state " + std::to_string(modifiers) +
                     ": \"" + ours + "\", Xlib \"" + xlib + "\" (" +
                     (symbol ? XKeysymToString(symbol) ? XKeysymToString(symbol) : "?" : "none") + ")");
        }
    }
    // With Control: what a key types in a text field is Xlib's lookup (a
    // letter of any script types nothing), or nothing where Xlib's lookup
    // types a character that the window system's translation of the key's
    // virtual key does not make (Ctrl+1); outside a text field nothing beyond
    // ASCII. So whether the key's text comes from Xlib's own conversion or
    // from its input method, which gives the letter with Control as without
    // (the text of the key without Control).
    for (unsigned int code = 8; code < 256; ++code) {
      const int groups = XkbKeyNumGroups(xkb, code);
      for (int group = 0; group < int(batch.size()) && group < groups; ++group)
        for (const unsigned int modifiers : controlStates) {
          const unsigned int state = modifiers | (unsigned(group) << 13);
          KeySym symbol = NoSymbol, plainSymbol = NoSymbol;
          const std::string xlib = XlibText(display, xkb, code, state, symbol);
          const std::string plain = XlibText(display, xkb, code, state & ~ControlMask, plainSymbol);
          if (symbol >= XK_dead_grave && symbol <= XK_dead_greek)
            continue;
          const bool beyondAscii =
              std::any_of(plain.begin(), plain.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
          const std::string inputMethod = beyondAscii ? plain : xlib;
          for (const bool textField : {true, false})
            for (const std::optional<std::string>& typed : {std::optional<std::string>(), std::optional(inputMethod)}) {
              const std::string ours = TypedText(translator.Translate(code, state, typed, textField), state);
              const bool printable = !ours.empty() && !(ours.size() == 1 && (static_cast<unsigned char>(ours[0]) < 0x20 || ours[0] == 0x7F));
              if (!printable)
                continue;
              ++controlTyping;
              // Outside a text field a letter of another script is its key's
              // Latin symbol, which may type (a knob's "+"): nothing beyond
              // ASCII.
              const bool beyond =
                  std::any_of(ours.begin(), ours.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
              if (textField ? ours != xlib : beyond)
                mismatch(batch[std::size_t(group)] + " key " + std::to_string(code) + " state " + std::to_string(modifiers) +
                         (textField ? " in a field" : "") + (typed ? " through the input method" : "") + ": \"" + ours +
                         "\", Xlib \"" + xlib + "\" (" + (symbol ? XKeysymToString(symbol) ? XKeysymToString(symbol) : "?" : "none") + ")");
            }
          ++controlStatesCompared;
        }
    }
    // The shortcuts and the knob's keys, each layout alone, after US and
    // (of another script) before it.
    for (std::size_t i = 0; i < batch.size(); ++i) {
      const std::pair<const Detail::SKeymap*, int> own{&keymap, int(i)}, latin{&us, 0};
      std::vector<std::pair<std::string, Detail::SKeymap>> arrangements{
          {batch[i], GroupsOf(keymap, {own})}, {"us," + batch[i], GroupsOf(keymap, {latin, own})}};
      bool otherScript = false;
      for (unsigned int code = 8; code < 256; ++code)
        otherScript = otherScript || (code < 256 && !keymap.keys[code].groups.empty() &&
                                      Detail::IsLetterOfAnotherScript(Detail::KeySymOf(keymap, code, unsigned(i) << 13)));
      if (otherScript)
        arrangements.push_back({batch[i] + ",us", GroupsOf(keymap, {own, latin})});
      for (const auto& [name, arranged] : arrangements) {
        translator.SetKeymap(arranged);
        const std::size_t groupCount = name.find(',') == std::string::npos ? 1 : 2;
        for (std::size_t group = 0; group < groupCount; ++group) {
          // The key of a Latin letter: the group's own, else the US group's
          // (none for a layout of another script alone).
          const unsigned int g = unsigned(group) << 13;
          std::map<unsigned long, unsigned int> own, usKeys;
          for (unsigned int code = 255; code >= 8; --code) {
            if (arranged.keys[code].groups.empty())
              continue;
            const unsigned long symbol = Detail::KeySymOf(arranged, code, g);
            own[symbol] = code;
            if (groupCount > 1 && !us.keys[code].groups.empty() && Detail::IsLetterOfAnotherScript(symbol))
              usKeys[Detail::KeySymOf(us, code, 0)] = code;
          }
          const auto keyOf = [&](unsigned long letter) -> unsigned int {
            const auto found = own.find(letter);
            if (found != own.end())
              return found->second;
            const auto latin = usKeys.find(letter);
            return latin != usKeys.end() ? latin->second : 0;
          };
          const struct {
            const char* what;
            unsigned long letter;
            unsigned int state;
            int key;
            bool textField;
          } checks[] = {
              {"Ctrl+Z", XK_z, ControlMask, 'Z', false},   {"Ctrl+Shift+Z", XK_z, ControlMask | ShiftMask, 'Z', false},
              {"Ctrl+Y", XK_y, ControlMask, 'Y', false},   {"Shift+F10", XK_F10, ShiftMask, VK_F10, true},
              {"d on a knob", XK_d, 0, 'D', false},       {"e on a knob", XK_e, 0, 'E', false},
          };
          for (const auto& check : checks) {
            const unsigned int code = keyOf(check.letter);
            if (!code)
              continue;
            const auto got = translator.Translate(code, check.state | g, std::nullopt, check.textField);
            if (got.virtualKey != check.key)
              mismatch(name + " group " + std::to_string(group + 1) + ": " + check.what + " on key " +
                       std::to_string(code) + " is virtual key " + std::to_string(got.virtualKey));
          }
        }
      }
    }
    // Each Latin layout's own keys, and the letter Xlib's lookup gives each
    // key in its group without modifiers, for the pairs below.
    for (std::size_t i = 0; i < batch.size(); ++i) {
      SLatinLayout layout{batch[i], GroupsOf(keymap, {{&keymap, int(i)}}), {}};
      int letters = 0;
      bool otherScript = false;
      for (unsigned int code = 8; code < 256; ++code) {
        if (XkbKeyNumGroups(xkb, code) <= int(i))
          continue;
        unsigned int consumed = 0;
        KeySym symbol = NoSymbol;
        XkbTranslateKeyCode(xkb, KeyCode(code), unsigned(i) << 13, &consumed, &symbol);
        layout.symbols[code] = symbol;
        letters += symbol >= XK_a && symbol <= XK_z;
        otherScript = otherScript || Detail::IsLetterOfAnotherScript(symbol);
      }
      if (letters >= 20 && !otherScript) {
        if (!latinLayouts.empty() && layout.keymap.types.size() != latinLayouts.front().keymap.types.size())
          ADD_FAILURE() << layout.name << " has key types of its own";
        latinLayouts.push_back(std::move(layout));
      }
    }
    XkbFreeKeyboard(xkb, 0, True);
  }
  XCloseDisplay(display);
  // Every pair of Latin layouts, each group active: Ctrl+ a key (a
  // shortcut), and the key alone outside a text field (a knob's key), are the
  // active group's letter on that key as Xlib's lookup gives it; a key with
  // no letter in the active group takes none of the other group's, and a key
  // the active layout does not have is the first group's.
  std::size_t pairKeys = 0;
  for (const SLatinLayout& first : latinLayouts)
    for (const SLatinLayout& second : latinLayouts) {
      if (&first == &second)
        continue;
      translator.SetKeymap(GroupsOf(first.keymap, {{&first.keymap, 0}, {&second.keymap, 0}}));
      for (unsigned int group = 0; group < 2; ++group) {
        const SLatinLayout& active = group == 0 ? first : second;
        for (unsigned int code = 8; code < 256; ++code) {
          const unsigned long symbol = active.symbols[code] != NoSymbol ? active.symbols[code] : first.symbols[code];
          if (symbol == NoSymbol)
            continue;
          const bool letter = symbol >= XK_a && symbol <= XK_z;
          for (const unsigned int modifiers : {0u, unsigned(ControlMask)}) {
            const int key = translator.Translate(code, modifiers | (group << 13), std::nullopt, false).virtualKey;
            const bool keyIsLetter = key >= 'A' && key <= 'Z';
            if (letter ? key != int('A' + (symbol - XK_a)) : keyIsLetter)
              mismatch(first.name + "," + second.name + " group " + std::to_string(group + 1) + " key " +
                       std::to_string(code) + " state " + std::to_string(modifiers) + ": virtual key " +
                       std::to_string(key) + ", the group's " + XKeysymToString(symbol));
            pairKeys += letter;
          }
        }
      }
    }
  EXPECT_GT(latinLayouts.size(), 40u) << "Latin layouts";
  std::string all;
  for (const std::string& line : mismatches)
    all += line + "\n";
  EXPECT_TRUE(mismatches.empty()) << all;
  // Keys that type something in each layout's group, with each of the states.
  EXPECT_GT(keysCompared, layouts.size() * 200) << "keys compared";
  EXPECT_GT(controlStatesCompared, layouts.size() * 200) << "keys compared with Control";
  std::cout << keysCompared << " keys and levels that type compared, " << controlStatesCompared
            << " key states with Control, of which " << controlTyping << " type text; " << latinLayouts.size()
            << " Latin layouts, " << pairKeys << " letter keys and states of their pairs\n";
}

} // namespace
} // namespace Orrin::Platform::Testing
