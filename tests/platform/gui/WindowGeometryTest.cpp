// Window and client rectangles, frames, coordinate mapping, moving and sizing
// with their notifications, Z order, owners, visibility and enabled state.

#include <algorithm>
#include <random>

#include "tests/platform/gui/WindowTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

using ::testing::ElementsAre;

// Builds small window trees with known rectangles and compares what the window functions report
// with hand-computed pixels, sibling orders or message lists. The free helpers turn the
// out-parameter calls and the sibling walk into values that can be compared directly. Windows come
// from the fixture's creation helpers, and the fixture's recorder collects the messages they
// receive. Creating a window already leaves messages in that recorder, so tests that check
// notifications clear it after the setup and before the call under test.
class WindowGeometryTest : public CWindowTest {};

RECT ScreenRect(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  return rect;
}

// The result starts at 0, 0, so right and bottom are the width and height of the client area.
RECT Client(HWND window) {
  RECT rect;
  GetClientRect(window, &rect);
  return rect;
}

// Lists the direct children from the top of the Z order to the bottom; a parent without children
// gives an empty vector.
std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> result;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    result.push_back(child);
  return result;
}

// Checks both directions for each style: the client area left inside a fixed 200 x 100 window, and
// the outer size computed back from that client area. For WS_OVERLAPPEDWINDOW the width is 200 - 2
// * 4 = 192 and the height 100 - 2 * 4 - 20 = 72.
TEST_F(WindowGeometryTest, FramesTakeTheirWidthFromTheStyle) {
  struct SCase {
    std::uint32_t style;
    std::uint32_t exStyle;
    RECT client; // for a 200 x 100 window
  };
  const SCase cases[] = {
      {WS_POPUP, 0, RECT{0, 0, 200, 100}},
      {WS_POPUP | WS_BORDER, 0, RECT{0, 0, 198, 98}},
      {WS_OVERLAPPEDWINDOW, 0, RECT{0, 0, 192, 72}},         // 4 px frame, 20 px caption
      {WS_POPUP | WS_CAPTION, 0, RECT{0, 0, 194, 74}},        // 3 px dialog frame
      {WS_POPUP, WS_EX_CLIENTEDGE, RECT{0, 0, 196, 96}},      // 2 px edge
      {WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, RECT{0, 0, 184, 84}},
  };
  for (const SCase& c : cases) {
    HWND window = Create(m_class.Name(), c.style, RECT{10, 10, 210, 110}, nullptr, c.exStyle);
    EXPECT_EQ(Client(window), c.client) << std::hex << c.style;
    // The way back must end at 200 x 100 for the scroll bar row too, so AdjustWindowRectEx is
    // expected to add the 16 px bars again: 184 + 16 = 200 and 84 + 16 = 100.
    RECT adjusted = c.client;
    AdjustWindowRectEx(&adjusted, c.style, false, c.exStyle);
    EXPECT_EQ(adjusted.right - adjusted.left, 200);
    EXPECT_EQ(adjusted.bottom - adjusted.top, 100);
    DestroyWindow(window);
  }
}

