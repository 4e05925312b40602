#pragma once
// Anti-aliased lines (Xiaolin Wu's method) and points (a splat over the four
// pixels around the point), clipped in floating point. One implementation
// serves every target through a pixel writer: the pens of device-context
// surfaces read and write single pixels through the device-context layer, the
// surfaces over device-independent bitmaps write their pixel memory.
//
// A pixel writer W provides:
//   static constexpr bool kSplatBlendsZeroWeights;
//       whether a splat blends its pixels of weight 0 too (bitmap memory does,
//       which on 32 bits sets their alpha to 0; single-pixel calls skip them);
//   void Set(int x, int y);                 the colour itself, not blended;
//   void Blend(int x, int y, int weight);   the colour blended with weight 0..255.
//
// Weights are trunc(255 x coverage). Lines blend their pixels of weight 0
// never; a line's end pixels are tested against the minor bound, its interior
// is not (it lies within the clipped segment). Coordinates that are not finite
// draw nothing.

#include <algorithm>
#include <cmath>
#include <utility>

#include "graphics/LineClipping.h"

namespace Orrin::Graphics {

// Inclusive pixel bounds: the pixels left .. right and top .. bottom.
struct SClipBounds {
  float left = 0;
  float top = 0;
  float right = -1;
  float bottom = -1;

  bool IsEmpty() const { return !(left <= right && top <= bottom); }
};

namespace Detail {

inline constexpr int kMaxWeight = 255;
// Minor deltas below this draw as a line parallel to the major axis.
inline constexpr float kNearlyParallel = 0.003921569f;

// Clips the segment to the bounds (in single precision); false when nothing
// of it is left, or when its ends are not finite.
inline bool ClipSegment(float& x0, float& y0, float& x1, float& y1, const SClipBounds& bounds) {
  const auto intercept = [](float a0, float b0, float a1, float b1, float edge) {
    return a0 + (edge - b0) * (a1 - a0) / (b1 - b0);
  };
  return ClipSegment(x0, y0, x1, y1, bounds, intercept) && std::isfinite(x0) && std::isfinite(y0) &&
         std::isfinite(x1) && std::isfinite(y1);
}

// Coverage to weight. A line end next to a clip edge at 0 can give a coverage
// a little below 0 or above 1 (the end pixel is found by truncation); it is
// held to 0..1 so that the weight never wraps.
inline int LineWeight(double coverage) {
  return int(kMaxWeight * std::clamp(coverage, 0.0, 1.0));
}

// Plots at (major, minor): the pixel (major, minor) of a flat line, (minor,
// major) of a steep one.
template <bool Steep, class Writer>
struct TAxisWriter {
  Writer& writer;

  void Set(int major, int minor) {
    if constexpr (Steep)
      writer.Set(minor, major);
    else
      writer.Set(major, minor);
  }
  void Plot(int major, int minor, double coverage) {
    const int weight = LineWeight(coverage);
    if (weight == 0)
      return;
    if constexpr (Steep)
      writer.Blend(minor, major, weight);
    else
      writer.Blend(major, minor, weight);
  }
  // The pixels at minor and minor + 1, sharing the full weight by fraction.
  void PlotPair(int major, int minor, double fraction) {
    const int upper = int(kMaxWeight * fraction);
    const int lower = kMaxWeight - upper;
    if constexpr (Steep) {
      if (upper != 0)
        writer.Blend(minor + 1, major, upper);
      if (lower != 0)
        writer.Blend(minor, major, lower);
    } else {
      if (upper != 0)
        writer.Blend(major, minor + 1, upper);
      if (lower != 0)
        writer.Blend(major, minor, lower);
    }
  }
};

// The clipped segment along its major axis: x0 <= x1 are major coordinates,
// y the minor ones, dy the minor delta, minorBound the last minor pixel.
template <bool Steep, class Writer>
void DrawWuSpan(Writer& target, float x0, float y0, float x1, float y1, float dx, float dy, float minorBound) {
  TAxisWriter<Steep, Writer> writer{target};
  const double gradient = dx == 0 ? 0.0 : double(dy / dx);

  const int xpxl1 = int(x0 + 0.5);
  double yend = y0 + (xpxl1 - x0) * gradient;
  double xgap = 1 - (x0 + 0.5 - xpxl1);
  const int ypxl1 = int(yend);
  double f = yend - ypxl1;
  writer.Plot(xpxl1, ypxl1, (1 - f) * xgap);
  if (ypxl1 + 1 <= minorBound)
    writer.Plot(xpxl1, ypxl1 + 1, f * xgap);
  double intery = yend + gradient;

  const int xpxl2 = int(x1 + 0.5);
  yend = y1 + (xpxl2 - x1) * gradient;
  xgap = x1 + 0.5 - xpxl2;
  const int ypxl2 = int(yend);
  f = yend - ypxl2;
  writer.Plot(xpxl2, ypxl2, (1 - f) * xgap);
  if (ypxl2 + 1 <= minorBound)
    writer.Plot(xpxl2, ypxl2 + 1, f * xgap);

  if (std::fabs(dy) < kNearlyParallel) {
    const int rounded = int(y0 + 0.5);
    if (std::fabs(double(y0) - rounded) < 1.0 / kMaxWeight) {
      for (int x = xpxl1 + 1; x < xpxl2; ++x)
        writer.Set(x, rounded);
    } else {
      const int minor = int(y0);
      const double fraction = double(y0) - minor;
      for (int x = xpxl1 + 1; x < xpxl2; ++x)
        writer.PlotPair(x, minor, fraction);
    }
    return;
  }
  for (int x = xpxl1 + 1; x < xpxl2; ++x) {
    const int minor = int(intery);
    writer.PlotPair(x, minor, intery - minor);
    intery += gradient;
  }
}

} // namespace Detail

// An anti-aliased line from (x0, y0) to (x1, y1), clipped to the bounds.
template <class Writer>
void DrawAntiAliasedLine(Writer& writer, const SClipBounds& bounds, float x0, float y0, float x1, float y1) {
  if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)) || bounds.IsEmpty())
    return;
  if (!Detail::ClipSegment(x0, y0, x1, y1, bounds))
    return;
  float dx = x1 - x0;
  float dy = y1 - y0;
  const bool steep = std::fabs(dy) > std::fabs(dx);
  if (steep) {
    std::swap(x0, y0);
    std::swap(x1, y1);
    std::swap(dx, dy);
  }
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  if (steep)
    Detail::DrawWuSpan<true>(writer, x0, y0, x1, y1, dx, dy, bounds.right);
  else
    Detail::DrawWuSpan<false>(writer, x0, y0, x1, y1, dx, dy, bounds.bottom);
}

