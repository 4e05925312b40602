// Invalidation and update regions: coalescing into one WM_PAINT, the paint
// order, erasing, children, moves and resizes, validation.

#include "tests/platform/gui/WindowTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

using ::testing::ElementsAre;

// Follows update regions from invalidation to painting: the tests invalidate, move, show or resize
// windows, read what is pending with GetUpdateRect, and let PumpUntilIdle or UpdateWindow bring
// WM_PAINT. RecordPaints makes a window answer that message with BeginPaint and EndPaint and note
// its rectangle and erase flag, so m_paints also gives the order of painting. A new visible window
// is itself due for painting, so most tests pump once after creating theirs, and clear the lists
// or the recorder before the step they check. Update rectangles are in the client coordinates of
// their own window.
class WindowUpdateRegionTest : public CWindowTest {
protected:
  // Every window painted records its paint rectangle.
  void RecordPaints(HWND window) {
    Recorder().SetHandler(window, [this](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (message != WM_PAINT)
        return std::nullopt;
      PAINTSTRUCT paint;
      // Fills in rcPaint and fErase, so both are read after it. The background is erased within
      // this call, which is how fErase can tell whether that is still to be done.
      BeginPaint(hwnd, &paint);
      m_paints.emplace_back(hwnd, paint.rcPaint);
      m_erase.push_back(paint.fErase);
      EndPaint(hwnd, &paint);
      return 0;
    });
  }
  std::vector<std::pair<HWND, RECT>> m_paints;
  // Grows together with m_paints, one entry for each paint, but tests clear the two lists
  // separately, so equal indexes need not mean the same paint.
  std::vector<bool> m_erase;
};

TEST_F(WindowUpdateRegionTest, InvalidationsCoalesceIntoOnePaintOfTheirUnion) {
  HWND window = CreateTop(RECT{0, 0, 200, 200});
  RecordPaints(window);
  PumpUntilIdle();
  m_paints.clear();
  const RECT a{10, 10, 20, 20};
  const RECT b{50, 60, 70, 80};
  InvalidateRect(window, &a, false);
  InvalidateRect(window, &b, false);
  InvalidateRect(window, &a, false);
  RECT update;
  // The rectangle is the bounding box of what is pending: left and top come from a (10, 10), right
  // and bottom from b (70, 80). Invalidating a twice adds nothing.
  EXPECT_TRUE(GetUpdateRect(window, &update, false));
  EXPECT_EQ(update, (RECT{10, 10, 70, 80}));
  Recorder().Clear();
  PumpUntilIdle();
  EXPECT_THAT(Recorder().Messages(window), ElementsAre(WM_PAINT));
  ASSERT_EQ(m_paints.size(), 1u);
  EXPECT_EQ(m_paints[0].second, (RECT{10, 10, 70, 80}));
  EXPECT_FALSE(GetUpdateRect(window, &update, false));
  // With nothing pending the call returns false and also empties the rectangle, which still held
  // the earlier values.
  EXPECT_EQ(update, (RECT{}));
}

TEST_F(WindowUpdateRegionTest, InvalidationIsClippedToTheClientAreaAndInvertedRectanglesAreEmpty) {
  HWND window = CreateTop(RECT{0, 0, 100, 50});
  PumpUntilIdle();
  // Reaches past the client area of 100 by 50 on three sides: -20 to 10 across is cut to 0 to 10,
  // -20 to 300 down to 0 to 50.
  const RECT outside{-20, -20, 10, 300};
  InvalidateRect(window, &outside, false);
  RECT update;
  GetUpdateRect(window, &update, false);
  EXPECT_EQ(update, (RECT{0, 0, 10, 50}));
  ValidateRect(window, nullptr);
  // Left 50 lies beyond right 10 and top 40 beyond bottom 5. The corners are not swapped into 10,
  // 5, 50, 40; nothing is invalidated.
  const RECT inverted{50, 40, 10, 5};
  InvalidateRect(window, &inverted, false);
  EXPECT_FALSE(GetUpdateRect(window, &update, false));
}

