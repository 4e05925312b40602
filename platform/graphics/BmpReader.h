#pragma once
// A bounds-checked reader of bitmap (.bmp) files: uncompressed 1-, 4-, 8-, 24-
// and 32-bit pictures, bottom-up or top-down. Every header field, offset,
// palette count and row size is checked against the file's size before a
// byte is read; anything else is refused with a message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/GdiTypes.h"

namespace Orrin::Platform {

// A picture as a device-independent section holds it: rows bottom-up, each
// padded to a multiple of 4 bytes. 4-bit files come out as 8-bit pictures.
struct SBmpImage {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;           // 1, 8, 24 or 32
  std::vector<SRGBQuad> palette;  // 1 and 8 bits: the file's colours (up to 2 or 256)
  std::vector<std::uint8_t> pixels;
};

// The largest file the reader accepts: the largest picture plus its headers.
inline constexpr std::int64_t kMaxBmpFileSize =
    std::int64_t(kMaxBitmapDimension) * kMaxBitmapDimension * 4 + 4096;

bool ReadBmp(const std::uint8_t* data, std::size_t size, SBmpImage& image, std::string* error);
bool ReadBmpFile(const char* path, SBmpImage& image, std::string* error);

} // namespace Orrin::Platform
