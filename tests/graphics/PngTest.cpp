// PNG files as 32-bit sections: pixel packing, colour types and depths, the
// choice of loader by extension, failures, and a corpus of hostile files.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "PngFiles.h"
#include "TempDir.h"
#include "UnwrittenFifo.h"
#include "graphics/ImageFiles.h"
#include "platform/graphics/DrawingFailures.h"
#include "platform/graphics/Gdi.h"

namespace {

using namespace Orrin::Graphics;
using namespace OrrinTest;
namespace Gdi = Orrin::Platform;

// Loads the bytes as a file of the name; the picture (top row first) and the
// flag, or an empty picture.
struct SLoaded {
  bool loaded = false;
  bool hasAlpha = false;
  std::vector<std::uint32_t> pixels;
  std::string error;
};

SLoaded Load(const CTempDir& folder, const CBytes& bytes) {
  // A new file each time: rewriting one file makes the file system flush it.
  static int files = 0;
  const std::string name = "picture" + std::to_string(++files) + ".png";
  SaveBytes(folder.File(name), bytes);
  SLoaded result;
  result.hasAlpha = true; // must be written
  Orrin::Core::CCharString error;
  const Gdi::HBITMAP bitmap = LoadPngFileHandle(folder.File(name).c_str(), &result.hasAlpha, &error);
  result.error = error.GetString();
  if (bitmap) {
    result.loaded = true;
    result.pixels = Pixels32(bitmap);
    Gdi::DeleteObject(bitmap);
  }
  return result;
}

CBytes Row(std::initializer_list<int> bytes) {
  CBytes row;
  for (int b : bytes)
    row.push_back(std::uint8_t(b));
  return row;
}

TEST(PngLoading, PixelsArePremultipliedAndTheFirstRowIsTheLastInMemory) {
  CTempDir folder;
  // Top row: (200, 100, 50) at alpha 128, opaque white; bottom row: clear
  // red, opaque blue.
  const CBytes file = WriteRgbaPng(2, 2, {0x80C86432, 0xFFFFFFFF, 0x00FF0000, 0xFF0000FF});
  SaveBytes(folder.File("a.png"), file);
  bool hasAlpha = false;
  const Gdi::HBITMAP bitmap = LoadPngFileHandle(folder.File("a.png").c_str(), &hasAlpha);
  ASSERT_NE(nullptr, bitmap);
  EXPECT_TRUE(hasAlpha);
  const Gdi::SBitmap d = Describe(bitmap);
  EXPECT_EQ(32, d.bitsPixel);
  EXPECT_EQ(2, d.width);
  EXPECT_EQ(2, d.height);
  const auto* memory = static_cast<const std::uint32_t*>(d.bits);
  // Memory row 1 (the last) holds the file's first row.
  EXPECT_EQ(0x80643219u, memory[2]); // 200 * 128 / 255 = 100, 100 -> 50, 50 -> 25
  EXPECT_EQ(0xFFFFFFFFu, memory[3]);
  EXPECT_EQ(0x00000000u, memory[0]);
  EXPECT_EQ(0xFF0000FFu, memory[1]);
  Gdi::DeleteObject(bitmap);
}

TEST(PngLoading, HasAlphaWhenSomePixelIsBelowFullAlpha) {
  CTempDir folder;
  const SLoaded opaque = Load(folder, WriteRgbaPng(2, 1, {0xFF102030, 0xFFFFFFFF}));
  ASSERT_TRUE(opaque.loaded);
  EXPECT_FALSE(opaque.hasAlpha);
  const SLoaded almost = Load(folder, WriteRgbaPng(2, 1, {0xFF102030, 0xFEFFFFFF}));
  ASSERT_TRUE(almost.loaded);
  EXPECT_TRUE(almost.hasAlpha);
  EXPECT_EQ(0xFEFEFEFEu, almost.pixels[1]);
}

// Every colour type and depth comes out as 32-bit premultiplied pixels.
TEST(PngLoading, ColourTypesAndDepths) {
  const std::vector<png_color> palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  struct SCase {
    const char* name;
    SPngDescription described;
    std::vector<std::uint32_t> expected;
    bool hasAlpha;
  };
  std::vector<SCase> cases;
  const auto add = [&cases](const char* name, int width, int colorType, int depth, std::vector<CBytes> rows,
                            std::vector<std::uint32_t> expected, bool hasAlpha) {
    SCase c{name, {}, std::move(expected), hasAlpha};
    c.described.width = width;
    c.described.height = int(rows.size());
    c.described.colorType = colorType;
    c.described.depth = depth;
    c.described.rows = std::move(rows);
    cases.push_back(std::move(c));
    return &cases.back().described;
  };
  add("rgb 8", 2, PNG_COLOR_TYPE_RGB, 8, {Row({10, 20, 30, 255, 128, 0})}, {0xFF0A141E, 0xFFFF8000}, false);
  add("rgb 16", 1, PNG_COLOR_TYPE_RGB, 16, {Row({0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF})}, {0xFF12ABFF}, false);
  add("rgba 16", 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {Row({0xFF, 0, 0, 0, 0, 0, 0x80, 0})}, {0x80800000}, true);
  add("grey 1", 8, PNG_COLOR_TYPE_GRAY, 1, {Row({0xA5})},
      {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}, false);
  add("grey 2", 4, PNG_COLOR_TYPE_GRAY, 2, {Row({0x1B})}, {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF},
      false);
  add("grey 4", 2, PNG_COLOR_TYPE_GRAY, 4, {Row({0x3F})}, {0xFF333333, 0xFFFFFFFF}, false);
  add("grey 8", 1, PNG_COLOR_TYPE_GRAY, 8, {Row({0x42})}, {0xFF424242}, false);
  add("grey 16", 1, PNG_COLOR_TYPE_GRAY, 16, {Row({0x99, 0x01})}, {0xFF999999}, false);
  add("grey alpha 8", 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {Row({255, 51})}, {0x33333333}, true);
  add("grey alpha 16", 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {Row({0, 0, 0xFF, 0xFF})}, {0xFF000000}, false);
  add("palette 2", 4, PNG_COLOR_TYPE_PALETTE, 2, {Row({0x1B})}, {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF},
      false)
      ->palette = palette;
  add("palette 8", 2, PNG_COLOR_TYPE_PALETTE, 8, {Row({3, 1})}, {0xFF0000FF, 0xFFFF0000}, false)->palette =
      palette;
  SPngDescription* transparentPalette =
      add("palette with transparency", 3, PNG_COLOR_TYPE_PALETTE, 8, {Row({0, 1, 2})},
          {0x00000000, 0x80800000, 0xFF00FF00}, true);
  transparentPalette->palette = palette;
  transparentPalette->transparency = {0, 128};
  SPngDescription* transparentGrey =
      add("grey with a transparent level", 2, PNG_COLOR_TYPE_GRAY, 8, {Row({7, 8})}, {0x00000000, 0xFF080808}, true);
  transparentGrey->grayOrRgbTransparency = true;
  transparentGrey->transparentColor.gray = 7;
  SPngDescription* transparentRgb = add("rgb with a transparent colour", 2, PNG_COLOR_TYPE_RGB, 8,
                                 {Row({1, 2, 3, 1, 2, 4})}, {0x00000000, 0xFF010204}, true);
  transparentRgb->grayOrRgbTransparency = true;
  transparentRgb->transparentColor.red = 1;
  transparentRgb->transparentColor.green = 2;
  transparentRgb->transparentColor.blue = 3;
  // Interlaced: seven passes over 5 x 5 pixels put together again.
  std::vector<CBytes> rows;
  std::vector<std::uint32_t> expected;
  for (int y = 0; y < 5; ++y) {
    CBytes row;
    for (int x = 0; x < 5; ++x) {
      const int v = 10 * y + x;
      row.insert(row.end(), {std::uint8_t(v), std::uint8_t(255 - v), std::uint8_t(v * 3)});
      expected.push_back(0xFF000000u | std::uint32_t(v) << 16 | std::uint32_t(255 - v) << 8 | std::uint32_t(v * 3));
    }
    rows.push_back(row);
  }
  add("interlaced", 5, PNG_COLOR_TYPE_RGB, 8, rows, expected, false)->interlaced = true;

  CTempDir folder;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CBytes file = WritePng(c.described);
    ASSERT_FALSE(file.empty());
    const SLoaded loaded = Load(folder, file);
    ASSERT_TRUE(loaded.loaded) << loaded.error;
    EXPECT_EQ(c.expected, loaded.pixels);
    EXPECT_EQ(c.hasAlpha, loaded.hasAlpha);
  }
}

