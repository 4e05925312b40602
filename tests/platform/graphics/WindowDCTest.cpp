// Device contexts over a window's pixels, through the interface the window
// system implements.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "GdiTestSupport.h"
#include "platform/graphics/WindowPixels.h"

namespace {

using namespace Orrin::Platform;
using namespace OrrinTest;

// A window of the test: its client pixels, top-down or bottom-up, and the part
// of them that is visible.
class CTestWindow final : public IWindowPixels {
public:
  // The pixels start as 0, alpha included, so a pixel nobody drew (0) can be told from one drawn
  // black (0xFF000000).
  CTestWindow(int width, int height, bool bottomUp = false)
      : m_width(width), m_height(height), m_bottomUp(bottomUp), m_pixels(std::size_t(width) * std::size_t(height), 0) {}

  // The object's own address serves as its handle: it is unique while the object lives, and it is
  // gone with the object.
  HWND GetWindowHandle() const override { return reinterpret_cast<HWND>(const_cast<CTestWindow*>(this)); }
  // Bottom-up, the buffer starts at the last stored row and steps back with a negative stride: for
  // 10 x 8 pixels, bits is 280 bytes in and the stride is -40. A hidden window returns false and
  // leaves the buffer as it was.
  bool GetPixels(SPixelBuffer& buffer) override {
    if (m_hidden)
      return false;
    auto* first = reinterpret_cast<std::uint8_t*>(m_pixels.data());
    const std::ptrdiff_t row = 4 * std::ptrdiff_t(m_width);
    buffer = {m_bottomUp ? first + row * (m_height - 1) : first, m_width, m_height, m_bottomUp ? -row : row};
    return true;
  }
  // A right edge of 0, as in a default rectangle, stands for "no region": the answer is false and
  // the region is left alone. The count is raised first, so both answers are counted.
  bool GetVisibleRegion(HRGN region) override {
    ++visibleQueries;
    if (m_visible.right == 0)
      return false;
    SetRectRgn(region, m_visible.left, m_visible.top, m_visible.right, m_visible.bottom);
    return true;
  }

  // Reads the stored value with its alpha, past any clip; x and y must lie inside the window, as
  // nothing checks them.
  std::uint32_t At(int x, int y) const { return m_pixels[std::size_t(y) * std::size_t(m_width) + std::size_t(x)]; }
  void SetVisible(const SRect& visible) { m_visible = visible; }
  void Hide() { m_hidden = true; }
  int visibleQueries = 0;

private:
  int m_width;
  int m_height;
  bool m_bottomUp;
  std::vector<std::uint32_t> m_pixels; // top row first
  SRect m_visible;
  bool m_hidden = false;
};

// Holds plain pointers and owns nothing, so a window must stay alive as long as it is listed.
// Windows are found by comparing handles, and an unknown handle gives null without being followed.
class CProvider : public IWindowPixelsProvider {
public:
  IWindowPixels* FindWindowPixels(HWND window) override {
    for (CTestWindow* known : windows)
      if (known->GetWindowHandle() == window)
        return known;
    return nullptr;
  }
  std::vector<CTestWindow*> windows;
};

TEST(WindowDC, GetDCFindsTheWindowThroughTheProvider) {
  CTestWindow window(8, 6);
  EXPECT_EQ(GetDC(window.GetWindowHandle()), nullptr); // no window system yet
  CProvider provider;
  provider.windows.push_back(&window);
  // The call returns the provider set before: null here and this provider at the end. It lives on
  // the stack, so it has to be taken out again before the test returns.
  EXPECT_EQ(SetWindowPixelsProvider(&provider), nullptr);
  const HDC dc = GetDC(window.GetWindowHandle());
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(WindowFromDC(dc), window.GetWindowHandle());
  SetPixel(dc, 2, 1, RGB(10, 20, 30));
  // 10, 20, 30 are 0A, 14, 1E in hexadecimal, stored as 0xAARRGGBB with the alpha set to FF.
  EXPECT_EQ(window.At(2, 1), 0xFF0A141Eu);
  EXPECT_EQ(GetDC(reinterpret_cast<HWND>(&provider)), nullptr); // unknown window
  EXPECT_EQ(ReleaseDC(window.GetWindowHandle(), dc), 1);
  EXPECT_EQ(SetWindowPixelsProvider(nullptr), &provider);
}

TEST(WindowDC, DrawingStaysInTheVisibleRegionAndIsOpaque) {
  for (const bool bottomUp : {false, true}) {
    CTestWindow window(10, 8, bottomUp);
    // The region lies in the middle: rows 2 to 5 of 8 map onto themselves when the row order is
    // turned round (y becomes 7 - y), so the same coordinates serve both runs. Keep it centred if
    // it changes.
    window.SetVisible({2, 2, 8, 6});
    const HDC dc = CreateWindowDC(window);
    SRect box;
    GetClipBox(dc, &box);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.bottom, 6);
    const SRect all{0, 0, 10, 8};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(kWhiteBrush)));
    // Right and bottom are exclusive: (2, 2) and (7, 5) are the first and last pixels inside, (1,
    // 1) and (8, 5) lie just outside and keep their 0.
    EXPECT_EQ(window.At(1, 1), 0u);
    EXPECT_EQ(window.At(2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(window.At(7, 5), 0xFFFFFFFFu);
    EXPECT_EQ(window.At(8, 5), 0u);
    // Text keeps the pixels opaque here.
    SetBkMode(dc, kTransparent);
    TextOut(dc, 0, 0, "W", 1);
    // The fill has made each of these pixels opaque, so an alpha other than 255 could only come
    // from the text.
    for (int y = 2; y < 6; ++y)
      for (int x = 2; x < 8; ++x)
        EXPECT_EQ(window.At(x, y) >> 24, 255u);
    // The window system widens the visible part.
    window.SetVisible({});
    // The empty rectangle makes GetVisibleRegion return false, which means the whole client area,
    // so the right edge goes from 8 to 10 once the contexts are updated.
    UpdateWindowDCs(window);
    GetClipBox(dc, &box);
    EXPECT_EQ(box.right, 10);
    DeleteDC(dc);
  }
}

