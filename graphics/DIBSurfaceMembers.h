/*
 * Draws lines and points straight into a bitmap's memory, shifted by the origin and held to the
 * clip. Each drawing call runs Refresh, which reloads origin and clip from the device context, and
 * only then makes its CWriter; the writer copies pixels, colour and clip, so one made earlier
 * would carry the old clip. Integer calls use the 64-bit origin with m_clip, float calls the float
 * origin with m_bounds. The colour is kept here as well as in the pen, so SetColor and
 * RestoreState have to keep the two in step.
 */
#pragma once
// The members of TDIBSurface, for the units that instantiate it: one for each
// format (DIBSurface32.cpp and its siblings), so that each format's drawing is
// optimised in a unit of its own; the compiler's inlining budget for a unit
// would otherwise be shared by the four.

#include "graphics/DIBSurface.h"

#include <algorithm>

#include "graphics/Pen.h"
#include "platform/graphics/Gdi.h"

namespace Orrin::Graphics {

template <class Format>
TDIBSurface<Format>::TDIBSurface(Platform::HBITMAP bitmap, Platform::HDC dc) : CBitmapSurface(bitmap, dc) {
  Platform::SBitmap description;
  // If the query fails, or the bits are missing or of another depth, m_pixels keeps its null
  // pointer; Refresh then returns false and the surface's own drawing does nothing.
  if (Platform::GetObject(bitmap, description) && description.bits &&
      description.bitsPixel == Format::kBitsPerPixel)
    m_pixels = Format(description.bits, description.width, description.height);
}

template <class Format>
bool TDIBSurface<Format>::Refresh() {
  if (!m_pixels.IsValid())
    return false;
  const C2DPoint origin = GetOrigin();
  m_originX = origin.x;
  m_originY = origin.y;
  m_floatOriginX = float(origin.x);
  m_floatOriginY = float(origin.y);
  const C2DRectangle clip = GetClipRect();
  // In pixels of the bitmap, and never beyond it, whatever is selected in the
  // device context.
  const std::int64_t left = std::max<std::int64_t>(std::int64_t(clip.x) + m_originX, 0);
  const std::int64_t top = std::max<std::int64_t>(std::int64_t(clip.y) + m_originY, 0);
  // The clip's far edge is exclusive and m_clip's inclusive, hence the - 1: x 10, origin 5 and
  // width 20 give left 15 and right 34 in a wide enough bitmap. An empty clip gives a right below
  // left, so no pixel passes the test.
  const std::int64_t right =
      std::min<std::int64_t>(std::int64_t(clip.x) + m_originX + clip.width, m_pixels.GetWidth()) - 1;
  const std::int64_t bottom =
      std::min<std::int64_t>(std::int64_t(clip.y) + m_originY + clip.height, m_pixels.GetHeight()) - 1;
  m_clip = {left, top, right, bottom};
  m_bounds = {float(left), float(top), float(right), float(bottom)};
  return true;
}

template <class Format>
void TDIBSurface<Format>::SetColor(const CRGBColor& color) {
  CBitmapSurface::SetColor(color);
  m_color = color;
}

template <class Format>
void TDIBSurface<Format>::RestoreState() {
  // Without this return an unmatched call would still overwrite m_color below.
  if (GetSavedStateCount() == 0)
    return;
  CBitmapSurface::RestoreState();
  // The restored pen's colour (the pen takes it from the device context).
  m_color = HasPen() ? GetPen().GetColor() : CRGBColor();
}

template <class Format>
Platform::HDC TDIBSurface<Format>::DetachDC() {
  // The null pointer in a default Format makes Refresh fail in every later drawing call.
  m_pixels = Format();
  return CBitmapSurface::DetachDC();
}

template <class Format>
void TDIBSurface<Format>::DrawIntegerPoint(CWriter& writer, const C2DPoint& point) const {
  // The origin is 64 bits wide, so a coordinate near the int limit cannot wrap round into the
  // clip. The casts to int come after the test, when the value is known to lie in the bitmap.
  const std::int64_t x = point.x + m_originX;
  const std::int64_t y = point.y + m_originY;
  if (x >= m_clip.left && x <= m_clip.right && y >= m_clip.top && y <= m_clip.bottom)
    writer.Set(int(x), int(y));
}

template <class Format>
void TDIBSurface<Format>::DrawIntegerSegment(CWriter& writer, const C2DPoint& from, const C2DPoint& to) const {
  DrawIntegerLine(writer, m_clip, from.x + m_originX, from.y + m_originY, to.x + m_originX, to.y + m_originY);
}

template <class Format>
void TDIBSurface<Format>::DrawLine(const C2DPoint& from, const C2DPoint& to) {
  if (!Refresh())
    return;
  CWriter writer = Writer();
  DrawIntegerSegment(writer, from, to);
}

template <class Format>
void TDIBSurface<Format>::DrawPolyline(const C2DPoint* points, int count) {
  // Refresh stands last, so a null array or fewer than two points returns without querying the
  // device context.
  if (!points || count < 2 || !Refresh())
    return;
  CWriter writer = Writer();
  // Neighbouring segments both write the point they share; Set stores the same value twice, so the
  // joint looks no different.
  for (int i = 0; i + 1 < count; ++i)
    DrawIntegerSegment(writer, points[i], points[i + 1]);
}

template <class Format>
void TDIBSurface<Format>::DrawPoint(const C2DPoint& point) {
  if (!Refresh())
    return;
  CWriter writer = Writer();
  DrawIntegerPoint(writer, point);
}

template <class Format>
void TDIBSurface<Format>::DrawPoints(const C2DPoint* points, int count) {
  if (!points || !Refresh())
    return;
  CWriter writer = Writer();
  for (int i = 0; i < count; ++i)
    DrawIntegerPoint(writer, points[i]);
}

template <class Format>
void TDIBSurface<Format>::DrawLine(const C2DFloatPoint& from, const C2DFloatPoint& to) {
  if (!Refresh())
    return;
  CWriter writer = Writer();
  DrawAntiAliasedLine(writer, m_bounds, from.x + m_floatOriginX, from.y + m_floatOriginY, to.x + m_floatOriginX,
                      to.y + m_floatOriginY);
}

template <class Format>
void TDIBSurface<Format>::DrawPolyline(const C2DFloatPoint* points, int count) {
  if (!points || count < 2 || !Refresh())
    return;
  CWriter writer = Writer();
  // The origin travels separately here: the points are passed as they came, while the other float
  // calls add it themselves.
  DrawAntiAliasedPolyline(writer, m_bounds, points, count, m_floatOriginX, m_floatOriginY);
}

template <class Format>
void TDIBSurface<Format>::DrawPoint(const C2DFloatPoint& point) {
  if (!Refresh())
    return;
  CWriter writer = Writer();
  DrawAntiAliasedPoint(writer, m_bounds, point.x + m_floatOriginX, point.y + m_floatOriginY);
}

template <class Format>
void TDIBSurface<Format>::DrawPoints(const C2DFloatPoint* points, int count) {
  if (!points || !Refresh())
    return;
  CWriter writer = Writer();
  for (int i = 0; i < count; ++i)
    DrawAntiAliasedPoint(writer, m_bounds, points[i].x + m_floatOriginX, points[i].y + m_floatOriginY);
}

} // namespace Orrin::Graphics
