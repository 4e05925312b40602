// The bitmap file reader: the depths it reads, and hostile files it refuses.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "GdiTestSupport.h"
#include "TempDir.h"
#include "platform/graphics/BmpReader.h"

namespace {

using namespace Orrin::Platform;
using namespace OrrinTest;

using TBytes = std::vector<std::uint8_t>;

// Writes the low 16 bits, low byte first as in the file format, over bytes that must already
// exist. The value 0x4142 at offset 0 therefore stores "BA", a wrong signature.
void Put16(TBytes& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = std::uint8_t(value);
  bytes[at + 1] = std::uint8_t(value >> 8);
}

// The same for 32 bits; negative numbers converted to unsigned are stored in two's complement.
void Put32(TBytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// A file of width x height at the depth, its pixel rows given top row first
// (already padded), stored bottom-up unless topDown.
struct SFile {
  int width = 2;
  int height = 2;
  int bits = 24;
  std::vector<SRGBQuad> palette;
  // Build takes one entry per unit of height and does not add the padding itself.
  std::vector<TBytes> rows; // top row first
  bool topDown = false;
  // A larger value leaves zeros after the first 40 bytes, which a test can patch.
  std::uint32_t headerSize = 40;

  // Lays out the 14-byte file header, the info header, the palette and then the rows. FourBit
  // gives a pixel offset of 14 + 40 + 12 = 66 and a file of 70 bytes.
  TBytes Build() const {
    const std::size_t paletteBytes = 4 * palette.size();
    const std::size_t offset = 14 + headerSize + paletteBytes;
    // Starts out as zeros, so fields not set below, such as the compression at offset 30, are 0.
    TBytes bytes(offset);
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 10, std::uint32_t(offset));
    Put32(bytes, 14, headerSize);
    Put32(bytes, 18, std::uint32_t(width));
    // A negative height is how the format marks rows stored top first.
    Put32(bytes, 22, std::uint32_t(topDown ? -height : height));
    Put16(bytes, 26, 1);
    Put16(bytes, 28, std::uint32_t(bits));
    Put32(bytes, 46, std::uint32_t(palette.size()));
    for (std::size_t i = 0; i < palette.size(); ++i) {
      bytes[14 + headerSize + 4 * i] = palette[i].blue;
      bytes[14 + headerSize + 4 * i + 1] = palette[i].green;
      bytes[14 + headerSize + 4 * i + 2] = palette[i].red;
    }
    for (int i = 0; i < height; ++i) {
      // The rows field is always top row first, so a bottom-up file takes them from the end.
      const TBytes& row = rows[std::size_t(topDown ? i : height - 1 - i)];
      bytes.insert(bytes.end(), row.begin(), row.end());
    }
    // Written last, when the rows have been added and the size is known.
    Put32(bytes, 2, std::uint32_t(bytes.size()));
    return bytes;
  }
};

SFile TwentyFourBit() {
  SFile file;
  // Pixels are blue, green, red; two of them take 6 bytes, padded to 8.
  file.rows = {{0, 0, 255, 0, 255, 0, 0, 0}, {255, 0, 0, 255, 255, 255, 0, 0}}; // red green / blue white
  return file;
}

SFile FourBit() {
  SFile file;
  file.width = 3;
  file.height = 1;
  file.bits = 4;
  file.palette = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}};
  // The left pixel is in the high half of the byte, so 0x12 holds indexes 1 and 2. Three pixels
  // need 12 bits, and the row is padded to 4 bytes.
  file.rows = {{0x12, 0x00, 0, 0}}; // indexes 1, 2, 0
  return file;
}

bool Read(const TBytes& bytes, SBmpImage& image, std::string* error = nullptr) {
  return ReadBmp(bytes.data(), bytes.size(), image, error);
}

TEST(BmpReader, TwentyFourBitsBottomUpAndTopDown) {
  // Both ways of storing the picture must give the same image, so the same checks serve both.
  for (const bool topDown : {false, true}) {
    SFile file = TwentyFourBit();
    file.topDown = topDown;
    SBmpImage image;
    ASSERT_TRUE(Read(file.Build(), image));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.bitsPerPixel, 24);
    // Rows are kept bottom-up: the first stored row is the bottom one (blue).
    EXPECT_EQ(image.pixels[0], 255);
    // The second stored row begins at byte 8, and red is the third byte of its first pixel.
    EXPECT_EQ(image.pixels[8 + 2], 255); // top row, red
  }
}

