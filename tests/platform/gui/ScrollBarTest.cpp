// Scroll bars: values and their limits, bars that show and hide with their
// range, operating a window's bars and a scroll-bar control with the mouse
// (arrows that repeat, pages, the thumb) and the keyboard, and scrolling a
// window's contents with its children.

#include "tests/platform/gui/ControlTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

constexpr int kBar = 16;

class ScrollBarTest : public CControlTest {
protected:
  // A top-level window at (400, 100), 200 x 150, with the given scroll bars.
  HWND CreateScrolled(std::uint32_t bars) {
    const HWND window = CreateTop(RECT{400, 100, 600, 250}, WS_POPUP | WS_VISIBLE | bars);
    PumpUntilIdle();
    return window;
  }
  void SetRange(HWND window, int bar, int minimum, int maximum, UINT page, int position = 0) {
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = minimum;
    info.nMax = maximum;
    info.nPage = page;
    info.nPos = position;
    SetScrollInfo(window, bar, &info, true);
  }
  SCROLLINFO Info(HWND window, int bar) {
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    GetScrollInfo(window, bar, &info);
    return info;
  }
  // The requests (low words) of the scroll messages a window got, and the
  // window answering them as a scrolling window does.
  void AnswerScrolling(HWND window) {
    Recorder().SetHandler(window, [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
      if (message != WM_VSCROLL)
        return std::nullopt;
      m_requests.push_back(LOWORD(wParam));
      SCROLLINFO info = Info(hwnd, SB_VERT);
      int position = info.nPos;
      switch (LOWORD(wParam)) {
      case SB_LINEUP: position -= 1; break;
      case SB_LINEDOWN: position += 1; break;
      case SB_PAGEUP: position -= int(info.nPage); break;
      case SB_PAGEDOWN: position += int(info.nPage); break;
      case SB_THUMBTRACK:
        EXPECT_EQ(info.nTrackPos, int(HIWORD(wParam)));
        m_tracked.push_back(int(HIWORD(wParam)));
        position = int(HIWORD(wParam));
        break;
      default: return 0;
      }
      SetScrollPos(hwnd, SB_VERT, position, true);
      return 0;
    });
  }

  std::vector<unsigned> m_requests;
  std::vector<int> m_tracked;
};

TEST_F(ScrollBarTest, ThePositionStaysWithinTheRangeLessThePage) {
  const HWND window = CreateScrolled(WS_VSCROLL);
  SetRange(window, SB_VERT, 0, 100, 50, 100);
  SCROLLINFO info = Info(window, SB_VERT);
  EXPECT_EQ(info.nMin, 0);
  EXPECT_EQ(info.nMax, 100);
  EXPECT_EQ(info.nPage, 50u);
  EXPECT_EQ(info.nPos, 51);
  EXPECT_EQ(SetScrollPos(window, SB_VERT, -5, true), 51);
  EXPECT_EQ(GetScrollPos(window, SB_VERT), 0);
  // A page larger than the range is cut to it; a range the wrong way round is
  // an empty one.
  SetRange(window, SB_VERT, 10, 5, 99);
  info = Info(window, SB_VERT);
  EXPECT_EQ(info.nMax, 10);
  EXPECT_EQ(info.nPage, 1u);
  EXPECT_EQ(info.nPos, 10);
  int minimum = 0, maximum = 0;
  SetScrollRange(window, SB_HORZ, -20, 20, true);
  EXPECT_TRUE(GetScrollRange(window, SB_HORZ, &minimum, &maximum));
  EXPECT_EQ(minimum, -20);
  EXPECT_EQ(maximum, 20);
  EXPECT_EQ(SetScrollInfo(nullptr, SB_VERT, &info, true), 0);
  EXPECT_FALSE(GetScrollInfo(window, 7, &info));
}

