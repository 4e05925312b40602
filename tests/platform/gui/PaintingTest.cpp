// Painting through device contexts: clipping to the update region, erasing
// with the class brush, clipping children and siblings, printing a window
// into a device context, windows reaching outside their top-level window's
// pixels, device contexts outliving their window, layered pixels, and a
// picture of a whole scene.

#include <random>
#include <thread>

#include "pictures/Pictures.h"
#include "platform/gui/WindowCapture.h"
#include "platform/gui/detail/ChildGrid.h"
#include "platform/gui/detail/WindowSurfaces.h"
#include "tests/platform/gui/WindowTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

// Pixels are 0xAARRGGBB with full alpha, the layout in which captured window images are compared.
// Pictures taken from a memory device context are mostly compared under the mask 0xFFFFFF, which
// leaves the alpha byte out.
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;

// A COLORREF keeps red in its lowest byte, so the channels change places and the alpha is dropped:
// kRed, 0xFFFF0000, becomes 0x000000FF.
COLORREF ToColor(std::uint32_t pixel) {
  return RGB(std::uint8_t(pixel >> 16), std::uint8_t(pixel >> 8), std::uint8_t(pixel));
}

// The rectangle is in the device context's own coordinates, and the tests often make it larger
// than the window on purpose, so that clipping alone decides which pixels change. The pixel's
// alpha has no effect here, since ToColor drops it.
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

// A window class may name a system colour instead of a real brush: the colour's index plus one,
// cast to a handle. The plus one keeps index 0 apart from a null brush. The result is no object,
// so it must not go to DeleteObject.
HBRUSH SystemBrush(int colour) { return reinterpret_cast<HBRUSH>(std::uintptr_t(colour + 1)); }

