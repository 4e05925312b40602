// Pictures of windows and of the screen: frames drawn by the system, layered
// windows composed with their opacity, PNG files.

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <tuple>
#include <vector>

#include "platform/gui/WindowCapture.h"
#include "tests/platform/gui/WindowTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

// Captures windows and parts of the screen and compares single pixels, sizes and decoded PNG data
// with what the window system should have drawn. Images hold 0xAARRGGBB values, and the expected
// frame colours are built in the same form from the system colours. Frames are drawn when messages
// are handled, so a test pumps until idle between changing windows and capturing them. PNG results
// are decoded again with libpng and compared with a plain capture of the same window.
class WindowCaptureTest : public CWindowTest {};

// A system colour as an opaque 0xAARRGGBB pixel.
std::uint32_t SystemPixel(int index) {
  // A COLORREF holds red in its lowest byte, the other way round from a pixel, so the channels are
  // put together anew: RGB(10, 20, 30) becomes 0xFF0A141E.
  const COLORREF colour = GetSysColor(index);
  return 0xFF000000u | (std::uint32_t(GetRValue(colour)) << 16) | (std::uint32_t(GetGValue(colour)) << 8) |
         GetBValue(colour);
}

// These three are worked out before main runs, so GetSysColor has to answer without any window or
// set-up.
const std::uint32_t kActiveCaption = SystemPixel(kColorActiveCaption);
const std::uint32_t kInactiveCaption = SystemPixel(kColorInactiveCaption);
const std::uint32_t kOuterBorder = SystemPixel(kColorWindowFrame);

