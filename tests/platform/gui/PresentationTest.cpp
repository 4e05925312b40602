// What the window system tells a presenter: its top-level windows, the
// rectangles drawn since it last looked, wake-ups and the next timer.

#include <atomic>
#include <thread>

#include "platform/gui/Presentation.h"
#include "tests/platform/gui/WindowTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

class WindowPresentationTest : public CWindowTest {
protected:
  static constexpr int kWidth = 120;
  static constexpr int kHeight = 80;

  void SetUp() override {
    CWindowTest::SetUp();
    // A class whose windows erase their background, so that a paint draws.
    m_window = Create(m_paintedClass.Name(), WS_POPUP | WS_VISIBLE, RECT{10, 20, 10 + kWidth, 20 + kHeight});
    m_pixels.assign(std::size_t(kWidth) * kHeight, 0);
    PumpUntilIdle();
  }

  // The damage since the last call, and the copy of the window's pixels.
  std::vector<RECT> Take(bool everything = false) {
    SPixelTarget target;
    target.pixels = m_pixels.data();
    target.width = kWidth;
    target.height = kHeight;
    target.stride = kWidth * 4;
    std::vector<RECT> damaged;
    EXPECT_TRUE(TakeWindowDamage(m_window, RECT{0, 0, kWidth, kHeight}, target, everything, damaged));
    return damaged;
  }

  static std::int64_t Area(const std::vector<RECT>& rects) {
    std::int64_t area = 0;
    for (const RECT& r : rects)
      area += std::int64_t(r.right - r.left) * (r.bottom - r.top);
    return area;
  }

  CTestClass m_paintedClass{0, reinterpret_cast<HBRUSH>(std::uintptr_t(kColorBtnFace + 1))};
  HWND m_window = nullptr;
  std::vector<std::uint32_t> m_pixels;
};

TEST_F(WindowPresentationTest, AWindowIsDrawnEverywhereFirstAndThenOnlyWhereItIsPainted) {
  EXPECT_EQ(Area(Take()), kWidth * kHeight);
  EXPECT_TRUE(Take().empty());

  const RECT part{5, 6, 25, 16};
  InvalidateRect(m_window, &part, true);
  PumpUntilIdle();
  const std::vector<RECT> damaged = Take();
  ASSERT_EQ(damaged.size(), 1u);
  EXPECT_EQ(damaged.front(), part);
  // Asked for everything, a presenter gets everything.
  const std::vector<RECT> all = Take(true);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(Area(all), kWidth * kHeight);
}

TEST_F(WindowPresentationTest, TheCopyHoldsTheWindowsPixels) {
  const HDC dc = GetDC(m_window);
  const HBRUSH brush = CreateSolidBrush(RGB(10, 200, 30));
  const RECT rect{30, 40, 50, 45};
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
  ReleaseDC(m_window, dc);
  Take();
  EXPECT_EQ(m_pixels[std::size_t(42) * kWidth + 35] & 0xFFFFFF, 0x0AC81Eu);
  EXPECT_NE(m_pixels[std::size_t(10) * kWidth + 10] & 0xFFFFFF, 0x0AC81Eu);
}

