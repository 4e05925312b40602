/*
 * Passes single-pixel reads and writes to the device context, converting between CRGBColor and the
 * layer's colour value.
 */
#include "graphics/PixelAccess.h"

#include "graphics/DrawSurface.h"
#include "platform/graphics/Gdi.h"

namespace Orrin::Graphics {

CRGBColor CPixelAccess::GetPixel(const C2DPoint& point) const {
  return FromColorRef(Platform::GetPixel(m_dc, point.x, point.y));
}

void CPixelAccess::SetPixel(const C2DPoint& point, const CRGBColor& color) {
  Platform::SetPixel(m_dc, point.x, point.y, ToColorRef(color));
}

CSysBitmapPixelAccess::CSysBitmapPixelAccess(IDrawSurface* surface)
    : CPixelAccess(surface ? surface->GetDC() : nullptr), m_surface(surface) {}

// m_dc came from this surface, so it must not be used once the surface is deleted.
CSysBitmapPixelAccess::~CSysBitmapPixelAccess() { delete m_surface; }

} // namespace Orrin::Graphics
