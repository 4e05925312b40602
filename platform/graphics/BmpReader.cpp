/*
 * Turns the bytes of a bitmap file into an SBmpImage. ReadBmpFile loads the whole file into memory
 * and passes it to ReadBmp, which does the parsing. ReadBmp works front to back: signature and
 * header size, header fields, channel masks, palette, then pixel rows, and each stage relies on
 * the range checks made before it. The image is written after the last check has passed, so a
 * refused file leaves the caller's image as it was.
 */
#include "platform/graphics/BmpReader.h"

#include "platform/FileCalls.h"
#include "platform/Shell.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace Orrin::Platform {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kBitfields = 3;

// Little-endian reads that never leave the data.
class CReader {
public:
  CReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

  // Compares by subtraction because offset + length could wrap around; the first test keeps m_size
  // - offset from going below zero.
  bool Has(std::uint64_t offset, std::uint64_t length) const {
    return offset <= m_size && length <= m_size - offset;
  }
  // Does no range check itself, like the other accessors: the caller must have covered these bytes
  // with Has first.
  std::uint32_t U32(std::uint64_t offset) const {
    return std::uint32_t(m_data[offset]) | std::uint32_t(m_data[offset + 1]) << 8 |
           std::uint32_t(m_data[offset + 2]) << 16 | std::uint32_t(m_data[offset + 3]) << 24;
  }
  std::int32_t I32(std::uint64_t offset) const { return std::int32_t(U32(offset)); }
  std::uint16_t U16(std::uint64_t offset) const {
    return std::uint16_t(m_data[offset] | m_data[offset + 1] << 8);
  }
  const std::uint8_t* At(std::uint64_t offset) const { return m_data + offset; }

private:
  const std::uint8_t* m_data;
  std::size_t m_size;
};

// Returns false in every case, so a caller can set the message and leave in one statement; error
// may be null.
bool Fail(std::string* error, const char* message) {
  if (error)
    *error = message;
  return false;
}

// Rounds a row up to whole 32-bit units. Three pixels of 24 bits are 72 bits: (72 + 31) / 32 = 3
// units, so 12 bytes.
std::uint64_t RowBytes(std::uint64_t width, unsigned bits) { return (width * bits + 31) / 32 * 4; }

} // namespace

