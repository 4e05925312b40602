// The keyboard focus around dialogs: it goes back to the control that had it
// when a modal window closes (a message box, a file dialog, a modal loop, one
// inside another) and when a window is activated again; Tab and Shift+Tab
// visit every control of a dialog, nested ones too, in reading order, and
// select the whole text of a field they reach; a dialog opens with its focus
// on a control.

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/CommonDialogs.h"
#include "platform/gui/Controls.h"
#include "platform/gui/DialogKeys.h"
#include "platform/gui/ScriptedInput.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "tests/platform/gui/WindowTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

class CDialogFocusTest : public CWindowTest {
protected:
  void SetUp() override {
    CWindowTest::SetUp();
    InitCommonControls();
    // A window with two controls, the second of which has the focus (so that
    // "the first control" or "the window" is not taken for "where it was").
    m_owner = CreateTop(RECT{100, 100, 500, 400}, WS_POPUP | WS_VISIBLE | WS_CAPTION);
    m_first = Control(m_owner, WC_EDIT, RECT{10, 10, 200, 30});
    m_second = Control(m_owner, WC_EDIT, RECT{10, 40, 200, 60});
    SetFocus(m_second);
    PumpUntilIdle();
  }

  HWND Control(HWND parent, const char* className, RECT rect, std::uint32_t style = WS_TABSTOP,
               const char* text = "") {
    const HWND control = CreateWindowEx(0, className, text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                                        rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, nullptr,
                                        nullptr);
    if (control)
      m_windows.push_back(control);
    return control;
  }

  // A dialog of the owner that Escape and its button close, as the toolkit's
  // dialogs are closed.
  HWND MakeDialog(HWND owner) {
    const HWND dialog = Create(m_class.Name(), WS_POPUP | WS_CAPTION | WS_VISIBLE, RECT{150, 150, 400, 300}, owner);
    m_dialogEdit = Control(dialog, WC_EDIT, RECT{10, 10, 200, 30});
    m_dialogButton = Control(dialog, WC_BUTTON, RECT{10, 40, 90, 64}, WS_TABSTOP, "Close");
    Recorder().SetHandler(dialog, [](HWND window, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
      if ((message == WM_KEYDOWN && wParam == WPARAM(VK_ESCAPE)) ||
          (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)) {
        DestroyWindow(window);
        return 0;
      }
      return std::nullopt;
    });
    return dialog;
  }

  HWND m_owner = nullptr;
  HWND m_first = nullptr;
  HWND m_second = nullptr;
  HWND m_dialogEdit = nullptr;
  HWND m_dialogButton = nullptr;
  CScriptedModalProvider m_provider;
  CModalProviderScope m_scope{m_provider};
  CScriptedInput m_input;
};

