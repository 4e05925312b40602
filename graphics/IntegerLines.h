#pragma once
// Aliased lines of whole pixels: the segment is clipped to an inclusive
// rectangle (Cohen-Sutherland in integers) and walked with Bresenham's method,
// both end points drawn. The pixel writer W provides void Set(int x, int y).
//
// End points are 64-bit, so points moved by an origin cannot overflow; the
// clipping products are computed in 128 bits and the clipping loop is bounded,
// so the time a line takes depends on the part inside the rectangle only.

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "graphics/LineClipping.h"

namespace Orrin::Graphics {

// Inclusive pixel bounds: the pixels left .. right and top .. bottom.
struct SIntegerClipBounds {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t right = -1;
  std::int64_t bottom = -1;

  bool IsEmpty() const { return left > right || top > bottom; }
};

namespace Detail {

// The products in 128 bits, the division truncating toward 0.
inline std::int64_t Intercept(std::int64_t a0, std::int64_t b0, std::int64_t a1, std::int64_t b1,
                              std::int64_t edge) {
  const __int128 product = static_cast<__int128>(edge - b0) * static_cast<__int128>(a1 - a0);
  return a0 + static_cast<std::int64_t>(product / (b1 - b0));
}

} // namespace Detail

template <class Writer>
void DrawIntegerLine(Writer& writer, const SIntegerClipBounds& bounds, std::int64_t x0, std::int64_t y0,
                     std::int64_t x1, std::int64_t y1) {
  if (bounds.IsEmpty() || !Detail::ClipSegment(x0, y0, x1, y1, bounds, Detail::Intercept))
    return;
  // Inside the bounds now, so within int.
  int ax = int(x0), ay = int(y0), bx = int(x1), by = int(y1);
  const bool steep = std::abs(by - ay) > std::abs(bx - ax);
  if (steep) {
    std::swap(ax, ay);
    std::swap(bx, by);
  }
  if (ax > bx) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  const int dx = bx - ax;
  const int dy = std::abs(by - ay);
  const int step = ay < by ? 1 : -1;
  int error = dx / 2;
  int y = ay;
  for (int x = ax; x <= bx; ++x) {
    if (steep)
      writer.Set(y, x);
    else
      writer.Set(x, y);
    error -= dy;
    if (error < 0) {
      y += step;
      error += dx;
    }
  }
}

} // namespace Orrin::Graphics
