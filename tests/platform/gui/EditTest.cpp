// Edit boxes: typing with its notifications and their order, selection and
// caret keys, the text limit, read-only and password boxes, the clipboard,
// the mouse, copies out with their terminator, the parent's colours.

#include <cstring>

#include "tests/platform/gui/ControlTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

class EditTest : public CControlTest {
protected:
  HWND CreateEdit(std::uint32_t style = ES_AUTOHSCROLL, const char* text = "", RECT rect = RECT{10, 10, 160, 33}) {
    return CreateControl(WC_EDIT, text, WS_TABSTOP | style, rect, 5, WS_EX_CLIENTEDGE);
  }
  std::pair<std::uint32_t, std::uint32_t> Selection(HWND edit) {
    std::uint32_t start = 0, end = 0;
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }
  std::string Clipboard() {
    char buffer[256] = {};
    GetClipboardText(buffer, int(sizeof(buffer)));
    return buffer;
  }
  using TSelection = std::pair<std::uint32_t, std::uint32_t>;
};

// Records the messages of a control it subclasses, as the toolkit's widgets
// subclass theirs.
WNDPROC g_subclassed = nullptr;
LRESULT RecordingSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CMessageRecorder::Instance().Record(window, message, wParam, lParam);
  return CallWindowProc(g_subclassed, window, message, wParam, lParam);
}

TEST_F(EditTest, EveryChangeSendsUpdateBeforeItShowsAndChangeAfterward) {
  const HWND edit = CreateEdit();
  g_subclassed = reinterpret_cast<WNDPROC>(
      SetWindowLong(edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingSubclass)));
  // What the parent reads in EN_UPDATE is the new text, not yet shown.
  std::vector<std::string> seen;
  m_parentHandler = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_COMMAND && HIWORD(wParam) == EN_UPDATE)
      seen.push_back(Text(edit));
    return std::nullopt;
  };
  SetFocus(edit);
  PumpUntilIdle();
  m_notifications.clear();
  Recorder().Clear();
  m_input.Type("ab");
  EXPECT_EQ(Codes(edit), (std::vector<int>{int(EN_UPDATE), int(EN_CHANGE), int(EN_UPDATE), int(EN_CHANGE)}));
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "ab"}));
  // The box shows the change between the two notifications.
  const auto order = Recorder().Sequence({WM_COMMAND, WM_PAINT});
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[0], std::make_pair(m_parent, WM_COMMAND));
  EXPECT_EQ(order[1], std::make_pair(edit, WM_PAINT));
  EXPECT_EQ(order[2], std::make_pair(m_parent, WM_COMMAND));
  // Setting the text tells the same way.
  m_notifications.clear();
  SetWindowText(edit, "set");
  EXPECT_EQ(Codes(edit), (std::vector<int>{int(EN_UPDATE), int(EN_CHANGE)}));
  EXPECT_EQ(seen.back(), "set");
  EXPECT_EQ(Selection(edit), TSelection(0, 0));
}

TEST_F(EditTest, FocusIsToldToTheParent) {
  const HWND edit = CreateEdit();
  const HWND other = CreateEdit(ES_AUTOHSCROLL, "", RECT{10, 50, 160, 73});
  SetFocus(edit);
  SetFocus(other);
  EXPECT_EQ(Codes(edit), (std::vector<int>{int(EN_SETFOCUS), int(EN_KILLFOCUS)}));
}

TEST_F(EditTest, KeysMoveTheCaretAndExtendTheSelection) {
  const HWND edit = CreateEdit(ES_AUTOHSCROLL, "hello world");
  SetFocus(edit);
  m_input.Key(VK_END);
  EXPECT_EQ(Selection(edit), TSelection(11, 11));
  m_input.Key(VK_HOME);
  m_input.KeyDown(VK_SHIFT);
  for (int i = 0; i < 5; ++i)
    m_input.Key(VK_RIGHT);
  m_input.KeyUp(VK_SHIFT);
  EXPECT_EQ(Selection(edit), TSelection(0, 5));
  m_input.Type("HELLO");
  EXPECT_EQ(Text(edit), "HELLO world");
  m_input.KeyDown(VK_CONTROL);
  m_input.Key(VK_LEFT);
  m_input.KeyUp(VK_CONTROL);
  EXPECT_EQ(Selection(edit), TSelection(0, 0));
  m_input.KeyDown(VK_CONTROL);
  m_input.Key(VK_RIGHT);
  m_input.KeyUp(VK_CONTROL);
  EXPECT_EQ(Selection(edit), TSelection(6, 6));
  m_input.Key(VK_BACK);
  EXPECT_EQ(Text(edit), "HELLOworld");
  m_input.Key(VK_DELETE);
  EXPECT_EQ(Text(edit), "HELLOorld");
  // Ctrl+A selects everything.
  m_input.KeyDown(VK_CONTROL);
  m_input.Key('A');
  m_input.KeyUp(VK_CONTROL);
  EXPECT_EQ(Selection(edit), TSelection(0, 9));
  // Left ends a selection at its start.
  m_input.Key(VK_LEFT);
  EXPECT_EQ(Selection(edit), TSelection(0, 0));
}

