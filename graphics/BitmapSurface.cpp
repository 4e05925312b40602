/*
 * Ties a bitmap already selected in a memory device context to a surface drawing through that
 * context, and picks the surface class by the bitmap's depth.
 */
#include "graphics/BitmapSurface.h"

#include "graphics/DIBSurface.h"
#include "platform/graphics/Gdi.h"

namespace Orrin::Graphics {

CBitmapSurface::CBitmapSurface(Platform::HBITMAP bitmap, Platform::HDC dc) : m_bitmap(bitmap) { Attach(dc); }

CBitmapSurface::~CBitmapSurface() {
  // The bitmap belongs to somebody else.
  m_bitmap.DetachHandle();
  // This has to happen here, while the device context still exists; the base class destructor runs
  // afterwards.
  if (m_previousBitmap)
    Platform::SelectObject(GetDC(), m_previousBitmap);
}

CBitmapSurface* CreateBitmapSurface(Platform::HDC dc) {
  const Platform::HBITMAP bitmap = GetDIBSectionOfDC(dc);
  if (!bitmap)
    return nullptr;
  switch (GetBitmapBitsPerPixel(bitmap)) {
  case 8:
    return new TDIBSurface<CDIB8MonoIterator>(bitmap, dc);
  case 16:
    return new TDIBSurface<CDIB16BGRIterator>(bitmap, dc);
  case 24:
    return new TDIBSurface<CDIB24BGRIterator>(bitmap, dc);
  case 32:
    return new TDIBSurface<CDIB32BGRIterator>(bitmap, dc);
  default:
    return new CBitmapSurface(bitmap, dc);
  }
}

} // namespace Orrin::Graphics