// With a 4 px frame and a 20 px caption, a 320 x 240 client area needs a window of 328 x 268. The
// adjusted rectangle has a negative left and top, so the size has to be taken as differences and
// not from right and bottom.
TEST_F(WindowGeometryTest, AdjustingTheClientSizeOfACaptionedWindowSizesItsClientArea) {
  HWND window = CreateTop(RECT{0, 0, 100, 100}, WS_OVERLAPPEDWINDOW);
  RECT wanted{0, 0, 320, 240};
  AdjustWindowRectEx(&wanted, WS_OVERLAPPEDWINDOW, false, 0);
  SetWindowPos(window, nullptr, 0, 0, wanted.right - wanted.left, wanted.bottom - wanted.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  EXPECT_EQ(Client(window), (RECT{0, 0, 320, 240}));
}

// The border moves the client origin of the top window to 101, 51. The child at 10, 20 therefore
// starts at 111, 71 on the screen, and the grandchild at 5, 5 inside it starts at 116, 76.
TEST_F(WindowGeometryTest, CoordinatesMapBetweenClientAreasAndTheScreen) {
  HWND top = CreateTop(RECT{100, 50, 400, 350}, WS_POPUP | WS_BORDER | WS_VISIBLE);
  HWND child = CreateChild(top, RECT{10, 20, 110, 120});
  HWND grandChild = CreateChild(child, RECT{5, 5, 25, 25});
  EXPECT_EQ(ScreenRect(top), (RECT{100, 50, 400, 350}));
  EXPECT_EQ(ScreenRect(child), (RECT{111, 71, 211, 171})) << "inside the 1 px border";
  EXPECT_EQ(ScreenRect(grandChild), (RECT{116, 76, 136, 96}));
  POINT point{1, 2};
  ClientToScreen(grandChild, &point);
  EXPECT_EQ(point.x, 117);
  EXPECT_EQ(point.y, 78);
  // Continues from the screen point 117, 78 left by the call above: minus the origin 101, 51 this
  // gives 16, 27.
  ScreenToClient(top, &point);
  EXPECT_EQ(point.x, 16);
  EXPECT_EQ(point.y, 27);
  POINT points[2] = {{0, 0}, {3, 4}};
  // The grandchild's origin lies 15, 25 from the top window's client origin, so 0, 0 becomes 15,
  // 25 and 3, 4 becomes 18, 29.
  MapWindowPoints(grandChild, top, points, 2);
  EXPECT_EQ(points[0].x, 15);
  EXPECT_EQ(points[1].y, 29);
  // A null target stands for the screen. The count of 1 converts just the first point, in place,
  // from 15 to 15 + 101 = 116.
  MapWindowPoints(top, nullptr, points, 1);
  EXPECT_EQ(points[0].x, 116);
}

// The child starts as 50 x 50 at 10, 10, and every step builds on the rectangle the previous one
// left. The position in WM_MOVE is relative to the parent.
TEST_F(WindowGeometryTest, MovingAndSizingSendMoveAndSizeOnlyForWhatChanged) {
  HWND parent = CreateTop(RECT{0, 0, 400, 400});
  HWND child = CreateChild(parent, RECT{10, 10, 60, 60});
  Recorder().Clear();
  MoveWindow(child, 20, 10, 50, 50, true);
  EXPECT_THAT(Recorder().Messages(child), ElementsAre(WM_MOVE));
  EXPECT_EQ(Recorder().Find(WM_MOVE, child)[0].lParam, MAKELPARAM(20, 10));
  Recorder().Clear();
  SetWindowPos(child, nullptr, 0, 0, 70, 40, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_THAT(Recorder().Messages(child), ElementsAre(WM_SIZE));
  EXPECT_EQ(Recorder().Find(WM_SIZE, child)[0].lParam, MAKELPARAM(70, 40));
  Recorder().Clear();
  // Repeats the current rectangle exactly, so neither message may be sent.
  MoveWindow(child, 20, 10, 70, 40, true);
  EXPECT_TRUE(Recorder().Messages(child).empty());
  Recorder().Clear();
  MoveWindow(child, 0, 0, 1, 2, false);
  EXPECT_THAT(Recorder().Messages(child), ElementsAre(WM_MOVE, WM_SIZE));
}

// Negative sizes become empty client areas instead of inverted rectangles. Positions are limited
// to kMaxWindowPosition in both directions and the width to kMaxWindowExtent, while the window is
// still moved and sized to the limits.
TEST_F(WindowGeometryTest, NegativeAndHugeSizesAreClamped) {
  HWND window = CreateTop(RECT{0, 0, 10, 10});
  MoveWindow(window, 0, 0, -50, -1, true);
  EXPECT_EQ(Client(window), (RECT{0, 0, 0, 0}));
  MoveWindow(window, -1000000, 2000000, 1 << 30, 20, true);
  const RECT rect = ScreenRect(window);
  EXPECT_EQ(rect.left, -kMaxWindowPosition);
  EXPECT_EQ(rect.top, kMaxWindowPosition);
  EXPECT_EQ(rect.right - rect.left, kMaxWindowExtent);
}

// The device context is fetched once and kept across the resizes, so drawing through it must still
// work after the window had no width and then no height.
TEST_F(WindowGeometryTest, APaintedWindowSizedToNoWidthOrNoHeightKeepsWorking) {
  HWND window = CreateTop(RECT{0, 0, 10, 10});
  HDC dc = GetDC(window); // the window gets its pixels
  ASSERT_NE(dc, nullptr);
  SetPixel(dc, 1, 1, RGB(255, 0, 0));
  MoveWindow(window, 0, 0, 0, 12, true);
  MoveWindow(window, 0, 0, 12, 0, true);
  MoveWindow(window, 0, 0, 10, 10, true);
  EXPECT_EQ(Client(window), (RECT{0, 0, 10, 10}));
  SetPixel(dc, 2, 2, RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 255, 0));
  ReleaseDC(window, dc);
}

TEST_F(WindowGeometryTest, ChildrenAreCreatedAtTheBottomAndReorderedOnRequest) {
  HWND parent = CreateTop(RECT{0, 0, 100, 100});
  HWND a = CreateChild(parent, RECT{0, 0, 10, 10});
  HWND b = CreateChild(parent, RECT{0, 0, 10, 10});
  HWND c = CreateChild(parent, RECT{0, 0, 10, 10});
  EXPECT_EQ(Children(parent), (std::vector<HWND>{a, b, c}));
  // The second argument names the window that will be directly above the moved one; HWND_TOP and
  // HWND_BOTTOM stand for the two ends.
  SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, 0x0213);
  EXPECT_EQ(Children(parent), (std::vector<HWND>{c, a, b}));
  SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, 0x0213);
  EXPECT_EQ(Children(parent), (std::vector<HWND>{a, b, c}));
  // Directly above another window: insert after the one above it.
  SetWindowPos(c, GetWindow(a, GW_HWNDPREV), 0, 0, 0, 0, 0x0213);
  EXPECT_EQ(Children(parent), (std::vector<HWND>{c, a, b})) << "nothing above a: insert-after null is the top";
  // The order is c, a, b here, so the window above b is a, and inserting c after a puts it between
  // the two.
  SetWindowPos(c, GetWindow(b, GW_HWNDPREV), 0, 0, 0, 0, 0x0213);
  EXPECT_EQ(Children(parent), (std::vector<HWND>{a, c, b}));
  EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDLAST), b);
  EXPECT_EQ(GetWindow(a, GW_HWNDPREV), nullptr);
  EXPECT_EQ(GetTopWindow(parent), a);
  EXPECT_FALSE(SetWindowPos(a, parent, 0, 0, 0, 0, 0x0213)) << "insert-after must be a sibling";
}

