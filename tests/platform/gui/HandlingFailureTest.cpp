// What a window procedure, a timer procedure or a call from another thread
// lets out while the window system dispatches it: it stops there (the loop
// that dispatches, a host's, cannot know it), is noted as a drawing failure,
// and the windows are painted again whole, so that nothing the failure lost
// (a paint begun, an invalidation not made) stays on screen.

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/graphics/DrawingFailures.h"
#include "platform/gui/WindowCapture.h"
#include "tests/platform/gui/WindowTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

constexpr COLORREF kBefore = RGB(200, 30, 30);
constexpr COLORREF kAfter = RGB(30, 160, 40);
constexpr UINT kChangeColor = WM_USER + 7;

enum class EFailing { kNothing, kPaint, kChange };

// What the windows paint, and what fails next (once).
std::atomic<COLORREF> g_color{kBefore};
std::atomic<EFailing> g_failing{EFailing::kNothing};

bool TakeFailure(EFailing what) {
  EFailing expected = what;
  return g_failing.compare_exchange_strong(expected, EFailing::kNothing);
}

// A change of colour that fails before the windows are invalidated.
void ChangeColor(HWND top) {
  g_color = kAfter;
  if (TakeFailure(EFailing::kChange))
    throw std::runtime_error("a change failed half way");
  InvalidateRect(top, nullptr, true);
  InvalidateRect(GetWindow(top, GW_CHILD), nullptr, true);
}

HWND g_top = nullptr;

void ChangeOnTimer(HWND, UINT, UINT_PTR, std::uint32_t) { ChangeColor(g_top); }

class CHandlingFailure : public CWindowTest {
protected:
  void SetUp() override {
    CWindowTest::SetUp();
    g_color = kBefore;
    g_failing = EFailing::kNothing;
    m_top = g_top = CreateTop(RECT{0, 0, 40, 30});
    m_child = CreateChild(m_top, RECT{10, 10, 30, 20});
    for (HWND window : {m_top, m_child})
      Recorder().SetHandler(window, [this](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_PAINT) {
          Paint(hwnd);
          return 0;
        }
        if (message == kChangeColor) {
          ChangeColor(m_top);
          return 1;
        }
        return std::nullopt;
      });
    PumpUntilIdle();
  }

  // Paints the window in the colour, the child failing half way when asked
  // (the device context given back as a framework's paint object does).
  void Paint(HWND hwnd) {
    PAINTSTRUCT paint;
    BeginPaint(hwnd, &paint);
    struct SEnd {
      HWND hwnd;
      PAINTSTRUCT& paint;
      ~SEnd() { EndPaint(hwnd, &paint); }
    } end{hwnd, paint};
    const HBRUSH brush = CreateSolidBrush(g_color);
    RECT client;
    GetClientRect(hwnd, &client);
    if (hwnd == m_child && TakeFailure(EFailing::kPaint)) {
      client.right /= 2;
      FillRect(paint.hdc, &client, brush);
      DeleteObject(brush);
      throw std::bad_alloc();
    }
    FillRect(paint.hdc, &client, brush);
    DeleteObject(brush);
  }

  // Whether every pixel of the top-level window shows the colour.
  bool ShowsOnly(COLORREF color) {
    SWindowImage image;
    if (!CaptureWindow(m_top, image))
      return false;
    const std::uint32_t pixel = 0xFF000000u | std::uint32_t(GetRValue(color)) << 16 |
                                std::uint32_t(GetGValue(color)) << 8 | GetBValue(color);
    for (std::uint32_t p : image.pixels)
      if (p != pixel)
        return false;
    return true;
  }

  HWND m_top = nullptr;
  HWND m_child = nullptr;
};

struct SFailureCase {
  const char* name;
  EFailing failing;
  std::function<void(HWND top, System::CManualClock& clock)> act;
};