TEST(PngLoading, TheExtensionChoosesTheLoader) {
  CTempDir folder;
  const CBytes png = WriteRgbaPng(1, 1, {0xFF336699});
  WriteBmp(folder.File("picture.bmp"), 1, 1, 24, {0x445566});
  SaveBytes(folder.File("capitals.PNG"), png);
  SaveBytes(folder.File("mixed.pNg"), png);
  SaveBytes(folder.File("no extension"), png);
  SaveBytes(folder.File("png.bmp"), png);
  bool hasAlpha = true;
  for (const char* name : {"capitals.PNG", "mixed.pNg"}) {
    const Gdi::HBITMAP bitmap = LoadImageFileHandle(folder.File(name).c_str(), &hasAlpha);
    ASSERT_NE(nullptr, bitmap) << name;
    EXPECT_EQ(std::vector<std::uint32_t>{0xFF336699}, Pixels32(bitmap));
    EXPECT_FALSE(hasAlpha);
    Gdi::DeleteObject(bitmap);
  }
  // Files without a dot, or with another extension, are bitmap files.
  EXPECT_EQ(nullptr, LoadImageFileHandle(folder.File("no extension").c_str()));
  EXPECT_EQ(nullptr, LoadImageFileHandle(folder.File("png.bmp").c_str()));
  const Gdi::HBITMAP bitmap = LoadImageFileHandle(folder.File("picture.bmp").c_str(), &hasAlpha);
  ASSERT_NE(nullptr, bitmap);
  EXPECT_EQ(std::vector<std::uint32_t>{0xFF445566}, Pixels32(bitmap));
  Gdi::DeleteObject(bitmap);
  // No path: null, and the flag is not touched.
  hasAlpha = true;
  EXPECT_EQ(nullptr, LoadImageFileHandle(nullptr, &hasAlpha));
  EXPECT_EQ(nullptr, LoadImageFileHandle("", &hasAlpha));
  EXPECT_TRUE(hasAlpha);
}

