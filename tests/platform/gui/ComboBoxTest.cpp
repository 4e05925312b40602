// Drop-down lists: the order of notifications for a mouse choice, keys in the
// closed and the open list, dismissal, items copied in and out, long lists
// that scroll, and a list destroyed by its own notification.

#include <cstring>

#include "tests/platform/gui/ControlTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

// Drives a drop-down list with simulated mouse and keyboard input and judges it by its replies to
// CB_ messages and by the CBN_ codes its parent receives. CreateList makes and fills the box; once
// the list is open, ItemPoint turns an index into a screen point for m_input, and ListWindow finds
// the top-level window that shows the items. The codes pile up in m_notifications, so a test
// clears that after its setup to compare just the codes of the action that follows.
class ComboBoxTest : public CControlTest {
protected:
  HWND CreateList(int items = 4, RECT rect = RECT{10, 10, 110, 32}) {
    const HWND combo =
        CreateControl(WC_COMBOBOX, "", WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, rect, 3, WS_EX_CLIENTEDGE);
    for (int i = 0; i < items; ++i) {
      // The text lives for one pass of the loop, so the list has to keep its own copy. The shared
      // first letter is what the typing test searches for.
      const std::string text = "Item " + std::to_string(i);
      SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // Nothing is selected yet: CB_GETCURSEL gives -1 until a test selects or chooses an item.
    return combo;
  }
  // The screen point of an item of the open list.
  POINT ItemPoint(HWND combo, int index) {
    RECT list;
    SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
    const int height = int(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
    // One pixel of frame, the rows above, then half a row to hit the middle: with rows of 16
    // pixels, item 3 is at list.top + 1 + 48 + 8. Scrolling is not counted, so this holds while
    // item 0 is the top row.
    return POINT{list.left + 10, list.top + 1 + index * height + height / 2};
  }
  HWND ListWindow() {
    // Goes down the z-order and takes the first window of the list class. Visibility is not looked
    // at, so callers ask IsWindowVisible themselves.
    for (HWND top = GetTopWindow(nullptr); top; top = GetWindow(top, GW_HWNDNEXT)) {
      char name[32] = {};
      GetClassName(top, name, int(sizeof(name)));
      if (std::strcmp(name, WC_COMBOLIST) == 0)
        return top;
    }
    return nullptr;
  }
};

TEST_F(ComboBoxTest, AMouseChoiceEndsOkAndThenChangesTheSelection) {
  const HWND combo = CreateList();
  SendMessage(combo, CB_SETCURSEL, 1, 0);
  // When the parent hears of the choice the list has closed and let go of
  // the mouse, and the selection is the new one.
  std::vector<std::string> states;
  // lParam carries the control and the high word of wParam the code. Focus and drop-down codes
  // come before the choice and are left out; an entry is open state, capture and selection at one
  // of the later codes.
  m_parentHandler = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == WM_COMMAND && reinterpret_cast<HWND>(lParam) == combo && HIWORD(wParam) != CBN_SETFOCUS &&
        HIWORD(wParam) != CBN_DROPDOWN)
      states.push_back(std::to_string(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0)) + " " +
                       std::to_string(GetCapture() != nullptr) + " " +
                       std::to_string(SendMessage(combo, CB_GETCURSEL, 0, 0)));
    return std::nullopt;
  };
  m_input.Click(combo, POINT{20, 10});
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
  ASSERT_NE(ListWindow(), nullptr);
  EXPECT_TRUE(IsWindowVisible(ListWindow()));
  EXPECT_EQ(GetFocus(), combo);
  m_input.Click(ItemPoint(combo, 3));
  EXPECT_EQ(Codes(combo), (std::vector<int>{int(CBN_SETFOCUS), int(CBN_DROPDOWN), int(CBN_SELENDOK), int(CBN_CLOSEUP),
                                            int(CBN_SELCHANGE)}));
  // One entry each for SELENDOK, CLOSEUP and SELCHANGE: even the first already finds item 3
  // selected.
  EXPECT_EQ(states, (std::vector<std::string>{"0 0 3", "0 0 3", "0 0 3"}));
  EXPECT_FALSE(IsWindowVisible(ListWindow()));
  EXPECT_EQ(Text(combo), "Item 3");
}