TEST_F(WindowCaptureTest, TheSystemDrawsTheFrameOfACaptionedWindow) {
  HWND window = CreateTop(RECT{10, 10, 110, 80}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  PumpUntilIdle();
  SWindowImage image;
  ASSERT_TRUE(CaptureWindow(window, image));
  EXPECT_EQ(image.width, 100);
  EXPECT_EQ(image.height, 70);
  EXPECT_EQ(image.At(0, 0), kOuterBorder);
  EXPECT_EQ(image.At(99, 69), kOuterBorder);
  // (90, 10) lies in the caption bar, to the right of a missing title; the same point is read
  // again after the window loses its activation.
  EXPECT_EQ(image.At(90, 10), kActiveCaption);
  EXPECT_EQ(image.At(50, 40), 0xFF000000u) << "the client area was never painted";
  HWND other = CreateTop(RECT{200, 10, 300, 80});
  PumpUntilIdle();
  // The colour checked next depends on the new window having become active, so the test stops here
  // if it has not.
  ASSERT_EQ(GetActiveWindow(), other);
  CaptureWindow(window, image);
  EXPECT_EQ(image.At(90, 10), kInactiveCaption) << "deactivation repaints the caption";
}

TEST_F(WindowCaptureTest, AChildCaptureIsItsPartOfTheTopLevelPixels) {
  HWND top = CreateTop(RECT{0, 0, 100, 100});
  HWND child = CreateChild(top, RECT{10, 10, 40, 30}, WS_CHILD | WS_VISIBLE | WS_BORDER);
  PumpUntilIdle();
  SWindowImage image;
  ASSERT_TRUE(CaptureWindow(child, image));
  EXPECT_EQ(image.width, 30);
  EXPECT_EQ(image.height, 20);
  EXPECT_EQ(image.At(0, 0), kOuterBorder);
  EXPECT_EQ(image.At(29, 19), kOuterBorder);
  SWindowImage whole;
  CaptureWindow(top, whole);
  // The child starts at (10, 10), so its corner (0, 0) is this pixel of the whole window, and (9,
  // 9) is just outside its border.
  EXPECT_EQ(whole.At(10, 10), kOuterBorder);
  EXPECT_EQ(whole.At(9, 9), 0xFF000000u);
  EXPECT_FALSE(CaptureWindow(nullptr, image));
}

// The picture written straight into the caller's pixels is the one a capture
// makes, every pixel of it written: 0 where the window lies outside its
// top-level window's pixels.
TEST_F(WindowCaptureTest, ACaptureIntoGivenPixelsWritesEachPixelOfThePicture) {
  HWND top = CreateTop(RECT{0, 0, 100, 100});
  // The child is 40 x 60 but hangs out of its 100 x 100 parent: its first 10 columns are left of
  // it and its last 20 rows, from 100 - 60 = 40 on, are below it.
  HWND child = CreateChild(top, RECT{-10, 60, 30, 120}, WS_CHILD | WS_VISIBLE | WS_BORDER);
  PumpUntilIdle();
  SWindowImage image;
  ASSERT_TRUE(CaptureWindow(child, image));
  ASSERT_EQ(image.width, 40);
  ASSERT_EQ(image.height, 60);
  // Filled with a value the picture does not contain, so a pixel left unwritten makes the
  // comparison fail.
  std::vector<std::uint32_t> pixels(40 * 60, 0xDEADBEEFu);
  ASSERT_TRUE(CaptureWindow(child, pixels.data(), 40, 60));
  EXPECT_EQ(pixels, image.pixels);
  EXPECT_EQ(image.At(10, 0), kOuterBorder);
  EXPECT_EQ(image.At(39, 39), kOuterBorder);
  EXPECT_EQ(image.At(9, 0), 0u) << "left of the top-level window";
  EXPECT_EQ(image.At(39, 40), 0u) << "below it";
  EXPECT_EQ(image.At(0, 59), 0u);
  // The size given has to match the window's exactly; 39 columns for a window of 40 are refused,
  // not cropped.
  EXPECT_FALSE(CaptureWindow(child, pixels.data(), 39, 60)) << "another size";
  EXPECT_FALSE(CaptureWindow(child, nullptr, 40, 60));
  EXPECT_FALSE(CaptureWindow(nullptr, pixels.data(), 40, 60));
}

TEST_F(WindowCaptureTest, LayeredWindowsAreComposedWithTheirOpacity) {
  HWND below = CreateTop(RECT{0, 0, 100, 60}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // Covers only the left half of the window below, so the right half shows the caption unmixed.
  // WS_EX_NOACTIVATE keeps the window below active, and its caption in the active colour.
  HWND above = CreateTop(RECT{0, 0, 50, 60}, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED | WS_EX_NOACTIVATE);
  ASSERT_TRUE(SetLayeredWindowAttributes(above, 0, 128, LWA_ALPHA));
  std::uint8_t alpha = 0;
  std::uint32_t flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(above, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 128);
  EXPECT_EQ(flags, LWA_ALPHA);
  PumpUntilIdle();
  SWindowImage layered;
  CaptureWindow(above, layered);
  EXPECT_EQ(layered.At(10, 10) >> 24, 128u) << "a window's picture carries its opacity";
  SWindowImage screen;
  ASSERT_TRUE(CaptureScreen(RECT{0, 0, 100, 60}, screen, 0xFFFFFFFF));
  EXPECT_EQ(screen.At(75, 10), kActiveCaption) << "beside the layered window";
  // Black at half opacity over the caption halves each channel.
  const std::uint32_t blended = screen.At(25, 10);
  // Black adds nothing, so what remains is the caption times 127 / 255: a channel of 200 gives
  // 99.6 against the expected 100, hence the tolerance of 1.
  EXPECT_NEAR(int((blended >> 16) & 0xFF), int((kActiveCaption >> 16) & 0xFF) / 2, 1);
  EXPECT_NEAR(int((blended >> 8) & 0xFF), int((kActiveCaption >> 8) & 0xFF) / 2, 1);
  EXPECT_NEAR(int(blended & 0xFF), int(kActiveCaption & 0xFF) / 2, 1);
  EXPECT_EQ(screen.At(25, 10) >> 24, 255u);
  EXPECT_FALSE(SetLayeredWindowAttributes(below, 0, 10, LWA_ALPHA)) << "not a layered window";
  // Taking WS_EX_LAYERED away also drops the opacity set before, so asking for it fails and the
  // window covers the caption again.
  SetWindowLong(above, GWL_EXSTYLE, WS_EX_NOACTIVATE);
  EXPECT_FALSE(GetLayeredWindowAttributes(above, nullptr, &alpha, &flags));
  CaptureScreen(RECT{0, 0, 100, 60}, screen, 0xFFFFFFFF);
  EXPECT_EQ(screen.At(25, 10), 0xFF000000u) << "opaque again";
}

TEST_F(WindowCaptureTest, AScreenAreaOutsideEveryWindowShowsTheBackground) {
  SWindowImage screen;
  ASSERT_TRUE(CaptureScreen(RECT{5000, 5000, 5010, 5004}, screen, 0xFF123456));
  EXPECT_EQ(screen.width, 10);
  EXPECT_EQ(screen.height, 4);
  EXPECT_EQ(screen.At(9, 3), 0xFF123456u);
  // Right and bottom lie before left and top. This counts as success with an empty picture, not as
  // a failure.
  ASSERT_TRUE(CaptureScreen(RECT{10, 10, 0, 0}, screen));
  EXPECT_EQ(screen.width, 0) << "an inverted area is empty";
}

// The pixels of PNG bytes, as 0xAARRGGBB.
std::vector<std::uint32_t> DecodedPixels(const std::vector<std::uint8_t>& bytes, int& width, int& height) {
  png_image read{};
  read.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&read, bytes.data(), bytes.size()))
    return {};
  // Bytes in the order blue, green, red, alpha read as 0xAARRGGBB in a 32-bit value on a
  // little-endian machine, so the result compares directly with an image's pixels.
  read.format = PNG_FORMAT_BGRA;
  std::vector<std::uint32_t> pixels(std::size_t(read.width) * read.height);
  if (!png_image_finish_read(&read, nullptr, pixels.data(), 0, nullptr))
    return {};
  width = int(read.width);
  height = int(read.height);
  return pixels;
}