// Keys in text of both directions: the caret moves, selects and deletes by
// the text's order (in a right-to-left paragraph Left goes forwards) and
// shows where that order puts it: after the character before it when that
// one is at the paragraph's level, else before the one after it when that
// one is (see GetCaretX).
TEST_F(EditTest, KeysFollowTheTextsOrderAndTheCaretShowsWhereItsVisualOrderPutsIt) {
  enum EKey { kLeft, kRight, kHome, kEnd, kShiftLeft, kShiftRight, kBack, kDelete };
  enum EEdge { kLeftEdge, kRightEdge };
  // A right-to-left paragraph shown as "Beta 2.5 [hebrew]" (bytes: gimel 0,
  // resh 2, samekh 4, he 6, space 8, "2.5" 9-11, space 12, "Beta" 13-16) and
  // a left-to-right one shown as "Hi 42 [hebrew]!" (space 2, shin 3, lamed
  // 5, vav 7, final mem 9, space 11, "42" 12-13, "!" 14).
  const std::string rtl = "\u05D2\u05E8\u05E1\u05D4 2.5 Beta";
  const std::string ltr = "Hi \u05E9\u05DC\u05D5\u05DD 42!";
  const struct {
    const std::string& text;
    std::vector<EKey> keys;
    std::string after; // the text after the keys; empty: unchanged
    TSelection selection;
    // The caret is at this edge of the character starting at this byte.
    std::size_t byte;
    EEdge edge;
  } cases[] = {
      {rtl, {}, "", {0, 0}, 0, kRightEdge},
      {rtl, {kLeft}, "", {2, 2}, 0, kLeftEdge},
      {rtl, {kEnd}, "", {17, 17}, 13, kLeftEdge},
      {rtl, {kLeft, kLeft, kLeft, kLeft, kLeft}, "", {9, 9}, 8, kLeftEdge},
      {rtl, {kLeft, kLeft, kLeft, kLeft, kLeft, kLeft}, "", {10, 10}, 10, kLeftEdge},
      {rtl, {kEnd, kRight, kRight, kRight, kRight, kRight}, "", {12, 12}, 9, kLeftEdge},
      {rtl, {kEnd, kRight, kRight, kRight, kRight}, "", {13, 13}, 12, kLeftEdge},
      {rtl, {kEnd, kRight}, "", {16, 16}, 16, kLeftEdge},
      {rtl, {kEnd, kHome}, "", {0, 0}, 0, kRightEdge},
      {rtl, {kShiftLeft, kShiftLeft, kShiftLeft}, "", {0, 6}, 4, kLeftEdge},
      {rtl, {kEnd, kShiftRight, kShiftRight, kShiftRight, kShiftRight}, "", {13, 17}, 12, kLeftEdge},
      // A selection ends at its end when stepping forwards (Left), at its
      // start when stepping backwards (Right).
      {rtl, {kShiftLeft, kShiftLeft, kShiftLeft, kLeft}, "", {6, 6}, 4, kLeftEdge},
      {rtl, {kShiftLeft, kShiftLeft, kShiftLeft, kRight}, "", {0, 0}, 0, kRightEdge},
      {rtl, {kEnd, kBack}, "\u05D2\u05E8\u05E1\u05D4 2.5 Bet", {16, 16}, 13, kLeftEdge},
      {rtl, {kLeft, kLeft, kDelete}, "\u05D2\u05E8\u05D4 2.5 Beta", {4, 4}, 2, kLeftEdge},
      {ltr, {kEnd}, "", {15, 15}, 14, kRightEdge},
      {ltr, {kRight, kRight, kRight}, "", {3, 3}, 12, kLeftEdge},
      {ltr, {kRight, kRight, kRight, kRight}, "", {5, 5}, 3, kLeftEdge},
      {ltr, {kEnd, kLeft, kLeft, kLeft, kLeft}, "", {11, 11}, 9, kLeftEdge},
      {ltr, {kEnd, kLeft, kLeft, kLeft}, "", {12, 12}, 12, kLeftEdge},
      // After the digits that follow the Hebrew: where a letter typed there
      // goes, past the Hebrew (before "!"), not after the "2".
      {ltr, {kEnd, kLeft}, "", {14, 14}, 14, kLeftEdge},
      {ltr, {kEnd, kShiftLeft, kShiftLeft}, "", {13, 15}, 13, kLeftEdge},
  };
  // The font's cell height: the caret is a column that tall.
  const HDC measure = CreateCompatibleDC(nullptr);
  SelectObject(measure, GetStockObject(kDefaultGuiFont));
  STextMetric metrics;
  ASSERT_TRUE(GetTextMetrics(measure, &metrics));
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("case " + std::to_string(number++));
    const HWND edit = CreateEdit(ES_AUTOHSCROLL, c.text.c_str(), RECT{10, 10, 210, 33});
    SetFocus(edit);
    for (const EKey key : c.keys) {
      const bool shift = key == kShiftLeft || key == kShiftRight;
      if (shift)
        m_input.KeyDown(VK_SHIFT);
      m_input.Key(key == kLeft || key == kShiftLeft     ? VK_LEFT
                  : key == kRight || key == kShiftRight ? VK_RIGHT
                  : key == kHome                        ? VK_HOME
                  : key == kEnd                         ? VK_END
                  : key == kBack                        ? VK_BACK
                                                        : VK_DELETE);
      if (shift)
        m_input.KeyUp(VK_SHIFT);
    }
    const std::string text = Text(edit);
    EXPECT_EQ(text, c.after.empty() ? c.text : c.after);
    EXPECT_EQ(Selection(edit), c.selection);
    // Where the caret should be, in the client area.
    const int left = GET_X_LPARAM(SendMessage(edit, EM_POSFROMCHAR, WPARAM(c.byte), 0));
    SSize size{0, 0};
    std::size_t next = c.byte + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
      ++next;
    GetTextExtentPoint32(measure, text.data() + c.byte, int(next - c.byte), &size);
    const int expected = c.edge == kLeftEdge ? left : left + size.cx;
    // Where it is: the one column in the text colour the whole cell high.
    EXPECT_EQ(CaretColumns(edit, metrics.height), std::vector<int>{expected});
    DestroyWindow(edit);
  }
  DeleteDC(measure);
}

