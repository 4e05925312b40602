#pragma once
// The surface over a bitmap selected in a memory device context, and the
// function that makes the right surface for such a device context.

#include "graphics/Bitmap.h"
#include "graphics/DrawSurface.h"

namespace Orrin::Graphics {

// Owns the memory device context; the bitmap belongs to somebody else. At its
// end the bitmap that was selected before is selected again, then the device
// context is deleted.
class CBitmapSurface : public CDrawSurface {
public:
  CBitmapSurface(Platform::HBITMAP bitmap, Platform::HDC dc);
  ~CBitmapSurface() override;

  // The object that selecting the bitmap replaced, selected again at the end.
  void SetPreviousBitmap(Platform::HGDIOBJ previous) { m_previousBitmap = previous; }

  IBitmap* GetBitmap() override { return &m_bitmap; }
  const IBitmap* GetBitmap() const override { return &m_bitmap; }

private:
  Platform::HGDIOBJ m_previousBitmap = nullptr;
  CBitmapAdapter m_bitmap;
};

// A new surface for the memory device context, by the depth of the section
// selected in it: the surfaces that write pixel memory themselves for 8, 16, 24
// and 32 bits, a CBitmapSurface for other depths; null when the selected
// bitmap has no pixel memory. The surface owns the device context.
CBitmapSurface* CreateBitmapSurface(Platform::HDC dc);

} // namespace Orrin::Graphics
