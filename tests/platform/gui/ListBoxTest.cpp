// List boxes: items kept and copied out, a click selecting and a double click
// telling the parent, the keys, a long list that scrolls to what it selects,
// and the selection and the focus drawn.

#include "tests/platform/gui/ControlTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

class ListBoxTest : public CControlTest {
protected:
  HWND CreateList(int items, RECT rect = RECT{10, 10, 150, 110}) {
    const HWND list = CreateControl(WC_LISTBOX, "", WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, rect, 5, WS_EX_CLIENTEDGE);
    for (int i = 0; i < items; ++i) {
      const std::string text = (i % 2 ? "beta " : "alpha ") + std::to_string(i);
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    return list;
  }
  int Height(HWND list) { return int(SendMessage(list, LB_GETITEMHEIGHT, 0, 0)); }
  // The client point of a shown item.
  POINT ItemPoint(HWND list, int index) {
    RECT item{};
    SendMessage(list, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&item));
    return POINT{item.left + 10, (item.top + item.bottom) / 2};
  }
  std::string ItemText(HWND list, int index) {
    const LRESULT length = SendMessage(list, LB_GETTEXTLEN, WPARAM(index), 0);
    if (length < 0)
      return "<error>";
    std::string text(std::size_t(length) + 1, '\0');
    SendMessage(list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::size_t(length));
    return text;
  }
};

TEST_F(ListBoxTest, ItemsAreKeptWithTheirDataAndRefusedOutOfRange) {
  const HWND list = CreateList(3);
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(ItemText(list, 1), "beta 1");
  EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("first")), 0);
  EXPECT_EQ(ItemText(list, 0), "first");
  EXPECT_EQ(SendMessage(list, LB_SETITEMDATA, 2, 77), LB_OKAY);
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 2, 0), 77);
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 9, 0), LB_ERR);
  EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 4, 0), LB_ERR);
  EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 4, 0), LB_ERR);
  EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 3, 0), 3);
  // Deleting an item before the selection keeps the same item selected.
  EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 0, 0), 3);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessage(list, LB_RESETCONTENT, 0, 0), LB_OKAY);
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
  // Selecting from the program tells nobody.
  EXPECT_TRUE(Codes(list).empty());
}

TEST_F(ListBoxTest, AClickSelectsAndADoubleClickTellsTheParent) {
  const HWND list = CreateList(4);
  m_input.Click(list, ItemPoint(list, 2));
  EXPECT_EQ(GetFocus(), list);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Codes(list), (std::vector<int>{int(LBN_SELCHANGE)}));
  // A click on the selected item changes nothing; below the last item
  // neither (the clicks apart in time: no double click).
  Advance(1000);
  m_input.Click(list, ItemPoint(list, 2));
  Advance(1000);
  m_input.Click(list, POINT{20, 4 * Height(list) + 3});
  EXPECT_EQ(Codes(list).size(), 1u);
  m_notifications.clear();
  m_input.DoubleClick(list, ItemPoint(list, 1));
  EXPECT_EQ(Codes(list), (std::vector<int>{int(LBN_SELCHANGE), int(LBN_DBLCLK)}));
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndTypedLettersFindItems) {
  const HWND list = CreateList(6);
  SetFocus(list);
  const struct {
    int key;
    int selected;
  } steps[] = {{VK_DOWN, 0}, {VK_DOWN, 1}, {VK_END, 5}, {VK_UP, 4}, {VK_HOME, 0}, {VK_UP, 0}};
  for (const auto& step : steps) {
    m_input.Key(step.key);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), step.selected) << step.key;
  }
  // "b" goes to the next item starting with it, around the end.
  m_input.Type("b");
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
  m_input.Type("bb");
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 5);
  m_input.Type("b");
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Codes(list).size(), 9u); // one per change: Up at the top and nothing found tell nothing
}

TEST_F(ListBoxTest, ALongListScrollsToWhatItSelectsAndWithItsBar) {
  const HWND list = CreateList(50);
  RECT client;
  GetClientRect(list, &client);
  const int shown = client.bottom / Height(list);
  ASSERT_LT(shown, 50);
  EXPECT_NE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL, 0);
  SetFocus(list);
  m_input.Key(VK_END);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 50 - shown);
  m_input.Key(VK_HOME);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
  m_input.Wheel(-1);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 3);
  SendMessage(list, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 3 + shown);
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 3 + shown);
  // A click lands on the item shown there.
  m_input.Click(list, POINT{20, Height(list) / 2});
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 3 + shown);
  // A short list has no bar.
  const HWND shortList = CreateList(2, RECT{160, 10, 300, 110});
  EXPECT_EQ(GetWindowLong(shortList, GWL_STYLE) & WS_VSCROLL, 0);
}

TEST_F(ListBoxTest, TheSelectionIsDrawnHighlightedWhileTheListHasTheFocus) {
  const HWND list = CreateList(3);
  SendMessage(list, LB_SETCURSEL, 1, 0);
  const POINT item = ItemPoint(list, 1);
  const int right = 120; // past the item's text
  EXPECT_EQ(Pixel(Picture(list), right, item.y), SysPixel(kColorBtnFace));
  SetFocus(list);
  EXPECT_EQ(Pixel(Picture(list), right, item.y), SysPixel(kColorHighlight));
  EXPECT_EQ(Pixel(Picture(list), right, ItemPoint(list, 0).y), SysPixel(kColorWindow));
}

// A list that has the focus shows it also with nothing selected: a dotted
// frame round the first row shown (an empty list's too), gone with the focus
// or once an item is selected (the frame then goes round that item).
TEST_F(ListBoxTest, WithNothingSelectedTheFocusShowsOnTheFirstRow) {
  const HWND other = CreateControl(WC_BUTTON, "Other", BS_PUSHBUTTON, RECT{200, 150, 260, 170}, 9);
  const std::uint32_t dots = SysPixel(kColorWindowText);
  // Frame pixels along a row's top edge, past any text (the picture holds
  // the list's edge too).
  const auto dotsOnRow = [&](HWND list, int index) {
    const OrrinTest::SPicture picture = Picture(list);
    RECT window{};
    GetWindowRect(list, &window);
    POINT client{0, 0};
    ClientToScreen(list, &client);
    const int top =
        client.y - window.top + (index - int(SendMessage(list, LB_GETTOPINDEX, 0, 0))) * Height(list);
    int count = 0;
    for (int x = 100; x < 130; ++x)
      count += Pixel(picture, x + client.x - window.left, top) == dots ? 1 : 0;
    return count;
  };
  for (const int items : {3, 0}) {
    SCOPED_TRACE(items);
    const HWND list = CreateList(items);
    EXPECT_EQ(dotsOnRow(list, 0), 0);
    SetFocus(list);
    EXPECT_GE(dotsOnRow(list, 0), 10);
    SetFocus(other);
    EXPECT_EQ(dotsOnRow(list, 0), 0);
    DestroyWindow(list);
  }
  const HWND list = CreateList(3);
  SetFocus(list);
  m_input.Key(VK_DOWN);
  m_input.Key(VK_DOWN);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(dotsOnRow(list, 0), 0);
}

} // namespace
} // namespace Orrin::Platform::Testing
