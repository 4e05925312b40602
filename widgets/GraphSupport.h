#pragma once
// What the graph widgets (curves, grids, rulers, XY plots, colour scales and
// maps) share: pixel conversions that stay defined for any value, the bound on
// how many samples a graph takes for its size, and the drawing target that
// draws on a surface's own pixels or through an offscreen bitmap.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/DrawSurface.h"
#include "math/Function.h"
#include "widgets/controls/FunctionViewers.h"

namespace Orrin::DataModel::GUIWidgets {

// A graph takes at most this many samples per pixel of its length, whatever
// its axis or its skin asks for (a huge positions count or sample rate would
// otherwise cost memory and time without showing more).
inline constexpr float kMaxSamplesPerPixel = 8.0f;

// Pixel coordinates are held to this band before they become integers: a
// value far outside the view (an infinite level) is drawn far outside, where
// the surface clips it, and never overflows the conversion.
inline constexpr float kPixelBand = 16777216.0f;

inline float ClampToBand(float pixel) {
  return pixel < -kPixelBand ? -kPixelBand : (pixel > kPixelBand ? kPixelBand : pixel);
}

// int(pixel) truncated toward zero, held to the band; NaN gives 0.
inline int TruncatePixel(float pixel) {
  if (std::isnan(pixel))
    return 0;
  return static_cast<int>(ClampToBand(pixel));
}

// The pixel of a normalised position along an axis of length + 1 pixels:
// int(position x length + 0.5).
inline int PositionPixel(float position, float length) { return TruncatePixel(position * length + 0.5f); }

// The y position of a curve at an x position, as the binding's GetYPosition
// (unclamped), except that an undefined curve value stays NaN: graphs leave a
// gap there, where the mapping alone would put it at the axis' minimum.
inline float CurvePosition(Controls::ICurveViewer& binding, float xPosition) {
  const float x = binding.GetXConfig().PositionToValue(xPosition);
  const float y = binding.GetCurve().GetValue().GetValue(x);
  return std::isnan(y) ? y : binding.GetYConfig().ValueToPosition(y, false);
}

// Calls take(value, k) with the curve's value at each point k of its grid
// (when given) that lies within from .. to (either way round); the first and
// the last of those points (last < first: none).
template <class Take>
std::pair<int, int> ForPointsWithin(const Math::IFunction& curve, const Math::SArgumentGrid* grid, float from,
                                    float to, const Take& take) {
  if (to < from)
    std::swap(from, to);
  int first = 0, last = -1;
  if (!grid || !grid->Within(from, to, first, last))
    return {0, -1};
  for (int k = first; k <= last; ++k)
    take(curve.GetValue(grid->At(k)), k);
  return {first, last};
}

// The value a graph draws for a sample at x that stands for the arguments
// from .. to (either way round): the curve at x, or, where the curve holds
// points of its grid there (IFunction::GetPointGrid), the greatest of that and
// its values at those points, so that a peak narrower than the span is drawn
// at its level. An undefined value counts below any other.
inline float SpanValue(const Math::IFunction& curve, const Math::SArgumentGrid* grid, float x, float from, float to) {
  float peak = curve.GetValue(x);
  ForPointsWithin(curve, grid, from, to, [&peak](float value, int) {
    if (value > peak || std::isnan(peak))
      peak = value;
  });
  return peak;
}

// The least and the greatest value a graph draws for a sample at x that
// stands for the arguments from .. to (either way round), of a curve that may
// fall where one of its parts rises (SArgumentGrid::fallsWithAPart, a
// difference or a ratio of spectra): those of the curve at x and at the points
// of its grid there, so that a part's peak and a part's dip narrower than the
// span both show at their level. Between two points such a curve follows its
// parts without turning, so its extremes lie at the points; where the divisor
// of a ratio passes 0 between two points, the values at the points and at x
// are what is drawn of the pole. Undefined values count for nothing; both are
// NaN when every value is. The curve's value at x itself, which sampling
// draws, comes with them, and the grid's points in the span (first .. last,
// none when last < first) with their values, and those where the least and
// the greatest lie (-1 where it is the value at x).
struct SValueRange {
  float least;
  float greatest;
  float sampled = std::numeric_limits<float>::quiet_NaN();
  int firstPoint = 0, lastPoint = -1;
  float firstValue = 0, lastValue = 0;
  int leastPoint = -1, greatestPoint = -1;
};
inline SValueRange SpanRange(const Math::IFunction& curve, const Math::SArgumentGrid* grid, float x,
                             float from, float to) {
  const float value = curve.GetValue(x);
  SValueRange range{value, value, value};
  bool first = true;
  std::tie(range.firstPoint, range.lastPoint) =
      ForPointsWithin(curve, grid, from, to, [&](float point, int k) {
        if (first)
          range.firstValue = point;
        first = false;
        range.lastValue = point;
        if (std::isnan(range.least)) {
          range.least = range.greatest = point;
          range.leastPoint = range.greatestPoint = k;
        } else if (point < range.least) {
          range.least = point;
          range.leastPoint = k;
        } else if (point > range.greatest) {
          range.greatest = point;
          range.greatestPoint = k;
        }
      });
  return range;
}

// A sample count: count truncated, held to kMaxSamplesPerPixel x length (at
// least 2 when length allows any); NaN or below 0 gives 0.
inline int BoundedSampleCount(float count, int length) {
  if (!(count > 0))
    return 0;
  const float limit = kMaxSamplesPerPixel * static_cast<float>(length < 1 ? 1 : length);
  return static_cast<int>(count < limit ? count : limit);
}

// The visible positions of an axis whose lines or labels stand one step
// apart: the count as it is, fraction kept (a zoomed axis shows a
// fractional number of steps, and the step is 1 / (count - 1)), held to the
// same bound; NaN or below 0 gives 0.
inline double BoundedPositionsCount(float count, int length) {
  if (!(count > 0))
    return 0.0;
  const float limit = kMaxSamplesPerPixel * static_cast<float>(length < 1 ? 1 : length);
  return static_cast<double>(count < limit ? count : limit);
}

// What a graph's drawing may touch, kept in bands across its position axis
// (columns of a horizontal graph, rows of a vertical one): for each band the
// range of pixels across it that a line, bar or point drawn there may reach,
// anti-aliasing and whole-pixel rounding included. A graph clears, blends and
// redraws only there, so that its work follows the area its curve covers
// rather than its size.
class CGraphCover {
public:
  // Pixels along the position axis per band.
  static constexpr int kBandLength = 8;
  // How far beyond a segment's box (in pixels) its drawing may reach.
  static constexpr int kMargin = 2;