TEST(BmpReader, IndexedFilesKeepTheirPalettes) {
  SBmpImage image;
  ASSERT_TRUE(Read(FourBit().Build(), image));
  EXPECT_EQ(image.bitsPerPixel, 8); // 4-bit files become 8-bit
  ASSERT_EQ(image.palette.size(), 3u);
  EXPECT_EQ(image.palette[1].red, 255);
  EXPECT_EQ(image.pixels[0], 1);
  EXPECT_EQ(image.pixels[1], 2);
  EXPECT_EQ(image.pixels[2], 0);

  SFile mono;
  mono.width = 9;
  mono.height = 1;
  mono.bits = 1;
  mono.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  // Nine pixels need a second byte: A0 sets pixels 0 and 2, and 80 sets pixel 8.
  mono.rows = {{0xA0, 0x80, 0, 0}};
  ASSERT_TRUE(Read(mono.Build(), image));
  EXPECT_EQ(image.bitsPerPixel, 1);
  EXPECT_EQ(image.pixels[0], 0xA0);

  // No palette count: the full palette of the depth is read.
  SFile eight;
  eight.width = 1;
  eight.height = 1;
  eight.bits = 8;
  eight.palette.assign(256, SRGBQuad{1, 2, 3, 0});
  eight.rows = {{7, 0, 0, 0}};
  TBytes bytes = eight.Build();
  // Clears the count Build wrote, while the 256 entries stay in the file.
  Put32(bytes, 46, 0);
  ASSERT_TRUE(Read(bytes, image));
  EXPECT_EQ(image.palette.size(), 256u);
}

TEST(BmpReader, ThirtyTwoBitsWithTheirAlphaAndTheUsualMasks) {
  SFile file;
  file.width = 1;
  file.height = 1;
  file.bits = 32;
  file.rows = {{0x10, 0x20, 0x30, 0x80}};
  SBmpImage image;
  ASSERT_TRUE(Read(file.Build(), image));
  EXPECT_EQ(image.pixels[3], 0x80);
  // A version 5 header with bit fields in the usual order reads the same.
  file.headerSize = 124;
  TBytes bytes = file.Build();
  // The value 3 announces bit fields; the masks for red, green and blue follow at offsets 54, 58
  // and 62, which lie inside the larger header.
  Put32(bytes, 30, 3);
  Put32(bytes, 54, 0x00FF0000);
  Put32(bytes, 58, 0x0000FF00);
  Put32(bytes, 62, 0x000000FF);
  ASSERT_TRUE(Read(bytes, image));
  EXPECT_EQ(image.pixels[0], 0x10);
  // Red and green now share a mask, which does not match the byte order the reader keeps.
  Put32(bytes, 54, 0x0000FF00); // other masks
  EXPECT_FALSE(Read(bytes, image));
}

TEST(BmpReader, LoadImageMakesASection) {
  CTempDir temp;
  const std::string path = temp.File("picture.bmp");
  const TBytes bytes = TwentyFourBit().Build();
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // LoadImage opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  const HBITMAP bitmap = LoadImage(nullptr, path.c_str(), kImageBitmap, 0, 0,
                                   kLrLoadFromFile | kLrDefaultSize | kLrCreateDibSection);
  ASSERT_NE(bitmap, nullptr);
  const SPicture picture = CaptureBitmap(bitmap);
  ASSERT_EQ(picture.width, 2);
  EXPECT_EQ(picture.At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(picture.At(1, 0), 0xFF00FF00u);
  EXPECT_EQ(picture.At(0, 1), 0xFF0000FFu);
  EXPECT_EQ(picture.At(1, 1), 0xFFFFFFFFu);
  DeleteObject(bitmap);

  const TBytes indexed = FourBit().Build();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(indexed.data()), std::streamsize(indexed.size()));
  const HBITMAP eight = LoadImage(nullptr, path.c_str(), kImageBitmap, 0, 0, kLrLoadFromFile);
  SBitmap description;
  ASSERT_TRUE(GetObject(eight, description));
  EXPECT_EQ(description.bitsPixel, 8);
  // Pixel 1 has index 2, which is green in the file's palette.
  EXPECT_EQ(CaptureBitmap(eight).At(1, 0), 0xFF00FF00u);
  DeleteObject(eight);

  EXPECT_EQ(LoadImage(nullptr, temp.File("missing.bmp").c_str(), kImageBitmap, 0, 0, kLrLoadFromFile), nullptr);
  // The path still names a readable file, so it is the missing flag that makes this fail.
  EXPECT_EQ(LoadImage(nullptr, path.c_str(), kImageBitmap, 0, 0, 0), nullptr); // only from files
  EXPECT_EQ(LoadImage(nullptr, nullptr, kImageBitmap, 0, 0, kLrLoadFromFile), nullptr);
}