// The segments between consecutive points; a segment with a coordinate that is
// not finite is left out, the others are drawn.
template <class Writer, class Point>
void DrawAntiAliasedPolyline(Writer& writer, const SClipBounds& bounds, const Point* points, int count) {
  if (!points)
    return;
  for (int i = 0; i + 1 < count; ++i)
    DrawAntiAliasedLine(writer, bounds, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
}

// An anti-aliased point: the four pixels around (x, y) with the weights of
// the table below, each written only when it lies strictly inside the bounds
// (never on their first or last row or column).
//   (ix, iy)          255 x fy x fx
//   (ix + 1, iy)      (1 - fx) x 255 x fy
//   (ix, iy + 1)      (1 - fy) x 255 x fx
//   (ix + 1, iy + 1)  (1 - fy) x (1 - fx) x 255
// so a point at whole coordinates lands on (ix + 1, iy + 1). ix and iy are the
// whole parts (rounded down), fx and fy the fractions, in single precision.
template <class Writer>
void DrawAntiAliasedPoint(Writer& writer, const SClipBounds& bounds, float x, float y) {
  // Beyond these no pixel of the point lies inside (this also refuses values
  // that are not finite).
  if (!(x > bounds.left - 2 && x < bounds.right + 1 && y > bounds.top - 2 && y < bounds.bottom + 1))
    return;
  const float wholeX = std::floor(x);
  const float wholeY = std::floor(y);
  const int ix = int(wholeX);
  const int iy = int(wholeY);
  const float fx = x - wholeX;
  const float fy = y - wholeY;
  constexpr float kA = float(Detail::kMaxWeight);
  const struct {
    int x, y, weight;
  } pixels[4] = {
      {ix, iy, int(kA * fy * fx)},
      {ix + 1, iy, int((1 - fx) * kA * fy)},
      {ix, iy + 1, int((1 - fy) * kA * fx)},
      {ix + 1, iy + 1, int((1 - fy) * (1 - fx) * kA)},
  };
  for (const auto& pixel : pixels) {
    if (!(bounds.left < float(pixel.x) && float(pixel.x) < bounds.right && bounds.top < float(pixel.y) &&
          float(pixel.y) < bounds.bottom))
      continue;
    if (pixel.weight != 0 || Writer::kSplatBlendsZeroWeights)
      writer.Blend(pixel.x, pixel.y, pixel.weight & 0xFF);
  }
}

template <class Writer, class Point>
void DrawAntiAliasedPoints(Writer& writer, const SClipBounds& bounds, const Point* points, int count) {
  if (!points)
    return;
  for (int i = 0; i < count; ++i)
    DrawAntiAliasedPoint(writer, bounds, points[i].x, points[i].y);
}

} // namespace Orrin::Graphics
