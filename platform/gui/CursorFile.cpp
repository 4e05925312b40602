/*
 * Decodes the bytes of a Windows cursor file into one image of 32-bit ARGB pixels, rows top-down,
 * with its hot spot. ReadCursorFile checks the directory, picks one entry and hands that entry's
 * bytes to ReadPng or ReadBitmap, depending on whether they open with the PNG signature. Both
 * readers bound the image by kMaxCursorSide and report failure as false plus a short error text.
 * Input is untrusted in length, so offsets are compared with the buffer size before bytes are read
 * through them.
 */
#include "platform/gui/detail/CursorFile.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "platform/gui/detail/PngHandlers.h"

namespace Orrin::Platform::Detail {

namespace {

constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr int kMaxImages = 64;

// Both helpers assemble little-endian values byte by byte, so the data needs no alignment and the
// host's byte order does not matter: 02 01 reads as 0x0102.
std::uint16_t Read16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t Read32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

// The read position libpng gets through its io pointer; offset stays at or below size, which
// ReadPngBytes relies on when it subtracts.
struct SPngSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t offset;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<SPngSource*>(png_get_io_ptr(png));
  // Comparing with the remainder avoids an overflow in offset + count. png_error does not return,
  // so the copy below runs only when enough bytes are left.
  if (count > source->size - source->offset)
    png_error(png, "truncated image");
  std::memcpy(out, source->data + source->offset, count);
  source->offset += count;
}

bool ReadPng(const std::uint8_t* data, std::size_t size, SCursorImage& image, std::string& error) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) {
    error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  SPngSource source{data, size, 0};
  std::vector<png_bytep> rows;
  std::vector<std::uint8_t> rgba;
  // Errors raised by the libpng calls further down come back to this point, so one branch cleans
  // up both for them and for a failed info struct.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    error = "bad PNG image";
    return false;
  }
  // The limits have to be in place before png_read_info, so that an oversized header is refused
  // before any pixel buffer is sized from it.
  png_set_user_limits(png, kMaxCursorSide, kMaxCursorSide);
  png_set_read_fn(png, &source, ReadPngBytes);
  png_read_info(png, info);
  // These transformations bring every PNG colour type to 8-bit RGBA: palettes and low-depth greys
  // are expanded, 16-bit samples cut to 8, grey becomes RGB, and images without alpha get an
  // opaque 0xFF.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Makes the info struct describe the transformed rows; without it the row size checked below
  // would still be that of the stored format.
  png_read_update_info(png, info);
  const int width = int(png_get_image_width(png, info));
  const int height = int(png_get_image_height(png, info));
  // The buffer is laid out at four bytes a pixel, so any other row size would make libpng write
  // past the rows.
  if (png_get_rowbytes(png, info) != std::size_t(width) * 4)
    png_error(png, "unexpected row size");
  rgba.resize(std::size_t(width) * std::size_t(height) * 4);
  rows.resize(std::size_t(height));
  for (int y = 0; y < height; ++y)
    rows[std::size_t(y)] = rgba.data() + std::size_t(y) * std::size_t(width) * 4;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  image.width = width;
  image.height = height;
  image.pixels.resize(std::size_t(width) * std::size_t(height));
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint8_t* p = &rgba[i * 4];
    // Reorders R, G, B, A bytes into 0xAARRGGBB: 10 20 30 FF becomes 0xFF102030.
    image.pixels[i] = (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
  }
  return true;
}

