// What the controls look like: golden pictures (with a tolerance for text) of
// buttons, check boxes, radio buttons, static text, edit boxes, drop-down
// lists (closed and open), tab controls, scroll bars and tooltips; and the
// same pixels when a window is printed into a device context.

#include "tests/platform/graphics/GdiTestSupport.h"
#include "tests/platform/gui/ControlTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

// Builds scenes of controls, captures them as pixels and compares them with stored PNG files
// through Check. Picture captures one window with the controls in it; ScreenPicture captures a
// screen rectangle, which open lists and tooltips need because they are top-level windows outside
// the parent's own picture. Checks, selections, scroll positions and focus are set before a
// capture, as they change what is drawn. The printing test stands apart: it compares two captures
// of one scene with each other and allows no difference.
constexpr int kTolerance = 48;
// Both limits apply to every golden picture here, so raising one to let a single scene pass
// loosens the others too.
constexpr int kMaxDiffering = 80;

class ControlPicturesTest : public CControlTest {
protected:
  // The picture is saved before it is compared, so it can be looked at when the comparison fails.
  // A mismatch does not stop the test, which lets a test with two pictures report on both. The
  // name serves the saved picture and the golden file alike, so it must be unique.
  void Check(const std::string& name, const OrrinTest::SPicture& picture) {
    OrrinTest::SaveToLook(name, picture);
    EXPECT_EQ(OrrinTest::CompareWithPngGolden("platform/gui/" + name, picture, kTolerance, kMaxDiffering), "");
  }

  // The buttons scene: push buttons (plain, the default "Ok" plain too while
  // "Browse..." has the focus and with it the default frame, pushed,
  // disabled), check boxes in three states, radio buttons, push-like boxes.
  void BuildButtons() {
    CreateControl(WC_BUTTON, "Ok", BS_DEFPUSHBUTTON, RECT{10, 10, 85, 33}, 1);
    CreateControl(WC_BUTTON, "Cancel", BS_PUSHBUTTON, RECT{95, 10, 170, 33}, 2);
    m_focused = CreateControl(WC_BUTTON, "Browse...", BS_PUSHBUTTON, RECT{180, 10, 255, 33}, 3);
    const HWND pushed = CreateControl(WC_BUTTON, "Pushed", BS_PUSHBUTTON, RECT{10, 40, 85, 63}, 4);
    // Sets the pushed look by message, without a mouse press that would also take the focus and
    // the capture.
    SendMessage(pushed, BM_SETSTATE, 1, 0);
    const HWND disabled = CreateControl(WC_BUTTON, "Disabled", BS_PUSHBUTTON, RECT{95, 40, 170, 63}, 5);
    EnableWindow(disabled, false);
    const HWND learn = CreateControl(WC_BUTTON, "Learn", BS_AUTOCHECKBOX | BS_PUSHLIKE, RECT{180, 40, 240, 65}, 6);
    SendMessage(learn, BM_SETCHECK, BST_CHECKED, 0);
    CreateControl(WC_BUTTON, "Unchecked", BS_AUTOCHECKBOX, RECT{10, 75, 110, 95}, 7);
    const HWND checked = CreateControl(WC_BUTTON, "Checked", BS_AUTOCHECKBOX, RECT{10, 100, 110, 120}, 8);
    SendMessage(checked, BM_SETCHECK, BST_CHECKED, 0);
    // The indeterminate mark needs a three-state style; a plain check box has just two states.
    const HWND mixed = CreateControl(WC_BUTTON, "Mixed", BS_AUTO3STATE, RECT{10, 125, 110, 145}, 9);
    SendMessage(mixed, BM_SETCHECK, BST_INDETERMINATE, 0);
    const HWND greyed = CreateControl(WC_BUTTON, "Disabled", BS_AUTOCHECKBOX, RECT{10, 150, 110, 170}, 10);
    SendMessage(greyed, BM_SETCHECK, BST_CHECKED, 0);
    EnableWindow(greyed, false);
    // WS_GROUP opens the radio group that "Two" then belongs to, so checking one of them concerns
    // this pair.
    const HWND one = CreateControl(WC_BUTTON, "One", BS_AUTORADIOBUTTON | WS_GROUP, RECT{130, 75, 220, 95}, 11);
    SendMessage(one, BM_SETCHECK, BST_CHECKED, 0);
    CreateControl(WC_BUTTON, "Two", BS_AUTORADIOBUTTON, RECT{130, 100, 220, 120}, 12);
    // No text and 13 by 13 pixels: the box alone.
    CreateControl(WC_BUTTON, "", BS_AUTOCHECKBOX, RECT{130, 125, 143, 138}, 13);
    CreateControl(WC_STATIC, "Static text, left aligned", SS_LEFT, RECT{130, 150, 310, 168}, 14);
    CreateControl(WC_STATIC, "Centred", SS_CENTER, RECT{230, 75, 310, 93}, 15);
    // Comes last, so that nothing done to the other controls can take the focus, and with it the
    // default frame, away from "Browse...".
    SetFocus(m_focused);
  }

