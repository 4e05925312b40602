/*
 * Keeps a bitmap in a shared holder that is there from construction on, even with no bitmap in it,
 * and hands out surfaces that draw into that bitmap. A surface gets the bare handle without taking
 * a reference on the holder, and lends its bitmap's place in the context back on destruction.
 */
#include "graphics/Offscreen.h"

#include "graphics/Bitmap.h"
#include "platform/graphics/Gdi.h"

namespace Orrin::Graphics {

namespace Gdi = Platform;

COffscreen::COffscreen() : m_holder(new CSharedBitmapHandle(nullptr)) {}

COffscreen::~COffscreen() { m_holder->Release(); }

void COffscreen::SetHandle(Gdi::HBITMAP bitmap) { ReplaceSharedHandle(m_holder, bitmap); }

C2DSize COffscreen::GetSize() const { return GetBitmapSize(m_holder->GetPayload()); }

IDrawSurface* COffscreen::CreateDrawSurface(const IDrawSurface* compatible) {
  // The cast selects the const overload; without it this method would call itself without end.
  return static_cast<const COffscreen*>(this)->CreateDrawSurface(compatible);
}

IDrawSurface* COffscreen::CreateDrawSurface(const IDrawSurface* compatible) const {
  const Gdi::HBITMAP bitmap = m_holder->GetPayload();
  if (!bitmap)
    return nullptr;
  return new COffscreenSurface(bitmap, compatible ? compatible->GetDC() : nullptr);
}

CDDBOffscreen::CDDBOffscreen(const C2DSize& size, const IDrawSurface* compatible) {
  // The base's empty holder stays, so CreateDrawSurface gives null later.
  if (size.width <= 0 || size.height <= 0)
    return;
  if (compatible) {
    SetHandle(Gdi::CreateCompatibleBitmap(compatible->GetDC(), size.width, size.height));
    return;
  }
  const Gdi::HDC screen = Gdi::GetDC(nullptr);
  SetHandle(Gdi::CreateCompatibleBitmap(screen, size.width, size.height));
  Gdi::ReleaseDC(nullptr, screen);
}

COffscreenSurface::COffscreenSurface(Gdi::HBITMAP bitmap, Gdi::HDC compatible) {
  const Gdi::HDC dc = Gdi::CreateCompatibleDC(compatible);
  if (dc)
    m_previousBitmap = Gdi::SelectObject(dc, bitmap);
  Attach(dc);
}

COffscreenSurface::~COffscreenSurface() {
  // Runs before the base destructor, while GetDC can still be called.
  if (m_previousBitmap)
    Gdi::SelectObject(GetDC(), m_previousBitmap);
}

} // namespace Orrin::Graphics
