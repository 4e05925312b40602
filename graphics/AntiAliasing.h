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
// It may offer more, which lines use to write the same pixels faster:
//   bool Contains(int left, int top, int right, int bottom) const;
//       whether every pixel of left .. right, top .. bottom lies inside the
//       clip it tests its writes against;
//   Unchecked() const;
//       a small writer of the same pixels (Set, Blend, and BlendPair if it has
//       that) without the test, for the spans that lie inside the clip;
//   template <bool Down> void BlendPair(int x, int y, int weight, int nextWeight);
//       Blend at (x, y) with weight and at (x + 1, y), or (x, y + 1) when
//       Down, with nextWeight, in one go.
//
// Weights are trunc(255 x coverage). Lines blend their pixels of weight 0
// never; a line's end pixels are tested against the minor bound, its interior
// is not (it lies within the clipped segment). Coordinates that are not finite
// draw nothing.

#include <algorithm>
#include <cmath>
#include <concepts>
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

// Whether the point lies within the bounds; a point that is not finite never
// does. A segment with both ends within is what ClipSegment leaves as it is.
inline bool Inside(float x, float y, const SClipBounds& bounds) {
  return x >= bounds.left && x <= bounds.right && y >= bounds.top && y <= bounds.bottom;
}

// The writers that offer Contains and Unchecked, and those that offer
// BlendPair (see the top of this file).
template <class Writer>
concept CUncheckedWriter = requires(const Writer& writer, int i) {
  { writer.Contains(i, i, i, i) } -> std::same_as<bool>;
  writer.Unchecked();
};
template <class Writer>
concept CPairWriter = requires(Writer& writer, int i) {
  writer.template BlendPair<false>(i, i, i, i);
  writer.template BlendPair<true>(i, i, i, i);
};

// Coverage to weight. A line end next to a clip edge at 0 can give a coverage
// a little below 0 or above 1 (the end pixel is found by truncation); it is
// held to 0..1 so that the weight never wraps.
inline int LineWeight(double coverage) {
  return int(kMaxWeight * std::clamp(coverage, 0.0, 1.0));
}

// Plots at (major, minor): the pixel (major, minor) of a flat line, (minor,
// major) of a steep one. Writer is the writer's type, or a reference to it.
template <bool Steep, class Writer>
struct TAxisWriter {
  Writer writer;

  // Whether the pixels first .. last along the major axis, low .. high along
  // the minor one, all lie inside the writer's clip.
  bool Contains(int first, int low, int last, int high) const {
    if constexpr (Steep)
      return writer.Contains(low, first, high, last);
    else
      return writer.Contains(first, low, last, high);
  }

  void Set(int major, int minor) {
    if constexpr (Steep)
      writer.Set(minor, major);
    else
      writer.Set(major, minor);
  }
  void Blend(int major, int minor, int weight) {
    if constexpr (Steep)
      writer.Blend(minor, major, weight);
    else
      writer.Blend(major, minor, weight);
  }
  // The pixels at minor (weight) and minor + 1 (nextWeight); a pixel of
  // weight 0 is left alone. The two are different pixels, so the order of
  // their writes does not matter.
  void BlendPair(int major, int minor, int weight, int nextWeight) {
    if constexpr (CPairWriter<Writer>) {
      if (weight != 0 && nextWeight != 0) {
        if constexpr (Steep)
          writer.template BlendPair<false>(minor, major, weight, nextWeight);
        else
          writer.template BlendPair<true>(major, minor, weight, nextWeight);
        return;
      }
    }
    if (nextWeight != 0)
      Blend(major, minor + 1, nextWeight);
    if (weight != 0)
      Blend(major, minor, weight);
  }
  // An end of the line: the pixels at int(yend) and the one after it (up to
  // the minor bound) share the coverage gap by yend's fraction.
  void PlotEnd(int major, double yend, double gap, float minorBound) {
    const int minor = int(yend);
    const double f = yend - minor;
    const int weight = LineWeight((1 - f) * gap);
    if (minor + 1 <= minorBound)
      BlendPair(major, minor, weight, LineWeight(f * gap));
    else if (weight != 0)
      Blend(major, minor, weight);
  }
  // The pixels at minor and minor + 1, sharing the full weight by fraction.
  void PlotPair(int major, int minor, double fraction) {
    const int upper = int(kMaxWeight * fraction);
    BlendPair(major, minor, kMaxWeight - upper, upper);
  }
};