TEST_F(CDialogFocusTest, TheFocusGoesBackToTheControlThatHadItWhenAModalWindowCloses) {
  struct SCase {
    const char* what;
    std::function<void()> run;
  };
  char file[520] = {};
  const auto fileDialog = [&] {
    OPENFILENAME record;
    record.hwndOwner = m_owner;
    record.lpstrFile = file;
    record.nMaxFile = sizeof(file);
    m_provider.CancelFileDialog();
    GetOpenFileName(&record);
  };
  const auto loopEndedBy = [&](std::function<void(HWND)> end) {
    const HWND dialog = MakeDialog(m_owner);
    m_provider.InModalLoop([this, end](HWND window) {
      SetFocus(m_dialogEdit);
      end(window);
    });
    RunModalLoop(dialog);
  };
  HWND focusInDialogAfterBox = nullptr;
  const std::vector<SCase> cases{
      {"a message box",
       [&] {
         m_provider.AnswerMessageBox(IDOK);
         MessageBox(m_owner, "About", "About", MB_OK);
       }},
      {"a file dialog", fileDialog},
      {"a dialog closed with Escape", [&] { loopEndedBy([&](HWND) { m_input.Key(VK_ESCAPE); }); }},
      {"a dialog closed with its button",
       [&] { loopEndedBy([&](HWND) { SendMessage(m_dialogButton, BM_CLICK, 0, 0); }); }},
      // A box of a dialog gives the focus back to the dialog's control, and
      // the dialog then to the window's.
      {"a box over a dialog",
       [&] {
         loopEndedBy([&](HWND window) {
           m_provider.AnswerMessageBox(IDNO);
           MessageBox(window, "Replace?", "Confirm Save As", MB_YESNO);
           focusInDialogAfterBox = GetFocus();
           m_input.Key(VK_ESCAPE);
         });
       }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetFocus(m_second);
    PumpUntilIdle();
    c.run();
    PumpUntilIdle();
    EXPECT_TRUE(IsWindowEnabled(m_owner));
    EXPECT_EQ(GetActiveWindow(), m_owner);
    EXPECT_EQ(GetFocus(), m_second);
  }
  EXPECT_EQ(focusInDialogAfterBox, m_dialogEdit);
}

// Activated again (the window manager gives it the X focus back), a window
// gives the focus to the control that had it, unless that control cannot
// take it any more: then the window takes it.
TEST_F(CDialogFocusTest, AWindowActivatedAgainGivesTheFocusBackToItsControl) {
  struct SCase {
    const char* what;
    std::function<void()> change; // while another window is active
    bool controlTakesIt;
  };
  const std::vector<SCase> cases{
      {"nothing changed", [] {}, true},
      {"the control hidden", [&] { ShowWindow(m_second, SW_HIDE); }, false},
      {"the control disabled", [&] { EnableWindow(m_second, false); }, false},
      {"the control destroyed", [&] { DestroyWindow(m_second); }, false},
  };
  const HWND other = CreateTop(RECT{600, 100, 700, 200});
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!IsWindow(m_second))
      m_second = Control(m_owner, WC_EDIT, RECT{10, 40, 200, 60});
    ShowWindow(m_second, SW_SHOW);
    EnableWindow(m_second, true);
    SetFocus(m_second);
    SetActiveWindow(other);
    EXPECT_EQ(GetFocus(), other);
    c.change();
    SetActiveWindow(m_owner);
    PumpUntilIdle();
    EXPECT_EQ(GetFocus(), c.controlTakesIt ? m_second : m_owner);
  }
}

// A window activated while it waits for a box (disabled: another window of
// the thread was active meanwhile, and the window's size set again activates
// it) takes no focus, so that it keeps its control's: the box's end gives the
// focus back there.
TEST_F(CDialogFocusTest, AWindowActivatedWhileItWaitsKeepsItsControlsFocus) {
  const HWND other = CreateTop(RECT{600, 100, 700, 200});
  SetFocus(m_second);
  HWND focusWhileWaiting = nullptr;
  m_provider.SetShownHook([&](const CScriptedModalProvider::SShown&) {
    SetActiveWindow(other);
    SetWindowPos(m_owner, nullptr, 0, 0, 420, 320, SWP_NOMOVE | SWP_NOZORDER);
    focusWhileWaiting = GetFocus();
  });
  m_provider.AnswerMessageBox(IDOK);
  MessageBox(m_owner, "Wait", "Wait", MB_OK);
  PumpUntilIdle();
  EXPECT_EQ(focusWhileWaiting, other);
  EXPECT_EQ(GetActiveWindow(), m_owner);
  EXPECT_EQ(GetFocus(), m_second);
}