TEST_F(EditTest, ReturnTabAndEscapeInsertNothingInASingleLineBox) {
  const HWND edit = CreateEdit(ES_AUTOHSCROLL, "x");
  SetFocus(edit);
  m_notifications.clear();
  m_input.Key(VK_RETURN);
  m_input.Key(VK_TAB);
  m_input.Key(VK_ESCAPE);
  EXPECT_EQ(Text(edit), "x");
  EXPECT_TRUE(Codes(edit).empty());
  EXPECT_EQ(SendMessage(edit, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
}

TEST_F(EditTest, TheTextLimitCutsTypingAndPastingShortAndSaysSo) {
  const HWND edit = CreateEdit();
  EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), kEditDefaultLimit);
  SendMessage(edit, EM_LIMITTEXT, 5, 0);
  SetFocus(edit);
  m_notifications.clear();
  m_input.Type("abcdefg");
  EXPECT_EQ(Text(edit), "abcde");
  const std::vector<int> codes = Codes(edit);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), int(EN_MAXTEXT)), 2);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), int(EN_CHANGE)), 5);
  // A paste keeps whole characters: "é" takes two bytes.
  SetWindowText(edit, "");
  SetClipboardText("\xC3\xA9\xC3\xA9\xC3\xA9");
  SendMessage(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(edit), "\xC3\xA9\xC3\xA9");
  // Setting the text is not limited.
  SetWindowText(edit, "longer than five");
  EXPECT_EQ(Text(edit), "longer than five");
  SendMessage(edit, EM_LIMITTEXT, 0, 0);
  EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), kEditMaximumLimit);
}

TEST_F(EditTest, ABoxWithoutAutomaticScrollingTakesOnlyWhatFits) {
  const HWND edit = CreateEdit(0, "", RECT{10, 10, 50, 33});
  SetFocus(edit);
  m_notifications.clear();
  m_input.Type("wwwwwwwwwwwwwwww");
  const std::string text = Text(edit);
  EXPECT_GT(text.size(), 0u);
  EXPECT_LT(text.size(), 16u);
  const std::vector<int> codes = Codes(edit);
  EXPECT_NE(std::find(codes.begin(), codes.end(), int(EN_MAXTEXT)), codes.end());
}