// A 32-bit section selected into a memory device context.
class CMemorySurface {
public:
  CMemorySurface(int width, int height) : m_width(width), m_height(height) {
    // A positive height makes the section bottom-up, which is why Bits() starts with the lowest
    // row.
    SBitmapInfo info;
    info.header.width = width;
    info.header.height = height;
    info.header.bitCount = 32;
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateDIBSection(m_dc, &info, kDibRgbColors, &m_bits, nullptr, 0);
    // The bitmap selected before is kept so that the destructor can put it back.
    m_old = SelectObject(m_dc, m_bitmap);
  }
  ~CMemorySurface() {
    // The order matters: a bitmap should be out of its device context before it is deleted, and
    // the old one has to be selected back while the context still exists.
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
    // The handler keeps the pointer, not the colour. A test can thus change the variable between
    // two paints and see the new colour at the next one, but the variable must live as long as the
    // window may still be painted.
    Recorder().SetHandler(window, [colour](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
      // Printing hands over the target device context in wParam. There is no update region to
      // respect and no BeginPaint, so the client area is filled whole.
      if (message == WM_PRINTCLIENT) {
        RECT client;
        GetClientRect(hwnd, &client);
        Fill(reinterpret_cast<HDC>(wParam), client, *colour);
        return 0;
      }
      if (message != WM_PAINT)
        return std::nullopt;
      // BeginPaint clips the drawing to the update region and EndPaint closes the paint. The pair
      // also validates the region; without it WM_PAINT would keep coming and the queue would not
      // run idle.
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
  // The first pump paints the whole window white. The colour changes only after that, so red can
  // come from nothing but the second paint, although the handler again fills the whole client
  // area.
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
  // The rectangles do not overlap: 4 x 4 = 16 pixels in the first and 5 x 10 = 50 in the second.
  // The sum makes sure that the loop really met both.
  EXPECT_EQ(red, 16 + 50);
}

TEST_F(WindowPaintingTest, TheClassBrushErasesTheBackground) {
  CTestClass windowClass(0, SystemBrush(kColorWindow));
  HWND window = Create(windowClass.Name(), WS_POPUP | WS_VISIBLE, RECT{0, 0, 20, 10});
  std::vector<bool> erase;
  // This handler paints nothing and leaves the erase message to the default handling, so the white
  // seen at the end can come only from the class brush. fErase would be true if the background
  // still had to be erased.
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
  // The same scene runs without and with the clipping styles. The siblings overlap in x 20 to 29,
  // y 10 to 19, so (25, 15) lies in both, (45, 25) in the upper one alone, (5, 5) in the lower one
  // alone and (55, 35) in the parent alone.
  for (const bool clip : {false, true}) {
    HWND parent = CreateTop(RECT{0, 0, 60, 40}, WS_POPUP | WS_VISIBLE | (clip ? WS_CLIPCHILDREN : 0));
    HWND lower = CreateChild(parent, RECT{0, 0, 30, 20}, WS_CHILD | WS_VISIBLE | (clip ? WS_CLIPSIBLINGS : 0));
    HWND upper = CreateChild(parent, RECT{20, 10, 50, 30});
    // The Z order is set outright, so the expected pixels do not depend on where a new child is
    // put among its siblings.
    SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PaintIn(parent, &black);
    PaintIn(lower, &green);
    PaintIn(upper, &green);
    PumpUntilIdle();
    // Everything has been painted by now, and nothing is pumped before the capture, so the pixels
    // show just what these two device contexts reached. Without clipping the parent's blue runs
    // over both children, then the lower child's red over the upper one.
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
  // The square is drawn and the message still goes on to the default handling. Blue at (3, 3)
  // beside white at (8, 8) shows that the background is erased before the client area is printed,
  // not after it.
  Recorder().SetHandler(window, [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_PRINTCLIENT)
      Fill(reinterpret_cast<HDC>(wParam), RECT{0, 0, 5, 5}, blue);
    return std::nullopt;
  });
  CMemorySurface surface(40, 30);
  const HDC dc = surface.DC();
  Fill(dc, RECT{0, 0, 40, 30}, kGreen);
  // The window was made without WS_VISIBLE, so PRF_CHECKVISIBLE stops this print and the green
  // stays. The second call leaves that flag out and prints the same hidden window.
  SendMessage(window, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CHECKVISIBLE | PRF_CLIENT);
  EXPECT_EQ(surface.Picture().At(3, 3), kGreen) << "a hidden window prints nothing when asked to check";
  SendMessage(window, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN);
  const OrrinTest::SPicture picture = surface.Picture();
  OrrinTest::SaveToLook("window_print", picture);
  const COLORREF frame = GetSysColor(kColorWindowFrame);
  // GetSysColor gives a COLORREF, so its channels are put back into pixel order before the
  // comparison.
  EXPECT_EQ(picture.At(0, 0) & 0xFFFFFF, std::uint32_t(GetRValue(frame)) << 16 | std::uint32_t(GetGValue(frame)) << 8 |
                                              GetBValue(frame));
  EXPECT_EQ(picture.At(3, 3) & 0xFFFFFF, kBlue & 0xFFFFFF) << "the client area starts inside the border";
  // With a border of one pixel, client (0, 0) is at (1, 1) of the picture. The child, at client
  // (10, 5) with a size of 10 x 10, then covers 11 to 20 across and 6 to 15 down: (11, 6) is its
  // first pixel and (21, 16) lies just past its last.
  EXPECT_EQ(picture.At(1, 1) & 0xFFFFFF, kBlue & 0xFFFFFF);
  EXPECT_EQ(picture.At(8, 8) & 0xFFFFFF, kWhite & 0xFFFFFF) << "erased with the class brush";
  EXPECT_EQ(picture.At(11, 6) & 0xFFFFFF, kRed & 0xFFFFFF) << "the child at its place";
  EXPECT_EQ(picture.At(21, 16) & 0xFFFFFF, kWhite & 0xFFFFFF);
  DestroyWindow(window);
}

TEST_F(WindowPaintingTest, AChildReachingAboveItsTopLevelWindowDrawsItsVisiblePart) {
  // Scrolled content: the child's client area starts 50 rows above the top.
  HWND top = CreateTop(RECT{0, 0, 40, 40});
  // A point (x, y) of the content lies at (x - 10, y - 50) of the top-level window, so its first
  // 10 columns and first 50 rows have no pixels behind them.
  HWND content = CreateChild(top, RECT{-10, -50, 30, 150});
  std::uint32_t black = kBlack;
  PaintIn(top, &black);
  PaintIn(content, &black);
  PumpUntilIdle();
  const HDC dc = GetDC(content);
  // Rows 55 to 59 of the content are rows 5 to 9 of the top-level window. Of the 40 columns, 10 to
  // 39 are visible, at 0 to 29.
  Fill(dc, RECT{0, 55, 40, 60}, kRed);
  EXPECT_EQ(SetPixel(dc, 15, 10, RGB(0, 255, 0)), kClrInvalid) << "no pixels up there";
  // Content (15, 57) is (5, 7) of the top-level window, inside the red band.
  EXPECT_EQ(GetPixel(dc, 15, 57), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 5, 57), kClrInvalid) << "left of the top-level window";
  // Reading back the covered part only.
  CMemorySurface memory(40, 20);
  Fill(memory.DC(), RECT{0, 0, 40, 20}, kBlue);
  // Row r of the copy is row 45 + r of the content, so rows 0 to 4 and columns 0 to 9 have no
  // source and keep the blue filled in beforehand. Row 12 is content row 57, in the red band.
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
  // The child is moved without repainting and nothing is pumped, so the old blue stays under its
  // new place. The held device context has to notice by itself that its clip has changed: the
  // second fill leaves out x 0 to 19 and now reaches x 40 to 59.
  MoveWindow(child, 0, 0, 20, 40, false);
  Fill(dc, RECT{0, 0, 60, 40}, kRed);
  const SWindowImage image = Capture(top);
  EXPECT_EQ(image.At(10, 10), kBlue) << "the child now covers that part";
  EXPECT_EQ(image.At(50, 10), kRed) << "and no longer this one";
  DestroyWindow(top);
  Fill(dc, RECT{0, 0, 60, 40}, kGreen); // draws nothing, crashes nothing
  EXPECT_EQ(GetPixel(dc, 1, 1), kClrInvalid);
  // A device context taken from a window that has since been destroyed can still be released, and
  // is reported as released.
  EXPECT_EQ(ReleaseDC(top, dc), 1);
}

TEST_F(WindowPaintingTest, MovingOneWindowLeavesTheDeviceContextsOfWindowsItNeverMetAlone) {
  constexpr int kCount = 40;
  HWND top = CreateTop(RECT{0, 0, 10 * kCount, 30});
  std::vector<HWND> row;
  for (int i = 0; i < kCount; ++i)
    row.push_back(CreateChild(top, RECT{10 * i, 0, 10 * i + 8, 8}, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS));
  PumpUntilIdle();
  std::vector<HDC> dcs;
  for (HWND window : row)
    dcs.push_back(GetDC(window));
  auto drawAll = [&](std::uint32_t colour) {
    for (HDC dc : dcs)
      Fill(dc, RECT{0, 0, 8, 8}, colour);
  };
  // This first round lets each device context read its visible region before counting starts.
  // Otherwise the second round would count 40 first reads instead of the one caused by the move.
  drawAll(kRed);
  const std::uint64_t reads = Detail::VisibleRegionReads();
  MoveWindow(row[5], 50, 20, 8, 8, false); // below its old place, clear of the others
  drawAll(kBlue);
  EXPECT_EQ(Detail::VisibleRegionReads() - reads, 1u) << "only the moved window's device context reads its region";
  const SWindowImage image = Capture(top);
  EXPECT_EQ(image.At(53, 23), kBlue) << "the moved window drew at its new place";
  // The move asked for no repaint and nothing is pumped, so the red of the first round is still
  // there.
  EXPECT_EQ(image.At(53, 3), kRed) << "and no longer at the old one";
  EXPECT_EQ(image.At(43, 3), kBlue);
  // 10 * 40 - 5 = 395 lies in the last child, which covers columns 390 to 397.
  EXPECT_EQ(image.At(10 * kCount - 5, 3), kBlue);
  for (std::size_t i = 0; i < row.size(); ++i)
    ReleaseDC(row[i], dcs[i]);
}

// A window with thousands of children: moving each once, drawing each
// through its device context and painting the whole looks at the children
// near each change, not at all of them for each.
TEST_F(WindowPaintingTest, LayingOutManyChildrenLooksOnlyAtTheChildrenNearEachChange) {
  constexpr int kPerRow = 100;
  constexpr int kCount = 2000;
  HWND top = CreateTop(RECT{0, 0, 4 * kPerRow + 8, 4 * (kCount / kPerRow) + 8});
  std::vector<HWND> children;
  std::vector<HDC> dcs;
  for (int i = 0; i < kCount; ++i) {
    // The children are 4 x 4 and touch without gaps, 100 to a row in 20 rows. The 8 spare pixels
    // of the top-level window leave room for the move by one pixel.
    const int x = 4 * (i % kPerRow);
    const int y = 4 * (i / kPerRow);
    children.push_back(CreateChild(top, RECT{x, y, x + 4, y + 4}, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS));
    dcs.push_back(GetDC(children.back()));
  }
  PumpUntilIdle();
  // Creation and the first paint are behind us, so the count covers the moves, the drawing and the
  // paint that follows.
  const std::uint64_t steps = Detail::ChildSteps();
  // In the middle of the loop a moved child overlaps neighbours that have not moved yet; once it
  // ends they touch again without overlap.
  for (int i = 0; i < kCount; ++i)
    MoveWindow(children[std::size_t(i)], 4 * (i % kPerRow) + 1, 4 * (i / kPerRow) + 1, 4, 4, true);
  for (std::size_t i = 0; i < dcs.size(); ++i)
    Fill(dcs[i], RECT{0, 0, 4, 4}, i % 2 ? kRed : kBlue);
  PumpUntilIdle();
  // A few dozen children looked at for each (a walk over all of them for
  // each move and each region read takes thousands).
  EXPECT_LT(Detail::ChildSteps() - steps, std::uint64_t(kCount) * 100);
  const SWindowImage image = Capture(top);
  EXPECT_EQ(image.At(1, 1), kBlue);
  EXPECT_EQ(image.At(5, 1), kRed) << "the second child, above the first";
  // Child 1999 starts at (4 * 99 + 1, 4 * 19 + 1) = (397, 77), so (400, 80) is its last pixel. Its
  // odd index makes it red.
  EXPECT_EQ(image.At(4 * kPerRow, 4 * (kCount / kPerRow)), kRed) << "the last child";
  for (std::size_t i = 0; i < children.size(); ++i)
    ReleaseDC(children[i], dcs[i]);
}

// Many children moved, resized, raised, lowered, hidden, shown, destroyed,
// made, scrolled: each one's device context reaches the pixels of its
// rectangle that no sibling above it covers, and an invalidation of the
// parent reaches exactly the children it meets.
TEST_F(WindowPaintingTest, ManyChildrenClipAndInvalidateAsTheirRectanglesSay) {
  constexpr int kWidth = 300;
  constexpr int kHeight = 200;
  HWND top = CreateTop(RECT{0, 0, kWidth, kHeight}, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  // The seed is fixed, so a failing round can be run again with the same changes.
  std::mt19937 random(20261216);
  auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  // One rectangle in four may be large, to cover many others. Positions from -40 up to the
  // parent's far edges let children stick out or lie wholly outside, but the size is at least 1 x
  // 1, so none is empty.
  auto randomRect = [&] {
    const int side = uniform(0, 3) == 0 ? uniform(40, 160) : uniform(1, 30);
    const int x = uniform(-40, kWidth);
    const int y = uniform(-40, kHeight);
    return RECT{x, y, x + uniform(1, side), y + uniform(1, side)};
  };
  std::vector<HWND> children;
  auto make = [&] {
    // About one child in ten starts hidden, so that showing it later is tried too.
    const std::uint32_t visible = uniform(0, 9) == 0 ? 0 : WS_VISIBLE;
    children.push_back(CreateChild(top, randomRect(), WS_CHILD | WS_CLIPSIBLINGS | visible));
  };
  for (int i = 0; i < 150; ++i)
    make();
  PumpUntilIdle();
  // The list only grows and destroyed windows keep their entries, so a window's index, and with it
  // its colour, holds through the rounds. The multiplier is odd, so different indices give
  // different values in the low 24 bits.
  auto colourOf = [&](HWND window) {
    const std::size_t index = std::size_t(std::find(children.begin(), children.end(), window) - children.begin());
    return 0xFF000000u | std::uint32_t(index * 2654435761u & 0xFFFFFFu);
  };
  // GetWindowRect answers in screen coordinates; they are brought back to the client area of the
  // top-level window, where the picture is compared.
  auto rectOf = [&](HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    POINT origin{0, 0};
    ClientToScreen(top, &origin);
    return RECT{rect.left - origin.x, rect.top - origin.y, rect.right - origin.x, rect.bottom - origin.y};
  };
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    for (int change = 0; change < 25; ++change) {
      HWND window = children[std::size_t(uniform(0, int(children.size()) - 1))];
      // Destroyed windows stay in the list; drawing one of them just skips this change.
      if (!IsWindow(window))
        continue;
      const RECT rect = randomRect();
      // None of these changes is checked for its own result. The expected picture is built from
      // the rectangles, order and visibility the windows report afterwards, so the test asks
      // whether drawing and invalidation agree with them.
      switch (uniform(0, 8)) {
      case 0: MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, true); break;
      case 1: MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, false); break;
      case 2: SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); break;
      case 3: SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); break;
      case 4: ShowWindow(window, IsWindowVisible(window) ? SW_HIDE : SW_SHOWNA); break;
      // A new child for each one destroyed keeps 150 of them alive.
      case 5: DestroyWindow(window); make(); break;
      case 6: ScrollWindow(top, uniform(-20, 20), uniform(-20, 20), nullptr, nullptr); break;
      case 7: SetParent(window, nullptr); SetParent(window, top); break;
      default:
        // The window to go behind may be the moved one itself or one already destroyed. The order
        // is read back later, so the test needs no rule for those cases.
        SetWindowPos(window, children[std::size_t(uniform(0, int(children.size()) - 1))], rect.left, rect.top, 0, 0,
                     SWP_NOSIZE);
        break;
      }
    }
    // Each window draws through its own device context, in no order.
    const HDC topDC = GetDC(top);
    // The parent clips its children, so white goes only where no visible child lies. The other
    // pixels are renewed by the child on top there.
    Fill(topDC, RECT{0, 0, kWidth, kHeight}, kWhite);
    ReleaseDC(top, topDC);
    std::vector<HWND> order = children;
    // With siblings clipped the order of drawing must not matter. If a lower window reached under
    // an upper one, drawing it later would leave its colour there and the comparison would count
    // it.
    std::shuffle(order.begin(), order.end(), random);
    for (HWND window : order) {
      if (!IsWindowVisible(window))
        continue;
      const HDC dc = GetDC(window);
      // No child is larger than 160 x 160, so this fill goes past its edges and the clip alone
      // bounds it.
      Fill(dc, RECT{0, 0, 400, 400}, colourOf(window));
      ReleaseDC(window, dc);
    }
    // What it should be: the children painted from the bottom of the Z order up.
    std::vector<std::uint32_t> expected(std::size_t(kWidth * kHeight), kWhite);
    std::vector<HWND> zOrder;
    // GW_CHILD gives the topmost child and GW_HWNDNEXT goes down from there, so the list is
    // painted in reverse: upper children overwrite lower ones.
    for (HWND window = GetWindow(top, GW_CHILD); window; window = GetWindow(window, GW_HWNDNEXT))
      zOrder.push_back(window);
    for (auto it = zOrder.rbegin(); it != zOrder.rend(); ++it) {
      if (!IsWindowVisible(*it))
        continue;
      const RECT rect = rectOf(*it);
      for (int y = std::max(0, int(rect.top)); y < std::min(kHeight, int(rect.bottom)); ++y)
        for (int x = std::max(0, int(rect.left)); x < std::min(kWidth, int(rect.right)); ++x)
          expected[std::size_t(y * kWidth + x)] = colourOf(*it);
    }
    const SWindowImage image = Capture(top);
    ASSERT_EQ(image.pixels.size(), expected.size());
    int wrong = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      wrong += image.pixels[i] != expected[i];
    }
    EXPECT_EQ(wrong, 0) << "pixels drawn where the window is not the top one, or not drawn where it is";
    // An invalidation of the parent reaches the children it meets, each with its part.
    for (HWND window : zOrder)
      ValidateRect(window, nullptr);
    const RECT asked = randomRect();
    RedrawWindow(top, &asked, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    // A rectangle asked for outside the client area gives an empty or reversed area here. Any part
    // cut from it then fails the left < right or top < bottom test, so no child is expected to be
    // reached.
    const RECT area{std::max(asked.left, 0), std::max(asked.top, 0), std::min(asked.right, kWidth),
                    std::min(asked.bottom, kHeight)}; // within the parent's client area
    for (HWND window : zOrder) {
      const RECT rect = rectOf(window);
      // The part is in the child's own coordinates: an area from x 10 to 50 and a child from 30 to
      // 60 give 0 to 20. Siblings above are not taken off, so a covered child is still expected to
      // get its whole part.
      RECT part{std::max(area.left, rect.left) - rect.left, std::max(area.top, rect.top) - rect.top,
                std::min(area.right, rect.right) - rect.left, std::min(area.bottom, rect.bottom) - rect.top};
      const bool meets = IsWindowVisible(window) && part.left < part.right && part.top < part.bottom;
      RECT update{};
      EXPECT_EQ(GetUpdateRect(window, &update, false), meets);
      if (meets) {
        EXPECT_EQ(update.left, part.left);
        EXPECT_EQ(update.top, part.top);
        EXPECT_EQ(update.right, part.right);
        EXPECT_EQ(update.bottom, part.bottom);
      }
    }
  }
}