TEST_F(ScrollBarTest, AWindowsBarShowsWhenItCanScrollAndHidesWhenItCannot) {
  const HWND window = CreateScrolled(0);
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 200);
  SetRange(window, SB_VERT, 0, 300, 150);
  EXPECT_NE(GetWindowLong(window, GWL_STYLE) & WS_VSCROLL, 0);
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 200 - kBar);
  EXPECT_EQ(SendMessage(window, WM_NCHITTEST, 0, MAKELPARAM(600 - 5, 150)), HTVSCROLL);
  // Everything fits: the bar goes, unless it is kept disabled.
  SetRange(window, SB_VERT, 0, 100, 150);
  EXPECT_EQ(GetWindowLong(window, GWL_STYLE) & WS_VSCROLL, 0);
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 200);
  SCROLLINFO info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
  info.nMax = 100;
  info.nPage = 150;
  SetScrollInfo(window, SB_VERT, &info, true);
  EXPECT_NE(GetWindowLong(window, GWL_STYLE) & WS_VSCROLL, 0);
  // The style alone also makes room for a bar at once.
  SetWindowLong(window, GWL_STYLE, GetWindowLong(window, GWL_STYLE) | WS_HSCROLL);
  GetClientRect(window, &client);
  EXPECT_EQ(client.bottom, 150 - kBar);
  ShowScrollBar(window, SB_BOTH, false);
  GetClientRect(window, &client);
  EXPECT_EQ(client, (RECT{0, 0, 200, 150}));
}

