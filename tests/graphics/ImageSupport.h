#pragma once
// Images and bitmaps of given pixels for the catalog and drawer tests.

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/Image.h"
#include "platform/graphics/Gdi.h"

namespace OrrinTest {

// A new 32- or 24-bit bitmap of the pixels, given top row first: 0xAARRGGBB
// words as stored for 32 bits, 0xRRGGBB for 24. Owned by the caller.
inline Orrin::Graphics::ISharedBitmap* MakeBitmap(int depth, int width, int height,
                                                   const std::vector<std::uint32_t>& pixels) {
  auto* bitmap = new Orrin::Graphics::CDIBBitmap(depth, {width, height});
  Orrin::Platform::SBitmap d;
  Orrin::Platform::GetObject(bitmap->GetHandle(), d);
  auto* bytes = static_cast<std::uint8_t*>(d.bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
      std::uint8_t* at = bytes + std::size_t(height - 1 - y) * std::size_t(d.widthBytes) + std::size_t(x * depth / 8);
      if (depth == 32)
        std::memcpy(at, &p, 4);
      else
        at[0] = std::uint8_t(p), at[1] = std::uint8_t(p >> 8), at[2] = std::uint8_t(p >> 16);
    }
  return bitmap;
}

// A new 32-bit image of the pixels (top row first, as stored). Owned by the
// caller.
inline Orrin::Graphics::ISharedImage* MakeImage(int width, int height, const std::vector<std::uint32_t>& pixels) {
  Orrin::Graphics::ISharedBitmap* bitmap = MakeBitmap(32, width, height, pixels);
  Orrin::Graphics::ISharedImage* image = bitmap->CreateImage();
  delete bitmap;
  return image;
}

inline Orrin::Graphics::ISharedImage* MakeImage(int width, int height, std::uint32_t fill) {
  return MakeImage(width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height), fill));
}

} // namespace OrrinTest