// A window's PNG is taken straight from its pixels, a band of rows at a time:
// the picture CaptureWindow gives, alpha included (here a layered window's,
// and a child's part outside its top-level window, 0), or opaque when asked.
TEST_F(WindowCaptureTest, AWindowsPngIsItsPictureTakenStraightFromItsPixels) {
  HWND top = CreateTop(RECT{0, 0, 150, 140}, WS_OVERLAPPEDWINDOW | WS_VISIBLE, WS_EX_LAYERED);
  ASSERT_TRUE(SetLayeredWindowAttributes(top, 0, 128, LWA_ALPHA));
  // The child runs from x = 100 to 190 in a window 150 wide, so its columns from 50 on have no
  // pixels behind them; (80, 10) is one of those.
  HWND child = CreateChild(top, RECT{100, 20, 190, 120}, WS_CHILD | WS_VISIBLE | WS_BORDER);
  PumpUntilIdle();
  for (HWND window : {top, child}) {
    SWindowImage image;
    ASSERT_TRUE(CaptureWindow(window, image));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(EncodeWindowPNG(window, bytes));
    int width = 0, height = 0;
    EXPECT_EQ(DecodedPixels(bytes, width, height), image.pixels);
    EXPECT_EQ(width, image.width);
    EXPECT_EQ(height, image.height);
    ASSERT_TRUE(EncodeWindowPNG(window, bytes, true));
    std::vector<std::uint32_t> opaque = image.pixels;
    // Only the alpha changes: the half opaque pixels keep their colour as stored, and the 0
    // outside the window becomes opaque black.
    for (std::uint32_t& pixel : opaque)
      pixel |= 0xFF000000u;
    EXPECT_EQ(DecodedPixels(bytes, width, height), opaque);
  }
  SWindowImage image;
  ASSERT_TRUE(CaptureWindow(child, image));
  EXPECT_EQ(image.At(10, 10) >> 24, 128u);
  EXPECT_EQ(image.At(80, 10), 0u) << "outside the top-level window";
  // Filled beforehand, so that the failed call has to empty the vector and cannot just leave it
  // alone.
  std::vector<std::uint8_t> bytes{1, 2, 3};
  DestroyWindow(child);
  EXPECT_FALSE(EncodeWindowPNG(child, bytes));
  EXPECT_TRUE(bytes.empty());
}