// Tab and Shift+Tab from any control: every shown, enabled tab stop of the
// dialog once, wherever it lies (a page inside a pane inside the dialog), by
// rows from the top and left to right within a row, whatever order the
// controls were made in.
TEST_F(CDialogFocusTest, TabAndShiftTabVisitEveryControlInReadingOrder) {
  const HWND dialog = Create(m_class.Name(), WS_POPUP | WS_CAPTION | WS_VISIBLE, RECT{100, 100, 500, 400});
  std::vector<HWND> routed;
  const auto add = [&](HWND parent, const char* className, RECT rect, std::uint32_t style = WS_TABSTOP) {
    const HWND control = Control(parent, className, rect, style, "x");
    RouteDialogKeys(control);
    routed.push_back(control);
    return control;
  };
  // Made bottom-up and right to left.
  const HWND cancel = add(dialog, WC_BUTTON, RECT{300, 260, 380, 284});
  const HWND ok = add(dialog, WC_BUTTON, RECT{210, 260, 290, 284});
  const HWND page = Control(dialog, m_class.Name(), RECT{10, 40, 390, 250}, 0);
  const HWND pane = Control(page, m_class.Name(), RECT{5, 5, 375, 200}, 0);
  // A table's row whose controls sit a pixel or two apart in height.
  const HWND learn = add(pane, WC_BUTTON, RECT{200, 42, 260, 58}, WS_TABSTOP | BS_AUTOCHECKBOX);
  const HWND number = add(pane, WC_EDIT, RECT{80, 40, 140, 60});
  const HWND channel = add(pane, WC_EDIT, RECT{10, 41, 70, 61});
  const HWND curve = add(pane, WC_COMBOBOX, RECT{270, 39, 360, 59}, WS_TABSTOP | CBS_DROPDOWNLIST);
  const HWND path = add(pane, WC_EDIT, RECT{10, 10, 250, 30});
  const HWND browse = add(pane, WC_BUTTON, RECT{260, 10, 340, 30});
  add(pane, WC_STATIC, RECT{10, 70, 100, 90}, 0);                         // no tab stop
  add(pane, WC_BUTTON, RECT{10, 100, 100, 120}, WS_TABSTOP | WS_DISABLED); // disabled
  const HWND hidden = Control(page, m_class.Name(), RECT{5, 5, 375, 200}, 0);
  ShowWindow(hidden, SW_HIDE);
  add(hidden, WC_EDIT, RECT{10, 10, 100, 30}); // on a page not shown
  const HWND off = Control(page, m_class.Name(), RECT{5, 205, 375, 209}, WS_DISABLED);
  add(off, WC_EDIT, RECT{0, 0, 50, 4}); // inside a disabled group
  const HWND tabs = add(dialog, WC_TABCONTROL, RECT{10, 10, 390, 34});
  PumpUntilIdle();

  const std::vector<HWND> expected{tabs, path, browse, channel, number, learn, curve, ok, cancel};
  for (const bool backwards : {false, true}) {
    SCOPED_TRACE(backwards ? "Shift+Tab" : "Tab");
    SetFocus(tabs);
    std::vector<HWND> visited{GetFocus()};
    if (backwards)
      m_input.KeyDown(VK_SHIFT);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      m_input.Key(VK_TAB);
      visited.push_back(GetFocus());
    }
    if (backwards)
      m_input.KeyUp(VK_SHIFT);
    std::vector<HWND> order = expected;
    order.push_back(tabs);
    if (backwards)
      std::reverse(order.begin() + 1, order.end() - 1);
    EXPECT_EQ(visited, order);
  }
  // From the dialog itself or a window that is no tab stop: the next one on.
  EXPECT_EQ(NextDialogTabStop(dialog, dialog, false), tabs);
  EXPECT_EQ(NextDialogTabStop(dialog, dialog, true), cancel);
  EXPECT_EQ(NextDialogTabStop(dialog, pane, false), path);
  EXPECT_EQ(NextDialogTabStop(m_owner, nullptr, false), m_first);
}

// A text field reached by Tab or Shift+Tab has its whole text selected, so
// that what is typed replaces it ("6" into "50" gives "6", not "650"); a
// click leaves the caret where it puts it.
TEST_F(CDialogFocusTest, TabIntoATextFieldSelectsItsWholeText) {
  const auto TextOf = [](HWND window) {
    char text[64] = {};
    GetWindowText(window, text, int(sizeof(text)));
    return std::string(text);
  };
  const HWND dialog = Create(m_class.Name(), WS_POPUP | WS_CAPTION | WS_VISIBLE, RECT{100, 100, 400, 250});
  const auto field = [&](const char* text, int top) {
    const HWND control = Control(dialog, WC_EDIT, RECT{10, top, 200, top + 20}, WS_TABSTOP, text);
    RouteDialogKeys(control);
    return control;
  };
  const HWND rate = field("50", 10);
  const HWND number = field("10", 40);
  const HWND ok = Control(dialog, WC_BUTTON, RECT{10, 70, 90, 94}, WS_TABSTOP, "Ok");
  RouteDialogKeys(ok);
  struct SCase {
    const char* how;
    HWND from;
    bool backwards;
    HWND field;
    const char* typed;
    const char* text;
  };
  for (const SCase& c :
       {SCase{"Tab", rate, false, number, "12", "12"}, SCase{"Shift+Tab", ok, true, number, "7", "7"},
        SCase{"Tab round", ok, false, rate, "6", "6"}}) {
    SCOPED_TRACE(c.how);
    SetFocus(c.from);
    if (c.backwards)
      m_input.KeyDown(VK_SHIFT);
    m_input.Key(VK_TAB);
    if (c.backwards)
      m_input.KeyUp(VK_SHIFT);
    ASSERT_EQ(GetFocus(), c.field);
    const int length = GetWindowTextLength(c.field);
    EXPECT_EQ(SendMessage(c.field, EM_GETSEL, 0, 0), MAKELPARAM(0, length));
    m_input.Type(c.typed);
    EXPECT_EQ(TextOf(c.field), c.text);
  }
  // A click puts the caret where it is: typing inserts.
  SetWindowText(rate, "50");
  m_input.Click(rate, POINT{150, 10});
  m_input.Type("6");
  EXPECT_EQ(TextOf(rate), "506");
}