TEST_F(WindowGeometryTest, SiblingStepsFollowEveryChangeOfTheOrder) {
  // Random raises, lowerings, insertions after a sibling, new children,
  // destruction and moves to the other parent; after each, the walk down from
  // GW_CHILD and the walk up from GW_HWNDLAST both give the order the model
  // keeps (front: the top).
  HWND parents[2] = {CreateTop(RECT{0, 0, 100, 100}), CreateTop(RECT{0, 0, 100, 100})};
  std::vector<HWND> model[2];
  // The fixed seed repeats the same sequence of actions on every run, so a step number in a
  // failure message can be reproduced.
  std::mt19937 random(7);
  auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
  // Moves a window to an index counted after its removal. The index is limited once the window is
  // erased: for three entries, the lowering case passes 3, which becomes 2, the new end of the
  // shortened list.
  auto place = [](std::vector<HWND>& list, HWND window, std::size_t index) {
    list.erase(std::find(list.begin(), list.end(), window));
    list.insert(list.begin() + std::ptrdiff_t(std::min(index, list.size())), window);
  };
  for (int step = 0; step < 400; ++step) {
    const int side = pick(2);
    std::vector<HWND>& list = model[side];
    // A parent with fewer than three children gets another one, so the other actions have at least
    // three to choose from.
    const int action = list.size() < 3 ? 0 : pick(6);
    if (action == 0) {
      list.push_back(CreateChild(parents[side], RECT{0, 0, 10, 10}));
      continue;
    }
    HWND window = list[std::size_t(pick(int(list.size())))];
    switch (action) {
    case 1:
      SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, 0x0213);
      place(list, window, 0);
      break;
    case 2:
      SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, 0x0213);
      place(list, window, list.size());
      break;
    case 3: {
      HWND above = list[std::size_t(pick(int(list.size())))];
      SetWindowPos(window, above, 0, 0, 0, 0, 0x0213);
      // The random sibling may be the window itself. The call is still made, and the model then
      // expects the order to stay as it was.
      if (above != window) {
        // Erasing shifts the entries, so the sibling is searched for again afterwards; an iterator
        // taken before would no longer be valid.
        list.erase(std::find(list.begin(), list.end(), window));
        list.insert(std::find(list.begin(), list.end(), above) + 1, window);
      }
      break;
    }
    case 4:
      DestroyWindow(window);
      list.erase(std::find(list.begin(), list.end(), window));
      break;
    default:
      // A window given to the other parent arrives at the top of its children, unlike a created
      // child, which arrives at the bottom.
      SetParent(window, parents[1 - side]);
      list.erase(std::find(list.begin(), list.end(), window));
      model[1 - side].insert(model[1 - side].begin(), window);
      break;
    }
    // Both parents are compared because a change of parent alters both lists.
    for (int which = 0; which < 2; ++which) {
      ASSERT_EQ(Children(parents[which]), model[which]) << "step " << step;
      std::vector<HWND> upwards;
      const HWND top = GetWindow(parents[which], GW_CHILD);
      // Starts at the lowest sibling and inserts at the front, so the upward walk produces the
      // same top-first order as the model.
      for (HWND child = top ? GetWindow(top, GW_HWNDLAST) : nullptr; child; child = GetWindow(child, GW_HWNDPREV))
        upwards.insert(upwards.begin(), child);
      ASSERT_EQ(upwards, model[which]) << "step " << step;
    }
  }
}