  // Empty, for a graph of the size and orientation.
  void Reset(const Graphics::C2DSize& size, bool vertical);
  // Adds the box of a segment (a point when both ends are equal) in the
  // graph's pixel coordinates, grown by the margin; coordinates that are not
  // finite add nothing.
  void AddSegment(float x0, float y0, float x1, float y1);
  // Adds the segments between consecutive points (one point: that point),
  // as AddSegment adds each.
  void AddPolyline(const Graphics::C2DFloatPoint* points, std::size_t count);
  void AddPolyline(const Graphics::C2DPoint* points, std::size_t count);
  // Adds the whole graph.
  void AddAll();
  // Adds another cover of the same graph (size and orientation); one of
  // another graph adds the whole graph.
  void Add(const CGraphCover& other);
  // The same, only in the bands that pixels from..to along the position axis
  // (and the margin around them) meet; coordinates that are not finite add
  // all of it.
  void AddAlong(const CGraphCover& other, float from, float to);
  bool IsEmpty() const;
  const Graphics::C2DSize& GetSize() const { return m_size; }
  // The cover as rectangles within the graph: runs of neighbouring bands are
  // joined where the joined rectangle wastes little, so a smooth curve gives a
  // few rectangles and a rough one more.
  void GetRectangles(std::vector<Graphics::C2DRectangle>& rectangles) const;

private:
  struct SBand {
    int low = 1; // the range across the band; empty when low > high
    int high = 0;

    // Adds the range low .. high (not empty) to the band's.
    void Join(int addedLow, int addedHigh) {
      if (low > high) {
        low = addedLow;
        high = addedHigh;
      } else {
        low = std::min(low, addedLow);
        high = std::max(high, addedHigh);
      }
    }
  };
  Graphics::C2DRectangle BandRectangle(std::size_t band, int low, int high) const;
  void AddBands(const CGraphCover& other, std::size_t first, std::size_t end);
  template <class Point>
  void AddPoints(const Point* points, std::size_t count);

  Graphics::C2DSize m_size;
  bool m_vertical = false;
  std::vector<SBand> m_bands;
};

// The offscreen layer of a graph that draws in parts (each drawing makes
// transparent what it will read, and reads nothing else): one bitmap shared
// by the graphs of the calling thread whose size is the given one, so that
// graphs drawn one after the other over the same area work in the same,
// cached memory. It lives while a graph holds it; CGraphTarget gives it its
// pixels at the first drawing that needs them.
std::shared_ptr<Graphics::CDIBBitmap> SharedGraphLayer(const Graphics::C2DSize& size);

// Where a graph draws: on the given surface when its bitmap's pixels are
// addressable, otherwise into an offscreen 32-bit bitmap of the graph's size
// (resized when it differs), clipped to the area being drawn, which Present
// puts onto the given surface. Destroying the target without Present leaves
// the given surface untouched.
class CGraphTarget {
public:
  // Copying the background: the offscreen starts with the surface's pixels
  // of the area (the plot is then copied back); otherwise it starts
  // transparent (and is blended back). With parts (rectangles of the graph
  // that hold everything that will be drawn), only they are made transparent
  // and blended, within the area; the drawing itself is not clipped to the
  // area, so the parts get the pixels of a drawing of the whole graph; the
  // rest of the offscreen is never read.
  CGraphTarget(Graphics::IDrawSurface& surface, Graphics::CDIBBitmap& offscreen, const Graphics::C2DSize& size,
               const Graphics::C2DRectangle& area, bool copyBackground,
               const std::vector<Graphics::C2DRectangle>* parts = nullptr);
  CGraphTarget(const CGraphTarget&) = delete;
  CGraphTarget& operator=(const CGraphTarget&) = delete;
  ~CGraphTarget();

  Graphics::IDrawSurface& Surface() { return m_offscreenSurface ? *m_offscreenSurface : m_surface; }
  bool IsOffscreen() const { return m_offscreenSurface != nullptr; }
  void Present();

private:
  Graphics::IDrawSurface& m_surface;
  Graphics::CDIBBitmap& m_offscreen;
  Graphics::C2DRectangle m_area;
  bool m_copyBackground;
  bool m_inParts = false;
  std::vector<Graphics::C2DRectangle> m_parts;
  std::unique_ptr<Graphics::IDrawSurface> m_offscreenSurface;
};

} // namespace Orrin::DataModel::GUIWidgets