// A window whose system tells of layout changes lazily: a serial that counts
// them, and whether the window is concerned by those since a serial.
class CLazyWindow final : public IWindowPixels {
public:
  HWND GetWindowHandle() const override { return reinterpret_cast<HWND>(const_cast<CLazyWindow*>(this)); }
  // The serial travels with the pixels, so a drawing call can compare it with the last one it saw
  // and needs no further question while it is unchanged.
  bool GetPixels(SPixelBuffer& buffer) override {
    buffer = {reinterpret_cast<std::uint8_t*>(m_pixels.data()), 4, 4, 16};
    buffer.layoutSerial = layoutSerial;
    return true;
  }
  bool GetVisibleRegion(HRGN region) override {
    ++visibleQueries;
    SetRectRgn(region, 0, 0, visibleWidth, 4);
    return true;
  }
  // The serial goes both ways: it comes in as the last one the caller saw and leaves as the
  // current one, even when the answer is false. From 7 to 8 without concern, the caller gets false
  // and 8, and need not ask about 8 again.
  bool VisibleRegionChanged(std::uint64_t& serial) override {
    ++changeQueries;
    const bool changed = serial != layoutSerial && concerned;
    serial = layoutSerial;
    return changed;
  }
  std::uint32_t At(int x, int y) const { return m_pixels[std::size_t(y) * 4 + std::size_t(x)]; }

  std::uint64_t layoutSerial = 7;
  bool concerned = true;
  int visibleWidth = 2;
  int visibleQueries = 0;
  int changeQueries = 0;

private:
  std::vector<std::uint32_t> m_pixels = std::vector<std::uint32_t>(16, 0);
};

TEST(WindowDC, ALazyWindowSystemsChangeIsReadWhenTheDeviceContextNextDrawsAndOnlyWhenItConcernsIt) {
  CLazyWindow window;
  const HDC dc = CreateWindowDC(window);
  EXPECT_EQ(window.visibleQueries, 1);
  EXPECT_NE(SetPixel(dc, 1, 0, RGB(255, 255, 255)), kClrInvalid);
  EXPECT_EQ(SetPixel(dc, 3, 0, RGB(255, 255, 255)), kClrInvalid) << "outside the visible region";
  EXPECT_EQ(window.changeQueries, 1) << "the serial is asked for with the region only";
  // A change that does not concern the window: one question, no region.
  window.layoutSerial = 8;
  window.concerned = false;
  // The region would now reach column 3. Were it read again despite the answer "not concerned",
  // the next two calls would succeed and give it away.
  window.visibleWidth = 4;
  EXPECT_EQ(SetPixel(dc, 3, 1, RGB(255, 255, 255)), kClrInvalid);
  EXPECT_EQ(SetPixel(dc, 3, 2, RGB(255, 255, 255)), kClrInvalid);
  // Two calls but one more question: the first took over serial 8, and the second found it
  // unchanged.
  EXPECT_EQ(window.changeQueries, 2);
  EXPECT_EQ(window.visibleQueries, 1);
  // One that does: the region is read again at the next drawing call.
  window.layoutSerial = 9;
  window.concerned = true;
  EXPECT_EQ(window.visibleQueries, 1) << "nothing happens until then";
  EXPECT_NE(SetPixel(dc, 3, 3, RGB(255, 255, 255)), kClrInvalid);
  EXPECT_EQ(window.visibleQueries, 2);
  EXPECT_EQ(window.At(3, 3), 0xFFFFFFFFu);
  DeleteDC(dc);
}