// A picture that a skin names is read only from a regular file: a FIFO that
// no program writes would stop the editor, a device would never end.
TEST(PngLoading, PictureFilesThatAreNotRegularAreRefusedWithoutWaiting) {
  CTempDir folder;
  const CUnwrittenFifo png(folder.File("pipe.png"));
  const CUnwrittenFifo bmp(folder.File("pipe.bmp"));
  std::filesystem::create_directory(folder.File("folder.png"));
  const struct {
    std::string path;
    const char* error;
  } cases[] = {
      {png.Path(), "cannot open the file: it is not a regular file (a pipe, a device or a socket)"},
      {"/dev/zero", "cannot open the file: it is not a regular file (a pipe, a device or a socket)"},
      {folder.File("folder.png"), "cannot open the file: it is a folder"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.path);
    Orrin::Core::CCharString error;
    EXPECT_EQ(nullptr, LoadPngFileHandle(test.path.c_str(), nullptr, &error));
    EXPECT_STREQ(test.error, error.GetString());
  }
  EXPECT_EQ(nullptr, LoadImageFileHandle(bmp.Path().c_str()));
  EXPECT_EQ(nullptr, LoadImageFileHandle("/dev/zero"));
  EXPECT_FALSE(png.ReleasedAReader());
  EXPECT_FALSE(bmp.ReleasedAReader());
}

