#pragma once
// Reading cursor files: a directory of images, each a device-independent
// bitmap with its transparency mask, or a PNG image, with a hot spot.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Orrin::Platform::Detail {

struct SCursorImage {
  int width = 0;
  int height = 0;
  int hotSpotX = 0;
  int hotSpotY = 0;
  std::vector<std::uint32_t> pixels; // 0xAARRGGBB, straight alpha, top row first
};

// The largest cursor image side and file that are read.
inline constexpr int kMaxCursorSide = 256;
inline constexpr std::size_t kMaxCursorFileBytes = 4 << 20;

// Picks the image of preferredSize pixels when there is one, else the first.
// False, with error set, for a file that is not a well-formed cursor file.
bool ReadCursorFile(const std::uint8_t* data, std::size_t size, int preferredSize, SCursorImage& image,
                    std::string& error);

} // namespace Orrin::Platform::Detail