TEST(BmpReader, EveryTruncationIsRefused) {
  for (const SFile& file : {TwentyFourBit(), FourBit()}) {
    const TBytes bytes = file.Build();
    SBmpImage image;
    // Tries each length from empty to one byte short. The last ones lack only row padding and are
    // refused too.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
      const TBytes cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
      EXPECT_FALSE(Read(cut, image)) << size;
    }
    // The uncut file must still be read, or the loop would also pass with a reader that refuses
    // everything.
    EXPECT_TRUE(Read(bytes, image));
  }
  SBmpImage image;
  EXPECT_FALSE(ReadBmp(nullptr, 100, image, nullptr));
}

TEST(BmpReader, HostileHeadersAreRefused) {
  struct SCase {
    const char* what;
    std::size_t at;
    int size; // 2 or 4 bytes
    std::uint32_t value;
  };
  // Each case overwrites one field of the 4-bit file. Seventeen colours are one more than 4 bits
  // can index, the palette fills bytes 54 to 65 so an offset of 58 falls into it, and 0x80000000
  // is the one height whose sign cannot be flipped in 32 bits.
  const SCase cases[] = {
      {"signature", 0, 2, 0x4142},
      {"header size", 14, 4, 12},
      {"header size huge", 14, 4, 0xFFFFFFF0},
      {"zero width", 18, 4, 0},
      {"negative width", 18, 4, 0xFFFFFFFF},
      {"huge width", 18, 4, 0x7FFFFFFF},
      {"width above the cap", 18, 4, kMaxBitmapDimension + 1},
      {"zero height", 22, 4, 0},
      {"most negative height", 22, 4, 0x80000000},
      {"huge height", 22, 4, 0x7FFFFFFF},
      {"planes", 26, 2, 2},
      {"depth 0", 28, 2, 0},
      {"depth 16", 28, 2, 16},
      {"depth 64", 28, 2, 64},
      {"compression", 30, 4, 1},
      {"palette count above the depth", 46, 4, 17},
      {"palette count huge", 46, 4, 0xFFFFFFFF},
      {"pixel offset beyond the file", 10, 4, 0x7FFFFFF0},
      {"pixel offset at the end", 10, 4, 0xFFFFFFFF},
      {"pixel offset inside the palette", 10, 4, 14 + 40 + 4},
      {"pixel offset inside the header", 10, 4, 20},
  };
  for (const SCase& c : cases) {
    // Built anew for each case, so that a refusal comes from this one field.
    TBytes bytes = FourBit().Build();
    if (c.size == 2)
      Put16(bytes, c.at, c.value);
    else
      Put32(bytes, c.at, c.value);
    SBmpImage image;
    std::string error;
    EXPECT_FALSE(Read(bytes, image, &error)) << c.what;
    // A refusal has to come with a message as well.
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // Dimensions whose pixels the file cannot hold.
  TBytes bytes = TwentyFourBit().Build();
  // Both sides are at the cap and not above it, so the refusal has to come from comparing the
  // pixel size with the 70 bytes present.
  Put32(bytes, 18, kMaxBitmapDimension);
  Put32(bytes, 22, kMaxBitmapDimension);
  SBmpImage image;
  EXPECT_FALSE(Read(bytes, image));
}

TEST(BmpReader, RandomDamageNeverBreaksTheReader) {
  // A fixed seed repeats the same damage in each run, so a failure can be reproduced.
  std::mt19937 random(1234);
  const TBytes originals[] = {TwentyFourBit().Build(), FourBit().Build()};
  int accepted = 0;
  for (int round = 0; round < 4000; ++round) {
    TBytes bytes = originals[round % 2];
    const int changes = 1 + int(random() % 4);
    for (int i = 0; i < changes; ++i) {
      // Mostly the headers, where the sizes and offsets are.
      const std::size_t at = random() % std::min<std::size_t>(bytes.size(), 70);
      bytes[at] = std::uint8_t(random());
    }
    // About a quarter of the files are shortened as well, by at least one byte and possibly to
    // nothing.
    if (random() % 4 == 0)
      bytes.resize(random() % bytes.size());
    SBmpImage image;
    if (Read(bytes, image)) {
      ++accepted;
      // Whatever was accepted must have exactly the padded rows its own header fields imply: a
      // width of 3 at 8 bits gives (24 + 31) / 32 * 4 = 4 bytes per row.
      const std::size_t row = std::size_t((image.width * image.bitsPerPixel + 31) / 32 * 4);
      EXPECT_EQ(image.pixels.size(), row * std::size_t(image.height));
    }
  }
  // If each damaged file were refused, the size check above would not have run at all.
  EXPECT_GT(accepted, 0);
}

} // namespace