TEST_F(CHandlingFailure, StopsAtTheDispatchAndPaintsTheWindowsAgainWhole) {
  const SFailureCase cases[] = {
      {"a paint dispatched from the queue", EFailing::kPaint,
       [](HWND top, System::CManualClock&) {
         g_color = kAfter;
         RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
         PumpUntilIdle();
       }},
      {"a paint made at once", EFailing::kPaint,
       [](HWND top, System::CManualClock&) {
         g_color = kAfter;
         RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
       }},
      {"a posted message", EFailing::kChange,
       [](HWND top, System::CManualClock&) {
         PostMessage(top, kChangeColor, 0, 0);
         PumpUntilIdle();
       }},
      {"a timer procedure", EFailing::kChange,
       [](HWND, System::CManualClock& clock) {
         const UINT_PTR timer = SetTimer(nullptr, 0, 10, &ChangeOnTimer);
         clock.AdvanceMilliseconds(10);
         PumpUntilIdle();
         KillTimer(nullptr, timer);
       }},
      {"a message sent from another thread", EFailing::kChange,
       [](HWND top, System::CManualClock&) {
         std::atomic<bool> done{false};
         LRESULT result = -1;
         std::thread sender([&] {
           result = SendMessage(top, kChangeColor, 0, 0);
           done = true;
         });
         while (!done) {
           WaitMessageTimeout(50);
           PumpUntilIdle();
         }
         sender.join();
         EXPECT_EQ(result, 0);
       }},
  };
  for (const SFailureCase& failure : cases) {
    SCOPED_TRACE(failure.name);
    g_color = kBefore;
    RedrawWindow(m_top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    PumpUntilIdle();
    ASSERT_TRUE(ShowsOnly(kBefore));
    const std::uint64_t failures = GetDrawingFailureCount();
    g_failing = failure.failing;
    EXPECT_NO_THROW(failure.act(m_top, m_clock));
    EXPECT_EQ(g_failing.load(), EFailing::kNothing) << "the failure was not met";
    EXPECT_EQ(GetDrawingFailureCount(), failures + 1);
    // Whatever the failure left undrawn or lost is drawn by the next paints:
    // then the picture is whole again.
    PumpUntilIdle();
    EXPECT_TRUE(ShowsOnly(kAfter));
    EXPECT_TRUE(IsDrawnWhole(m_top));
  }
}

// A file that a window could not read while it handled a message (a font, a
// picture: a lasting drawing failure) leaves its top-level window's picture
// without it, however often it is drawn, until that window goes; the pictures
// of other windows, of windows made later, and a failure met outside any
// window's message concern no window.
TEST_F(CHandlingFailure, AFileAWindowCouldNotReadLeavesOnlyItsOwnPictureIncomplete) {
  constexpr UINT kReadFile = WM_USER + 8;
  const HWND other = CreateTop(RECT{50, 0, 90, 30});
  const HWND reader = CreateChild(m_top, RECT{0, 0, 5, 5});
  Recorder().SetHandler(reader, [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message != kReadFile)
      return std::nullopt;
    NoteDrawingFailure("the test's picture file cannot be read", "Input/output error");
    return 0;
  });
  PumpUntilIdle();
  NoteDrawingFailure("the test's file read outside any window", "Input/output error");
  for (HWND window : {m_top, m_child, other})
    EXPECT_TRUE(IsDrawnWhole(window));
  SendMessage(reader, kReadFile, 0, 0);
  RedrawWindow(m_top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  PumpUntilIdle();
  EXPECT_FALSE(IsDrawnWhole(m_top));
  EXPECT_FALSE(IsDrawnWhole(m_child));
  EXPECT_TRUE(IsDrawnWhole(other));
  // The window that met it goes: what it lacked goes with it.
  DestroyWindow(reader);
  EXPECT_TRUE(IsDrawnWhole(m_top));
  EXPECT_FALSE(IsDrawnWhole(reader));
}

} // namespace
} // namespace Orrin::Platform::Testing