// Within a limit of decoded bytes: a PNG is refused after its header, a
// bitmap file before it is read when the file alone is larger than the limit
// (with its headers), else after it is read; each with the bytes it would
// take.
TEST(PngLoading, PicturesBeyondALimitAreRefused) {
  CTempDir folder;
  SaveBytes(folder.File("ten.png"), WriteRgbaPng(10, 10, std::vector<std::uint32_t>(100, 0xFF102030)));
  WriteBmp(folder.File("ten.bmp"), 10, 10, 24, std::vector<std::uint32_t>(100, 0x102030)); // 374 bytes
  WriteBmp(folder.File("big.bmp"), 40, 40, 24, std::vector<std::uint32_t>(1600, 0x102030)); // 4854 bytes
  const struct {
    const char* file;
    std::size_t maxBytes;
    bool loaded;
    std::size_t bytes;
  } cases[] = {{"ten.png", 400, true, 400}, {"ten.png", 399, false, 400},  {"ten.bmp", 400, true, 400},
               {"ten.bmp", 399, false, 400}, {"big.bmp", 6400, true, 6400}, {"big.bmp", 2000, false, 4854}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " within " + std::to_string(c.maxBytes));
    const int bitmaps = Gdi::GetObjectsCount(Gdi::kObjBitmap);
    SPictureLimit limit;
    limit.maxBytes = c.maxBytes;
    bool hasAlpha = true;
    const Gdi::HBITMAP bitmap = LoadImageFileHandle(folder.File(c.file).c_str(), &hasAlpha, limit);
    EXPECT_EQ(c.loaded, bitmap != nullptr);
    EXPECT_EQ(!c.loaded, limit.exceeded);
    EXPECT_EQ(c.bytes, limit.bytes);
    if (c.loaded) {
      EXPECT_FALSE(hasAlpha);
    }
    if (bitmap)
      Gdi::DeleteObject(bitmap);
    EXPECT_EQ(bitmaps, Gdi::GetObjectsCount(Gdi::kObjBitmap));
  }
}

TEST(PngLoading, FailuresReportTheColourTypesAlphaOnceTheHeaderWasRead) {
  CTempDir folder;
  bool hasAlpha = true;
  EXPECT_EQ(nullptr, LoadPngFileHandle(folder.File("missing.png").c_str(), &hasAlpha));
  EXPECT_FALSE(hasAlpha);
  // Cut in the middle of the image data.
  for (const bool alpha : {true, false}) {
    SPngDescription described;
    described.width = 16;
    described.height = 16;
    described.colorType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    std::mt19937 random(5);
    for (int y = 0; y < 16; ++y) {
      CBytes row(std::size_t(16 * (alpha ? 4 : 3)));
      for (std::uint8_t& b : row)
        b = std::uint8_t(random());
      described.rows.push_back(row);
    }
    std::vector<SChunk> chunks = Chunks(WritePng(described));
    SChunk* data = FindChunk(chunks, "IDAT");
    ASSERT_NE(nullptr, data);
    data->data.resize(data->data.size() / 2);
    const SLoaded loaded = Load(folder, Assemble(chunks));
    EXPECT_FALSE(loaded.loaded);
    EXPECT_EQ(alpha, loaded.hasAlpha);
    EXPECT_FALSE(loaded.error.empty());
  }
}

