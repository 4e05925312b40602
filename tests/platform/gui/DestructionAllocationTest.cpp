// Destroying windows (as the destructors of the classes over them do) and
// unregistering their classes at the end of the process need no memory: with
// every allocation failing, a tree of painted windows goes whole.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "platform/graphics/PixelMemory.h"
#include "platform/gui/WindowSystem.h"
#include "support/alloc/AllocationCounter.h"

namespace Orrin::Platform {
namespace {

using OrrinTest::CFailAllocation;

LRESULT PaintingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    BeginPaint(hwnd, &paint);
    const HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    FillRect(paint.hdc, &paint.rcPaint, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &paint);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST(DestructionAllocation, WindowsAndClassesGoWithoutMemory) {
  // A name longer than a short string holds.
  const std::string name = "OrrinDestructionAllocationTestClass";
  WNDCLASS windowClass;
  windowClass.lpfnWndProc = &PaintingProc;
  windowClass.lpszClassName = name.c_str();
  ASSERT_NE(RegisterClass(&windowClass), 0);
  const HWND top = CreateWindowEx(0, name.c_str(), nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 900, 700, nullptr, nullptr,
                                  nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  std::vector<HWND> windows{top};
  for (int i = 0; i < 4; ++i) {
    const HWND child = CreateWindowEx(0, name.c_str(), nullptr, WS_CHILD | WS_VISIBLE, 20 * i, 10 * i, 200, 100,
                                      top, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    windows.push_back(child);
    windows.push_back(CreateWindowEx(0, name.c_str(), nullptr, WS_CHILD | WS_VISIBLE, 5, 5, 50, 40, child, nullptr,
                                     nullptr, nullptr));
    ASSERT_NE(windows.back(), nullptr);
  }
  // Painted: the top-level window has pixels (of a size the pixel pool
  // keeps), and device contexts came and went.
  PumpUntilIdle();
  // (What fails meanwhile is answered without memory; the test's checks
  // are made after.)
  bool childDestroyed = false, topDestroyed = false, unregistered = false;
  {
    CFailAllocation failing(1, true);
    childDestroyed = DestroyWindow(windows[3]);
    topDestroyed = DestroyWindow(top);
    unregistered = UnregisterClass(name.c_str(), nullptr);
  }
  EXPECT_TRUE(childDestroyed);
  EXPECT_TRUE(topDestroyed);
  EXPECT_TRUE(unregistered);
  for (HWND window : windows)
    EXPECT_FALSE(IsWindow(window));
  PumpUntilIdle();
}

// A child window whose creation runs out of memory at any allocation is
// made whole or not at all: its parent holds no trace of it, takes later
// children and goes with them (a child linked into its parent's list but not
// among the windows left the parent's destruction walking it for ever).
TEST(DestructionAllocation, AChildThatCannotBeMadeLeavesNoTraceInItsParent) {
  const std::string name = "OrrinCreationAllocationTestClass";
  WNDCLASS windowClass;
  windowClass.lpfnWndProc = &PaintingProc;
  windowClass.lpszClassName = name.c_str();
  ASSERT_NE(RegisterClass(&windowClass), 0);
  // The children span many cells of their parent's grid of children.
  const int kSpans[][4] = {{0, 0, 60, 40}, {10, 10, 2000, 1500}, {500, 300, 3000, 20}};
  for (const auto& span : kSpans) {
    for (std::size_t k = 1;; ++k) {
      const HWND top = CreateWindowEx(0, name.c_str(), nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 4000, 3000, nullptr,
                                      nullptr, nullptr, nullptr);
      ASSERT_NE(top, nullptr);
      for (int i = 0; i < 40; ++i)
        ASSERT_NE(CreateWindowEx(0, name.c_str(), nullptr, WS_CHILD | WS_VISIBLE, 97 * i, 61 * i, 90, 60, top,
                                 nullptr, nullptr, nullptr),
                  nullptr);
      HWND child = nullptr;
      bool failed = false;
      {
        CFailAllocation failing(k);
        try {
          child = CreateWindowEx(0, name.c_str(), nullptr, WS_CHILD | WS_VISIBLE, span[0], span[1], span[2],
                                 span[3], top, nullptr, nullptr, nullptr);
        } catch (const std::bad_alloc&) {
        }
        failed = failing.HasFailed();
      }
      const HWND later =
          CreateWindowEx(0, name.c_str(), nullptr, WS_CHILD, 5, 5, 50, 40, top, nullptr, nullptr, nullptr);
      EXPECT_NE(later, nullptr) << "allocation " << k;
      PumpUntilIdle();
      EXPECT_TRUE(DestroyWindow(top)) << "allocation " << k;
      EXPECT_FALSE(IsWindow(later));
      if (child)
        EXPECT_FALSE(IsWindow(child));
      if (!failed)
        break;
    }
  }
  EXPECT_TRUE(UnregisterClass(name.c_str(), nullptr));
}

} // namespace
} // namespace Orrin::Platform
