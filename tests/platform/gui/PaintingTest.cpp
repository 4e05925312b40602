// Painting through device contexts: clipping to the update region, erasing
// with the class brush, clipping children and siblings, printing a window
// into a device context, windows reaching outside their top-level window's
// pixels, device contexts outliving their window, layered pixels, and a
// picture of a whole scene.

#include "pictures/Pictures.h"
#include "platform/gui/WindowCapture.h"
#include "tests/platform/gui/WindowTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;

COLORREF ToColor(std::uint32_t pixel) {
  return RGB(std::uint8_t(pixel >> 16), std::uint8_t(pixel >> 8), std::uint8_t(pixel));
}

void Fill(HDC dc, const RECT& rect, std::uint32_t pixel) {
  const HBRUSH brush = CreateSolidBrush(ToColor(pixel));
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

OrrinTest::SPicture ToPicture(const SWindowImage& image) {
  OrrinTest::SPicture picture(image.width, image.height);
  picture.pixels = image.pixels;
  return picture;
}

SWindowImage Capture(HWND window) {
  SWindowImage image;
  CaptureWindow(window, image);
  return image;
}

HBRUSH SystemBrush(int colour) { return reinterpret_cast<HBRUSH>(std::uintptr_t(colour + 1)); }

// A 32-bit section selected into a memory device context.
class CMemorySurface {
public:
  CMemorySurface(int width, int height) : m_width(width), m_height(height) {
    SBitmapInfo info;
    info.header.width = width;
    info.header.height = height;
    info.header.bitCount = 32;
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateDIBSection(m_dc, &info, kDibRgbColors, &m_bits, nullptr, 0);
    m_old = SelectObject(m_dc, m_bitmap);
  }
  ~CMemorySurface() {
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
  }
  HDC DC() const { return m_dc; }
  // Rows bottom-up, as sections store them.
  std::uint32_t* Bits() const { return static_cast<std::uint32_t*>(m_bits); }
  OrrinTest::SPicture Picture() const { return OrrinTest::CaptureDC(m_dc, m_width, m_height); }

private:
  int m_width;
  int m_height;
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
  void* m_bits = nullptr;
};

class WindowPaintingTest : public CWindowTest {
protected:
  // The window paints its whole client area in a colour at every WM_PAINT.
  void PaintIn(HWND window, std::uint32_t* colour) {
    Recorder().SetHandler(window, [colour](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
      if (message == WM_PRINTCLIENT) {
        RECT client;
        GetClientRect(hwnd, &client);
        Fill(reinterpret_cast<HDC>(wParam), client, *colour);
        return 0;
      }
      if (message != WM_PAINT)
        return std::nullopt;
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(hwnd, &paint);
      RECT client;
      GetClientRect(hwnd, &client);
      Fill(dc, client, *colour);
      EndPaint(hwnd, &paint);
      return 0;
    });
  }
};

TEST_F(WindowPaintingTest, APaintDrawsOnlyIntoTheUpdateRegion) {
  std::uint32_t colour = kWhite;
  HWND window = CreateTop(RECT{0, 0, 40, 30});
  PaintIn(window, &colour);
  PumpUntilIdle();
  colour = kRed;
  const RECT a{2, 2, 6, 6};
  const RECT b{20, 10, 25, 20};
  InvalidateRect(window, &a, false);
  InvalidateRect(window, &b, false);
  PumpUntilIdle();
  const SWindowImage image = Capture(window);
  auto inside = [](const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
  int red = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool painted = inside(a, x, y) || inside(b, x, y);
      ASSERT_EQ(image.At(x, y), painted ? kRed : kWhite) << x << ", " << y;
      red += painted;
    }
  EXPECT_EQ(red, 16 + 50);
}

TEST_F(WindowPaintingTest, TheClassBrushErasesTheBackground) {
  CTestClass windowClass(0, SystemBrush(kColorWindow));
  HWND window = Create(windowClass.Name(), WS_POPUP | WS_VISIBLE, RECT{0, 0, 20, 10});
  std::vector<bool> erase;
  Recorder().SetHandler(window, [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message != WM_PAINT)
      return std::nullopt;
    PAINTSTRUCT paint;
    BeginPaint(hwnd, &paint);
    erase.push_back(paint.fErase);
    EndPaint(hwnd, &paint);
    return 0;
  });
  PumpUntilIdle();
  EXPECT_EQ(erase, std::vector<bool>{false}) << "the default handling erased it";
  EXPECT_EQ(Capture(window).At(19, 9), kWhite);
  DestroyWindow(window);
}