TEST_F(ComboBoxTest, PressingOnTheBoxAndReleasingOnAnItemChoosesIt) {
  const HWND combo = CreateList();
  m_input.MoveTo(combo, POINT{20, 10});
  m_input.Press();
  m_input.MoveTo(ItemPoint(combo, 2));
  m_input.Release();
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
}

TEST_F(ComboBoxTest, ArrowKeysInTheClosedListChangeTheSelectionAlone) {
  const HWND combo = CreateList();
  SetFocus(combo);
  m_notifications.clear();
  m_input.Key(VK_DOWN);
  m_input.Key(VK_DOWN);
  m_input.Key(VK_UP);
  EXPECT_EQ(Codes(combo), (std::vector<int>{int(CBN_SELCHANGE), int(CBN_SELCHANGE), int(CBN_SELCHANGE)}));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
  m_notifications.clear();
  m_input.Key(VK_UP); // already the first: nothing changes, nothing is told
  m_input.Key(VK_END);
  m_input.Key(VK_END);
  m_input.Type("i"); // the next item starting with "i", wrapping round
  // The first End goes from 0 to 3 and the "i" from 3 round to 0; Up at the first item and the
  // second End at the last add no code.
  EXPECT_EQ(Codes(combo), (std::vector<int>{int(CBN_SELCHANGE), int(CBN_SELCHANGE)}));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
  // Enter, Escape and Tab do nothing in the closed list.
  m_notifications.clear();
  for (int key : {VK_RETURN, VK_ESCAPE, VK_TAB})
    m_input.Key(key);
  EXPECT_TRUE(Codes(combo).empty());
  // The exact value matters: without DLGC_WANTALLKEYS or DLGC_WANTTAB in it, a dialog keeps Enter,
  // Escape and Tab for itself.
  EXPECT_EQ(SendMessage(combo, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_WANTARROWS);
}

TEST_F(ComboBoxTest, KeysInTheOpenListMoveTheHighlightAndEnterChooses) {
  const HWND combo = CreateList();
  SetFocus(combo);
  m_notifications.clear();
  m_input.Key(VK_F4);
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
  m_input.Key(VK_DOWN);
  m_input.Key(VK_DOWN);
  // The highlight is by now on item 1, but the selection stays at none until Enter commits it.
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), -1);
  EXPECT_EQ(Codes(combo), std::vector<int>{int(CBN_DROPDOWN)});
  m_input.Key(VK_RETURN);
  EXPECT_EQ(Codes(combo),
            (std::vector<int>{int(CBN_DROPDOWN), int(CBN_SELENDOK), int(CBN_CLOSEUP), int(CBN_SELCHANGE)}));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
  // Alt+Down opens, Escape dismisses and keeps the selection.
  m_notifications.clear();
  m_input.KeyDown(VK_MENU);
  m_input.Key(VK_DOWN);
  m_input.KeyUp(VK_MENU);
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
  m_input.Key(VK_DOWN);
  m_input.Key(VK_ESCAPE);
  EXPECT_EQ(Codes(combo), (std::vector<int>{int(CBN_DROPDOWN), int(CBN_SELENDCANCEL), int(CBN_CLOSEUP)}));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
}

TEST_F(ComboBoxTest, AClickElsewhereOrTheFocusLeavingDismissesTheList) {
  const HWND combo = CreateList();
  const HWND other = CreateControl(WC_BUTTON, "Other", BS_PUSHBUTTON, RECT{200, 10, 270, 33}, 9);
  m_input.Click(combo, POINT{20, 10});
  m_notifications.clear();
  m_input.Click(other, POINT{10, 10});
  // The dismissing click goes no further.
  EXPECT_EQ(Codes(combo), (std::vector<int>{int(CBN_SELENDCANCEL), int(CBN_CLOSEUP)}));
  EXPECT_TRUE(Codes(other).empty());
  EXPECT_EQ(GetCapture(), nullptr);
  m_input.Click(combo, POINT{20, 10});
  m_notifications.clear();
  // No click here: losing the focus must by itself close the list, and both closing codes come
  // before CBN_KILLFOCUS.
  SetFocus(other);
  EXPECT_EQ(Codes(combo), (std::vector<int>{int(CBN_SELENDCANCEL), int(CBN_CLOSEUP), int(CBN_KILLFOCUS)}));
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
  // A click on the box itself closes the open list too.
  m_input.Click(combo, POINT{20, 10});
  m_notifications.clear();
  m_input.Click(combo, POINT{20, 10});
  EXPECT_EQ(Codes(combo), (std::vector<int>{int(CBN_SELENDCANCEL), int(CBN_CLOSEUP)}));
}

