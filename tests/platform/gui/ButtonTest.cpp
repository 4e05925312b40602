// Push buttons, check boxes and radio buttons: clicks by mouse, Space and
// BM_CLICK, the state changing before the parent hears of a click, three
// states, radio groups, double clicks, focus notifications, owner drawing,
// the default button's frame following the focus.

#include <algorithm>

#include "tests/platform/gui/ControlTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

// Drives button controls with mouse and key input through m_input, or with messages sent directly,
// and checks what the parent was told and what the button says of itself. Codes gives the
// notification codes a button has sent; they add up over a test until m_notifications is cleared,
// so later checks count the earlier clicks too. Where the moment of a message matters, a test sets
// m_parentHandler, which looks at the message while it is being sent and returns a result, or
// nullopt to leave it unanswered. Looks are checked by comparing single pixels of a button's
// picture.
class ButtonTest : public CControlTest {};

TEST_F(ButtonTest, AClickIsReportedOnceWhenTheButtonIsReleasedOverIt) {
  const HWND button = CreateControl(WC_BUTTON, "Ok", BS_PUSHBUTTON, RECT{10, 10, 85, 33}, 7);
  // Points are relative to the button, which is 75 x 23 here, not to its parent.
  m_input.MoveTo(button, POINT{20, 10});
  m_input.Press();
  EXPECT_TRUE(Codes(button).empty());
  // Between press and release the button is pushed and has the focus, but the parent has heard
  // nothing yet.
  EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
  EXPECT_EQ(GetFocus(), button);
  m_input.Release();
  EXPECT_EQ(Codes(button), std::vector<int>{int(BN_CLICKED)});
  // The identifier comes in the low word of wParam.
  const auto commands = Recorder().Find(WM_COMMAND, m_parent);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].wParam), 7u);
  EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
}

TEST_F(ButtonTest, ReleasingOutsideDoesNotClickAndComingBackDoes) {
  const HWND button = CreateControl(WC_BUTTON, "Ok", BS_PUSHBUTTON, RECT{10, 10, 85, 33}, 1);
  m_input.MoveTo(button, POINT{20, 10});
  m_input.Press();
  // x = 200 is beyond the button's 75 pixels. The button comes up while the mouse is still held,
  // and the release there is lost.
  m_input.MoveTo(button, POINT{200, 10});
  EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
  m_input.Release();
  EXPECT_TRUE(Codes(button).empty());
  m_input.MoveTo(button, POINT{20, 10});
  m_input.Press();
  m_input.MoveTo(button, POINT{200, 10});
  // Back over the button before the release: the press still counts, wherever the mouse went
  // meanwhile. The one code found below also shows that the first attempt sent none.
  m_input.MoveTo(button, POINT{30, 12});
  m_input.Release();
  EXPECT_EQ(Codes(button), std::vector<int>{int(BN_CLICKED)});
}

TEST_F(ButtonTest, SpaceClicksAFocusedButtonAndOtherKeysDoNothing) {
  const HWND button = CreateControl(WC_BUTTON, "Ok", BS_PUSHBUTTON, RECT{10, 10, 85, 33}, 1);
  SetFocus(button);
  // Enter is the dialog's business (the toolkit clicks its default button).
  for (int key : {VK_RETURN, VK_ESCAPE, VK_TAB, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN})
    m_input.Key(key);
  // Characters are tried as well as keys, since they reach a control as messages of their own.
  m_input.Type("ab");
  EXPECT_TRUE(Codes(button).empty());
  // Down and up are sent apart to look at the state in between: as with the mouse, the click comes
  // with the release.
  m_input.KeyDown(VK_SPACE);
  EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
  EXPECT_TRUE(Codes(button).empty());
  m_input.KeyUp(VK_SPACE);
  EXPECT_EQ(Codes(button), std::vector<int>{int(BN_CLICKED)});
}