// How the PNG's image data is packed: the level field of its zlib header (0
// quickest, 2 default).
int PackingLevel(const std::vector<std::uint8_t>& bytes) {
  const std::uint8_t type[] = {'I', 'D', 'A', 'T'};
  const auto found = std::search(bytes.begin(), bytes.end(), std::begin(type), std::end(type));
  // Two zlib header bytes follow the four of the chunk's name, and the level is in the top two
  // bits of the second, found[5]: 0x9C gives 2, 0x01 gives 0. Without such a chunk the result is
  // -1.
  return found + 5 < bytes.end() ? found[5] >> 6 : -1;
}

// Pictures up to a 3840 x 2160 screen's pixels (that screen's own included)
// are packed as before; larger ones at the quickest level, with the same
// pixels.
TEST_F(WindowCaptureTest, APictureLargerThanAScreenIsPackedQuicklyWithTheSamePixels) {
  // The last two sizes sit on either side of the limit: 3840 x 2160 is still packed as usual, and
  // one more column is enough for the quickest level.
  for (const auto& [width, height, level] : {std::tuple{640, 400, 2}, std::tuple{3840, 2160, 2}, std::tuple{3841, 2160, 0}}) {
    SWindowImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(std::size_t(width) * std::size_t(height), 0xFF204060u);
    // Every 997th pixel gets a value made from its own index and another alpha, so rows that were
    // moved, swapped or lost would not go unnoticed in an even colour.
    for (std::size_t i = 0; i < image.pixels.size(); i += 997)
      image.pixels[i] = 0x80000000u | std::uint32_t(i & 0xFFFFFF);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(EncodePNG(image, bytes));
    EXPECT_EQ(PackingLevel(bytes), level) << width;
    int decodedWidth = 0, decodedHeight = 0;
    EXPECT_TRUE(DecodedPixels(bytes, decodedWidth, decodedHeight) == image.pixels) << width;
  }
}

TEST_F(WindowCaptureTest, APngFileHoldsThePicture) {
  HWND window = CreateTop(RECT{0, 0, 40, 30}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  PumpUntilIdle();
  const std::string path = (std::filesystem::temp_directory_path() / "orrin_capture_test.png").string();
  ASSERT_TRUE(SaveWindowPNG(window, path.c_str()));
  png_image read{};
  read.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&read, path.c_str()));
  read.format = PNG_FORMAT_RGBA;
  // The size depends on the format, so the format has to be set first.
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(read));
  ASSERT_TRUE(png_image_finish_read(&read, nullptr, pixels.data(), 0, nullptr));
  EXPECT_EQ(read.width, 40u);
  EXPECT_EQ(read.height, 30u);
  // Pixel (20, 10) of a picture 40 wide, four bytes each: it starts at byte (10 * 40 + 20) * 4 =
  // 1680, with red first.
  const std::uint8_t* caption = &pixels[(10 * 40 + 20) * 4];
  EXPECT_EQ(caption[0], (kActiveCaption >> 16) & 0xFF);
  EXPECT_EQ(caption[1], (kActiveCaption >> 8) & 0xFF);
  EXPECT_EQ(caption[2], kActiveCaption & 0xFF);
  EXPECT_EQ(caption[3], 0xFF);
  std::remove(path.c_str());
  SWindowImage empty;
  // A picture without pixels and a folder that does not exist both give false.
  EXPECT_FALSE(SavePNG(empty, path.c_str()));
  EXPECT_FALSE(SaveWindowPNG(window, "/nonexistent/folder/picture.png"));
}

} // namespace
} // namespace Orrin::Platform::Testing
