/*
 * Works out edges, overlaps and cuts in 64 bits, where sums and differences of a few ints fit, so
 * no edge wraps before it is compared; Clamp brings results back to int. Subtract uses Spans to
 * find an axis that the other rectangle covers in full, then has CutSpan shorten this rectangle in
 * place along the other axis.
 */
#include "core/Geometry.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Orrin::Core {

namespace {

using Wide = std::int64_t;

int Clamp(Wide v) {
  return static_cast<int>(
      std::clamp<Wide>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Cuts [start, start + length) by [cutStart, cutStart + cutLength) on one axis
// when the cut covers the start or the end of the span.
void CutSpan(int& start, int& length, int cutStart, int cutLength) {
  const Wide end = Wide{start} + length;
  const Wide cutEnd = Wide{cutStart} + cutLength;
  if (cutStart <= start) {
    // With start 0, length 10 and a cut over [0, 4), overlap is 4: start becomes 4 and length 6,
    // so the end stays at 10. A cut that ends at or before start changes nothing.
    const Wide overlap = cutEnd - start;
    if (overlap > 0) {
      start = Clamp(start + overlap);
      length = Clamp(length - overlap);
    }
  } else if (cutEnd >= end) {
    const Wide overlap = end - cutStart;
    if (overlap > 0)
      length = Clamp(length - overlap);
  }
}

// Whether [cutStart, cutStart + cutLength) covers [start, start + length).
bool Spans(int cutStart, int cutLength, int start, int length) {
  return cutStart <= start && Wide{cutStart} + cutLength >= Wide{start} + length;
}

} // namespace

C2DRectangle C2DRectangle::FromCorners(const C2DPoint& first, const C2DPoint& second) {
  return {first.x, first.y, Clamp(Wide{second.x} - first.x + 1), Clamp(Wide{second.y} - first.y + 1)};
}

bool C2DRectangle::Contains(const C2DPoint& point) const {
  return x <= point.x && point.x < Wide{x} + width && y <= point.y && point.y < Wide{y} + height;
}

C2DRectangle& C2DRectangle::Normalize() {
  // The position moves first because it needs the negative width: x 10 and width -4 become x 6 and
  // width 4.
  if (width < 0) {
    x = Clamp(Wide{x} + width);
    width = Clamp(-Wide{width});
  }
  if (height < 0) {
    y = Clamp(Wide{y} + height);
    height = Clamp(-Wide{height});
  }
  return *this;
}

C2DRectangle C2DRectangle::Intersect(const C2DRectangle& other) const {
  const int left = std::max(x, other.x);
  const int top = std::max(y, other.y);
  const Wide right = std::min(Wide{x} + width, Wide{other.x} + other.width);
  const Wide bottom = std::min(Wide{y} + height, Wide{other.y} + other.height);
  // Columns 0 to 9 and 20 to 29 give left 20 and right 10; the -10 becomes width 0.
  return {left, top, Clamp(std::max<Wide>(right - left, 0)), Clamp(std::max<Wide>(bottom - top, 0))};
}

void C2DRectangle::Subtract(const C2DRectangle& other) {
  // A cut strictly inside the remaining axis, such as rows 3 to 4 of 0 to 9, matches neither
  // branch of CutSpan.
  if (Spans(other.x, other.width, x, width))
    CutSpan(y, height, other.y, other.height);
  else if (Spans(other.y, other.height, y, height))
    CutSpan(x, width, other.x, other.width);
}

} // namespace Orrin::Core