TEST_F(ButtonTest, BmClickClicksAnEnabledButtonWithoutMovingTheFocus) {
  const HWND button = CreateControl(WC_BUTTON, "Ok", BS_PUSHBUTTON, RECT{10, 10, 85, 33}, 1);
  const HWND other = CreateControl(WC_BUTTON, "Other", BS_PUSHBUTTON, RECT{100, 10, 175, 33}, 2);
  // The focus is put on the other button first, so that a BM_CLICK that moved it would show.
  SetFocus(other);
  SendMessage(button, BM_CLICK, 0, 0);
  EXPECT_EQ(Codes(button), std::vector<int>{int(BN_CLICKED)});
  EXPECT_EQ(GetFocus(), other);
  // Disabled, the button ignores the message as well as the mouse; the count stays at the 1 from
  // before.
  EnableWindow(button, false);
  SendMessage(button, BM_CLICK, 0, 0);
  m_input.Click(button, POINT{10, 10});
  EXPECT_EQ(Codes(button).size(), 1u);
}

TEST_F(ButtonTest, ADoubleClickClicksTwiceAndTellsOfTheDoubleClickOnlyWhenAsked) {
  const HWND plain = CreateControl(WC_BUTTON, "Plain", BS_PUSHBUTTON, RECT{10, 10, 85, 33}, 1);
  const HWND notify = CreateControl(WC_BUTTON, "Notify", BS_PUSHBUTTON | BS_NOTIFY, RECT{100, 10, 175, 33}, 2);
  // A double click is press, release, press, release, and each release is a click of its own.
  m_input.DoubleClick(plain, POINT{10, 10});
  EXPECT_EQ(Codes(plain), (std::vector<int>{int(BN_CLICKED), int(BN_CLICKED)}));
  m_notifications.clear();
  m_input.DoubleClick(notify, POINT{10, 10});
  // The press gives the focus first (BS_NOTIFY tells of it).
  EXPECT_EQ(Codes(notify), (std::vector<int>{int(BN_SETFOCUS), int(BN_CLICKED), int(BN_DOUBLECLICKED), int(BN_CLICKED)}));
  m_notifications.clear();
  // Moving the focus away is told by the button that asked for it with BS_NOTIFY; the codes of the
  // double click were cleared just before.
  SetFocus(plain);
  EXPECT_EQ(Codes(notify), std::vector<int>{int(BN_KILLFOCUS)});
}

TEST_F(ButtonTest, ACheckBoxChangesItsStateBeforeItsParentHearsOfTheClick) {
  const HWND box = CreateControl(WC_BUTTON, "Enable", BS_AUTOCHECKBOX, RECT{10, 10, 110, 30}, 3);
  std::vector<LRESULT> seen;
  // Asks for the state from inside the notification, so seen holds what a parent would read at
  // that moment, not what the state is once the click is over.
  m_parentHandler = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
      seen.push_back(SendMessage(box, BM_GETCHECK, 0, 0));
    return std::nullopt;
  };
  m_input.Click(box, POINT{5, 10});
  // Space goes to whichever window has the focus, so the test makes sure that it is the box.
  SetFocus(box);
  m_input.Key(VK_SPACE);
  SendMessage(box, BM_CLICK, 0, 0);
  // From unchecked, the mouse checks the box, Space unchecks it and BM_CLICK checks it again, each
  // before the parent was told.
  EXPECT_EQ(seen, (std::vector<LRESULT>{BST_CHECKED, BST_UNCHECKED, BST_CHECKED}));
  // Setting the state tells nobody.
  SendMessage(box, BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // Three clicks, three codes: BM_SETCHECK added none.
  EXPECT_EQ(Codes(box).size(), 3u);
}

// A focused check box without text shows it with a dotted frame: around its
// box where the control has room, else inside the box (a box as large as its
// control, as the tables of the settings dialog have them), never outside.
TEST_F(ButtonTest, AFocusedCheckBoxWithoutTextShowsItsFocus) {
  const HWND other = CreateControl(WC_BUTTON, "Other", BS_PUSHBUTTON, RECT{200, 10, 260, 30}, 9);
  for (const int size : {13, 17}) {
    SCOPED_TRACE(size);
    const HWND box = CreateControl(WC_BUTTON, "", BS_AUTOCHECKBOX, RECT{10, 10, 10 + size, 10 + size}, 1);
    // Takes the focus away first, so that the two pictures differ by nothing but the focus.
    SetFocus(other);
    const OrrinTest::SPicture before = Picture(box);
    SetFocus(box);
    const OrrinTest::SPicture focused = Picture(box);
    const std::uint32_t text = SysPixel(kColorWindowText);
    int dots = 0;
    // Each pixel that changed has to have the text colour, so the focus may add dots but not alter
    // the box in another way; the count then shows that there are enough of them to be seen.
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        if (Pixel(focused, x, y) != Pixel(before, x, y)) {
          EXPECT_EQ(Pixel(focused, x, y), text) << x << ", " << y;
          ++dots;
        }
    EXPECT_GE(dots, 8);
    // The next size is created at the same place, so this box has to go first.
    DestroyWindow(box);
  }
}