// Reads a headerless-file bitmap (DIB): header, palette, colour rows, then a 1-bit mask.
// Transparency comes from the alpha bytes of a 32-bit image if any is non-zero, otherwise from the
// mask.
bool ReadBitmap(const std::uint8_t* data, std::size_t size, SCursorImage& image, std::string& error) {
  if (size < 40) {
    error = "truncated image header";
    return false;
  }
  const std::uint32_t headerSize = Read32(data);
  const std::int32_t width = std::int32_t(Read32(data + 4));
  const std::int32_t doubledHeight = std::int32_t(Read32(data + 8));
  const std::uint16_t planes = Read16(data + 12);
  const std::uint16_t bits = Read16(data + 14);
  const std::uint32_t compression = Read32(data + 16);
  std::uint32_t colours = Read32(data + 32);
  if (headerSize < 40 || headerSize > size) {
    error = "bad image header size";
    return false;
  }
  // The stored height counts colour and mask rows together, so a 32-pixel cursor says 64; an odd,
  // zero or negative value is refused.
  if (width <= 0 || width > kMaxCursorSide || doubledHeight <= 0 || doubledHeight % 2 != 0 ||
      doubledHeight / 2 > kMaxCursorSide) {
    error = "bad image size";
    return false;
  }
  if (planes != 1 || compression != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
    error = "unsupported image format";
    return false;
  }
  const int height = doubledHeight / 2;
  if (bits <= 8) {
    // A palette count of 0 means the full palette, 16 colours at 4 bits; a larger count than the
    // index can address is refused.
    const std::uint32_t most = 1u << bits;
    if (colours == 0)
      colours = most;
    if (colours > most) {
      error = "bad palette size";
      return false;
    }
  } else {
    colours = 0;
  }
  const std::size_t paletteOffset = headerSize;
  // Rows are padded to whole 32-bit words: 33 pixels at 1 bit take (33 + 31) / 32 * 4 = 8 bytes.
  const std::size_t colourStride = (std::size_t(width) * bits + 31) / 32 * 4;
  const std::size_t maskStride = (std::size_t(width) + 31) / 32 * 4;
  const std::size_t colourOffset = paletteOffset + std::size_t(colours) * 4;
  const std::size_t maskOffset = colourOffset + colourStride * std::size_t(height);
  // A missing mask is tolerated only at 32 bits, where alpha can replace it; the check below also
  // ensures that all colour rows lie inside the data.
  const bool hasMask = maskOffset + maskStride * std::size_t(height) <= size;
  if (maskOffset > size || (!hasMask && bits != 32)) {
    error = "truncated image";
    return false;
  }
  image.width = width;
  image.height = height;
  image.pixels.assign(std::size_t(width) * std::size_t(height), 0);
  bool anyAlpha = false;
  for (int row = 0; row < height; ++row) {
    // Rows are stored bottom-up.
    const std::uint8_t* colourRow = data + colourOffset + colourStride * std::size_t(height - 1 - row);
    for (int x = 0; x < width; ++x) {
      std::uint32_t argb = 0;
      if (bits <= 8) {
        const std::size_t bit = std::size_t(x) * bits;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 1 gives bit 4, so byte 0 is
        // shifted by 8 - 4 - 4 = 0 and its low half is the index.
        const unsigned index = (colourRow[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // An index beyond a short palette leaves argb at 0, which becomes opaque black instead of
        // a read outside the palette.
        if (index < colours)
          argb = Read32(data + paletteOffset + std::size_t(index) * 4) & 0xFFFFFF;
        argb |= 0xFF000000;
      } else if (bits == 24) {
        const std::uint8_t* p = colourRow + std::size_t(x) * 3;
        argb = 0xFF000000 | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
      } else {
        argb = Read32(colourRow + std::size_t(x) * 4);
        anyAlpha = anyAlpha || (argb >> 24) != 0;
      }
      image.pixels[std::size_t(row) * std::size_t(width) + std::size_t(x)] = argb;
    }
  }
  // With every alpha byte zero, the image would be invisible, so it falls through to the mask like
  // the other depths.
  if (bits == 32 && anyAlpha)
    return true;
  if (!hasMask) {
    error = "truncated image mask";
    return false;
  }
  // The mask: a set bit keeps the screen; where the colour is not black the
  // screen would be inverted, which this system shows as black.
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* maskRow = data + maskOffset + maskStride * std::size_t(height - 1 - row);
    for (int x = 0; x < width; ++x) {
      std::uint32_t& pixel = image.pixels[std::size_t(row) * std::size_t(width) + std::size_t(x)];
      const bool transparent = (maskRow[x / 8] >> (7 - x % 8)) & 1;
      if (!transparent)
        pixel |= 0xFF000000;
      else
        pixel = (pixel & 0xFFFFFF) ? 0xFF000000 : 0;
    }
  }
  return true;
}

} // namespace

bool ReadCursorFile(const std::uint8_t* data, std::size_t size, int preferredSize, SCursorImage& image,
                    std::string& error) {
  if (!data || size < kDirectorySize) {
    error = "truncated file";
    return false;
  }
  if (size > kMaxCursorFileBytes) {
    error = "file too large";
    return false;
  }
  if (Read16(data) != 0 || Read16(data + 2) != 2) {
    error = "not a cursor file";
    return false;
  }
  const int count = Read16(data + 4);
  // Once this passes, the whole directory is inside the data and the entry loops need no further
  // bounds checks.
  if (count < 1 || count > kMaxImages || kDirectorySize + std::size_t(count) * kEntrySize > size) {
    error = "bad image count";
    return false;
  }
  // Without an exact match in both directions, the first entry is used, not the nearest size.
  int chosen = 0;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* entry = data + kDirectorySize + std::size_t(i) * kEntrySize;
    // A side is stored in one byte, so 256 is written as 0.
    const int width = entry[0] == 0 ? 256 : entry[0];
    const int height = entry[1] == 0 ? 256 : entry[1];
    if (width == preferredSize && height == preferredSize) {
      chosen = i;
      break;
    }
  }
  const std::uint8_t* entry = data + kDirectorySize + std::size_t(chosen) * kEntrySize;
  const int hotSpotX = Read16(entry + 4);
  const int hotSpotY = Read16(entry + 6);
  const std::uint32_t bytes = Read32(entry + 8);
  const std::uint32_t offset = Read32(entry + 12);
  // Testing offset first keeps size - offset from wrapping around.
  if (bytes == 0 || offset > size || bytes > size - offset) {
    error = "bad image offset or size";
    return false;
  }
  const std::uint8_t* imageData = data + offset;
  static const std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const bool png = bytes >= 8 && std::memcmp(imageData, kPngSignature, 8) == 0;
  // Decoding into a local leaves the caller's image untouched on failure.
  SCursorImage read;
  if (!(png ? ReadPng(imageData, bytes, read, error) : ReadBitmap(imageData, bytes, read, error)))
    return false;
  // Clamped to the decoded size, not the directory's: a hot spot of 40 in a 32-pixel image becomes
  // 31.
  read.hotSpotX = std::clamp(hotSpotX, 0, read.width - 1);
  read.hotSpotY = std::clamp(hotSpotY, 0, read.height - 1);
  image = std::move(read);
  return true;
}

} // namespace Orrin::Platform::Detail