// A picture file that is there but cannot be read for a reason of the system
// (here: no descriptor left to open it with) is a drawing failure, said with
// its name; one that is absent, a folder or cut short is the skin's to report
// and none.
TEST(PngLoading, FilesThatCannotBeReadForAReasonOfTheSystemAreDrawingFailures) {
  CTempDir folder;
  const CBytes whole = WriteRgbaPng(8, 8, std::vector<std::uint32_t>(64, 0xFF102030));
  SaveBytes(folder.File("whole.png"), whole);
  SaveBytes(folder.File("cut.png"), CBytes(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2)));
  std::filesystem::create_directory(folder.File("folder.png"));
  const struct {
    const char* file;
    bool noDescriptors;
    std::uint64_t failures;
  } cases[] = {{"missing.png", false, 0}, {"folder.png", false, 0}, {"cut.png", false, 0},
               {"whole.png", true, 1}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.file);
    const std::uint64_t before = Gdi::GetDrawingFailureCount();
    Orrin::Core::CCharString error;
    Gdi::HBITMAP bitmap = nullptr;
    rlimit saved{};
    if (test.noDescriptors) {
      getrlimit(RLIMIT_NOFILE, &saved);
      rlimit none = saved;
      none.rlim_cur = 0;
      setrlimit(RLIMIT_NOFILE, &none);
    }
    bitmap = LoadPngFileHandle(folder.File(test.file).c_str(), nullptr, &error);
    if (test.noDescriptors)
      setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_STRNE(error.GetString(), "");
    EXPECT_EQ(Gdi::GetDrawingFailureCount() - before, test.failures);
  }
  // The file itself is whole.
  const SLoaded loaded = Load(folder, whole);
  EXPECT_TRUE(loaded.loaded) << loaded.error;
}

// ---- Hostile files ----

// A small valid file to damage: 7 x 5 pixels with alpha.
CBytes SmallPng() {
  std::vector<std::uint32_t> pixels;
  for (int i = 0; i < 35; ++i)
    pixels.push_back(std::uint32_t(i * 7) << 24 | std::uint32_t(i * 123457));
  return WriteRgbaPng(7, 5, pixels);
}

CBytes WithHeader(std::uint32_t width, std::uint32_t height, int depth, int colorType, int interlace = 0) {
  std::vector<SChunk> chunks = Chunks(SmallPng());
  CBytes& header = FindChunk(chunks, "IHDR")->data;
  header.clear();
  AppendBig32(header, width);
  AppendBig32(header, height);
  header.insert(header.end(), {std::uint8_t(depth), std::uint8_t(colorType), 0, 0, std::uint8_t(interlace)});
  return Assemble(chunks);
}

// Refused without a crash, and without a bitmap left behind.
void ExpectRefused(const CTempDir& folder, const CBytes& file, const std::string& what) {
  SCOPED_TRACE(what);
  const int bitmaps = Gdi::GetObjectsCount(Gdi::kObjBitmap);
  const SLoaded loaded = Load(folder, file);
  EXPECT_FALSE(loaded.loaded);
  EXPECT_FALSE(loaded.error.empty());
  EXPECT_EQ(bitmaps, Gdi::GetObjectsCount(Gdi::kObjBitmap));
}

TEST(HostilePngFiles, EveryTruncationIsRefused) {
  CTempDir folder;
  const CBytes file = SmallPng();
  const std::vector<SChunk> chunks = Chunks(file);
  // Everything up to the end of the image data is needed.
  const std::size_t needed = file.size() - 12; // all but IEND
  for (std::size_t length = 0; length < needed; ++length)
    ExpectRefused(folder, CBytes(file.begin(), file.begin() + std::ptrdiff_t(length)),
                  "cut at " + std::to_string(length));
  // Without its end chunk the picture is still whole.
  const SLoaded withoutEnd = Load(folder, CBytes(file.begin(), file.begin() + std::ptrdiff_t(needed)));
  EXPECT_TRUE(withoutEnd.loaded);
}

TEST(HostilePngFiles, DimensionsBeyondTheLimitsAreRefusedBeforeAnythingIsMade) {
  CTempDir folder;
  const struct {
    std::uint32_t width, height;
  } sizes[] = {{16385, 1}, {1, 16385}, {16384, 16384}, {8193, 8193}, {0x7FFFFFFF, 0x7FFFFFFF},
               {0x80000000u, 1}, {0xFFFFFFFFu, 1}, {0, 5}, {5, 0}};
  for (const auto& size : sizes) {
    for (const int colorType : {PNG_COLOR_TYPE_RGB_ALPHA, PNG_COLOR_TYPE_GRAY}) {
      ExpectRefused(folder, WithHeader(size.width, size.height, 8, colorType),
                    std::to_string(size.width) + " x " + std::to_string(size.height));
    }
  }
  // The largest accepted: the header is read, then the data is missing.
  EXPECT_EQ(std::size_t(16384) * 16384 * 4 > kMaxPngBytes, true);
  EXPECT_EQ(std::size_t(8192) * 8192 * 4, kMaxPngBytes);
}