TEST(WindowDC, BlitsBetweenWindowsAndBitmaps) {
  CTestWindow window(6, 4);
  const HDC dc = CreateWindowDC(window);
  CSectionDC section(32, 6, 4);
  section.Fill32(0x80FF0000); // red at half alpha
  BitBlt(dc, 0, 0, 6, 4, section.DC(), 0, 0, kSrcCopy);
  // The source's half alpha is dropped and not blended: red stays FF and only the alpha byte
  // changes.
  EXPECT_EQ(window.At(3, 2), 0xFFFF0000u); // window pixels hold no alpha
  const HBITMAP compatible = CreateCompatibleBitmap(dc, 6, 4);
  SBitmap description;
  GetObject(compatible, description);
  EXPECT_EQ(description.bitsPixel, 32);
  DeleteObject(compatible);
  // And back: a copy of window pixels is opaque.
  section.Fill32(0);
  // The rest of the window is still red from the first copy, which is what (0, 0) shows after the
  // copy back. The section was cleared to 0, so its alpha can only come from that copy.
  SetPixel(dc, 1, 1, RGB(0, 0, 255));
  BitBlt(section.DC(), 0, 0, 6, 4, dc, 0, 0, kSrcCopy);
  EXPECT_EQ(section.Pixel32(1, 1), 0xFF0000FFu);
  EXPECT_EQ(section.Pixel32(0, 0), 0xFFFF0000u);
  DeleteDC(dc);
}

// Copies into window pixels carry the colour and write the pixels opaque,
// whatever alpha the source holds (none, transparent, half, garbage), 1:1 or
// stretched, and touch nothing outside the clip.
TEST(WindowDC, CopiesIntoAWindowAreOpaqueWhateverTheSource) {
  struct SCase {
    const char* name;
    int bits;
    std::uint32_t pixel; // 32-bit sources: the stored value
    COLORREF color;      // other depths: the colour set
    std::uint32_t expected;
  };
  // The 16-bit case uses values that five bits can hold: 248 is 31 * 8 and widens to FF, 8 is 1 *
  // 8 and stays 08.
  const SCase cases[] = {
      {"half alpha", 32, 0x80402010u, 0, 0xFF402010u},
      {"transparent", 32, 0x00000000u, 0, 0xFF000000u},
      {"no alpha, colour", 32, 0x00C08040u, 0, 0xFFC08040u},
      {"opaque", 32, 0xFF123456u, 0, 0xFF123456u},
      {"24 bits", 24, 0, RGB(9, 8, 7), 0xFF090807u},
      {"16 bits", 16, 0, RGB(248, 0, 8), 0xFFFF0008u},
      {"8 bits", 8, 0, RGB(100, 100, 100), 0xFF646464u},
  };
  for (const SCase& c : cases) {
    for (const bool stretched : {false, true}) {
      CTestWindow window(8, 6);
      const HDC dc = CreateWindowDC(window);
      // The source is half the window's size each way, so the stretched copy doubles it and fills
      // the window exactly.
      CSectionDC source(c.bits, 4, 3);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
          // SetPixel32 stores the value as it is, alpha included. A COLORREF has no alpha, so the
          // other depths go through SetPixel.
          if (c.bits == 32)
            source.SetPixel32(x, y, c.pixel);
          else
            SetPixel(source.DC(), x, y, c.color);
        }
      // Cuts off column 0, which both copies would otherwise write.
      IntersectClipRect(dc, 1, 0, 8, 6);
      if (stretched) {
        // All source pixels are alike, so mixing neighbours gives the same colour and one expected
        // value serves both ways of copying.
        SetStretchBltMode(dc, kHalftone);
        ASSERT_TRUE(StretchBlt(dc, 0, 0, 8, 6, source.DC(), 0, 0, 4, 3, kSrcCopy));
      } else {
        ASSERT_TRUE(BitBlt(dc, 0, 0, 4, 3, source.DC(), 0, 0, kSrcCopy));
      }
      EXPECT_EQ(window.At(0, 0), 0u) << c.name; // outside the clip
      EXPECT_EQ(window.At(2, 1), c.expected) << c.name << (stretched ? ", stretched" : "");
      // Stretched, the copy reaches the last pixel (7, 5); 1:1 it ends at column 3, so column 5
      // keeps its 0.
      if (stretched)
        EXPECT_EQ(window.At(7, 5), c.expected) << c.name;
      else
        EXPECT_EQ(window.At(5, 1), 0u) << c.name; // beyond the copy
      DeleteDC(dc);
    }
  }
}

