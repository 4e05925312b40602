#pragma once
// What the graph widgets (curves, grids, rulers, XY plots, colour scales and
// maps) share: pixel conversions that stay defined for any value, the bound on
// how many samples a graph takes for its size, and the drawing target that
// draws on a surface's own pixels or through an offscreen bitmap.

#include <cmath>
#include <cstdint>
#include <memory>

#include "graphics/Bitmap.h"
#include "graphics/DrawSurface.h"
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

// Where a graph draws: on the given surface when its bitmap's pixels are
// addressable, otherwise into an offscreen 32-bit bitmap of the graph's size
// (resized when it differs), clipped to the area being drawn, which Present
// puts onto the given surface. Destroying the target without Present leaves
// the given surface untouched.
class CGraphTarget {
public:
  // Copying the background: the offscreen starts with the surface's pixels
  // of the area (the plot is then copied back); otherwise it starts
  // transparent (and is blended back).
  CGraphTarget(Graphics::IDrawSurface& surface, Graphics::CDIBBitmap& offscreen, const Graphics::C2DSize& size,
               const Graphics::C2DRectangle& area, bool copyBackground);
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
  std::unique_ptr<Graphics::IDrawSurface> m_offscreenSurface;
};

} // namespace Orrin::DataModel::GUIWidgets