TEST_F(WindowPresentationTest, DrawingOutsideAPaintScrollingAndSizingAreDamage) {
  Take();
  // A device context over the client area may draw anywhere in it.
  const HDC dc = GetDC(m_window);
  SetPixel(dc, 3, 4, RGB(255, 0, 0));
  ReleaseDC(m_window, dc);
  EXPECT_EQ(Area(Take()), kWidth * kHeight);

  ScrollWindow(m_window, 0, -10, nullptr, nullptr);
  EXPECT_GE(Area(Take()), (kHeight - 10) * kWidth);

  SetWindowPos(m_window, nullptr, 0, 0, kWidth, kHeight - 20, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(Area(Take()), kWidth * (kHeight - 20));
}

TEST_F(WindowPresentationTest, TopLevelWindowsAreListedBottomFirstForTheirOwnThreadOnly) {
  const HWND upper = CreateTop(RECT{0, 0, 50, 50}, WS_POPUP);
  SetWindowText(upper, "upper");
  // A window of another thread, which lives until the test has looked.
  std::atomic<HWND> foreign{nullptr};
  std::atomic<bool> looked{false};
  std::thread other([&] {
    // Hidden: showing it would activate it, which sends to this thread.
    foreign = CreateWindowEx(0, m_class.Name(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    while (!looked)
      std::this_thread::yield();
    DestroyWindow(foreign);
  });
  while (!foreign)
    std::this_thread::yield();
  std::vector<STopLevelView> views;
  GetThreadTopLevelWindows(views);
  ASSERT_GE(views.size(), 2u);
  EXPECT_EQ(views[views.size() - 2].window, m_window);
  EXPECT_EQ(views.back().window, upper);
  EXPECT_EQ(views.back().title, "upper");
  EXPECT_FALSE(views.back().visible);
  EXPECT_EQ(views[views.size() - 2].rect, (RECT{10, 20, 10 + kWidth, 20 + kHeight}));
  for (const STopLevelView& view : views)
    EXPECT_NE(view.window, foreign.load());
  // Briefly for the hidden ones: the same windows, the shown ones in full.
  std::vector<STopLevelView> brief;
  GetThreadTopLevelWindows(brief, true);
  ASSERT_EQ(brief.size(), views.size());
  for (std::size_t i = 0; i < views.size(); ++i) {
    EXPECT_EQ(brief[i].window, views[i].window);
    EXPECT_EQ(brief[i].visible, views[i].visible);
  }
  EXPECT_EQ(brief.back().title, "");
  EXPECT_EQ(brief[brief.size() - 2].rect, views[views.size() - 2].rect);
  EXPECT_EQ(brief[brief.size() - 2].title, views[views.size() - 2].title);
  looked = true;
  other.join();
  STopLevelView view;
  EXPECT_TRUE(GetTopLevelView(m_window, view));
  EXPECT_TRUE(view.visible);
}

TEST_F(WindowPresentationTest, APostFromAnotherThreadCallsTheWakeHandler) {
  std::atomic<int> wakes{0};
  SetThreadWakeHandler([&] { ++wakes; });
  std::thread other([&] { PostMessage(m_window, WM_USER, 0, 0); });
  other.join();
  EXPECT_GE(wakes.load(), 1);
  SetThreadWakeHandler(nullptr);
  const int before = wakes.load();
  std::thread again([&] { PostMessage(m_window, WM_USER, 0, 0); });
  again.join();
  EXPECT_EQ(wakes.load(), before);
  PumpUntilIdle();
}

TEST_F(WindowPresentationTest, TheTimeUntilTheNextTimerFollowsTheClock) {
  EXPECT_EQ(GetMillisecondsUntilDue(), -1);
  SetTimer(m_window, 1, 100, nullptr);
  EXPECT_EQ(GetMillisecondsUntilDue(), 100);
  Advance(30);
  EXPECT_EQ(GetMillisecondsUntilDue(), 70);
  Advance(100);
  EXPECT_EQ(GetMillisecondsUntilDue(), 0);
  KillTimer(m_window, 1);
  EXPECT_EQ(GetMillisecondsUntilDue(), -1);
}

TEST_F(WindowPresentationTest, APartOfAMillisecondLeftCountsAsAWholeOne) {
  // A loop that waits for the answer must not wake before the timer and spin.
  System::CManualClock fine(1000000);
  SetWindowSystemClock(&fine);
  SetTimer(m_window, 1, 100, nullptr);
  for (const auto& [advance, expected] : {std::pair{99'000, 1}, {400, 1}, {599, 1}, {1, 0}}) {
    fine.Advance(advance);
    EXPECT_EQ(GetMillisecondsUntilDue(), expected) << fine.GetCount();
  }
  KillTimer(m_window, 1);
  SetWindowSystemClock(&m_clock);
}

} // namespace
} // namespace Orrin::Platform::Testing