  HWND m_focused = nullptr;
};

TEST_F(ControlPicturesTest, Buttons) {
  BuildButtons();
  Check("controls_buttons", Picture(m_parent));
}

TEST_F(ControlPicturesTest, PrintingGivesThePixelsOfPainting) {
  BuildButtons();
  const OrrinTest::SPicture painted = Picture(m_parent);
  OrrinTest::CSectionDC section(32, kParentWidth, kParentHeight);
  // The flags ask for frame, background, client area and child windows; leaving one out would
  // leave its pixels missing from the section.
  SendMessage(m_parent, WM_PRINT, reinterpret_cast<WPARAM>(section.DC()),
              PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN);
  OrrinTest::SPicture printed = OrrinTest::CaptureDC(section.DC(), kParentWidth, kParentHeight);
  // Text leaves alpha 0 in sections: compare the colours.
  int differing = 0;
  for (int y = 0; y < kParentHeight; ++y)
    for (int x = 0; x < kParentWidth; ++x)
      differing += Pixel(printed, x, y) != Pixel(painted, x, y);
  OrrinTest::SaveToLook("controls_buttons_printed", printed);
  // Both pictures come from the same run and the same fonts, so the tolerance for text has no
  // place here.
  EXPECT_EQ(differing, 0);
}

TEST_F(ControlPicturesTest, EditBoxesStaticTextAndDropDownLists) {
  CreateControl(WC_STATIC, "Skin file path:", SS_LEFT, RECT{10, 8, 200, 24}, 1);
  const HWND path = CreateControl(WC_EDIT, "/usr/share/orrin/Skins/default.xml", ES_AUTOHSCROLL,
                                  RECT{10, 26, 210, 46}, 2, WS_EX_CLIENTEDGE);
  CreateControl(WC_BUTTON, "Browse...", BS_PUSHBUTTON, RECT{220, 24, 295, 47}, 3);
  CreateControl(WC_EDIT, "read only", ES_AUTOHSCROLL | ES_READONLY, RECT{10, 56, 100, 79}, 4, WS_EX_CLIENTEDGE);
  CreateControl(WC_EDIT, "secret", ES_AUTOHSCROLL | ES_PASSWORD, RECT{110, 56, 200, 79}, 5, WS_EX_CLIENTEDGE);
  const HWND disabled = CreateControl(WC_EDIT, "disabled", ES_AUTOHSCROLL, RECT{210, 56, 300, 79}, 6, WS_EX_CLIENTEDGE);
  EnableWindow(disabled, false);
  CreateControl(WC_STATIC, "Output data refresh rate:", SS_LEFT, RECT{10, 92, 160, 108}, 7);
  CreateControl(WC_EDIT, "20", ES_AUTOHSCROLL | ES_RIGHT, RECT{160, 89, 195, 109}, 8, WS_EX_CLIENTEDGE);
  CreateControl(WC_STATIC, "Hz", SS_LEFT, RECT{200, 92, 230, 108}, 9);
  const char* curves[] = {"Fast 1", "Fast", "Linear", "Slow"};
  const HWND combo = CreateControl(WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL, RECT{10, 120, 82, 142}, 10,
                                   WS_EX_CLIENTEDGE);
  const HWND focused = CreateControl(WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL, RECT{92, 120, 164, 142}, 11,
                                     WS_EX_CLIENTEDGE);
  const HWND greyed = CreateControl(WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL, RECT{174, 120, 246, 142}, 12,
                                    WS_EX_CLIENTEDGE);
  // The three lists get the same items and the same choice, "Linear" at index 2, so that they
  // differ just in being plain, focused or disabled.
  for (HWND list : {combo, focused, greyed}) {
    for (const char* curve : curves)
      SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(curve));
    SendMessage(list, CB_SETCURSEL, 2, 0);
  }
  EnableWindow(greyed, false);
  SetFocus(focused);
  Check("controls_edits", Picture(m_parent));
  // The focused edit box: its selection and caret.
  SetFocus(path);
  // Selects the first four characters, "/usr", and leaves the caret at the end of them.
  SendMessage(path, EM_SETSEL, 0, 4);
  Check("controls_edit_selection", Picture(path));
}

