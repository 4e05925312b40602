// Tooltips fed with relayed mouse messages, on the manual clock: the initial,
// automatic-pop and reshow delays, hiding on a press and on deactivation,
// tools that are rectangles of a window, tips only in the active window
// unless always asked for, texts, colours, widths and fonts.

#include <cstring>

#include "platform/gui/Presentation.h"
#include "tests/platform/gui/ControlTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

class TooltipTest : public CControlTest {
protected:
  void SetUp() override {
    CControlTest::SetUp();
    m_target = CreateChild(m_parent, RECT{20, 20, 120, 80});
  }

  HWND CreateTip(std::uint32_t style = TTS_ALWAYSTIP | TTS_NOPREFIX) {
    const HWND tip = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                    CW_USEDEFAULT, m_target, nullptr, nullptr, nullptr);
    if (tip)
      m_windows.push_back(tip);
    return tip;
  }
  // A tool covering a window, added as the toolkit adds its tools.
  void AddWindowTool(HWND tip, HWND window, const char* text) {
    TOOLINFO info;
    info.uFlags = TTF_IDISHWND | TTF_TRANSPARENT;
    info.hwnd = window;
    info.uId = reinterpret_cast<UINT_PTR>(window);
    info.lpszText = const_cast<char*>("No text");
    ASSERT_EQ(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)), 1);
    info.lpszText = const_cast<char*>(text);
    SendMessage(tip, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&info));
  }
  void AddRectTool(HWND tip, UINT_PTR id, RECT rect, const char* text) {
    TOOLINFO info;
    info.hwnd = m_target;
    info.uId = id;
    info.rect = rect;
    info.lpszText = const_cast<char*>(text);
    ASSERT_EQ(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)), 1);
  }
  // Moves the pointer and relays the move without coordinates, as the
  // toolkit does.
  void MoveAndRelay(HWND tip, POINT client, UINT message = WM_MOUSEMOVE) {
    m_input.MoveTo(m_target, client);
    Relay(tip, message);
  }
  void Relay(HWND tip, UINT message) {
    MSG relayed;
    relayed.hwnd = m_target;
    relayed.message = message;
    SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
  }
  void Wait(int milliseconds) {
    Advance(milliseconds);
    PumpUntilIdle();
  }
  std::string TipText(HWND tip, UINT_PTR id, int size = 64) {
    std::vector<char> buffer(std::size_t(size) + 4, '#');
    TOOLINFO info;
    info.hwnd = m_target;
    info.uId = id;
    info.lpszText = buffer.data();
    SendMessage(tip, TTM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(buffer[std::size_t(size)], '#');
    return buffer.data();
  }

  HWND m_target = nullptr;
};