TEST_F(ButtonTest, ThreeStateBoxesCycleAndTwoStateBoxesHaveNoThirdState) {
  const HWND three = CreateControl(WC_BUTTON, "", BS_AUTO3STATE, RECT{10, 10, 30, 30}, 1);
  const HWND two = CreateControl(WC_BUTTON, "", BS_AUTOCHECKBOX, RECT{40, 10, 60, 30}, 2);
  const HWND manual = CreateControl(WC_BUTTON, "", BS_CHECKBOX, RECT{70, 10, 90, 30}, 3);
  std::vector<LRESULT> states;
  // Starting unchecked (0), three clicks give 1, 2 and 0 again.
  for (int i = 0; i < 3; ++i) {
    SendMessage(three, BM_CLICK, 0, 0);
    states.push_back(SendMessage(three, BM_GETCHECK, 0, 0));
  }
  EXPECT_EQ(states, (std::vector<LRESULT>{BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}));
  SendMessage(three, BM_SETCHECK, BST_INDETERMINATE, 0);
  EXPECT_EQ(SendMessage(three, BM_GETCHECK, 0, 0), BST_INDETERMINATE);
  // A box with two states takes "indeterminate" as checked instead of refusing it.
  SendMessage(two, BM_SETCHECK, BST_INDETERMINATE, 0);
  EXPECT_EQ(SendMessage(two, BM_GETCHECK, 0, 0), BST_CHECKED);
  // A box without "auto" tells of clicks and leaves its state to its parent.
  SendMessage(manual, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessage(manual, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(Codes(manual), std::vector<int>{int(BN_CLICKED)});
}

TEST_F(ButtonTest, AnAutomaticRadioButtonUnchecksTheOthersOfItsGroupOnly) {
  // A group runs from a button with WS_GROUP up to the next one that has it, in the order of
  // creation: A, B, C and then D, E. Creating these in another order changes the groups.
  const HWND a = CreateControl(WC_BUTTON, "A", BS_AUTORADIOBUTTON | WS_GROUP, RECT{10, 10, 60, 30}, 1);
  const HWND b = CreateControl(WC_BUTTON, "B", BS_AUTORADIOBUTTON, RECT{10, 40, 60, 60}, 2);
  const HWND c = CreateControl(WC_BUTTON, "C", BS_AUTORADIOBUTTON, RECT{10, 70, 60, 90}, 3);
  const HWND d = CreateControl(WC_BUTTON, "D", BS_AUTORADIOBUTTON | WS_GROUP, RECT{100, 10, 150, 30}, 4);
  const HWND e = CreateControl(WC_BUTTON, "E", BS_AUTORADIOBUTTON, RECT{100, 40, 150, 60}, 5);
  SendMessage(a, BM_SETCHECK, BST_CHECKED, 0);
  SendMessage(d, BM_SETCHECK, BST_CHECKED, 0);
  // C unchecks A, its own group's button, and leaves D checked; the click on E below then unchecks
  // D and leaves C.
  m_input.Click(c, POINT{5, 10});
  auto checks = [&] {
    std::vector<LRESULT> result;
    for (HWND button : {a, b, c, d, e})
      result.push_back(SendMessage(button, BM_GETCHECK, 0, 0));
    return result;
  };
  EXPECT_EQ(checks(), (std::vector<LRESULT>{0, 0, 1, 1, 0}));
  m_input.Click(e, POINT{5, 10});
  EXPECT_EQ(checks(), (std::vector<LRESULT>{0, 0, 1, 0, 1}));
  EXPECT_EQ(Codes(c), std::vector<int>{int(BN_CLICKED)});
}

TEST_F(ButtonTest, TheDialogCodeFollowsTheStyle) {
  struct SCase {
    std::uint32_t style;
    LRESULT code;
  };
  const SCase cases[] = {
      {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
      {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
      {BS_OWNERDRAW, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
      {BS_AUTOCHECKBOX, DLGC_BUTTON},
      {BS_AUTOCHECKBOX | BS_PUSHLIKE, DLGC_BUTTON},
      {BS_AUTO3STATE, DLGC_BUTTON},
      {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
  };
  for (const SCase& c : cases) {
    const HWND button = CreateControl(WC_BUTTON, "", c.style, RECT{0, 0, 20, 20}, 1);
    EXPECT_EQ(SendMessage(button, WM_GETDLGCODE, 0, 0), c.code) << c.style;
  }
  // The default style set later, as the toolkit marks its default button.
  const HWND button = CreateControl(WC_BUTTON, "", BS_PUSHBUTTON, RECT{0, 0, 20, 20}, 1);
  // BS_PUSHBUTTON sets no type bits, so adding BS_DEFPUSHBUTTON is enough to change the type; the
  // dialog code has to be worked out from the style at the time of asking.
  SetWindowLong(button, GWL_STYLE, GetWindowLong(button, GWL_STYLE) | BS_DEFPUSHBUTTON);
  EXPECT_EQ(SendMessage(button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
}

TEST_F(ButtonTest, AnOwnerDrawnButtonAsksItsParentToDrawIt) {
  const HWND button = CreateControl(WC_BUTTON, "", BS_OWNERDRAW, RECT{10, 10, 60, 40}, 9);
  // Whole copies are kept, as the structure behind lParam is only good while the message is being
  // handled.
  std::vector<DRAWITEMSTRUCT> draws;
  m_parentHandler = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    if (message != WM_DRAWITEM)
      return std::nullopt;
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    EXPECT_EQ(wParam, 9u);
    draws.push_back(*item);
    // The colour carries the state into the picture: blue while the button is selected, red
    // otherwise.
    const HBRUSH brush = CreateSolidBrush((item->itemState & ODS_SELECTED) ? RGB(0, 0, 255) : RGB(255, 0, 0));
    FillRect(item->hDC, &item->rcItem, brush);
    DeleteObject(brush);
    return 1;
  };
  EXPECT_EQ(Pixel(Picture(button), 25, 15), 0xFF0000u);
  // Without this stop, back() would be called on an empty vector if the parent was never asked.
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws.back().CtlType, ODT_BUTTON);
  EXPECT_EQ(draws.back().CtlID, 9u);
  EXPECT_EQ(draws.back().hwndItem, button);
  // The rectangle is in the button's own coordinates: 60 - 10 by 40 - 10 gives 50 x 30 from (0,
  // 0), and the sampled point (25, 15) is its middle.
  EXPECT_EQ(draws.back().rcItem, (RECT{0, 0, 50, 30}));
  m_input.MoveTo(button, POINT{10, 10});
  m_input.Press();
  EXPECT_EQ(Pixel(Picture(button), 25, 15), 0x0000FFu);
  // The press that selects the button has also given it the focus, so both flags are set in the
  // same request.
  EXPECT_NE(draws.back().itemState & ODS_FOCUS, 0u);
  m_input.Release();
  EXPECT_EQ(Codes(button), std::vector<int>{int(BN_CLICKED)});
}

TEST_F(ButtonTest, TheFontIsTheOneSetOrElseTheDefaultGuiFont) {
  // Made directly and sent no font, so the first WM_GETFONT has to fall back to the default.
  const HWND button = CreateWindowEx(0, WC_BUTTON, "Ok", WS_CHILD | WS_VISIBLE, 10, 10, 75, 23, m_parent, nullptr,
                                     nullptr, nullptr);
  m_windows.push_back(button);
  const LRESULT stock = reinterpret_cast<LRESULT>(GetStockObject(kDefaultGuiFont));
  EXPECT_EQ(SendMessage(button, WM_GETFONT, 0, 0), stock);
  SLogFont description;
  description.height = -16;
  const HFONT font = CreateFontIndirect(&description);
  SendMessage(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
  EXPECT_EQ(SendMessage(button, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
  // A font deleted while set is not used.
  DeleteObject(font);
  // Draws the button while the font it was given no longer exists; afterwards it reports the
  // default font again.
  Picture(button);
  EXPECT_EQ(SendMessage(button, WM_GETFONT, 0, 0), stock);
}

// As in a dialog, the push button that has the focus is framed as the
// default one (Return clicks it); while no push button of the dialog has the
// focus, the default push button is: an edit box or a push-like check box
// with the focus leaves it framed, and so does a button of another window.
TEST_F(ButtonTest, TheDefaultFrameFollowsTheFocus) {
  const HWND name = CreateControl(WC_EDIT, "p1", WS_TABSTOP, RECT{10, 10, 100, 30}, 1, WS_EX_CLIENTEDGE);
  const HWND learn =
      CreateControl(WC_BUTTON, "Learn", BS_AUTOCHECKBOX | BS_PUSHLIKE, RECT{110, 10, 170, 30}, 2);
  const HWND page = CreateChild(m_parent, RECT{180, 10, 310, 40});
  // Browse is a child of a page inside the parent, so it belongs to the same top-level window and
  // takes the frame from No like a direct child.
  const HWND browse = CreateControl(WC_BUTTON, "Browse...", BS_PUSHBUTTON, RECT{0, 0, 80, 24}, 3, 0, page);
  const HWND yes = CreateControl(WC_BUTTON, "Yes", BS_PUSHBUTTON, RECT{10, 50, 90, 74}, 5);
  const HWND no = CreateControl(WC_BUTTON, "No", BS_DEFPUSHBUTTON, RECT{100, 50, 180, 74}, 6);
  // A second top-level window, whose buttons have no say in the first one's default.
  const HWND other = CreateTop(RECT{500, 100, 600, 150});
  const HWND elsewhere = CreateControl(WC_BUTTON, "Other", BS_PUSHBUTTON, RECT{0, 0, 80, 24}, 4, 0, other);
  // The frame is recognised by the highlight colour in the button's top left pixel.
  const auto framed = [&](HWND button) { return Pixel(Picture(button), 0, 0) == SysPixel(kColorHighlight); };
  struct SCase {
    const char* focus;
    HWND window;
    std::vector<HWND> framed;
  };
  // The order matters: each case starts with the focus where the last one left it, so "Yes again"
  // and "the edit box again" test the frame leaving No and coming back. In the last case two are
  // framed: the focused button of its own window and No in the window without the focus.
  const std::vector<SCase> cases{
      {"the edit box", name, {no}},
      {"Yes", yes, {yes}},
      {"the check box", learn, {no}},
      {"Browse", browse, {browse}},
      {"No", no, {no}},
      {"Yes again", yes, {yes}},
      {"the edit box again", name, {no}},
      {"another window's button", elsewhere, {no, elsewhere}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.focus);
    SetFocus(c.window);
    // All four are checked each time, so a frame left behind on the button that lost the focus
    // fails too.
    for (const HWND button : {yes, no, browse, elsewhere})
      EXPECT_EQ(framed(button), std::find(c.framed.begin(), c.framed.end(), button) != c.framed.end())
          << Text(button);
  }
  // The style stays the dialog's: its default button is No throughout.
  EXPECT_EQ(SendMessage(no, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
  EXPECT_EQ(SendMessage(yes, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
}

TEST_F(ButtonTest, AButtonDestroyedByItsOwnClickIsLeftAlone) {
  // A check box has more to do in a click than a push button, as its state changes before the
  // parent hears of it; here the parent then destroys it in the middle of that click.
  const HWND button = CreateControl(WC_BUTTON, "Close", BS_AUTOCHECKBOX, RECT{10, 10, 85, 33}, 1);
  m_parentHandler = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
      DestroyWindow(button);
    return std::nullopt;
  };
  m_input.Click(button, POINT{5, 10});
  EXPECT_FALSE(IsWindow(button));
  // The handle is dead by now, and a click sent to it must reach nobody: the count stays 1.
  m_input.Click(button, POINT{5, 10});
  EXPECT_EQ(Codes(button).size(), 1u);
}

} // namespace
} // namespace Orrin::Platform::Testing
