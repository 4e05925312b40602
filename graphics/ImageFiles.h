#pragma once
// Picture files as bitmaps: PNG files through libpng, other files through the
// bitmap file loader. Both give 32-bit bottom-up sections with premultiplied
// alpha (0xAARRGGBB).

#include <cstddef>
#include <cstdint>

#include "core/CharString.h"
#include "graphics/GraphicsTypes.h"
#include "platform/graphics/GdiTypes.h"

namespace Orrin::Graphics {

// The largest PNG accepted: each side, and the bytes of its 32-bit pixels.
inline constexpr int kMaxPngDimension = 16384;
inline constexpr std::size_t kMaxPngBytes = std::size_t(1) << 28;

// The bytes of a section of the size and depth (rows of whole 32-bit words).
std::size_t GetPictureBytes(C2DSize size, int bitsPerPixel);

// A limit on the memory of a picture once decoded, and what a load tells
// about it. A picture over the limit is not decoded: the load gives null.
struct SPictureLimit {
  std::size_t maxBytes = SIZE_MAX;
  // The bytes the picture takes decoded (0 while not known): a PNG's from its
  // header, before any pixel is decoded.
  std::size_t bytes = 0;
  // The picture was refused for the limit; bytes is then its size (for a
  // bitmap file too large to read, the size of the file).
  bool exceeded = false;
};

// A bitmap of the file, by the extension (from the last '.', compared in
// lower case): ".png" through LoadPngFileHandle, anything else (no dot too)
// through LoadBitmapFile. Null for a null or empty path (the flag is not
// touched then) or a file that cannot be loaded.
Platform::HBITMAP LoadImageFileHandle(const char* path, bool* hasAlpha = nullptr);
// The same within a limit. A bitmap file is not read when its size is above
// the limit (its pixels take at least its size, less its headers), and is let
// go after reading when its pixels are.
Platform::HBITMAP LoadImageFileHandle(const char* path, bool* hasAlpha, SPictureLimit& limit);

// A PNG file as a 32-bit section: palettes, grey and 16-bit samples become
// 8-bit RGB, a transparency chunk becomes alpha; the first row of the file is
// the last row in memory; colours are premultiplied (k * a / 255, rounded
// down). hasAlpha: some pixel has an alpha below 255. Null when the file
// cannot be opened or decoded, or is larger than the limits above (or the
// given limit); hasAlpha is then whether the file's colour type has an alpha
// channel when its header was read, else false. error, when given, receives
// the reason of a failure.
Platform::HBITMAP LoadPngFileHandle(const char* path, bool* hasAlpha = nullptr, Core::CCharString* error = nullptr,
                                    SPictureLimit* limit = nullptr);

} // namespace Orrin::Graphics
