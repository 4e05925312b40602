#pragma once
// Cohen-Sutherland clipping of a segment to inclusive pixel bounds, for the
// integer and the anti-aliased lines. Outcode bits: 1 below the bottom, else 2
// above the top; 4 right of the right edge, else 8 left of the left edge.
// Points on an edge are inside. Each pass moves one end point (the first one
// while it is outside) onto the edge of its lowest bit, in the order 1, 2, 4,
// 8; the passes are bounded, so clipping ends whatever rounding does.

namespace Orrin::Graphics::Detail {

// Four passes do in exact arithmetic; rounding may ask for a few more near a
// corner. A segment still not inside after these is dropped.
inline constexpr int kMaxClipPasses = 12;

template <class T, class B>
int OutCode(T x, T y, const B& bounds) {
  int code = 0;
  if (y > bounds.bottom)
    code |= 1;
  else if (y < bounds.top)
    code |= 2;
  if (x > bounds.right)
    code |= 4;
  else if (x < bounds.left)
    code |= 8;
  return code;
}

// intercept(a0, b0, a1, b1, edge) is a0 + (edge - b0) x (a1 - a0) / (b1 - b0):
// where the segment meets the edge b = edge, along a. False when nothing of
// the segment is left.
template <class T, class B, class Intercept>
bool ClipSegment(T& x0, T& y0, T& x1, T& y1, const B& bounds, Intercept intercept) {
  int code0 = OutCode(x0, y0, bounds);
  int code1 = OutCode(x1, y1, bounds);
  for (int pass = 0; pass < kMaxClipPasses; ++pass) {
    if ((code0 | code1) == 0)
      return true;
    if (code0 & code1)
      return false;
    const bool first = code0 != 0;
    const int code = first ? code0 : code1;
    T x, y;
    if (code & 3) {
      y = (code & 1) ? bounds.bottom : bounds.top;
      x = intercept(x0, y0, x1, y1, y);
    } else {
      x = (code & 4) ? bounds.right : bounds.left;
      y = intercept(y0, x0, y1, x1, x);
    }
    if (first) {
      x0 = x;
      y0 = y;
      code0 = OutCode(x0, y0, bounds);
    } else {
      x1 = x;
      y1 = y;
      code1 = OutCode(x1, y1, bounds);
    }
  }
  return false;
}

} // namespace Orrin::Graphics::Detail