// Where a character shows: left to right from the text's start while the
// text fits; scrolled out on the left (negative) when the caret at the end of
// a longer text moved the view; -1 past the text.
TEST_F(EditTest, CharacterPositionsFollowTheScrolledText) {
  const HWND edit = CreateEdit(ES_AUTOHSCROLL, "", RECT{10, 10, 60, 33});
  SetFocus(edit);
  m_input.Type("abc");
  const auto x = [edit](std::size_t index) {
    return GET_X_LPARAM(SendMessage(edit, EM_POSFROMCHAR, WPARAM(index), 0));
  };
  EXPECT_GE(x(0), 0);
  EXPECT_GT(x(1), x(0));
  EXPECT_GT(x(2), x(1));
  EXPECT_EQ(SendMessage(edit, EM_POSFROMCHAR, 3, 0), -1);
  m_input.Type("wwwwwwwwwwwwwwww");
  EXPECT_LT(x(0), 0);
  EXPECT_LT(x(18), 50);
  m_input.Key(VK_HOME);
  EXPECT_GE(x(0), 0);
}

TEST_F(EditTest, AReadOnlyBoxRefusesEditsButCopies) {
  const HWND edit = CreateEdit(ES_AUTOHSCROLL | ES_READONLY, "fixed");
  SetFocus(edit);
  m_notifications.clear();
  m_input.Type("x");
  m_input.Key(VK_BACK);
  SendMessage(edit, EM_SETSEL, 0, -1);
  SendMessage(edit, WM_CUT, 0, 0);
  EXPECT_EQ(Text(edit), "fixed");
  EXPECT_EQ(Clipboard(), "fixed"); // the cut copied, but did not remove
  SendMessage(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(edit), "fixed");
  EXPECT_TRUE(Codes(edit).empty());
  // Programs may still replace the selection.
  SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("new"));
  EXPECT_EQ(Text(edit), "new");
  SendMessage(edit, EM_SETREADONLY, 0, 0);
  m_input.Type("!");
  EXPECT_EQ(Text(edit), "new!");
}

TEST_F(EditTest, APasswordBoxShowsStarsAndKeepsItsTextOffTheClipboard) {
  const HWND edit = CreateEdit(ES_AUTOHSCROLL | ES_PASSWORD);
  EXPECT_EQ(SendMessage(edit, EM_GETPASSWORDCHAR, 0, 0), '*');
  SetFocus(edit);
  m_input.Type("secret");
  EXPECT_EQ(Text(edit), "secret");
  SetClipboardText("before");
  SendMessage(edit, EM_SETSEL, 0, -1);
  SendMessage(edit, WM_COPY, 0, 0);
  SendMessage(edit, WM_CUT, 0, 0);
  EXPECT_EQ(Clipboard(), "before");
  EXPECT_EQ(Text(edit), "secret");
}

TEST_F(EditTest, TheClipboardKeysCopyCutAndPasteOneLine) {
  const HWND edit = CreateEdit(ES_AUTOHSCROLL, "one two");
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 0, 3);
  m_input.KeyDown(VK_CONTROL);
  m_input.Key('C');
  m_input.KeyUp(VK_CONTROL);
  EXPECT_EQ(Clipboard(), "one");
  m_input.Key(VK_END);
  m_input.KeyDown(VK_CONTROL);
  m_input.Key('V');
  m_input.KeyUp(VK_CONTROL);
  EXPECT_EQ(Text(edit), "one twoone");
  SendMessage(edit, EM_SETSEL, 4, 7);
  m_input.KeyDown(VK_CONTROL);
  m_input.Key('X');
  m_input.KeyUp(VK_CONTROL);
  EXPECT_EQ(Text(edit), "one one");
  EXPECT_EQ(Clipboard(), "two");
  // A single-line box takes a pasted text up to its first line break.
  SetClipboardText("first\nsecond");
  m_input.Key(VK_END);
  m_input.KeyDown(VK_SHIFT);
  m_input.Key(VK_INSERT);
  m_input.KeyUp(VK_SHIFT);
  EXPECT_EQ(Text(edit), "one onefirst");
}

