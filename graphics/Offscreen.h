#pragma once
// Offscreens: bitmaps in a device context's own format without exposed pixels
// (so without alpha), used as double buffers: drawn into through a surface,
// then copied to a window with the surface's DrawImage of an offscreen.

#include "graphics/DrawSurface.h"
#include "graphics/SharedGdiHandle.h"

namespace Orrin::Graphics {

class IOffscreen {
public:
  // Null when there is no bitmap.
  virtual Platform::HBITMAP GetHandle() = 0;
  virtual Platform::HBITMAP GetHandle() const = 0;
  // (0, 0) without a bitmap.
  virtual C2DSize GetSize() const = 0;
  // A new surface drawing into the offscreen (over a memory device context
  // compatible with the given surface's, or the screen's), owned by the
  // caller; null without a bitmap. It must not outlive the offscreen.
  virtual IDrawSurface* CreateDrawSurface(const IDrawSurface* compatible) = 0;
  virtual IDrawSurface* CreateDrawSurface(const IDrawSurface* compatible) const = 0;
  virtual ~IOffscreen() = default;
};

class COffscreen : public virtual IOffscreen {
public:
  // Without a bitmap.
  COffscreen();
  COffscreen(const COffscreen&) = delete;
  COffscreen& operator=(const COffscreen&) = delete;
  ~COffscreen() override;

  Platform::HBITMAP GetHandle() override { return m_holder->GetPayload(); }
  Platform::HBITMAP GetHandle() const override { return m_holder->GetPayload(); }
  C2DSize GetSize() const override;
  IDrawSurface* CreateDrawSurface(const IDrawSurface* compatible) override;
  IDrawSurface* CreateDrawSurface(const IDrawSurface* compatible) const override;

  // Releases the current holder (deleting its bitmap with the last reference)
  // and takes the bitmap into a new one.
  void SetHandle(Platform::HBITMAP bitmap);

private:
  CSharedBitmapHandle* m_holder;
};

// An offscreen in the format of the given surface's device context (null:
// the screen's); without a bitmap when a component of the size is 0 or less.
class CDDBOffscreen : public COffscreen {
public:
  CDDBOffscreen(const C2DSize& size, const IDrawSurface* compatible);
};

// The surface over an offscreen's bitmap, on a memory device context of its
// own; it has no bitmap to give (GetBitmap is null: no pixel memory). At its
// end the bitmap is deselected, not deleted.
class COffscreenSurface : public CDrawSurface {
public:
  COffscreenSurface(Platform::HBITMAP bitmap, Platform::HDC compatible);
  ~COffscreenSurface() override;

private:
  Platform::HGDIOBJ m_previousBitmap = nullptr;
};

} // namespace Orrin::Graphics