// Text in the scripts users type: Hebrew and Arabic right to left (Arabic
// joined), Hebrew with digits and Latin in the bidirectional order, kana from
// the fallback font; in labels, edit boxes (one with a selection across both
// directions), a list and a drop-down list.
TEST_F(ControlPicturesTest, TextInEveryScript) {
  const char* texts[] = {"\u05E9\u05DC\u05D5\u05DD", "\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645",
                         "\u05D2\u05E8\u05E1\u05D4 2.5 Beta", "\u30AB\u30CA \u30C6\u30B9\u30C8"};
  // Rows are 28 pixels apart: the four texts start at 8, 36, 64 and 92, and the two lists below
  // them at 120.
  int top = 8;
  int id = 1;
  std::vector<HWND> edits;
  for (const char* text : texts) {
    CreateControl(WC_STATIC, text, SS_LEFT, RECT{10, top, 130, top + 18}, id++);
    // The edit box is 22 pixels high against the label's 18 and starts 2 higher, so both are
    // centred on top + 9.
    edits.push_back(CreateControl(WC_EDIT, text, ES_AUTOHSCROLL, RECT{140, top - 2, 300, top + 20}, id++,
                                  WS_EX_CLIENTEDGE));
    top += 28;
  }
  const HWND list = CreateControl(WC_LISTBOX, "", WS_VSCROLL, RECT{10, top, 130, top + 70}, id++, WS_EX_CLIENTEDGE);
  const HWND combo = CreateControl(WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL, RECT{140, top, 300, top + 22},
                                   id++, WS_EX_CLIENTEDGE);
  for (const char* text : texts) {
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  SendMessage(combo, CB_SETCURSEL, 2, 0);
  Check("controls_scripts", Picture(m_parent));
  // The mixed box (a right-to-left paragraph: "Beta 2.5" on the left of the
  // Hebrew) with all but its first letter selected up to "Be" of "Beta": two
  // pieces, "Be" and the rest, on either side of "ta".
  const HWND mixed = edits[2];
  SetFocus(mixed);
  // Offsets count UTF-8 bytes. The four Hebrew letters take bytes 0 to 7, a space 8, "2.5" 9 to
  // 11, a space 12 and "Beta" 13 to 16; so 2 skips one letter and 15 stops after "Be".
  SendMessage(mixed, EM_SETSEL, 2, 15);
  Check("controls_scripts_selection", Picture(mixed));
}

TEST_F(ControlPicturesTest, AnOpenDropDownList) {
  const HWND combo = CreateControl(WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL, RECT{20, 20, 120, 42}, 1,
                                   WS_EX_CLIENTEDGE);
  for (const char* item : {"Fast 2", "Fast 1", "Fast", "Linear", "Slow", "Slow 1"})
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SendMessage(combo, CB_SETCURSEL, 3, 0);
  m_input.Click(combo, POINT{30, 10});
  RECT list;
  SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
  // Five pixels down is past the frame and inside the first row, so the pointer rests on "Fast 2"
  // while the selected item is "Linear".
  m_input.MoveTo(POINT{list.left + 20, list.top + 5});
  Check("controls_dropdown_open", ScreenPicture(RECT{kParentOrigin.x, kParentOrigin.y, kParentOrigin.x + 160,
                                                     kParentOrigin.y + 150}));
}

TEST_F(ControlPicturesTest, TabControlAndScrollBars) {
  const HWND tabs = CreateControl(WC_TABCONTROL, "", WS_TABSTOP, RECT{10, 10, 200, 120}, 1);
  for (const char* title : {"General", "MIDI Input", "Output"}) {
    TCITEM item;
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(title);
    // The present count is the index to insert at, which appends: 0, 1, then 2. The cast in
    // pszText is needed because the same structure also serves for reading text back; inserting
    // only reads it.
    SendMessage(tabs, TCM_INSERTITEM, WPARAM(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0)), reinterpret_cast<LPARAM>(&item));
  }
  SendMessage(tabs, TCM_SETCURSEL, 1, 0);
  // Its parent is the tab control, not m_parent, so it is drawn as part of the page.
  CreateControl(WC_BUTTON, "On a page", BS_AUTOCHECKBOX, RECT{10, 35, 120, 55}, 2, 0, tabs);
  SetFocus(tabs);
  // A pane with both scroll bars, and scroll-bar controls.
  const HWND pane = CreateControl(m_parentClass.Name(), "", WS_VSCROLL | WS_HSCROLL, RECT{210, 10, 310, 120}, 3,
                                  WS_EX_CLIENTEDGE);
  // One structure serves all the bars, and a field that is not set again keeps its last value: the
  // horizontal bar of the pane still has the page of 90.
  SCROLLINFO info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMax = 299;
  info.nPage = 90;
  info.nPos = 100;
  // The last position is nMax - nPage + 1, here 299 - 90 + 1 = 210, so 100 puts the thumb near the
  // middle.
  SetScrollInfo(pane, SB_VERT, &info, true);
  info.nMax = 120;
  info.nPos = 0;
  SetScrollInfo(pane, SB_HORZ, &info, true);
  const HWND horizontal = CreateControl(WC_SCROLLBAR, "", SBS_HORZ, RECT{10, 135, 200, 151}, 4);
  info.nMax = 9;
  info.nPage = 3;
  // With 10 steps and a page of 3 the last position is 7; 6 leaves the thumb one step short of the
  // end.
  info.nPos = 6;
  SetScrollInfo(horizontal, SB_CTL, &info, true);
  const HWND disabled = CreateControl(WC_SCROLLBAR, "", SBS_HORZ, RECT{10, 160, 200, 176}, 5);
  SetScrollInfo(disabled, SB_CTL, &info, true);
  EnableWindow(disabled, false);
  Check("controls_tabs_scrollbars", Picture(m_parent));
}

