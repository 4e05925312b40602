// Tab controls: changing then change for clicks and arrow keys, a parent that
// keeps the current tab, selection by message without notifications, items
// copied in and out.

#include <cstring>

#include "tests/platform/gui/ControlTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

// Builds a tab control under the fixture's parent window, drives it with messages or simulated
// input, then compares the selected index with the notification codes gathered for that control.
// Codes pile up in m_notifications over a whole test, so a test clears them before checking a
// second phase. Tests that must observe or answer a notification install m_parentHandler before
// the input that causes it.
class TabControlTest : public CControlTest {
protected:
  HWND CreateTabs(std::initializer_list<const char*> titles) {
    const HWND tabs = CreateControl(WC_TABCONTROL, "", WS_TABSTOP, RECT{10, 10, 300, 180}, 4);
    int index = 0;
    for (const char* title : titles) {
      TCITEM item;
      item.mask = TCIF_TEXT | TCIF_IMAGE;
      // The field is a pointer to non-const text although inserting only reads it.
      item.pszText = const_cast<char*>(title);
      item.iImage = -1;
      SendMessage(tabs, TCM_INSERTITEM, WPARAM(index++), reinterpret_cast<LPARAM>(&item));
    }
    return tabs;
  }
  // The centre is in the control's own coordinates, which is what Click with a window takes.
  POINT TabCentre(HWND tabs, int index) {
    RECT rect;
    SendMessage(tabs, TCM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&rect));
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  }
  int Current(HWND tabs) { return int(SendMessage(tabs, TCM_GETCURSEL, 0, 0)); }
};

TEST_F(TabControlTest, TheFirstTabAddedIsSelected) {
  const HWND tabs = CreateTabs({});
  EXPECT_EQ(Current(tabs), -1);
  TCITEM item;
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char*>("General");
  EXPECT_EQ(SendMessage(tabs, TCM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)), 0);
  EXPECT_EQ(Current(tabs), 0);
  // The second tab goes in front of the first, so the insertion returns 0 again while the selected
  // index shifts from 0 to 1.
  EXPECT_EQ(SendMessage(tabs, TCM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)), 0);
  EXPECT_EQ(Current(tabs), 1); // the selected tab moved along
  EXPECT_TRUE(Codes(tabs).empty());
}

TEST_F(TabControlTest, AClickTellsOfTheChangeBeforeAndAfter) {
  const HWND tabs = CreateTabs({"General", "MIDI Input", "MIDI Output"});
  std::vector<int> selectionSeen;
  // Asking for the selection while the notification is being handled shows its order: still 0 at
  // the changing code, already 2 at the change code. Returning nullopt leaves the message
  // unanswered, so the switch goes ahead.
  m_parentHandler = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == WM_NOTIFY)
      selectionSeen.push_back(Current(reinterpret_cast<const NMHDR*>(lParam)->hwndFrom));
    return std::nullopt;
  };
  m_input.Click(tabs, TabCentre(tabs, 2));
  EXPECT_EQ(Codes(tabs), (std::vector<int>{TCN_SELCHANGING, TCN_SELCHANGE}));
  EXPECT_EQ(selectionSeen, (std::vector<int>{0, 2}));
  EXPECT_EQ(GetFocus(), tabs);
  // Clicking the current tab changes nothing.
  m_notifications.clear();
  m_input.Click(tabs, TabCentre(tabs, 2));
  EXPECT_TRUE(Codes(tabs).empty());
}

TEST_F(TabControlTest, AParentAnsweringTheChangingNotificationKeepsTheCurrentTab) {
  const HWND tabs = CreateTabs({"One", "Two"});
  // A nonzero answer refuses the switch, so no TCN_SELCHANGE follows.
  m_parentHandler = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == UINT(TCN_SELCHANGING))
      return 1;
    return std::nullopt;
  };
  m_input.Click(tabs, TabCentre(tabs, 1));
  EXPECT_EQ(Codes(tabs), std::vector<int>{TCN_SELCHANGING});
  EXPECT_EQ(Current(tabs), 0);
}

TEST_F(TabControlTest, ArrowKeysMoveBetweenTabsAndStopAtTheEnds) {
  const HWND tabs = CreateTabs({"One", "Two", "Three"});
  SetFocus(tabs);
  m_input.Key(VK_RIGHT);
  m_input.Key(VK_RIGHT);
  // The third press meets the last tab and sends nothing: two moves right and one left give three
  // pairs of codes.
  m_input.Key(VK_RIGHT);
  EXPECT_EQ(Current(tabs), 2);
  m_input.Key(VK_LEFT);
  EXPECT_EQ(Current(tabs), 1);
  EXPECT_EQ(Codes(tabs), (std::vector<int>{TCN_SELCHANGING, TCN_SELCHANGE, TCN_SELCHANGING, TCN_SELCHANGE,
                                           TCN_SELCHANGING, TCN_SELCHANGE}));
  m_notifications.clear();
  for (int key : {VK_RETURN, VK_ESCAPE, VK_TAB})
    m_input.Key(key);
  m_input.Type("x");
  EXPECT_TRUE(Codes(tabs).empty());
  EXPECT_EQ(SendMessage(tabs, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST_F(TabControlTest, SelectingByMessageTellsNobodyAndRefusesTabsThatAreNotThere) {
  const HWND tabs = CreateTabs({"One", "Two"});
  // The answer is the index selected before, here 0; an index out of range gives -1 and leaves the
  // selection alone.
  EXPECT_EQ(SendMessage(tabs, TCM_SETCURSEL, 1, 0), 0);
  EXPECT_EQ(SendMessage(tabs, TCM_SETCURSEL, 5, 0), -1);
  EXPECT_EQ(Current(tabs), 1);
  EXPECT_TRUE(Codes(tabs).empty());
  // Here 1 means success, not an index. The selected tab survives and moves from 1 to 0.
  EXPECT_EQ(SendMessage(tabs, TCM_DELETEITEM, 0, 0), 1);
  EXPECT_EQ(Current(tabs), 0);
  SendMessage(tabs, TCM_DELETEALLITEMS, 0, 0);
  EXPECT_EQ(Current(tabs), -1);
  EXPECT_EQ(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(TabControlTest, TitlesAreCopiedInAndOutWithTheirTerminator) {
  char title[] = "Automation Output";
  TCITEM item;
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = title;
  item.lParam = 77;
  const HWND tabs = CreateTabs({});
  SendMessage(tabs, TCM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
  // Overwriting the caller's text, all but its terminator, shows that the control kept its own
  // copy.
  std::memset(title, 'x', sizeof(title) - 1);
  char buffer[12];
  std::memset(buffer, '#', sizeof(buffer));
  TCITEM out;
  out.mask = TCIF_TEXT | TCIF_PARAM;
  out.pszText = buffer;
  // The limit includes the terminator: ten letters and a zero fill buffer[0] to buffer[10], so the
  // '#' in buffer[11] must survive.
  out.cchTextMax = 11;
  EXPECT_EQ(SendMessage(tabs, TCM_GETITEM, 0, reinterpret_cast<LPARAM>(&out)), 1);
  EXPECT_STREQ(buffer, "Automation");
  EXPECT_EQ(buffer[11], '#');
  EXPECT_EQ(out.lParam, 77);
}

} // namespace
} // namespace Orrin::Platform::Testing