TEST(HostilePngFiles, BadChecksumsOfCriticalChunksAreRefused) {
  CTempDir folder;
  for (const char* type : {"IHDR", "IDAT", "PLTE"}) {
    SPngDescription described;
    described.width = 4;
    described.colorType = PNG_COLOR_TYPE_PALETTE;
    described.palette = {{1, 2, 3}, {4, 5, 6}};
    described.rows = {Row({0, 1, 1, 0})};
    std::vector<SChunk> chunks = Chunks(WritePng(described));
    for (SChunk& chunk : chunks)
      chunk.crc = ChunkCrc(chunk) ^ (chunk.type == type ? 0x01000000u : 0u);
    ExpectRefused(folder, Assemble(chunks, true), type);
  }
  // A damaged ancillary chunk is left out and the picture loads.
  std::vector<SChunk> chunks = Chunks(SmallPng());
  SChunk text{"tEXt", CBytes{'k', 0, 'v'}, 0};
  text.crc = ChunkCrc(text) ^ 1u;
  for (SChunk& chunk : chunks)
    chunk.crc = ChunkCrc(chunk);
  chunks.insert(chunks.begin() + 1, text);
  EXPECT_TRUE(Load(folder, Assemble(chunks, true)).loaded);
}

TEST(HostilePngFiles, PaletteTricks) {
  CTempDir folder;
  const auto palettePng = [](std::vector<png_color> palette, CBytes row, int depth = 8) {
    SPngDescription described;
    described.width = int(row.size()) * (8 / depth);
    described.colorType = PNG_COLOR_TYPE_PALETTE;
    described.depth = depth;
    described.palette = std::move(palette);
    described.rows = {std::move(row)};
    return Chunks(WritePng(described));
  };
  // No palette at all.
  std::vector<SChunk> chunks = palettePng({{1, 2, 3}, {4, 5, 6}}, Row({0, 1}));
  std::erase_if(chunks, [](const SChunk& c) { return c.type == "PLTE"; });
  ExpectRefused(folder, Assemble(chunks), "no palette");
  // More entries than a byte can index, and a length that is no multiple of 3.
  chunks = palettePng({{1, 2, 3}, {4, 5, 6}}, Row({0, 1}));
  FindChunk(chunks, "PLTE")->data.assign(3 * 300, 7);
  ExpectRefused(folder, Assemble(chunks), "300 entries");
  chunks = palettePng({{1, 2, 3}, {4, 5, 6}}, Row({0, 1}));
  FindChunk(chunks, "PLTE")->data.resize(5);
  ExpectRefused(folder, Assemble(chunks), "a palette of 5 bytes");
  // More entries than the depth can index, indexes beyond the palette, and a
  // transparency chunk longer than the palette: no crash, whatever comes out.
  chunks = palettePng({{1, 2, 3}, {4, 5, 6}}, Row({0x1B}), 2);
  FindChunk(chunks, "PLTE")->data.assign(3 * 5, 9);
  Load(folder, Assemble(chunks));
  chunks = palettePng({{1, 2, 3}, {4, 5, 6}}, Row({0, 1, 1, 1, 1}));
  FindChunk(chunks, "IDAT")->data = Deflate(Row({0, 0, 1, 2, 200, 255}));
  chunks.insert(chunks.begin() + 2, SChunk{"tRNS", CBytes(40, 0x80), 0});
  const SLoaded loaded = Load(folder, Assemble(chunks));
  if (loaded.loaded) {
    ASSERT_EQ(5u, loaded.pixels.size());
    EXPECT_EQ(0x01u, loaded.pixels[0] >> 16 & 0xFF);
  }
  // A palette in a grey picture, a palette after the data.
  chunks = Chunks(WritePng([] {
    SPngDescription described;
    described.colorType = PNG_COLOR_TYPE_GRAY;
    described.rows = {Row({5})};
    return described;
  }()));
  chunks.insert(chunks.begin() + 1, SChunk{"PLTE", CBytes{1, 2, 3}, 0});
  Load(folder, Assemble(chunks));
  chunks = palettePng({{1, 2, 3}, {4, 5, 6}}, Row({0, 1}));
  SChunk palette = *FindChunk(chunks, "PLTE");
  std::erase_if(chunks, [](const SChunk& c) { return c.type == "PLTE"; });
  chunks.insert(chunks.end() - 1, palette);
  ExpectRefused(folder, Assemble(chunks), "palette after the data");
}