TEST_F(TooltipTest, TheTipShowsAfterTheInitialDelayAndPopsByItself) {
  const HWND tip = CreateTip();
  AddWindowTool(tip, m_target, "Gain");
  EXPECT_FALSE(IsWindowVisible(tip));
  EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  MoveAndRelay(tip, POINT{10, 10});
  Wait(499);
  EXPECT_FALSE(IsWindowVisible(tip));
  Wait(1);
  ASSERT_TRUE(IsWindowVisible(tip));
  // Below the pointer, above everything, not active.
  RECT rect;
  GetWindowRect(tip, &rect);
  POINT pointer;
  GetCursorPos(&pointer);
  EXPECT_EQ(rect.left, pointer.x);
  EXPECT_EQ(rect.top, pointer.y + 20);
  EXPECT_NE(GetWindowLong(tip, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  EXPECT_NE(GetActiveWindow(), tip);
  Wait(5000);
  EXPECT_FALSE(IsWindowVisible(tip));
  // Not again while the pointer stays on the tool...
  MoveAndRelay(tip, POINT{12, 10});
  Wait(600);
  EXPECT_FALSE(IsWindowVisible(tip));
  // ... but after it left and came back.
  MoveAndRelay(tip, POINT{150, 10});
  MoveAndRelay(tip, POINT{12, 12});
  Wait(500);
  EXPECT_TRUE(IsWindowVisible(tip));
}

// Created with the tip styles alone, a tip is a pop-up tool window (which a
// presenter shows undecorated, above its owner).
TEST_F(TooltipTest, ATipIsAPopUpToolWindow) {
  const HWND tip = CreateTip(TTS_ALWAYSTIP | TTS_NOPREFIX);
  ASSERT_NE(tip, nullptr);
  EXPECT_NE(GetWindowLong(tip, GWL_STYLE) & WS_POPUP, 0);
  EXPECT_NE(GetWindowLong(tip, GWL_STYLE) & TTS_NOPREFIX, 0);
  EXPECT_NE(GetWindowLong(tip, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
}

TEST_F(TooltipTest, EveryMoveRestartsTheInitialDelay) {
  const HWND tip = CreateTip();
  AddWindowTool(tip, m_target, "Gain");
  MoveAndRelay(tip, POINT{10, 10});
  Wait(400);
  MoveAndRelay(tip, POINT{11, 10});
  Wait(400);
  EXPECT_FALSE(IsWindowVisible(tip));
  Relay(tip, WM_MOUSEMOVE); // no move: the delay goes on
  Wait(100);
  EXPECT_TRUE(IsWindowVisible(tip));
}

// A move message that comes without a move of the pointer (what the window
// under a resting pointer hears when a menu or box over it closes) starts no
// tip; a move of the pointer does, also one back to the same place after the
// pointer was over another window (whose moves the tool never saw).
TEST_F(TooltipTest, OnlyAMoveOfThePointerStartsTheTip) {
  const HWND tip = CreateTip();
  AddWindowTool(tip, m_target, "Gain");
  MoveAndRelay(tip, POINT{10, 10});
  Wait(500);
  ASSERT_TRUE(IsWindowVisible(tip));
  // The pointer's leaving, as the toolkit relays it: deactivate, activate.
  SendMessage(tip, TTM_ACTIVATE, 0, 0);
  SendMessage(tip, TTM_ACTIVATE, 1, 0);
  EXPECT_FALSE(IsWindowVisible(tip));
  Relay(tip, WM_MOUSEMOVE);
  Wait(2000);
  EXPECT_FALSE(IsWindowVisible(tip));
  m_input.MoveTo(m_target, POINT{150, 10});
  m_input.MoveTo(m_target, POINT{10, 10});
  Relay(tip, WM_MOUSEMOVE);
  Wait(500);
  EXPECT_TRUE(IsWindowVisible(tip));
}

TEST_F(TooltipTest, APressHidesTheTipAndDeactivationRestartsTheDelay) {
  const HWND tip = CreateTip();
  AddWindowTool(tip, m_target, "Gain");
  MoveAndRelay(tip, POINT{10, 10});
  Wait(500);
  ASSERT_TRUE(IsWindowVisible(tip));
  Relay(tip, WM_LBUTTONDOWN);
  EXPECT_FALSE(IsWindowVisible(tip));
  // What the toolkit does on a press and a release: deactivate, activate.
  MoveAndRelay(tip, POINT{10, 10});
  SendMessage(tip, TTM_ACTIVATE, 0, 0);
  Wait(1000);
  EXPECT_FALSE(IsWindowVisible(tip));
  MoveAndRelay(tip, POINT{11, 11});
  Wait(1000);
  EXPECT_FALSE(IsWindowVisible(tip)); // inactive: relayed moves do nothing
  SendMessage(tip, TTM_ACTIVATE, 1, 0);
  MoveAndRelay(tip, POINT{12, 11});
  Wait(499);
  EXPECT_FALSE(IsWindowVisible(tip));
  Wait(1);
  EXPECT_TRUE(IsWindowVisible(tip));
  SendMessage(tip, TTM_POP, 0, 0);
  EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(TooltipTest, RectangleToolsShowTheirOwnTextsAndMovingBetweenThemUsesTheReshowDelay) {
  const HWND tip = CreateTip();
  AddRectTool(tip, 1, RECT{0, 0, 50, 60}, "Left");
  AddRectTool(tip, 2, RECT{50, 0, 100, 60}, "Right");
  MoveAndRelay(tip, POINT{10, 10});
  Wait(500);
  ASSERT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(TipText(tip, 1), "Left");
  MoveAndRelay(tip, POINT{70, 10});
  EXPECT_FALSE(IsWindowVisible(tip));
  Wait(100);
  EXPECT_TRUE(IsWindowVisible(tip));
  // A new rectangle moves a tool.
  TOOLINFO info;
  info.hwnd = m_target;
  info.uId = 2;
  info.rect = RECT{0, 0, 0, 0};
  SendMessage(tip, TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&info));
  MoveAndRelay(tip, POINT{71, 10});
  EXPECT_FALSE(IsWindowVisible(tip));
  // Deleting a tool hides its tip.
  MoveAndRelay(tip, POINT{10, 10});
  Wait(500);
  ASSERT_TRUE(IsWindowVisible(tip));
  info.uId = 1;
  SendMessage(tip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_FALSE(IsWindowVisible(tip));
  EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
}

TEST_F(TooltipTest, WithoutAlwaysTipTheTipShowsOnlyInTheActiveWindow) {
  const HWND tip = CreateTip(TTS_NOPREFIX);
  AddWindowTool(tip, m_target, "Gain");
  const HWND other = CreateTop(RECT{600, 600, 700, 700});
  SetActiveWindow(other);
  MoveAndRelay(tip, POINT{10, 10});
  Wait(500);
  EXPECT_FALSE(IsWindowVisible(tip));
  SetActiveWindow(m_parent);
  MoveAndRelay(tip, POINT{11, 10});
  Wait(500);
  EXPECT_TRUE(IsWindowVisible(tip));
}

TEST_F(TooltipTest, DelaysColoursAndWidthsAreKept) {
  const HWND tip = CreateTip();
  EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
  EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 5000);
  EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_RESHOW, 0), 100);
  SendMessage(tip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(250, 0));
  SendMessage(tip, TTM_SETDELAYTIME, TTDT_RESHOW, MAKELPARAM(250, 0));
  SendMessage(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(2000, 0));
  EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 250);
  EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 2000);
  SendMessage(tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, MAKELPARAM(-1, 0));
  EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
  EXPECT_EQ(SendMessage(tip, TTM_GETTIPBKCOLOR, 0, 0), LRESULT(GetSysColor(kColorInfoBk)));
  SendMessage(tip, TTM_SETTIPBKCOLOR, RGB(1, 2, 3), 0);
  SendMessage(tip, TTM_SETTIPTEXTCOLOR, RGB(4, 5, 6), 0);
  EXPECT_EQ(SendMessage(tip, TTM_GETTIPBKCOLOR, 0, 0), LRESULT(RGB(1, 2, 3)));
  EXPECT_EQ(SendMessage(tip, TTM_GETTIPTEXTCOLOR, 0, 0), LRESULT(RGB(4, 5, 6)));
  EXPECT_EQ(SendMessage(tip, TTM_SETMAXTIPWIDTH, 0, 4096), -1);
  EXPECT_EQ(SendMessage(tip, TTM_GETMAXTIPWIDTH, 0, 0), 4096);
  // The tip takes the colours and the font it was given.
  AddWindowTool(tip, m_target, "Coloured");
  const HFONT font = [] {
    SLogFont description;
    description.height = -20;
    return CreateFontIndirect(&description);
  }();
  MoveAndRelay(tip, POINT{10, 10});
  Wait(500);
  RECT small;
  GetWindowRect(tip, &small);
  SendMessage(tip, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  EXPECT_EQ(SendMessage(tip, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
  RECT large;
  GetWindowRect(tip, &large);
  EXPECT_GT(large.bottom - large.top, small.bottom - small.top);
  EXPECT_EQ(Pixel(Picture(tip), 2, 2), 0x010203u);
  DestroyWindow(tip);
  DeleteObject(font);
}

TEST_F(TooltipTest, ALongTextWrapsAtTheMaximumWidthAndAChangedTextResizesTheTip) {
  const HWND tip = CreateTip();
  AddWindowTool(tip, m_target, "short");
  MoveAndRelay(tip, POINT{10, 10});
  Wait(500);
  RECT before;
  GetWindowRect(tip, &before);
  TOOLINFO info;
  info.hwnd = m_target;
  info.uId = reinterpret_cast<UINT_PTR>(m_target);
  info.lpszText = const_cast<char*>("a much longer text that will need more than one line at a small width");
  SendMessage(tip, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&info));
  RECT wide;
  GetWindowRect(tip, &wide);
  EXPECT_GT(wide.right - wide.left, before.right - before.left);
  EXPECT_EQ(wide.bottom - wide.top, before.bottom - before.top);
  SendMessage(tip, TTM_SETMAXTIPWIDTH, 0, 120);
  SendMessage(tip, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&info));
  RECT wrapped;
  GetWindowRect(tip, &wrapped);
  EXPECT_LE(wrapped.right - wrapped.left, 120 + 8);
  EXPECT_GT(wrapped.bottom - wrapped.top, 2 * (before.bottom - before.top) - 8);
  // Texts come out with their terminator within the buffer.
  EXPECT_EQ(TipText(tip, reinterpret_cast<UINT_PTR>(m_target), 7), "a much");
}

TEST_F(TooltipTest, TheTipLetsTheMouseThroughAndAToolWhoseWindowWentShowsNothing) {
  const HWND tip = CreateTip();
  AddWindowTool(tip, m_target, "Gain");
  EXPECT_EQ(SendMessage(tip, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  MoveAndRelay(tip, POINT{10, 10});
  Wait(500);
  ASSERT_TRUE(IsWindowVisible(tip));
  const POINT pointer{kParentOrigin.x + 30, kParentOrigin.y + 30};
  m_input.MoveTo(pointer);
  DestroyWindow(m_target);
  Wait(5000);
  EXPECT_FALSE(IsWindowVisible(tip));
  EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  Relay(tip, WM_MOUSEMOVE);
  Wait(1000);
  EXPECT_FALSE(IsWindowVisible(tip));
}

// The tip stays whole on the monitor of the pointer: moved left from the
// monitor's right edge and above the pointer at the bottom of its work area,
// also on a monitor left of the primary one (at negative coordinates).
TEST_F(TooltipTest, ATipStaysWholeOnTheMonitorOfThePointer) {
  struct SFixedScreenAfter {
    ~SFixedScreenAfter() { SetMonitors({}); }
  } fixedScreenAfter;
  SetMonitors({SMonitorArea{RECT{0, 0, 1280, 800}, RECT{0, 0, 1280, 800}},
               SMonitorArea{RECT{-1280, 0, 0, 1024}, RECT{-1280, 0, 0, 1000}}});
  // The tool's right edge 20 pixels left of the primary monitor, near the
  // bottom of the other's work area.
  SetWindowPos(m_parent, nullptr, -140, 900, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  const HWND tip = CreateTip();
  AddWindowTool(tip, m_target, "Reset Average: the averaged spectra start again");
  MoveAndRelay(tip, POINT{90, 50});
  Wait(500);
  ASSERT_TRUE(IsWindowVisible(tip));
  RECT rect;
  GetWindowRect(tip, &rect);
  POINT pointer;
  GetCursorPos(&pointer);
  EXPECT_EQ(pointer, (POINT{-30, 970}));
  EXPECT_EQ(rect.right, 0);
  EXPECT_GE(rect.left, -1280);
  EXPECT_LE(rect.bottom, pointer.y);
  EXPECT_GE(rect.top, 0);
}

} // namespace
} // namespace Orrin::Platform::Testing
