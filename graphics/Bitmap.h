#pragma once
// Bitmaps: the pixel stores of the system, bitmaps of the device-context
// layer (in practice device-independent sections) held through a
// reference-counted holder, so that bitmaps, images and offscreens can share
// one; the bitmap is deleted with the last sharer. Sections are bottom-up
// (image row y is memory row height - 1 - y); the depths used are 32
// (0xAARRGGBB, premultiplied when the bitmap carries alpha), 24, 16 (5-5-5),
// 8 (a grey palette) and 1 (black and white).

#include "graphics/GraphicsTypes.h"
#include "graphics/Image.h"
#include "graphics/SharedGdiHandle.h"

namespace Orrin::Graphics {

class IDrawSurface;
class IRGBPixelAccess;

class IBitmap {
public:
  // Null when there is none.
  virtual Platform::HBITMAP GetHandle() const = 0;
  // (0, 0) without a bitmap.
  virtual C2DSize GetSize() const = 0;
  // 0 without a bitmap.
  virtual int GetBitsPerPixel() const = 0;
  // The pixel memory; null for a bitmap without exposed pixels, or none.
  virtual const void* GetBits() const = 0;
  virtual void* GetBits() = 0;
  // A new surface drawing into the bitmap (over a memory device context
  // compatible with the given surface's, or the screen's), owned by the
  // caller; null when none can be made. It must not outlive the bitmap.
  virtual IDrawSurface* CreateDrawSurface(const IDrawSurface* compatible) = 0;
  virtual IDrawSurface* CreateDrawSurface(const IDrawSurface* compatible) const = 0;
  // Sets every pixel byte of a 32-, 24-, 16- or 8-bit bitmap to 0.
  virtual void Clear() = 0;
  // A new image sharing the bitmap, owned by the caller.
  virtual ISharedImage* CreateImage() const = 0;
  // A new pixel access over the bitmap, owned by the caller; null without
  // pixel memory. It must not outlive the bitmap.
  virtual IRGBPixelAccess* CreatePixelAccess() = 0;
  virtual IRGBPixelAccess* CreatePixelAccess() const = 0;
  virtual ~IBitmap() = default;
};

class ISharedBitmap : public virtual IBitmap {
public:
  // A new bitmap object sharing this one's bitmap, owned by the caller.
  virtual ISharedBitmap* Share() = 0;
  virtual ISharedBitmap* Share() const = 0;
  // How many bitmap objects (and images) share it.
  virtual int GetShareCount() const = 0;
};

class CBitmap : public virtual IBitmap {
public:
  // Takes the bitmap (which may be null) into a new holder.
  explicit CBitmap(Platform::HBITMAP bitmap = nullptr);
  // Shares the holder (one more reference).
  explicit CBitmap(CSharedBitmapHandle* holder);
  CBitmap(const CBitmap&) = delete;
  CBitmap& operator=(const CBitmap&) = delete;
  ~CBitmap() override;

  Platform::HBITMAP GetHandle() const override;
  C2DSize GetSize() const override;
  int GetBitsPerPixel() const override;
  const void* GetBits() const override;
  void* GetBits() override;
  IDrawSurface* CreateDrawSurface(const IDrawSurface* compatible) override;
  IDrawSurface* CreateDrawSurface(const IDrawSurface* compatible) const override;
  void Clear() override;
  ISharedImage* CreateImage() const override;
  IRGBPixelAccess* CreatePixelAccess() override;
  IRGBPixelAccess* CreatePixelAccess() const override;

  // Releases the current holder (deleting its bitmap with the last reference)
  // and takes the bitmap into a new one.
  virtual void SetHandle(Platform::HBITMAP bitmap);
  // A new section of the size and the current depth when the size differs
  // and is at least 1 x 1 (the pixels are not kept); no bitmap when a
  // component is below 1. The new pixels are zero, or, with zeroed false,
  // whatever the memory held (for a caller that writes each pixel before it
  // reads it).
  void Resize(const C2DSize& size, bool zeroed = true);

protected:
  CSharedBitmapHandle* m_holder;
};

class CSharedBitmap : public CBitmap, public virtual ISharedBitmap {
public:
  CSharedBitmap() = default;
  explicit CSharedBitmap(Platform::HBITMAP bitmap) : CBitmap(bitmap) {}
  explicit CSharedBitmap(CSharedBitmapHandle* holder) : CBitmap(holder) {}

  // The shares are CSharedBitmap objects.
  ISharedBitmap* Share() override;
  ISharedBitmap* Share() const override;
  int GetShareCount() const override;
};

// A device-independent section of a given depth. Without a bitmap (a size
// component below 1) it keeps its depth for a later Resize.
class CDIBBitmap : public CSharedBitmap {
public:
  CDIBBitmap(int bitsPerPixel, const C2DSize& size);

  // The bitmap's depth, or the requested one without a bitmap.
  int GetBitsPerPixel() const override;

private:
  mutable int m_bitsPerPixel;
};

// A bitmap object over a bitmap that belongs to somebody else.
class CBitmapAdapter : public CBitmap {
public:
  explicit CBitmapAdapter(Platform::HBITMAP bitmap) : CBitmap(bitmap) {}

  // Gives the bitmap back: the holder forgets it and will not delete it.
  Platform::HBITMAP DetachHandle();
};

// A new bitmap object sharing the image's bitmap (one more reference), owned
// by the caller: an image turned into a mask for a catalog entry. Null for an
// image that is not a CImage.
ISharedBitmap* ShareImageBitmap(const IImage& image);

// A new zero-filled bottom-up section of the size and depth (1 bit: black and
// white palette; 8 bits: the grey ramp); null when a component of the size is
// below 1, or the layer refuses it. With zeroed false its pixels are left as
// the memory comes.
Platform::HBITMAP CreateDIBSectionBitmap(const C2DSize& size, int bitsPerPixel, bool zeroed = true);

// Loads a bitmap file as a 32-bit section. A 32-bit file keeps its alpha and
// gets its colours premultiplied (hasAlpha true); a 24-bit one becomes 32 bits
// with alpha 255 (hasAlpha false); other depths are kept (hasAlpha false).
// Null for a null or empty name or a file that cannot be read.
Platform::HBITMAP LoadBitmapFile(const char* name, bool* hasAlpha = nullptr);

// A 24-bit bitmap of at least 1 x 1 becomes a 32-bit section with alpha 255:
// the old bitmap is deleted and the new one returned. Any other bitmap, or a
// failure, returns the bitmap given.
Platform::HBITMAP ConvertTo32Bit(Platform::HBITMAP bitmap);

// (0, 0) when the bitmap cannot be read.
C2DSize GetBitmapSize(Platform::HBITMAP bitmap);
// 0 when the bitmap cannot be read.
int GetBitmapBitsPerPixel(Platform::HBITMAP bitmap);
// The bitmap selected in the device context when it has pixel memory, else
// null.
Platform::HBITMAP GetDIBSectionOfDC(Platform::HDC dc);

} // namespace Orrin::Graphics