TEST_F(WindowPaintingTest, ClipChildrenAndClipSiblingsKeepDrawingOffOtherWindows) {
  std::uint32_t green = kGreen;
  std::uint32_t black = kBlack;
  for (const bool clip : {false, true}) {
    HWND parent = CreateTop(RECT{0, 0, 60, 40}, WS_POPUP | WS_VISIBLE | (clip ? WS_CLIPCHILDREN : 0));
    HWND lower = CreateChild(parent, RECT{0, 0, 30, 20}, WS_CHILD | WS_VISIBLE | (clip ? WS_CLIPSIBLINGS : 0));
    HWND upper = CreateChild(parent, RECT{20, 10, 50, 30});
    SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PaintIn(parent, &black);
    PaintIn(lower, &green);
    PaintIn(upper, &green);
    PumpUntilIdle();
    HDC dc = GetDC(parent);
    Fill(dc, RECT{0, 0, 60, 40}, kBlue);
    ReleaseDC(parent, dc);
    dc = GetDC(lower);
    Fill(dc, RECT{0, 0, 30, 20}, kRed);
    ReleaseDC(lower, dc);
    const SWindowImage image = Capture(parent);
    EXPECT_EQ(image.At(55, 35), kBlue);
    EXPECT_EQ(image.At(45, 25), clip ? kGreen : kBlue) << "the parent's device context and its child";
    EXPECT_EQ(image.At(25, 15), clip ? kGreen : kRed) << "the lower sibling's and the upper one";
    EXPECT_EQ(image.At(5, 5), kRed);
    DestroyWindow(parent);
  }
}

TEST_F(WindowPaintingTest, PrintingDrawsTheWindowAndItsChildrenIntoADeviceContext) {
  std::uint32_t blue = kBlue;
  std::uint32_t red = kRed;
  CTestClass windowClass(0, SystemBrush(kColorWindow));
  HWND window = Create(windowClass.Name(), WS_POPUP | WS_BORDER, RECT{0, 0, 40, 30}); // hidden
  HWND child = Create(windowClass.Name(), WS_CHILD | WS_VISIBLE, RECT{10, 5, 20, 15}, window);
  PaintIn(child, &red);
  Recorder().SetHandler(window, [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_PRINTCLIENT)
      Fill(reinterpret_cast<HDC>(wParam), RECT{0, 0, 5, 5}, blue);
    return std::nullopt;
  });
  CMemorySurface surface(40, 30);
  const HDC dc = surface.DC();
  Fill(dc, RECT{0, 0, 40, 30}, kGreen);
  SendMessage(window, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CHECKVISIBLE | PRF_CLIENT);
  EXPECT_EQ(surface.Picture().At(3, 3), kGreen) << "a hidden window prints nothing when asked to check";
  SendMessage(window, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN);
  const OrrinTest::SPicture picture = surface.Picture();
  OrrinTest::SaveToLook("window_print", picture);
  const COLORREF frame = GetSysColor(kColorWindowFrame);
  EXPECT_EQ(picture.At(0, 0) & 0xFFFFFF, std::uint32_t(GetRValue(frame)) << 16 | std::uint32_t(GetGValue(frame)) << 8 |
                                              GetBValue(frame));
  EXPECT_EQ(picture.At(3, 3) & 0xFFFFFF, kBlue & 0xFFFFFF) << "the client area starts inside the border";
  EXPECT_EQ(picture.At(1, 1) & 0xFFFFFF, kBlue & 0xFFFFFF);
  EXPECT_EQ(picture.At(8, 8) & 0xFFFFFF, kWhite & 0xFFFFFF) << "erased with the class brush";
  EXPECT_EQ(picture.At(11, 6) & 0xFFFFFF, kRed & 0xFFFFFF) << "the child at its place";
  EXPECT_EQ(picture.At(21, 16) & 0xFFFFFF, kWhite & 0xFFFFFF);
  DestroyWindow(window);
}

TEST_F(WindowPaintingTest, AChildReachingAboveItsTopLevelWindowDrawsItsVisiblePart) {
  // Scrolled content: the child's client area starts 50 rows above the top.
  HWND top = CreateTop(RECT{0, 0, 40, 40});
  HWND content = CreateChild(top, RECT{-10, -50, 30, 150});
  std::uint32_t black = kBlack;
  PaintIn(top, &black);
  PaintIn(content, &black);
  PumpUntilIdle();
  const HDC dc = GetDC(content);
  Fill(dc, RECT{0, 55, 40, 60}, kRed);
  EXPECT_EQ(SetPixel(dc, 15, 10, RGB(0, 255, 0)), kClrInvalid) << "no pixels up there";
  EXPECT_EQ(GetPixel(dc, 15, 57), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 5, 57), kClrInvalid) << "left of the top-level window";
  // Reading back the covered part only.
  CMemorySurface memory(40, 20);
  Fill(memory.DC(), RECT{0, 0, 40, 20}, kBlue);
  EXPECT_TRUE(BitBlt(memory.DC(), 0, 0, 40, 20, dc, 0, 45, kSrcCopy));
  const OrrinTest::SPicture copied = memory.Picture();
  EXPECT_EQ(copied.At(20, 2), kBlue) << "rows above the top-level window are not copied";
  EXPECT_EQ(copied.At(5, 12), kBlue) << "columns left of it neither";
  EXPECT_EQ(copied.At(20, 12) & 0xFFFFFF, kRed & 0xFFFFFF);
  ReleaseDC(content, dc);
  const SWindowImage image = Capture(top);
  for (int x = 0; x < 40; ++x) {
    const bool content = x < 30; // the content's right edge
    EXPECT_EQ(image.At(x, 4), kBlack);
    EXPECT_EQ(image.At(x, 5), content ? kRed : kBlack) << x;
    EXPECT_EQ(image.At(x, 9), content ? kRed : kBlack) << x;
    EXPECT_EQ(image.At(x, 10), kBlack);
  }
}