// The pixels of the clipped segment along its major axis: x0 <= x1 are major
// coordinates, y the minor ones, dy the minor delta, minorBound the last minor
// pixel.
template <bool Steep, class Writer>
void WalkWuSpan(TAxisWriter<Steep, Writer> writer, float x0, float y0, float x1, float y1, float dx, float dy,
                float minorBound) {
  const double gradient = dx == 0 ? 0.0 : double(dy / dx);

  const int xpxl1 = int(x0 + 0.5);
  const double yend = y0 + (xpxl1 - x0) * gradient;
  writer.PlotEnd(xpxl1, yend, 1 - (x0 + 0.5 - xpxl1), minorBound);
  double intery = yend + gradient;

  const int xpxl2 = int(x1 + 0.5);
  writer.PlotEnd(xpxl2, y1 + (xpxl2 - x1) * gradient, x1 + 0.5 - xpxl2, minorBound);

  // A line nearly parallel to the major axis keeps the start's minor
  // coordinate: the colour is set on it when it is nearly whole, else its
  // pixel pair is shared by its fraction (the walk below with a step of 0).
  double step = gradient;
  if (std::fabs(dy) < kNearlyParallel) {
    const int rounded = int(y0 + 0.5);
    if (std::fabs(double(y0) - rounded) < 1.0 / kMaxWeight) {
      for (int x = xpxl1 + 1; x < xpxl2; ++x)
        writer.Set(x, rounded);
      return;
    }
    intery = y0;
    step = 0;
  }
  for (int x = xpxl1 + 1; x < xpxl2; ++x) {
    const int minor = int(intery);
    writer.PlotPair(x, minor, intery - minor);
    intery += step;
  }
}

// WalkWuSpan through the writer, without its clip test when the writer offers
// that and the span lies inside its clip. The walk's pixels lie along the
// major axis in int(x0 + 0.5) .. int(x1 + 0.5), along the minor one in
// int(min(y0, y1)) - 1 .. int(max(y0, y1)) + 2: the end pixels lie within
// half a pixel of the ends (the gradient is at most 1), the interior ones
// between them, give or take the rounding of the gradient and of its running
// sum, which stays far below a pixel for any span within a bitmap's clip.
template <bool Steep, class Writer>
void DrawWuSpan(Writer& target, float x0, float y0, float x1, float y1, float dx, float dy,
                float minorBound) {
  if constexpr (CUncheckedWriter<Writer>) {
    const auto [low, high] = std::minmax(y0, y1);
    if (TAxisWriter<Steep, const Writer&>{target}.Contains(int(x0 + 0.5), int(low) - 1, int(x1 + 0.5),
                                                           int(high) + 2)) {
      WalkWuSpan(TAxisWriter<Steep, decltype(target.Unchecked())>{target.Unchecked()}, x0, y0, x1, y1, dx, dy,
                 minorBound);
      return;
    }
  }
  WalkWuSpan(TAxisWriter<Steep, Writer&>{target}, x0, y0, x1, y1, dx, dy, minorBound);
}

// A segment within the bounds (as ClipSegment leaves it): along its major
// axis, from its lesser end. The work of a segment is all inlined here
// (flatten): lines and polylines call this once a segment.
template <class Writer>
[[gnu::flatten]] void DrawClippedLine(Writer& writer, const SClipBounds& bounds, float x0, float y0, float x1,
                                      float y1) {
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
    DrawWuSpan<true>(writer, x0, y0, x1, y1, dx, dy, bounds.right);
  else
    DrawWuSpan<false>(writer, x0, y0, x1, y1, dx, dy, bounds.bottom);
}

} // namespace Detail

// An anti-aliased line from (x0, y0) to (x1, y1), clipped to the bounds.
template <class Writer>
void DrawAntiAliasedLine(Writer& writer, const SClipBounds& bounds, float x0, float y0, float x1, float y1) {
  if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)) || bounds.IsEmpty())
    return;
  if (!Detail::ClipSegment(x0, y0, x1, y1, bounds))
    return;
  Detail::DrawClippedLine(writer, bounds, x0, y0, x1, y1);
}

namespace Detail {

// The segments between the points at(0) .. at(count - 1) (each a pair of
// floats). A segment with both ends within the bounds needs no clipping, nor
// a test for coordinates that are not finite; each point is tested once.
template <class Writer, class At>
void DrawPolylineSegments(Writer& writer, const SClipBounds& bounds, int count, At at) {
  if (count < 2)
    return;
  auto [x0, y0] = at(0);
  bool inside0 = Inside(x0, y0, bounds);
  for (int i = 1; i < count; ++i) {
    const auto [x1, y1] = at(i);
    const bool inside1 = Inside(x1, y1, bounds);
    if (inside0 && inside1)
      DrawClippedLine(writer, bounds, x0, y0, x1, y1);
    else
      DrawAntiAliasedLine(writer, bounds, x0, y0, x1, y1);
    x0 = x1;
    y0 = y1;
    inside0 = inside1;
  }
}

} // namespace Detail

// The segments between consecutive points; a segment with a coordinate that is
// not finite is left out, the others are drawn.
template <class Writer, class Point>
void DrawAntiAliasedPolyline(Writer& writer, const SClipBounds& bounds, const Point* points, int count) {
  if (!points)
    return;
  Detail::DrawPolylineSegments(writer, bounds, count,
                               [points](int i) { return std::pair<float, float>(points[i].x, points[i].y); });
}

// The same with every point moved by (offsetX, offsetY), in single precision.
template <class Writer, class Point>
void DrawAntiAliasedPolyline(Writer& writer, const SClipBounds& bounds, const Point* points, int count,
                             float offsetX, float offsetY) {
  if (!points)
    return;
  Detail::DrawPolylineSegments(writer, bounds, count, [points, offsetX, offsetY](int i) {
    return std::pair<float, float>(points[i].x + offsetX, points[i].y + offsetY);
  });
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