TEST(WindowDC, AGoneWindowIsNeverCalledAgain) {
  auto* window = new CTestWindow(4, 4);
  const HDC dc = CreateWindowDC(*window);
  const HDC other = CreateWindowDC(*window);
  // Kept now because the counter goes with the window; each CreateWindowDC asked once, hence 2.
  const int queries = window->visibleQueries;
  // Has to come before the delete: both contexts still refer to the window until they are
  // detached.
  DetachWindowDCs(*window);
  delete window;
  EXPECT_EQ(SetPixel(dc, 1, 1, 0), kClrInvalid);
  const SRect all{0, 0, 4, 4};
  // Filling and text still report success without a window; SetPixel is the one that tells that
  // nothing was drawn.
  EXPECT_EQ(FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(kBlackBrush))), 1);
  EXPECT_TRUE(TextOut(dc, 0, 0, "x", 1));
  EXPECT_EQ(queries, 2);
  // Released with a null window, as the handle was the address of the deleted object.
  EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
  EXPECT_EQ(ReleaseDC(nullptr, other), 1);
}

TEST(WindowDC, AWindowWithoutPixelsDrawsNothing) {
  CTestWindow window(4, 4);
  const HDC dc = CreateWindowDC(window);
  // Hidden only after the context was made, so the refusal has to be noticed at the drawing call.
  window.Hide();
  EXPECT_EQ(SetPixel(dc, 1, 1, 0), kClrInvalid);
  SRect box;
  EXPECT_EQ(GetClipBox(dc, &box), kNullRegion);
  DeleteDC(dc);
}

// A window whose memory covers only its lower right part: columns from 3 and
// rows from 2 of a 8 x 6 client area (scrolled content).
class CPartialWindow final : public IWindowPixels {
public:
  HWND GetWindowHandle() const override { return reinterpret_cast<HWND>(const_cast<CPartialWindow*>(this)); }
  // bits points at the first covered pixel, (3, 2), and not at the client origin. Width and height
  // still describe the whole client area, while the stride counts the 5 stored columns, 20 bytes.
  bool GetPixels(SPixelBuffer& buffer) override {
    buffer.bits = reinterpret_cast<std::uint8_t*>(m_pixels.data());
    buffer.width = 8;
    buffer.height = 6;
    buffer.stride = 4 * 5;
    buffer.firstColumn = 3;
    buffer.firstRow = 2;
    return true;
  }
  bool GetVisibleRegion(HRGN) override { return false; }
  // Takes client coordinates, valid for x from 3 to 7 and y from 2 to 5: (4, 3) is element 1 * 5 +
  // 1 = 6.
  std::uint32_t At(int x, int y) const { return m_pixels[std::size_t(y - 2) * 5 + std::size_t(x - 3)]; }

private:
  std::vector<std::uint32_t> m_pixels = std::vector<std::uint32_t>(5 * 4, 0);
};

TEST(WindowDC, PixelsCoveringPartOfTheClientAreaAreDrawnAndReadOnlyThere) {
  CPartialWindow window;
  const HDC dc = CreateWindowDC(window);
  SRect box;
  EXPECT_EQ(GetClipBox(dc, &box), kSimpleRegion);
  // The window names no visible region, so this box comes from the covered memory alone.
  EXPECT_EQ(box.left, 3);
  EXPECT_EQ(box.top, 2);
  const SRect all{0, 0, 8, 6};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(kWhiteBrush)));
  EXPECT_EQ(window.At(3, 2), 0xFFFFFFFFu);
  EXPECT_EQ(window.At(7, 5), 0xFFFFFFFFu);
  EXPECT_EQ(SetPixel(dc, 1, 1, RGB(1, 2, 3)), kClrInvalid);
  EXPECT_EQ(SetPixel(dc, 4, 3, RGB(0, 0, 255)), RGB(0, 0, 255));
  // As a source: only the covered part is copied.
  CSectionDC section(32, 8, 6);
  section.Fill32(0xFF00FF00);
  EXPECT_TRUE(BitBlt(section.DC(), 0, 0, 8, 6, dc, 0, 0, kSrcCopy));
  EXPECT_EQ(section.Pixel32(1, 1), 0xFF00FF00u);
  EXPECT_EQ(section.Pixel32(4, 3), 0xFF0000FFu);
  EXPECT_EQ(section.Pixel32(7, 5), 0xFFFFFFFFu);
  EXPECT_FALSE(StretchBlt(section.DC(), 0, 0, 8, 6, dc, 0, 0, 8, 6, kSrcCopy)) << "the source leaves the memory";
  // Unlike BitBlt, which skips what is not covered, StretchBlt refuses such a source. This one, 5
  // x 4 from (3, 2), ends at exactly 8 and 6 and is accepted.
  EXPECT_TRUE(StretchBlt(section.DC(), 0, 0, 2, 2, dc, 3, 2, 5, 4, kSrcCopy));
  DeleteDC(dc);
}

} // namespace