TEST_F(ComboBoxTest, ItemsAreCopiedInAndOut) {
  const HWND combo = CreateList(0);
  char text[] = "first";
  EXPECT_EQ(SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)), 0);
  std::strcpy(text, "XXXXX");
  EXPECT_EQ(SendMessage(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zero")), 0);
  EXPECT_EQ(SendMessage(combo, CB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("bad")), CB_ERR);
  EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessage(combo, CB_GETLBTEXTLEN, 1, 0), 5);
  char buffer[16];
  std::memset(buffer, '#', sizeof(buffer));
  EXPECT_EQ(SendMessage(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buffer)), 5);
  EXPECT_STREQ(buffer, "first");
  // Five letters and the terminator fill bytes 0 to 5, so the filler at 6 shows that nothing was
  // written beyond them.
  EXPECT_EQ(buffer[6], '#');
  EXPECT_EQ(SendMessage(combo, CB_GETLBTEXT, 5, reinterpret_cast<LPARAM>(buffer)), CB_ERR);
  SendMessage(combo, CB_SETITEMDATA, 1, 1234);
  EXPECT_EQ(SendMessage(combo, CB_GETITEMDATA, 1, 0), 1234);
  // Selecting by message tells nobody; an index outside clears the selection.
  EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 1, 0), 1);
  EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 7, 0), CB_ERR);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), -1);
  EXPECT_TRUE(Codes(combo).empty());
  SendMessage(combo, CB_SETCURSEL, 1, 0);
  // The reply is the number of items left. The selected item moves from index 1 to 0 and the
  // selection follows it.
  EXPECT_EQ(SendMessage(combo, CB_DELETESTRING, 0, 0), 1);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessage(combo, CB_INITSTORAGE, 13, 200), 14);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), -1);
}

TEST_F(ComboBoxTest, ALongListScrollsAndShowsWhatIsHighlighted) {
  const HWND combo = CreateList(50);
  SetFocus(combo);
  m_input.Key(VK_F4);
  const HWND list = ListWindow();
  ASSERT_NE(list, nullptr);
  EXPECT_NE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL, 0);
  RECT rect;
  SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&rect));
  // Of the 50 items 30 rows show, plus one pixel of frame above and below.
  EXPECT_EQ(rect.bottom - rect.top, 30 * SendMessage(combo, CB_GETITEMHEIGHT, 0, 0) + 2);
  m_input.Key(VK_END);
  // End highlights item 49; for that to be the last of 30 rows, the top row is 49 - 29 = 20.
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 20);
  m_input.Wheel(1);
  // One notch scrolls three rows up, so rows 17 to 46 show and item 49 is out of sight. Enter
  // still chooses it, because the wheel leaves the highlight alone.
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 17);
  m_input.Key(VK_RETURN);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 49);
}

TEST_F(ComboBoxTest, AListDestroyedByItsOwnChoiceIsLeftAlone) {
  const HWND combo = CreateList();
  m_parentHandler = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    // SELENDOK is the first code of a choice, so the window dies while CLOSEUP and SELCHANGE are
    // still to come.
    if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELENDOK)
      DestroyWindow(combo);
    return std::nullopt;
  };
  m_input.Click(combo, POINT{20, 10});
  const POINT item = ItemPoint(combo, 1);
  m_input.Click(item);
  EXPECT_FALSE(IsWindow(combo));
  EXPECT_EQ(ListWindow(), nullptr);
  const std::vector<int> codes = Codes(combo);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), int(CBN_SELCHANGE)), 0);
}

} // namespace
} // namespace Orrin::Platform::Testing