TEST(HostilePngFiles, BadHeadersAndDataAreRefused) {
  CTempDir folder;
  ExpectRefused(folder, WithHeader(7, 5, 3, PNG_COLOR_TYPE_RGB), "depth 3");
  ExpectRefused(folder, WithHeader(7, 5, 8, 5), "colour type 5");
  ExpectRefused(folder, WithHeader(7, 5, 16, PNG_COLOR_TYPE_PALETTE), "16-bit palette");
  ExpectRefused(folder, WithHeader(7, 5, 8, PNG_COLOR_TYPE_RGB_ALPHA, 2), "interlace method 2");
  ExpectRefused(folder, CBytes{'G', 'I', 'F', '8', '9', 'a'}, "another format");
  std::vector<SChunk> chunks = Chunks(SmallPng());
  FindChunk(chunks, "IDAT")->data = CBytes(64, 0xAB);
  ExpectRefused(folder, Assemble(chunks), "data that is not deflated");
  // Too little data once inflated.
  chunks = Chunks(SmallPng());
  FindChunk(chunks, "IDAT")->data = Deflate(CBytes(10, 0));
  ExpectRefused(folder, Assemble(chunks), "too little data");
  // A bad filter type byte.
  chunks = Chunks(SmallPng());
  FindChunk(chunks, "IDAT")->data = Deflate(CBytes(5 * (1 + 7 * 4), 9));
  ExpectRefused(folder, Assemble(chunks), "filter 9");
  // A chunk length beyond the file.
  CBytes file = SmallPng();
  file[33] = 0x7F; // the first chunk after IHDR
  ExpectRefused(folder, file, "huge chunk length");
  // Compressed text that inflates beyond the limit of ancillary chunks.
  chunks = Chunks(SmallPng());
  SChunk text{"zTXt", CBytes{'k', 0, 0}, 0};
  const CBytes bomb = Deflate(CBytes(std::size_t(16) << 20, 'x'));
  text.data.insert(text.data.end(), bomb.begin(), bomb.end());
  chunks.insert(chunks.begin() + 1, text);
  EXPECT_TRUE(Load(folder, Assemble(chunks)).loaded); // the text is dropped, the picture stays
}

// Random damage, with the checksums made right again so that it reaches the
// decoder: no crash, no bitmap left behind after a refusal.
TEST(HostilePngFiles, RandomDamageIsSurvived) {
  CTempDir folder;
  const CBytes file = SmallPng();
  const std::vector<SChunk> chunks = Chunks(file);
  std::mt19937 random(20);
  const int bitmaps = Gdi::GetObjectsCount(Gdi::kObjBitmap);
  int refused = 0;
  for (int round = 0; round < 600; ++round) {
    std::vector<SChunk> damaged = chunks;
    const int changes = 1 + int(random() % 4);
    for (int i = 0; i < changes; ++i) {
      SChunk& chunk = damaged[random() % damaged.size()];
      if (chunk.data.empty())
        continue;
      chunk.data[random() % chunk.data.size()] = std::uint8_t(random());
    }
    const SLoaded loaded = Load(folder, Assemble(damaged));
    refused += !loaded.loaded;
    if (loaded.loaded) {
      EXPECT_EQ(std::size_t(7 * 5), loaded.pixels.size());
    }
    EXPECT_EQ(bitmaps, Gdi::GetObjectsCount(Gdi::kObjBitmap));
  }
  EXPECT_GT(refused, 100);
}

} // namespace