TEST_F(WindowGeometryTest, TopMostAndOwnedWindowsStayAbove) {
  HWND plain = CreateTop(RECT{0, 0, 10, 10});
  HWND topMost = CreateTop(RECT{0, 0, 10, 10}, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
  HWND other = CreateTop(RECT{0, 0, 10, 10});
  HWND owned = Create(m_class.Name(), WS_POPUP | WS_VISIBLE, RECT{0, 0, 5, 5}, plain);
  EXPECT_EQ(GetTopWindow(nullptr), topMost) << "new windows stay below the topmost ones";
  // Raising plain brings it above other and takes its owned window along, but both stay below the
  // topmost one.
  BringWindowToTop(plain);
  std::vector<HWND> order;
  // Keeps just the four windows of this test, so other top-level windows cannot disturb the
  // comparison.
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
    if (w == plain || w == topMost || w == other || w == owned)
      order.push_back(w);
  EXPECT_EQ(order, (std::vector<HWND>{topMost, owned, plain, other}));
  EXPECT_EQ(GetAncestor(owned, GA_ROOTOWNER), plain);
  EXPECT_EQ(GetParent(owned), plain) << "a popup's parent is its owner";
}

// ShowWindow returns the earlier visibility, not success. The child carries WS_VISIBLE from the
// start yet counts as hidden until its parent is shown, and showing the parent a second time sends
// no further WM_SHOWWINDOW.
TEST_F(WindowGeometryTest, VisibilityIncludesTheParentsAndShowingSendsShowWindow) {
  HWND parent = CreateTop(RECT{0, 0, 100, 100}, WS_POPUP);
  HWND child = CreateChild(parent, RECT{0, 0, 10, 10});
  EXPECT_FALSE(IsWindowVisible(child));
  EXPECT_TRUE(GetWindowLong(child, GWL_STYLE) & WS_VISIBLE);
  Recorder().Clear();
  EXPECT_FALSE(ShowWindow(parent, SW_SHOWNA));
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_TRUE(ShowWindow(parent, SW_SHOWNA)) << "it was visible";
  EXPECT_THAT(Recorder().Messages(parent), ElementsAre(WM_SHOWWINDOW));
  EXPECT_EQ(Recorder().Find(WM_SHOWWINDOW)[0].wParam, 1u);
  ShowWindow(child, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(child));
}

// EnableWindow returns whether the window was disabled before the call. Three calls change the
// state twice, which leaves two WM_ENABLE messages, with wParam 0 and then 1.
TEST_F(WindowGeometryTest, EnablingSendsEnableOnlyOnAChange) {
  HWND window = CreateTop(RECT{0, 0, 10, 10});
  Recorder().Clear();
  EXPECT_FALSE(EnableWindow(window, false));
  EXPECT_TRUE(EnableWindow(window, false)) << "already disabled";
  EXPECT_FALSE(IsWindowEnabled(window));
  EXPECT_TRUE(EnableWindow(window, true));
  const auto enables = Recorder().Find(WM_ENABLE, window);
  ASSERT_EQ(enables.size(), 2u);
  EXPECT_EQ(enables[0].wParam, 0u);
  EXPECT_EQ(enables[1].wParam, 1u);
}

// The client area starts at 104, 124, after the 4 px frame and the 20 px caption, so y = 110 is in
// the caption. The 16 px scroll bar covers x from 280 up to 296. Right and bottom are exclusive:
// 299 still hits the frame and 300 hits nothing.
TEST_F(WindowGeometryTest, DefaultHitTestNamesTheFrameParts) {
  HWND window = CreateTop(RECT{100, 100, 300, 250}, WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE);
  struct SCase {
    POINT point;
    LRESULT hit;
  };
  const SCase cases[] = {
      {{150, 150}, HTCLIENT},  {{150, 110}, HTCAPTION}, {{101, 101}, HTTOPLEFT},  {{299, 249}, HTBOTTOMRIGHT},
      {{101, 150}, HTLEFT},    {{299, 150}, HTRIGHT},   {{150, 249}, HTBOTTOM},   {{290, 150}, HTVSCROLL},
      {{99, 150}, HTNOWHERE},  {{300, 150}, HTNOWHERE},
  };
  for (const SCase& c : cases)
    EXPECT_EQ(SendMessage(window, WM_NCHITTEST, 0, MAKELPARAM(c.point.x, c.point.y)), c.hit)
        << c.point.x << ", " << c.point.y;
}

TEST_F(WindowGeometryTest, WindowFromPointFindsTheDeepestVisibleEnabledWindow) {
  HWND top = CreateTop(RECT{0, 0, 200, 200});
  HWND child = CreateChild(top, RECT{10, 10, 110, 110});
  // Relative to child, so on the screen it covers 20, 20 to 60, 60, and the point 25, 25 lies
  // inside all three nested windows.
  HWND inner = CreateChild(child, RECT{10, 10, 50, 50});
  HWND hidden = CreateChild(top, RECT{150, 150, 190, 190}, WS_CHILD);
  EXPECT_EQ(WindowFromPoint(POINT{25, 25}), inner);
  EXPECT_EQ(WindowFromPoint(POINT{100, 100}), child);
  EXPECT_EQ(WindowFromPoint(POINT{160, 160}), top) << "hidden windows are skipped";
  EnableWindow(inner, false);
  EXPECT_EQ(WindowFromPoint(POINT{25, 25}), child) << "disabled children are skipped";
  // This function looks at direct children alone: 20, 20 also lies in inner, but child is the
  // answer. A point over no visible child gives the parent itself, and a point outside the parent
  // gives null.
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{20, 20}), child);
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{160, 160}), top);
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{500, 5}), nullptr);
  (void)hidden;
}

} // namespace
} // namespace Orrin::Platform::Testing