TEST_F(ScrollBarTest, AHeldArrowRepeatsAndTheReleaseEndsTheScrolling) {
  const HWND window = CreateScrolled(WS_VSCROLL);
  SetRange(window, SB_VERT, 0, 100, 10);
  AnswerScrolling(window);
  Recorder().Clear();
  const POINT downArrow{600 - kBar / 2, 250 - kBar / 2};
  m_input.MoveTo(downArrow);
  m_input.Press();
  EXPECT_EQ(m_requests, std::vector<unsigned>{SB_LINEDOWN});
  EXPECT_EQ(GetCapture(), window);
  Advance(399);
  PumpUntilIdle();
  EXPECT_EQ(m_requests.size(), 1u);
  Advance(1);
  PumpUntilIdle();
  Advance(50);
  PumpUntilIdle();
  EXPECT_EQ(m_requests.size(), 3u);
  // Off the arrow it stops repeating.
  m_input.MoveTo(POINT{300, 300});
  Advance(50);
  PumpUntilIdle();
  EXPECT_EQ(m_requests.size(), 3u);
  m_input.Release();
  EXPECT_EQ(m_requests, (std::vector<unsigned>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(GetScrollPos(window, SB_VERT), 3);
  EXPECT_EQ(GetCapture(), nullptr);
  // The bar took the mouse: the window's procedure saw none of it.
  EXPECT_TRUE(Recorder().Find(WM_LBUTTONUP, window).empty());
  EXPECT_TRUE(Recorder().Find(WM_MOUSEMOVE, window).empty());
  // The up arrow goes the other way.
  m_requests.clear();
  m_input.Click(POINT{600 - kBar / 2, 100 + kBar / 2});
  EXPECT_EQ(m_requests, (std::vector<unsigned>{SB_LINEUP, SB_ENDSCROLL}));
}

TEST_F(ScrollBarTest, TheTrackPagesAndTheThumbDrags) {
  const HWND window = CreateScrolled(WS_VSCROLL);
  SetRange(window, SB_VERT, 0, 99, 25);
  AnswerScrolling(window);
  // The thumb is a quarter of the track (150 - 2 arrows = 118 pixels).
  m_input.Click(POINT{600 - kBar / 2, 200});
  EXPECT_EQ(m_requests, (std::vector<unsigned>{SB_PAGEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(GetScrollPos(window, SB_VERT), 25);
  m_requests.clear();
  // The thumb now spans about 16 + 118 * 25 / 75 .. + 29.
  const int thumbTop = 100 + kBar + 118 * 25 / 75 * 3 / 4;
  m_input.Drag(POINT{600 - kBar / 2, thumbTop + 5}, POINT{600 - kBar / 2, 250 + 40}, 5);
  ASSERT_FALSE(m_tracked.empty());
  EXPECT_TRUE(std::is_sorted(m_tracked.begin(), m_tracked.end()));
  EXPECT_EQ(m_tracked.back(), 75);
  EXPECT_EQ(m_requests.back(), SB_ENDSCROLL);
  EXPECT_EQ(m_requests[m_requests.size() - 2], SB_THUMBPOSITION);
  EXPECT_EQ(GetScrollPos(window, SB_VERT), 75);
  // Nothing to scroll: a disabled bar takes no clicks.
  m_requests.clear();
  SCROLLINFO info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
  info.nMax = 10;
  info.nPage = 50;
  SetScrollInfo(window, SB_VERT, &info, true);
  m_input.Click(POINT{600 - kBar / 2, 250 - kBar / 2});
  EXPECT_TRUE(m_requests.empty());
}

TEST_F(ScrollBarTest, AScrollBarControlTellsItsParentAndTakesArrowKeys) {
  std::vector<std::pair<unsigned, HWND>> requests;
  m_parentHandler = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == WM_VSCROLL)
      requests.emplace_back(LOWORD(wParam), reinterpret_cast<HWND>(lParam));
    return std::nullopt;
  };
  const HWND bar = CreateControl(WC_SCROLLBAR, "", SBS_VERT | WS_TABSTOP, RECT{10, 10, 10 + kBar, 110}, 6);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
  SetRange(bar, SB_CTL, 0, 10, 2);
  EXPECT_EQ(SendMessage(bar, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
  m_input.Click(bar, POINT{8, 100 - 4});
  EXPECT_EQ(GetFocus(), bar);
  m_input.Key(VK_UP);
  m_input.Key(VK_NEXT);
  using TRequests = std::vector<std::pair<unsigned, HWND>>;
  EXPECT_EQ(requests, (TRequests{{SB_LINEDOWN, bar}, {SB_ENDSCROLL, bar}, {SB_LINEUP, bar}, {SB_ENDSCROLL, bar},
                                 {SB_PAGEDOWN, bar}, {SB_ENDSCROLL, bar}}));
}

TEST_F(ScrollBarTest, ScrollingMovesThePixelsAndTheChildrenAndRepaintsOnlyWhatWasUncovered) {
  // A scrolled window whose child is twice its height, in three bands.
  const HWND window = CreateTop(RECT{400, 100, 600, 200}, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  const HWND content = CreateChild(window, RECT{0, 0, 200, 200});
  Recorder().SetHandler(content, [](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message != WM_PAINT)
      return std::nullopt;
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(hwnd, &paint);
    const RECT bands[] = {{0, 0, 200, 50}, {0, 50, 200, 100}, {0, 100, 200, 200}};
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0)};
    for (int i = 0; i < 3; ++i) {
      const HBRUSH brush = CreateSolidBrush(colours[i]);
      FillRect(dc, &bands[i], brush);
      DeleteObject(brush);
    }
    EndPaint(hwnd, &paint);
    return 0;
  });
  InvalidateRect(content, nullptr, true);
  PumpUntilIdle();
  Recorder().Clear();
  ScrollWindow(window, 0, -40, nullptr, nullptr);
  // The child moved up and heard of it; its moved pixels are already there.
  RECT rect;
  GetWindowRect(content, &rect);
  EXPECT_EQ(rect.top, 100 - 40);
  ASSERT_EQ(Recorder().Find(WM_MOVE, content).size(), 1u);
  EXPECT_EQ(GET_Y_LPARAM(Recorder().Find(WM_MOVE, content)[0].lParam), -40);
  SWindowImage image;
  CaptureWindow(window, image);
  EXPECT_EQ(image.At(10, 5) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(image.At(10, 30) & 0xFFFFFF, 0x0000FFu);
  // Only the uncovered strip is repainted.
  RECT update;
  EXPECT_TRUE(GetUpdateRect(content, &update, false));
  EXPECT_EQ(update, (RECT{0, 100, 200, 140}));
  PumpUntilIdle();
  CaptureWindow(window, image);
  EXPECT_EQ(image.At(10, 80) & 0xFFFFFF, 0x00FF00u);
  // With a rectangle the children stay.
  ScrollWindow(window, 0, 10, &update, nullptr);
  GetWindowRect(content, &rect);
  EXPECT_EQ(rect.top, 100 - 40);
}

} // namespace
} // namespace Orrin::Platform::Testing