// A dialog shows where the focus is as it opens: when nothing inside it has
// the focus, the modal loop gives it to its first tab stop (a text field
// with its text selected); a dialog that put the focus on a control of its
// own keeps it there.
TEST_F(CDialogFocusTest, ADialogOpensWithTheFocusOnAControl) {
  HWND focusShown = nullptr;
  for (const bool focusGiven : {false, true}) {
    SCOPED_TRACE(focusGiven ? "focus given" : "no focus given");
    const HWND dialog = MakeDialog(m_owner);
    SetWindowText(m_dialogEdit, "name");
    RouteDialogKeys(m_dialogEdit);
    RouteDialogKeys(m_dialogButton);
    if (focusGiven)
      SetFocus(m_dialogButton);
    LRESULT selection = 0;
    m_provider.InModalLoop([&](HWND) {
      focusShown = GetFocus();
      selection = SendMessage(m_dialogEdit, EM_GETSEL, 0, 0);
      m_input.Key(VK_ESCAPE);
    });
    RunModalLoop(dialog);
    EXPECT_EQ(focusShown, focusGiven ? m_dialogButton : m_dialogEdit);
    if (!focusGiven) {
      EXPECT_EQ(selection, MAKELPARAM(0, 4));
    }
  }
}

// Return on a push button that Tab moved the focus to answers that button
// (not the default one); from any other control it goes to the dialog, which
// answers its default button.
TEST_F(CDialogFocusTest, ReturnAnswersTheFocusedButtonElseTheDialogsDefault) {
  const HWND dialog = Create(m_class.Name(), WS_POPUP | WS_CAPTION | WS_VISIBLE, RECT{100, 100, 400, 250});
  const auto button = [&](const char* text, int id, std::uint32_t style, int left) {
    const HWND control = CreateWindowEx(0, WC_BUTTON, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, left, 100, 80,
                                        24, dialog, reinterpret_cast<HMENU>(std::intptr_t(id)), nullptr, nullptr);
    RouteDialogKeys(control);
    return control;
  };
  const HWND name = Control(dialog, WC_EDIT, RECT{10, 10, 200, 30});
  RouteDialogKeys(name);
  const HWND yes = button("Yes", IDYES, BS_DEFPUSHBUTTON, 100);
  const HWND no = button("No", IDNO, BS_PUSHBUTTON, 190);
  std::vector<std::string> heard;
  Recorder().SetHandler(dialog, [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
      heard.push_back(LOWORD(wParam) == IDYES ? "Yes clicked" : "No clicked");
    if (message == WM_KEYDOWN && wParam == WPARAM(VK_RETURN))
      heard.push_back("Return to the dialog");
    return std::nullopt;
  });
  struct SCase {
    HWND focus;
    const char* heard;
  };
  for (const SCase& c : {SCase{no, "No clicked"}, SCase{yes, "Yes clicked"}, SCase{name, "Return to the dialog"}}) {
    heard.clear();
    SetFocus(c.focus);
    m_input.Key(VK_RETURN);
    EXPECT_EQ(heard, std::vector<std::string>{c.heard});
  }
}

} // namespace
} // namespace Orrin::Platform::Testing
