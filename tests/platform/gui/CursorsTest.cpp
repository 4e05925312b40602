// Cursors: built-in shapes, cursor files (well-formed and hostile), the
// current cursor and the class cursor the default handling sets.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/gui/ScriptedInput.h"
#include "platform/gui/detail/CursorFile.h"
#include "tests/platform/gui/WindowTestSupport.h"
#include "support/TempDir.h"
#include "support/UnwrittenFifo.h"

namespace Orrin::Platform::Testing {
namespace {

// Cursor files store the low byte first: 0x1234 goes out as 34 12.
void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(std::uint8_t(value));
  out.push_back(std::uint8_t(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A cursor file with one bitmap image of the given depth. pixel(x, y) gives
// the colour (0xAARRGGBB; for 1 bit: 0 or 1) and masked(x, y) whether the
// mask keeps the screen there.
template <typename TPixel, typename TMask>
std::vector<std::uint8_t> MakeCursorFile(int width, int height, int bits, int hotX, int hotY, TPixel pixel,
                                         TMask masked) {
  // The image is built before the directory, because the directory states the image's size.
  std::vector<std::uint8_t> image;
  Put32(image, 40);
  Put32(image, std::uint32_t(width));
  // The height counts the colour rows and the mask rows together, so a cursor of 32 rows states
  // 64.
  Put32(image, std::uint32_t(height * 2));
  Put16(image, 1);
  Put16(image, unsigned(bits));
  Put32(image, 0);
  // Image size, two resolutions and the number of colours used; zero colours used stands for the
  // depth's full palette, two entries at one bit.
  for (int i = 0; i < 4; ++i)
    Put32(image, 0);
  Put32(image, 0);
  if (bits == 1) {
    Put32(image, 0x00000000); // black
    Put32(image, 0x00FFFFFF); // white
  }
  // Rows are padded to whole groups of four bytes: 16 pixels of 32 bits give (512 + 31) / 32 * 4 =
  // 64 bytes, and their mask (16 + 31) / 32 * 4 = 4.
  const int colourStride = (width * bits + 31) / 32 * 4;
  const int maskStride = (width + 31) / 32 * 4;
  // Bitmap rows are stored from the bottom up, so the last row is written first.
  for (int row = height - 1; row >= 0; --row) {
    std::vector<std::uint8_t> line(std::size_t(colourStride), 0);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t value = pixel(x, row);
      if (bits == 1) {
        // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in byte 1.
        if (value)
          line[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
      } else {
        // Writes four bytes a pixel, blue first and alpha last, whatever the depth says, so bits
        // must be 1 or 32.
        for (int b = 0; b < 4; ++b)
          line[std::size_t(x * 4 + b)] = std::uint8_t(value >> (8 * b));
      }
    }
    image.insert(image.end(), line.begin(), line.end());
  }
  // The mask has one bit a pixel at either colour depth, also from the bottom up; a set bit keeps
  // the screen.
  for (int row = height - 1; row >= 0; --row) {
    std::vector<std::uint8_t> line(std::size_t(maskStride), 0);
    for (int x = 0; x < width; ++x)
      if (masked(x, row))
        line[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
    image.insert(image.end(), line.begin(), line.end());
  }
  std::vector<std::uint8_t> file;
  // The directory: a reserved word, type 2 for cursors (1 is for icons) and the count of images.
  Put16(file, 0);
  Put16(file, 2);
  Put16(file, 1);
  // Width and height get one byte each here, so both must stay below 256 to be stated as they are.
  file.push_back(std::uint8_t(width));
  file.push_back(std::uint8_t(height));
  file.push_back(0);
  file.push_back(0);
  Put16(file, unsigned(hotX));
  Put16(file, unsigned(hotY));
  Put32(file, std::uint32_t(image.size()));
  // The image follows the 6 bytes of the directory and the 16 of its one entry. The offsets in the
  // mutation table below rest on this layout.
  Put32(file, 22);
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

// 32 x 32, one bit: a black square at (4..11, 4..11) with a white pixel at
// (8, 8), transparent elsewhere; hot spot (15, 15) as the toolkit's own cursor.
std::vector<std::uint8_t> MonochromeCursor() {
  // Colour bits are black except at (8, 8). Outside the square the mask is set over black, which
  // leaves the screen unchanged.
  auto inSquare = [](int x, int y) { return x >= 4 && x < 12 && y >= 4 && y < 12; };
  return MakeCursorFile(
      32, 32, 1, 15, 15, [&](int x, int y) -> std::uint32_t { return x == 8 && y == 8 ? 1 : 0; },
      [&](int x, int y) { return !inSquare(x, y); });
}

class WindowCursorsTest : public CWindowTest {
protected:
  // Runs after a failed assertion too, so files of a test that stopped early are removed as well.
  void TearDown() override {
    for (const std::string& path : m_files)
      std::remove(path.c_str());
    CWindowTest::TearDown();
  }
  // The process id keeps test programs running side by side apart, and the count of files so far
  // gives each call in a test its own name.
  std::string Write(const std::vector<std::uint8_t>& bytes) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("orrin_cursor_" + std::to_string(::getpid()) + "_" + std::to_string(m_files.size()) + ".cur"))
                                 .string();
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    m_files.push_back(path);
    return path;
  }
  std::vector<std::string> m_files;
};

TEST_F(WindowCursorsTest, BuiltInShapesAreSharedHandles) {
  const char* const ids[] = {IDC_ARROW, IDC_IBEAM, IDC_WAIT,   IDC_CROSS, IDC_UPARROW, IDC_SIZENWSE, IDC_SIZENESW,
                             IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL, IDC_NO,    IDC_HAND,    IDC_APPSTARTING};
  std::set<HCURSOR> handles;
  for (const char* id : ids) {
    HCURSOR cursor = LoadCursor(nullptr, id);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(LoadCursor(nullptr, id), cursor);
    SCursorShape shape;
    ASSERT_TRUE(GetCursorShape(cursor, &shape));
    // The built-in ids are small integers in the form of a pointer, not strings to read.
    EXPECT_EQ(shape.builtinId, int(reinterpret_cast<std::uintptr_t>(id)));
    handles.insert(cursor);
  }
  EXPECT_EQ(handles.size(), 13u);
  EXPECT_EQ(LoadCursor(nullptr, reinterpret_cast<const char*>(std::uintptr_t(1))), nullptr);
  EXPECT_EQ(LoadCursor(nullptr, "arrow"), nullptr) << "no named cursor resources";
  EXPECT_FALSE(DestroyCursor(LoadCursor(nullptr, IDC_ARROW))) << "built-in cursors stay";
}

TEST_F(WindowCursorsTest, AMonochromeCursorFileLoadsWithItsMaskAndHotSpot) {
  HCURSOR cursor = LoadCursorFromFile(Write(MonochromeCursor()).c_str());
  ASSERT_NE(cursor, nullptr);
  SCursorShape shape;
  ASSERT_TRUE(GetCursorShape(cursor, &shape));
  EXPECT_EQ(shape.builtinId, 0);
  EXPECT_EQ(shape.width, 32);
  EXPECT_EQ(shape.height, 32);
  EXPECT_EQ(shape.hotSpot, (POINT{15, 15}));
  ASSERT_NE(shape.pixels, nullptr);
  EXPECT_EQ(shape.pixels[0], 0u) << "outside the square the screen shows";
  // Index 4 * 32 + 4 is the square's corner (4, 4). If the rows were left bottom up, it would hold
  // row 27 of the drawing, outside the square, and read 0.
  EXPECT_EQ(shape.pixels[4 * 32 + 4], 0xFF000000u) << "top row first";
  EXPECT_EQ(shape.pixels[8 * 32 + 8], 0xFFFFFFFFu);
  EXPECT_TRUE(DestroyCursor(cursor));
  // The handle is stale from here on: both looking it up and destroying it again must fail.
  EXPECT_FALSE(GetCursorShape(cursor, &shape));
  EXPECT_FALSE(DestroyCursor(cursor));
}

TEST_F(WindowCursorsTest, ATrueColourCursorKeepsItsAlpha) {
  const auto file = MakeCursorFile(
      16, 16, 32, 3, 4,
      [](int x, int y) -> std::uint32_t { return (std::uint32_t(x * 16) << 24) | std::uint32_t(y); },
      [](int, int) { return false; });
  HCURSOR cursor = LoadCursorFromFile(Write(file).c_str());
  ASSERT_NE(cursor, nullptr);
  SCursorShape shape;
  ASSERT_TRUE(GetCursorShape(cursor, &shape));
  EXPECT_EQ(shape.hotSpot, (POINT{3, 4}));
  // Pixel (2, 5): alpha 2 * 16 = 0x20 and blue 5, with the colour not scaled by the alpha.
  EXPECT_EQ(shape.pixels[5 * 16 + 2], 0x20000005u);
  DestroyCursor(cursor);
}

TEST_F(WindowCursorsTest, MissingAndHostileFilesGiveNoCursor) {
  EXPECT_EQ(LoadCursorFromFile(nullptr), nullptr);
  EXPECT_EQ(LoadCursorFromFile("/nonexistent/file.cur"), nullptr);
  EXPECT_EQ(LoadCursorFromFile(Write({}).c_str()), nullptr);
  const std::vector<std::uint8_t> good = MonochromeCursor();
  struct SMutation {
    const char* what;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
  };
  // Offsets count from the start of the file: the entry's size is at 14 and its offset at 18, and
  // the bitmap header starts at 22, with width at 26, doubled height at 30, depth at 36,
  // compression at 38 and colours used at 54. The negative height is -64, the right size with the
  // wrong sign; the odd one is 65, which cannot be split into colour and mask rows.
  const SMutation mutations[] = {
      {"icon type", 2, {1, 0}},
      {"no images", 4, {0, 0}},
      {"too many images", 4, {0xFF, 0x7F}},
      {"offset beyond the file", 18, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"size beyond the file", 14, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"header size beyond the image", 22, {0xFF, 0xFF, 0, 0}},
      {"zero width", 26, {0, 0, 0, 0}},
      {"huge width", 26, {0, 0, 1, 0}},
      {"negative height", 30, {0xC0, 0xFF, 0xFF, 0xFF}},
      {"odd height", 30, {0x41, 0, 0, 0}},
      {"16 bits", 36, {16, 0}},
      {"compressed", 38, {1, 0, 0, 0}},
      {"palette larger than the depth", 54, {3, 0, 0, 0}},
  };
  for (const SMutation& mutation : mutations) {
    std::vector<std::uint8_t> bad = good;
    // Overwrites bytes in place, so the length stays right and one field alone is wrong.
    std::copy(mutation.bytes.begin(), mutation.bytes.end(), bad.begin() + std::ptrdiff_t(mutation.offset));
    EXPECT_EQ(LoadCursorFromFile(Write(bad).c_str()), nullptr) << mutation.what;
  }
}

// A cursor is read only from a regular file: a FIFO that no program writes
// would stop the editor.
TEST_F(WindowCursorsTest, ACursorFileThatIsNotRegularIsRefusedWithoutWaiting) {
  const OrrinTest::CTempDir folder;
  const OrrinTest::CUnwrittenFifo fifo(folder.File("pipe.cur"));
  std::filesystem::create_directory(folder.File("folder.cur"));
  EXPECT_EQ(LoadCursorFromFile(fifo.Path().c_str()), nullptr);
  EXPECT_EQ(LoadCursorFromFile(folder.File("folder.cur").c_str()), nullptr);
  // This device yields bytes without end, so reading it up to its end would never return.
  EXPECT_EQ(LoadCursorFromFile("/dev/zero"), nullptr);
  EXPECT_FALSE(fifo.ReleasedAReader());
}

TEST_F(WindowCursorsTest, EveryTruncationOfAFileIsRefusedSafely) {
  const std::vector<std::uint8_t> good = MonochromeCursor();
  // The file is 22 + 40 + 8 + 128 + 128 = 326 bytes and ends with the mask, so even the length of
  // 325 lacks a byte that is needed.
  for (std::size_t length = 0; length < good.size(); ++length) {
    Detail::SCursorImage image;
    std::string error;
    EXPECT_FALSE(Detail::ReadCursorFile(good.data(), length, 32, image, error)) << length;
  }
  // The fixed seed gives the same damaged files on every run, so a failure can be repeated.
  std::mt19937 random(26);
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::uint8_t> bad = good;
    // The first 70 bytes are directory, header and palette, so most changes hit fields the reader
    // has to check; the other ten positions are colour rows.
    for (int flips = 0; flips < 4; ++flips)
      bad[random() % 80] = std::uint8_t(random());
    Detail::SCursorImage image;
    std::string error;
    // Damage may still leave a readable file, for instance when it only changes colour bits, so
    // success is allowed. The result must then hold together: one pixel for each position and a
    // hot spot left of the right edge.
    if (Detail::ReadCursorFile(bad.data(), bad.size(), 32, image, error)) {
      EXPECT_EQ(image.pixels.size(), std::size_t(image.width) * std::size_t(image.height));
      EXPECT_LT(image.hotSpotX, image.width);
    }
  }
}

TEST_F(WindowCursorsTest, TheCurrentCursorIsSetAndRefusesStaleHandles) {
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  HCURSOR loaded = LoadCursorFromFile(Write(MonochromeCursor()).c_str());
  SetCursor(arrow);
  // SetCursor returns the cursor it replaces, which is known here because the arrow was set just
  // before.
  EXPECT_EQ(SetCursor(loaded), arrow);
  EXPECT_EQ(GetCursor(), loaded);
  DestroyCursor(loaded);
  EXPECT_EQ(GetCursor(), nullptr) << "destroying the current cursor leaves none";
  EXPECT_EQ(SetCursor(loaded), nullptr);
  EXPECT_EQ(GetCursor(), nullptr);
}

TEST_F(WindowCursorsTest, TheDefaultHandlingShowsTheClassCursorOfTheWindowUnderThePointer) {
  WNDCLASS windowClass;
  windowClass.lpfnWndProc = RecordingWindowProc;
  windowClass.hCursor = LoadCursor(nullptr, IDC_HAND);
  windowClass.lpszClassName = "CursorsHandClass";
  ASSERT_NE(RegisterClass(&windowClass), 0);
  HWND top = CreateTop(RECT{0, 0, 200, 200});
  HWND hand = Create("CursorsHandClass", WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, top);
  HWND beam = CreateChild(top, RECT{100, 0, 200, 100});
  // Answering WM_SETCURSOR with 1 ends its handling, so no class cursor replaces the beam. The
  // hand window has no such handler and gets its cursor from the default handling.
  Recorder().SetHandler(beam, [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_SETCURSOR) {
      SetCursor(LoadCursor(nullptr, IDC_IBEAM));
      return 1;
    }
    return std::nullopt;
  });
  PumpUntilIdle();
  CScriptedInput input;
  // x = 50 lies in the hand window, which spans 0 to 99, and x = 150 in the beam window, from 100
  // to 199.
  input.MoveTo(POINT{50, 50});
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND));
  input.MoveTo(POINT{150, 50});
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_IBEAM));
  // A class can be unregistered only once its windows are gone, so both are destroyed before the
  // last check.
  DestroyWindow(hand);
  DestroyWindow(top);
  EXPECT_TRUE(UnregisterClass("CursorsHandClass", nullptr));
}

} // namespace
} // namespace Orrin::Platform::Testing