TEST_F(EditTest, TextCopiedOutEndsWithItsTerminatorWithinTheBuffer) {
  const HWND edit = CreateEdit(ES_AUTOHSCROLL, "abcdef");
  char buffer[8];
  std::memset(buffer, '#', sizeof(buffer));
  EXPECT_EQ(SendMessage(edit, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 3);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(buffer[4], '#');
  // A character is never cut in half.
  SetWindowText(edit, "a\xC3\xA9");
  EXPECT_EQ(SendMessage(edit, WM_GETTEXT, 3, reinterpret_cast<LPARAM>(buffer)), 1);
  EXPECT_STREQ(buffer, "a");
  EXPECT_EQ(SendMessage(edit, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
}

TEST_F(EditTest, TypedTextOutsideAsciiArrivesByteByByteAndIsInsertedWhole) {
  const HWND edit = CreateEdit();
  SetFocus(edit);
  m_notifications.clear();
  for (unsigned char byte : std::string("\xC3\xA9"))
    InjectCharacter(byte);
  PumpUntilIdle();
  EXPECT_EQ(Text(edit), "\xC3\xA9");
  EXPECT_EQ(Codes(edit), (std::vector<int>{int(EN_UPDATE), int(EN_CHANGE)}));
  m_input.Key(VK_LEFT);
  EXPECT_EQ(Selection(edit), TSelection(0, 0));
}

TEST_F(EditTest, TheMouseSetsTheCaretSelectsByDraggingAndSelectsWordsByDoubleClicks) {
  const HWND edit = CreateEdit(ES_AUTOHSCROLL, "alpha beta");
  m_input.Click(edit, POINT{1, 8});
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(Selection(edit), TSelection(0, 0));
  Advance(1000);
  m_input.Drag(edit, POINT{1, 8}, POINT{140, 8});
  EXPECT_EQ(Selection(edit), TSelection(0, 10));
  Advance(1000);
  m_input.DoubleClick(edit, POINT{60, 8});
  EXPECT_EQ(Selection(edit), TSelection(6, 10));
}

TEST_F(EditTest, SelectionMessagesClampAndOrder) {
  const HWND edit = CreateEdit(ES_AUTOHSCROLL, "12345");
  SendMessage(edit, EM_SETSEL, 1, 100);
  EXPECT_EQ(Selection(edit), TSelection(1, 5));
  SendMessage(edit, EM_SETSEL, 4, 2);
  EXPECT_EQ(Selection(edit), TSelection(2, 4));
  EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), LRESULT(2 | (4 << 16)));
  SendMessage(edit, EM_SETSEL, WPARAM(-1), 0);
  EXPECT_EQ(Selection(edit), TSelection(2, 2));
  SendMessage(edit, EM_SETSEL, 0, -1);
  EXPECT_EQ(Selection(edit), TSelection(0, 5));
}

TEST_F(EditTest, TheParentChoosesTheColours) {
  const HWND edit = CreateEdit(ES_AUTOHSCROLL, "colours");
  const HBRUSH brush = CreateSolidBrush(RGB(0, 128, 0));
  std::vector<UINT> requests;
  m_parentHandler = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    if (message != WM_CTLCOLOREDIT && message != WM_CTLCOLORSTATIC)
      return std::nullopt;
    requests.push_back(message);
    EXPECT_EQ(reinterpret_cast<HWND>(lParam), edit);
    SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 0));
    SetBkColor(reinterpret_cast<HDC>(wParam), RGB(0, 128, 0));
    return reinterpret_cast<LRESULT>(brush);
  };
  InvalidateRect(edit, nullptr, true);
  const OrrinTest::SPicture picture = Picture(edit);
  EXPECT_EQ(Pixel(picture, picture.width - 4, 4), 0x008000u);
  bool yellow = false;
  for (std::uint32_t pixel : picture.pixels)
    yellow = yellow || (pixel & 0xFFFFFF) == 0xFFFF00u;
  EXPECT_TRUE(yellow);
  EXPECT_EQ(requests.back(), WM_CTLCOLOREDIT);
  // A read-only box asks for the colours of static text.
  SendMessage(edit, EM_SETREADONLY, 1, 0);
  Picture(edit);
  EXPECT_EQ(requests.back(), WM_CTLCOLORSTATIC);
  m_parentHandler = nullptr;
  DeleteObject(brush);
}

TEST_F(EditTest, AnEditBoxDestroyedByItsUpdateIsLeftAlone) {
  const HWND edit = CreateEdit();
  m_parentHandler = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_COMMAND && HIWORD(wParam) == EN_UPDATE)
      DestroyWindow(edit);
    return std::nullopt;
  };
  SetFocus(edit);
  m_notifications.clear();
  m_input.Type("abc");
  EXPECT_FALSE(IsWindow(edit));
  // The box went with its first update: no change follows (its focus went too).
  EXPECT_EQ(Codes(edit), (std::vector<int>{int(EN_UPDATE), int(EN_KILLFOCUS)}));
}

} // namespace
} // namespace Orrin::Platform::Testing