TEST_F(WindowPaintingTest, ADeviceContextFollowsTheWindowsThatCoverItAndOutlivesItsWindow) {
  HWND top = CreateTop(RECT{0, 0, 60, 40}, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND child = CreateChild(top, RECT{40, 0, 60, 40});
  PumpUntilIdle();
  const HDC dc = GetDC(top);
  Fill(dc, RECT{0, 0, 60, 40}, kBlue);
  EXPECT_EQ(Capture(top).At(10, 10), kBlue);
  MoveWindow(child, 0, 0, 20, 40, false);
  Fill(dc, RECT{0, 0, 60, 40}, kRed);
  const SWindowImage image = Capture(top);
  EXPECT_EQ(image.At(10, 10), kBlue) << "the child now covers that part";
  EXPECT_EQ(image.At(50, 10), kRed) << "and no longer this one";
  DestroyWindow(top);
  Fill(dc, RECT{0, 0, 60, 40}, kGreen); // draws nothing, crashes nothing
  EXPECT_EQ(GetPixel(dc, 1, 1), kClrInvalid);
  EXPECT_EQ(ReleaseDC(top, dc), 1);
}

TEST_F(WindowPaintingTest, UpdateRegionsComeOutAsRegionHandles) {
  HWND window = CreateTop(RECT{0, 0, 50, 50});
  PumpUntilIdle();
  const HRGN region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetUpdateRgn(window, region, false), kNullRegion);
  const RECT a{0, 0, 10, 10};
  const RECT b{20, 20, 30, 30};
  InvalidateRect(window, &a, false);
  EXPECT_EQ(GetUpdateRgn(window, region, false), kSimpleRegion);
  InvalidateRect(window, &b, false);
  EXPECT_EQ(GetUpdateRgn(window, region, false), kComplexRegion);
  SRect box;
  GetRgnBox(region, &box);
  EXPECT_EQ(box, (SRect{0, 0, 30, 30}));
  const HRGN part = CreateRectRgn(0, 0, 10, 10);
  EXPECT_TRUE(ValidateRgn(window, part));
  EXPECT_EQ(GetUpdateRgn(window, region, false), kSimpleRegion);
  EXPECT_TRUE(InvalidateRgn(window, part, false));
  EXPECT_EQ(GetUpdateRgn(window, region, false), kComplexRegion);
  DeleteObject(part);
  EXPECT_EQ(GetUpdateRgn(window, part, false), kRegionError) << "a deleted region handle is refused";
  DeleteObject(region);
}

TEST_F(WindowPaintingTest, ALayeredWindowCanCarryItsOwnAlpha) {
  HWND window = CreateTop(RECT{0, 0, 4, 2}, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED);
  PumpUntilIdle();
  CMemorySurface memory(4, 2);
  for (int i = 0; i < 8; ++i)
    memory.Bits()[i] = 0x80800000; // half-transparent red, premultiplied
  EXPECT_TRUE(UpdateLayeredWindow(window, memory.DC(), nullptr, 255));
  EXPECT_EQ(Capture(window).At(1, 1), 0x80FF0000u);
  EXPECT_TRUE(UpdateLayeredWindow(window, memory.DC(), nullptr, 128));
  EXPECT_EQ(Capture(window).At(1, 1) >> 24, 64u);
  SWindowImage screen;
  CaptureScreen(RECT{0, 0, 4, 2}, screen, kWhite);
  EXPECT_NEAR(int((screen.At(0, 0) >> 8) & 0xFF), 192, 1) << "a quarter red over white";
}

TEST_F(WindowPaintingTest, ASceneLooksAsItShould) {
  CTestClass windowClass(0, SystemBrush(kColorWindow));
  HWND frame = Create(windowClass.Name(), WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 160, 100},
                      nullptr, 0, "Spectrum");
  HWND panel = Create(windowClass.Name(), WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{8, 8, 88, 58}, frame, WS_EX_CLIENTEDGE);
  Recorder().SetHandler(panel, [](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message != WM_PAINT)
      return std::nullopt;
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(hwnd, &paint);
    Fill(dc, RECT{4, 4, 30, 20}, 0xFFFAD264);
    SetBkMode(dc, kTransparent);
    TextOut(dc, 6, 22, "Orrin", 5);
    EndPaint(hwnd, &paint);
    return 0;
  });
  PumpUntilIdle();
  const OrrinTest::SPicture picture = ToPicture(Capture(frame));
  OrrinTest::SaveToLook("window_scene", picture);
  EXPECT_EQ(OrrinTest::CompareWithPngGolden("platform/gui/window_scene", picture, 48, 60), "");
  DestroyWindow(frame);
}

} // namespace
} // namespace Orrin::Platform::Testing