bool ReadBmp(const std::uint8_t* data, std::size_t size, SBmpImage& image, std::string* error) {
  // Null data counts as size 0, so the first Has fails before data[0] is touched.
  const CReader file(data, data ? size : 0);
  if (!file.Has(0, kFileHeaderSize + 4) || data[0] != 'B' || data[1] != 'M')
    return Fail(error, "not a bitmap file");
  const std::uint32_t pixelOffset = file.U32(10);
  const std::uint32_t headerSize = file.U32(kFileHeaderSize);
  // The smallest size let through is 40, so the check below covers at least 54 bytes and with them
  // the fixed fields, which end at offset 50.
  if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
    return Fail(error, "unsupported bitmap header");
  if (!file.Has(kFileHeaderSize, headerSize))
    return Fail(error, "truncated bitmap header");

  const std::int32_t width = file.I32(18);
  const std::int32_t rawHeight = file.I32(22);
  const std::uint16_t planes = file.U16(26);
  const std::uint16_t bits = file.U16(28);
  const std::uint32_t compression = file.U32(30);
  const std::uint32_t colorsUsed = file.U32(46);
  if (width < 1 || width > kMaxBitmapDimension || rawHeight == 0 || rawHeight < -kMaxBitmapDimension ||
      rawHeight > kMaxBitmapDimension)
    return Fail(error, "bad bitmap size");
  if (planes != 1)
    return Fail(error, "bad plane count");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    return Fail(error, "unsupported bit depth");

  std::uint64_t paletteOffset = std::uint64_t(kFileHeaderSize) + headerSize;
  if (compression == kBitfields) {
    // Only the usual 8-bit channel masks of 32-bit pictures: the same layout
    // as an uncompressed one.
    std::uint64_t maskOffset = kFileHeaderSize + 40;
    // With a 40-byte header the masks follow it and push the palette back by 12 bytes. The longer
    // headers hold them inside, at the same offset 54.
    if (headerSize == 40) {
      if (!file.Has(maskOffset, 12))
        return Fail(error, "truncated colour masks");
      paletteOffset += 12;
    }
    if (bits != 32 || file.U32(maskOffset) != 0x00FF0000 || file.U32(maskOffset + 4) != 0x0000FF00 ||
        file.U32(maskOffset + 8) != 0x000000FF)
      return Fail(error, "unsupported colour masks");
  } else if (compression != 0) {
    return Fail(error, "compressed bitmaps are not supported");
  }

  std::uint32_t paletteCount = 0;
  if (bits <= 8) {
    const std::uint32_t maximum = 1u << bits;
    if (colorsUsed > maximum)
      return Fail(error, "bad palette count");
    // Zero colours used means a full palette, such as 256 entries for 8 bits.
    paletteCount = colorsUsed == 0 ? maximum : colorsUsed;
  }
  // With a 40-byte header and 256 colours the palette ends at 54 + 1024 = 1078, and the pixels may
  // not start before that.
  const std::uint64_t paletteEnd = paletteOffset + 4 * std::uint64_t(paletteCount);
  if (pixelOffset < paletteEnd || !file.Has(paletteOffset, paletteEnd - paletteOffset))
    return Fail(error, "bad palette or pixel offset");

  const std::uint64_t height = rawHeight < 0 ? std::uint64_t(-std::int64_t(rawHeight)) : std::uint64_t(rawHeight);
  const std::uint64_t sourceRow = RowBytes(std::uint64_t(width), bits);
  if (!file.Has(pixelOffset, sourceRow * height))
    return Fail(error, "truncated pixel data");

  const unsigned targetBits = bits == 4 ? 8 : bits;
  const std::uint64_t targetRow = RowBytes(std::uint64_t(width), targetBits);
  image.width = width;
  image.height = int(height);
  image.bitsPerPixel = int(targetBits);
  image.palette.resize(paletteCount);
  for (std::uint32_t i = 0; i < paletteCount; ++i) {
    const std::uint8_t* entry = file.At(paletteOffset + 4 * std::uint64_t(i));
    image.palette[i] = {entry[0], entry[1], entry[2], 0};
  }
  image.pixels.assign(targetRow * height, 0);
  for (std::uint64_t row = 0; row < height; ++row) {
    // Rows are kept bottom-up: a top-down file's first row is the top one.
    const std::uint64_t targetIndex = rawHeight < 0 ? height - 1 - row : row;
    const std::uint8_t* source = file.At(pixelOffset + row * sourceRow);
    std::uint8_t* target = image.pixels.data() + targetIndex * targetRow;
    if (bits == 4) {
      // The high half of a byte is the left pixel: 0x3A gives 3, then 10.
      for (std::int32_t x = 0; x < width; ++x)
        target[x] = std::uint8_t(x % 2 == 0 ? source[x / 2] >> 4 : source[x / 2] & 0x0F);
    } else {
      // The depth is unchanged here, so source and target rows have the same length, padding
      // included.
      std::memcpy(target, source, std::size_t(targetRow));
    }
  }
  return true;
}

bool ReadBmpFile(const char* path, SBmpImage& image, std::string* error) {
  if (!path || !*path)
    return Fail(error, "no file name");
  const std::unique_ptr<std::FILE, decltype(&CloseStream)> file(OpenRegularFileStream(path), &CloseStream);
  if (!file)
    return Fail(error, ("cannot open the file: " + DescribeFileError(errno)).c_str());
  if (std::fseek(file.get(), 0, SEEK_END) != 0)
    return Fail(error, "cannot read the file");
  const long size = std::ftell(file.get());
  // The size is checked before memory is reserved for it, and the stream must go back to the start
  // because the measuring left it at the end.
  if (size < 0 || size > kMaxBmpFileSize || std::fseek(file.get(), 0, SEEK_SET) != 0)
    return Fail(error, size > kMaxBmpFileSize ? "file too large" : "cannot read the file");
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  if (!data.empty() && ReadStream(file.get(), data.data(), data.size()) != data.size())
    return Fail(error, "cannot read the file");
  return ReadBmp(data.data(), data.size(), image, error);
}

} // namespace Orrin::Platform
