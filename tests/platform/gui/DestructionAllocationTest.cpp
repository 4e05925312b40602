// Destroying windows (as the destructors of the classes over them do) and
// unregistering their classes at the end of the process need no memory: with
// every allocation failing, a tree of painted windows goes whole.

#include <gtest/gtest.h>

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

} // namespace
} // namespace Orrin::Platform