TEST_F(WindowUpdateRegionTest, ParentsPaintBeforeChildrenAndLowerSiblingsBeforeUpperOnes) {
  HWND top = CreateTop(RECT{0, 0, 200, 200});
  HWND lower = CreateChild(top, RECT{0, 0, 100, 100});
  HWND upper = CreateChild(top, RECT{50, 50, 150, 150});
  // Puts upper on top explicitly, so the expected order does not hang on where a new child is
  // placed among its siblings.
  SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW);
  HWND inner = CreateChild(lower, RECT{0, 0, 10, 10});
  for (HWND window : {top, lower, upper, inner})
    RecordPaints(window);
  PumpUntilIdle();
  m_paints.clear();
  InvalidateRect(top, nullptr, false); // no WS_CLIPCHILDREN: the children follow
  PumpUntilIdle();
  std::vector<HWND> order;
  for (auto& [window, rect] : m_paints)
    order.push_back(window);
  // Depth first: inner, a child of lower, is painted before upper, although it was created after
  // it.
  EXPECT_EQ(order, (std::vector<HWND>{top, lower, inner, upper}));
}

TEST_F(WindowUpdateRegionTest, AParentWithClipChildrenKeepsItsInvalidationToItself) {
  HWND top = CreateTop(RECT{0, 0, 200, 200}, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND child = CreateChild(top, RECT{0, 0, 100, 100});
  PumpUntilIdle();
  InvalidateRect(top, nullptr, false);
  RECT update;
  EXPECT_FALSE(GetUpdateRect(child, &update, false));
  // RDW_ALLCHILDREN carries the invalidation to the child in spite of WS_CLIPCHILDREN.
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  EXPECT_TRUE(GetUpdateRect(child, &update, false));
}

TEST_F(WindowUpdateRegionTest, ErasingComesInsideBeginPaintAndAnUnhandledEraseIsReported) {
  HWND window = CreateTop(RECT{0, 0, 50, 50});
  RecordPaints(window);
  PumpUntilIdle();
  m_erase.clear();
  Recorder().Clear();
  // The last argument asks for erasing. BeginPaint sends WM_ERASEBKGND while WM_PAINT is being
  // handled, so the recorder sees it second; the same call with false below brings no erase
  // message.
  InvalidateRect(window, nullptr, true);
  PumpUntilIdle();
  EXPECT_THAT(Recorder().Messages(window), ElementsAre(WM_PAINT, WM_ERASEBKGND));
  EXPECT_EQ(m_erase, std::vector<bool>{true}) << "the class has no brush: the background is still to erase";
  Recorder().Clear();
  InvalidateRect(window, nullptr, false);
  PumpUntilIdle();
  EXPECT_THAT(Recorder().Messages(window), ElementsAre(WM_PAINT));
}

TEST_F(WindowUpdateRegionTest, HiddenWindowsAreNotPaintedUntilShown) {
  HWND window = CreateTop(RECT{0, 0, 50, 50}, WS_POPUP);
  InvalidateRect(window, nullptr, false);
  Recorder().Clear();
  PumpUntilIdle();
  EXPECT_TRUE(Recorder().Find(WM_PAINT).empty());
  // What was invalidated while the window was hidden and whatever showing it adds come in a single
  // paint.
  ShowWindow(window, SW_SHOWNA);
  PumpUntilIdle();
  EXPECT_EQ(Recorder().Find(WM_PAINT, window).size(), 1u);
}

// A window invalidated inside a hidden window waits, through searches that
// find nothing else to paint, and is painted once a change brings it within
// reach: however its parent comes to be shown, or when it moves out.
TEST_F(WindowUpdateRegionTest, AWindowWaitingInsideAHiddenWindowIsPaintedOnceWithinReach) {
  struct SCase {
    const char* name;
    std::function<void(HWND top, HWND hidden, HWND waiting)> reach;
  };
  // Sets WS_VISIBLE directly in the style instead of calling ShowWindow, so the change of style
  // alone has to bring the waiting window within reach.
  auto showByStyle = [](HWND, HWND hidden, HWND) {
    SetWindowLong(hidden, GWL_STYLE, GetWindowLong(hidden, GWL_STYLE) | WS_VISIBLE);
  };
  const SCase cases[] = {
      {"shown", [](HWND, HWND hidden, HWND) { ShowWindow(hidden, SW_SHOWNA); }},
      {"shown by its style", showByStyle},
      {"searched from inside first",
       [showByStyle](HWND top, HWND hidden, HWND waiting) {
         // Looks for a paint of the waiting window alone and finds none, as a window above it is
         // hidden. This fruitless search must not keep a later one from finding it.
         MSG message;
         EXPECT_FALSE(PeekMessage(&message, waiting, WM_PAINT, WM_PAINT, PM_NOREMOVE));
         showByStyle(top, hidden, waiting);
       }},
      {"moved out", [](HWND top, HWND, HWND waiting) { SetParent(waiting, top); }},
  };
  for (const SCase& c : cases) {
    HWND top = CreateTop(RECT{0, 0, 60, 60});
    // The only window here created without being visible. It is the grandparent of the waiting
    // one, with the visible middle between them, so looking at the direct parent alone would not
    // tell that waiting is out of reach.
    HWND hidden = CreateChild(top, RECT{0, 0, 40, 40}, WS_CHILD);
    HWND middle = CreateChild(hidden, RECT{0, 0, 30, 30});
    HWND waiting = CreateChild(middle, RECT{0, 0, 20, 20});
    for (HWND window : {top, hidden, middle, waiting})
      RecordPaints(window);
    PumpUntilIdle();
    // In each round the top window gets painted and the search then ends with the waiting one
    // still pending. Its invalidation has to outlast both rounds, as the assertion after the loop
    // checks.
    for (int round = 0; round < 2; ++round) {
      InvalidateRect(waiting, nullptr, false);
      InvalidateRect(top, nullptr, false);
      PumpUntilIdle();
    }
    RECT update;
    ASSERT_TRUE(GetUpdateRect(waiting, &update, false)) << c.name;
    m_paints.clear();
    c.reach(top, hidden, waiting);
    PumpUntilIdle();
    EXPECT_FALSE(GetUpdateRect(waiting, &update, false)) << c.name;
    // Other windows may be painted too when the hidden one appears, so only the paints of the
    // waiting window are counted.
    EXPECT_EQ(std::count_if(m_paints.begin(), m_paints.end(), [&](const auto& paint) { return paint.first == waiting; }),
              1)
        << c.name;
    DestroyWindow(top);
  }
}

TEST_F(WindowUpdateRegionTest, AWindowThatDoesNotValidateIsValidatedAfterItsPaint) {
  HWND window = CreateTop(RECT{0, 0, 50, 50});
  // Answers WM_PAINT without BeginPaint, so the handler itself validates nothing. If the region
  // stayed pending, the window would be due again at once and pumping would go on; the limit of 5
  // and the single WM_PAINT show that it comes to rest.
  Recorder().SetHandler(window, [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    return message == WM_PAINT ? std::optional<LRESULT>(0) : std::nullopt;
  });
  Recorder().Clear();
  EXPECT_LT(PumpUntilIdle(), 5);
  EXPECT_EQ(Recorder().Find(WM_PAINT, window).size(), 1u);
}

TEST_F(WindowUpdateRegionTest, UpdateWindowPaintsAtOnce) {
  HWND window = CreateTop(RECT{0, 0, 50, 50});
  RecordPaints(window);
  PumpUntilIdle();
  m_paints.clear();
  const RECT part{1, 2, 3, 4};
  InvalidateRect(window, &part, false);
  // Delivers the paint before it returns: m_paints has its entry with no pumping in between.
  UpdateWindow(window);
  ASSERT_EQ(m_paints.size(), 1u);
  EXPECT_EQ(m_paints[0].second, part);
  UpdateWindow(window);
  EXPECT_EQ(m_paints.size(), 1u) << "nothing left to paint";
}

TEST_F(WindowUpdateRegionTest, MovingAChildRepaintsWhatItUncoveredAndItself) {
  HWND top = CreateTop(RECT{0, 0, 300, 300}, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND child = CreateChild(top, RECT{10, 10, 60, 60});
  PumpUntilIdle();
  // Takes width and height, not corners: the child goes from 10 to 60 across to 100 to 150. The
  // two places do not overlap, so the parent has the whole old rectangle to repaint.
  MoveWindow(child, 100, 10, 50, 50, true);
  RECT update;
  GetUpdateRect(top, &update, false);
  EXPECT_EQ(update, (RECT{10, 10, 60, 60}));
  GetUpdateRect(child, &update, false);
  EXPECT_EQ(update, (RECT{0, 0, 50, 50}));
  PumpUntilIdle();
  MoveWindow(child, 100, 10, 50, 50, true);
  EXPECT_FALSE(GetUpdateRect(child, &update, false)) << "no change, nothing to paint";
}

TEST_F(WindowUpdateRegionTest, GrowingAWindowRepaintsOnlyTheNewPartUnlessTheClassRedrawsOnSize) {
  HWND plain = CreateTop(RECT{0, 0, 50, 50});
  CTestClass redrawClass(CS_HREDRAW | CS_VREDRAW);
  HWND redraw = Create(redrawClass.Name(), WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50});
  PumpUntilIdle();
  for (HWND window : {plain, redraw})
    SetWindowPos(window, nullptr, 0, 0, 80, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT update;
  // Only the width grew, from 50 to 80, which leaves a strip 30 wide over the full height. The
  // class with CS_HREDRAW and CS_VREDRAW has all 80 by 50 pending instead.
  GetUpdateRect(plain, &update, false);
  EXPECT_EQ(update, (RECT{50, 0, 80, 50}));
  GetUpdateRect(redraw, &update, false);
  EXPECT_EQ(update, (RECT{0, 0, 80, 50}));
  // Goes before redrawClass, which is local to this test and ends before the fixture is torn down.
  DestroyWindow(redraw);
}

TEST_F(WindowUpdateRegionTest, ValidatingAPartLeavesTheRest) {
  HWND window = CreateTop(RECT{0, 0, 100, 100});
  PumpUntilIdle();
  InvalidateRect(window, nullptr, false);
  // Spans the full height, so what remains is itself a rectangle and the bounding box shows it
  // exactly. A piece validated in the middle would leave the box unchanged.
  const RECT left{0, 0, 50, 100};
  ValidateRect(window, &left);
  RECT update;
  GetUpdateRect(window, &update, false);
  EXPECT_EQ(update, (RECT{50, 0, 100, 100}));
}

TEST_F(WindowUpdateRegionTest, ShowingAChildInvalidatesItAndHidingItInvalidatesWhatItCovered) {
  HWND top = CreateTop(RECT{0, 0, 200, 200}, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND child = CreateChild(top, RECT{20, 30, 70, 80}, WS_CHILD);
  PumpUntilIdle();
  ShowWindow(child, SW_SHOW);
  RECT update;
  GetUpdateRect(child, &update, false);
  EXPECT_EQ(update, (RECT{0, 0, 50, 50}));
  // Showing the child uncovers nothing of its parent, so the parent has nothing to paint.
  EXPECT_FALSE(GetUpdateRect(top, &update, false));
  PumpUntilIdle();
  ShowWindow(child, SW_HIDE);
  GetUpdateRect(top, &update, false);
  // The same area of 50 by 50 as before, now in the parent's coordinates, where the child's corner
  // is at 20, 30.
  EXPECT_EQ(update, (RECT{20, 30, 70, 80}));
}

} // namespace
} // namespace Orrin::Platform::Testing