// Device contexts taken before a change of the layout, drawing after it (from
// another thread), reach exactly the pixels that device contexts taken after
// it reach.
TEST_F(WindowPaintingTest, HeldDeviceContextsSeeWhatAChangeOfTheLayoutCoversAndUncovers) {
  // The values index the windows, their held device contexts and the colours alike, so the three
  // lists must keep this order. kWindows is their count.
  enum { kTop, kLower, kUpper, kBox, kInner, kHidden, kWindows };
  struct SCase {
    const char* name;
    std::function<void(const std::vector<HWND>&)> change;
  };
  // This changes the style bits and nothing else. Except in the "framed" case no SetWindowPos
  // follows, so the held device contexts must notice the style change alone.
  auto style = [](HWND window, std::uint32_t set, std::uint32_t clear) {
    SetWindowLong(window, GWL_STYLE, LONG_PTR((std::uint32_t(GetWindowLong(window, GWL_STYLE)) | set) & ~clear));
  };
  const std::vector<SCase> cases = {
      {"moved", [](auto& w) { MoveWindow(w[kUpper], 8, 16, 30, 20, false); }},
      {"sized", [](auto& w) { MoveWindow(w[kUpper], 20, 10, 10, 5, true); }},
      {"raised", [](auto& w) { SetWindowPos(w[kLower], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
      {"lowered", [](auto& w) { SetWindowPos(w[kUpper], HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
      {"hidden", [](auto& w) { ShowWindow(w[kUpper], SW_HIDE); }},
      {"shown", [](auto& w) { ShowWindow(w[kHidden], SW_SHOWNA); }},
      {"destroyed", [](auto& w) { DestroyWindow(w[kUpper]); }},
      {"parent moved", [](auto& w) { MoveWindow(w[kBox], 25, 4, 30, 16, true); }},
      {"reparented", [](auto& w) { SetParent(w[kInner], w[kTop]); }},
      {"scrolled", [](auto& w) { ScrollWindow(w[kBox], 4, 3, nullptr, nullptr); }},
      {"scrolled out of sight", [](auto& w) { ScrollWindow(w[kBox], 40, 0, nullptr, nullptr); }},
      {"framed",
       [style](auto& w) {
         style(w[kBox], WS_BORDER, 0);
         // A new border takes effect on the client area once the frame is worked out again, which
         // SWP_FRAMECHANGED asks for.
         SetWindowPos(w[kBox], nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
       }},
      {"hidden by style", [style](auto& w) { style(w[kUpper], 0, WS_VISIBLE); }},
      {"siblings no longer clipped", [style](auto& w) { style(w[kLower], 0, WS_CLIPSIBLINGS); }},
      {"children no longer clipped", [style](auto& w) { style(w[kTop], 0, WS_CLIPCHILDREN); }},
  };
  for (const SCase& c : cases) {
    std::vector<HWND> w(kWindows);
    w[kTop] = CreateTop(RECT{0, 0, 60, 40}, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    w[kLower] = CreateChild(w[kTop], RECT{0, 0, 30, 20}, kChild);
    w[kUpper] = CreateChild(w[kTop], RECT{20, 10, 50, 30}, kChild);
    w[kBox] = CreateChild(w[kTop], RECT{5, 22, 35, 38}, kChild | WS_CLIPCHILDREN);
    w[kInner] = CreateChild(w[kBox], RECT{2, 2, 12, 8}, kChild);
    w[kHidden] = CreateChild(w[kTop], RECT{40, 0, 58, 15}, WS_CHILD | WS_CLIPSIBLINGS);
    // The upper child now lies over the lower one and over the box, so that moving, lowering,
    // hiding or destroying it uncovers something in both.
    BringWindowToTop(w[kUpper]);
    PumpUntilIdle();
    std::vector<HDC> held;
    for (HWND window : w) {
      held.push_back(GetDC(window));
      // Drawing before the change makes each context work out its clip for the old layout. A
      // context first used after the change could not show that it had kept an outdated one.
      Fill(held.back(), RECT{0, 0, 60, 40}, kWhite);
    }
    c.change(w);
    // What each device context reaches, alone on black.
    auto reach = [&](HDC dc, bool elsewhere) {
      // The black must reach the children's pixels too, although the top-level window clips its
      // children: what the previous context drew there would otherwise count as reached by this
      // one.
      const HDC all = GetWindowDC(w[kTop]);
      Fill(all, RECT{0, 0, 60, 40}, kBlack);
      ReleaseDC(w[kTop], all);
      if (elsewhere)
        std::thread([dc] { Fill(dc, RECT{-60, -40, 60, 40}, kWhite); }).join();
      else
        Fill(dc, RECT{-60, -40, 60, 40}, kWhite);
      return Capture(w[kTop]);
    };
    for (int i = 0; i < kWindows; ++i) {
      // For the destroyed window both pictures should be all black: its held context draws
      // nothing, and there is no fresh one to draw with.
      const SWindowImage before = reach(held[std::size_t(i)], true);
      const HDC fresh = GetDC(w[std::size_t(i)]); // none for a destroyed window
      const SWindowImage after = reach(fresh, false);
      ReleaseDC(w[std::size_t(i)], fresh);
      int differences = 0;
      for (std::size_t p = 0; p < before.pixels.size(); ++p)
        differences += before.pixels[p] != after.pixels[p];
      EXPECT_EQ(differences, 0) << c.name << ", window " << i;
      // Held and fresh contexts could agree and both be wrong, so this case also checks fixed
      // points. The upper child goes from rows 10 to 29 to rows 16 to 35: (25, 12) is freed for
      // the lower child, and (20, 30), inside the box, is now covered.
      if (std::string(c.name) == "moved") {
        const std::map<int, std::pair<POINT, std::uint32_t>> expected = {
            {kLower, {POINT{25, 12}, kWhite}}, // uncovered there
            {kUpper, {POINT{20, 30}, kWhite}}, // now over the box there
            {kBox, {POINT{20, 30}, kBlack}},   // covered there
        };
        if (auto found = expected.find(i); found != expected.end()) {
          const auto& [point, pixel] = found->second;
          EXPECT_EQ(before.At(point.x, point.y), pixel) << "window " << i;
        }
      }
    }
    // All of them in their colours, to look at.
    const std::uint32_t colours[kWindows] = {kBlack, kRed, kGreen, kBlue, kWhite, 0xFFFFFF00};
    for (int i = 0; i < kWindows; ++i)
      Fill(held[std::size_t(i)], RECT{-60, -40, 60, 40}, colours[i]);
    std::string name = std::string("held_dcs_") + c.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    OrrinTest::SaveToLook(name, ToPicture(Capture(w[kTop])));
    for (int i = 0; i < kWindows; ++i)
      ReleaseDC(w[std::size_t(i)], held[std::size_t(i)]);
    DestroyWindow(w[kTop]);
  }
}

TEST_F(WindowPaintingTest, UpdateRegionsComeOutAsRegionHandles) {
  HWND window = CreateTop(RECT{0, 0, 50, 50});
  PumpUntilIdle();
  // GetUpdateRgn writes into a region that already exists, so an empty one is made to receive the
  // results.
  const HRGN region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetUpdateRgn(window, region, false), kNullRegion);
  const RECT a{0, 0, 10, 10};
  const RECT b{20, 20, 30, 30};
  InvalidateRect(window, &a, false);
  // The answer tells the shape: one rectangle is simple, two apart are complex, nothing left is
  // null.
  EXPECT_EQ(GetUpdateRgn(window, region, false), kSimpleRegion);
  InvalidateRect(window, &b, false);
  EXPECT_EQ(GetUpdateRgn(window, region, false), kComplexRegion);
  SRect box;
  GetRgnBox(region, &box);
  // The box spans both rectangles, including the space between them that needs no paint.
  EXPECT_EQ(box, (SRect{0, 0, 30, 30}));
  const HRGN part = CreateRectRgn(0, 0, 10, 10);
  // Validating takes the first rectangle out, so the second is left alone and the region is simple
  // again. Invalidating the same part brings back the two.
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
  // The capture gives colour that is no longer multiplied by alpha: red 128 at alpha 128 comes
  // back as 255, with the alpha still 0x80.
  EXPECT_EQ(Capture(window).At(1, 1), 0x80FF0000u);
  EXPECT_TRUE(UpdateLayeredWindow(window, memory.DC(), nullptr, 128));
  // The window's alpha multiplies that of each pixel: 128 * 128 / 255 is about 64.
  EXPECT_EQ(Capture(window).At(1, 1) >> 24, 64u);
  SWindowImage screen;
  CaptureScreen(RECT{0, 0, 4, 2}, screen, kWhite);
  // Green comes from the white behind alone: 255 - 64 = 191, within one of the expected 192.
  EXPECT_NEAR(int((screen.At(0, 0) >> 8) & 0xFF), 192, 1) << "a quarter red over white";
}

TEST_F(WindowPaintingTest, ASceneLooksAsItShould) {
  CTestClass windowClass(0, SystemBrush(kColorWindow));
  HWND frame = Create(windowClass.Name(), WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 160, 100},
                      nullptr, 0, "Spectrum");
  HWND panel = Create(windowClass.Name(), WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{8, 8, 88, 58}, frame, WS_EX_CLIENTEDGE);
  // The handler draws over a background it leaves to the class brush, and the transparent mode
  // keeps the text from filling a box behind its letters. Coordinates are those of the client
  // area, inside the border and the sunken edge.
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