TEST_F(ControlPicturesTest, Tooltips) {
  const HWND left = CreateChild(m_parent, RECT{10, 10, 150, 60});
  const HWND right = CreateChild(m_parent, RECT{160, 10, 300, 60});
  const HWND plain = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, left,
                                    nullptr, nullptr, nullptr);
  const HWND balloon = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX | TTS_BALLOON, 0, 0,
                                      0, 0, right, nullptr, nullptr, nullptr);
  // These two come straight from CreateWindowEx and not from a fixture helper, so they are entered
  // in m_windows by hand.
  m_windows.push_back(plain);
  m_windows.push_back(balloon);
  // Brings up one tip: registers the target as its tool, moves the pointer there, relays that move
  // and lets the delay run out. The order matters, since a tip can answer a relayed move only for
  // a tool it already knows.
  auto showTip = [&](HWND tip, HWND target, const char* text, POINT at) {
    TOOLINFO tool;
    tool.uFlags = TTF_IDISHWND | TTF_TRANSPARENT;
    tool.hwnd = target;
    // TTF_IDISHWND makes uId a window handle, so the whole target window is the tool and no
    // rectangle is needed.
    tool.uId = reinterpret_cast<UINT_PTR>(target);
    tool.lpszText = const_cast<char*>(text);
    SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&tool));
    // Without a maximum width a tip stays on one line; 140 pixels make the long balloon text wrap.
    SendMessage(tip, TTM_SETMAXTIPWIDTH, 0, 140);
    m_input.MoveTo(target, at);
    MSG relayed;
    relayed.hwnd = target;
    relayed.message = WM_MOUSEMOVE;
    // The tool has no TTF_SUBCLASS flag, so the tip does not see the target's mouse messages by
    // itself and has to be handed this one.
    SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    Advance(500);
    PumpUntilIdle();
  };
  showTip(plain, left, "Gain: -3.5 dB", POINT{20, 20});
  showTip(balloon, right, "A balloon tip whose text wraps onto a second line", POINT{20, 20});
  // Checked after both calls, when the pointer has already left the first target: the picture
  // needs both tips on the screen together.
  ASSERT_TRUE(IsWindowVisible(plain));
  ASSERT_TRUE(IsWindowVisible(balloon));
  Check("controls_tooltips", ScreenPicture(RECT{kParentOrigin.x, kParentOrigin.y + 20, kParentOrigin.x + 360,
                                                kParentOrigin.y + 120}));
}

} // namespace
} // namespace Orrin::Platform::Testing
