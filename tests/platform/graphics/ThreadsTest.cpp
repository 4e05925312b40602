// Several threads using the layer at once, each with its own device context
// (as several GUI threads of a process would).

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "GdiTestSupport.h"

namespace {

using namespace Orrin::Platform;
using namespace OrrinTest;

// Each of four threads builds its own sections, pens, fonts and regions, so the only state they
// share in the test is the failure counter. Forty rounds of create, select, draw, restore and
// delete overlap between threads, and the joins come before the counter is read.
TEST(Threads, EachThreadDrawsIntoItsOwnDeviceContext) {
  constexpr int kThreads = 4;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &failures] {
      CSectionDC section(32, 40, 20);
      const CSectionDC source(24, 8, 8);
      SLogFont description;
      description.height = -12;
      std::strcpy(description.faceName, "DejaVu Sans");
      for (int i = 0; i < 40; ++i) {
        // The red value stays within a byte: t = 3 gives 180.
        const HPEN pen = CreatePen(kPsDash, 1, RGB(std::uint8_t(t * 60), 0, std::uint8_t(i)));
        const HFONT font = CreateFontIndirect(&description);
        const HGDIOBJ previousPen = SelectObject(section.DC(), pen);
        const HGDIOBJ previousFont = SelectObject(section.DC(), font);
        MoveToEx(section.DC(), 0, i % 20, nullptr);
        LineTo(section.DC(), 40, (i * 7) % 20);
        TextOut(section.DC(), 2, 2, "abc", 3);
        BitBlt(section.DC(), 30, 10, 8, 8, source.DC(), 0, 0, kSrcCopy);
        const HRGN region = CreateRectRgn(0, 0, 10 + i, 10);
        SelectClipRgn(section.DC(), region);
        // A null region removes the clip, so the next round's drawing and the final pixel check
        // are not confined to it.
        SelectClipRgn(section.DC(), nullptr);
        DeleteObject(region);
        // The old objects go back first because a pen or font still selected into a device context
        // must not be deleted.
        SelectObject(section.DC(), previousPen);
        SelectObject(section.DC(), previousFont);
        if (!DeleteObject(pen) || !DeleteObject(font))
          ++failures;
      }
      // The blue value is the thread's index, so a pixel written by another thread would not
      // match.
      SetPixel(section.DC(), 39, 19, RGB(1, 2, std::uint8_t(t)));
      if (GetPixel(section.DC(), 39, 19) != RGB(1, 2, std::uint8_t(t)))
        ++failures;
    });
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(failures.load(), 0);
}

} // namespace
