#pragma once
// Images: reference-counted bitmaps behind IImage. Sharing an image hands out
// another reference to the same bitmap, which is deleted with the last one.

#include "graphics/GraphicsTypes.h"
#include "graphics/SharedGdiHandle.h"

namespace Orrin::Graphics {

class IImage {
public:
  virtual Platform::HBITMAP GetHandle() = 0;
  virtual Platform::HBITMAP GetHandle() const = 0;
  // (0, 0) and 0 without a bitmap.
  virtual C2DSize GetSize() const = 0;
  virtual int GetBitsPerPixel() const = 0;
  virtual ~IImage() = default;
};

class ISharedImage : public virtual IImage {
public:
  // A new reference to the same bitmap, owned by the caller.
  virtual ISharedImage* Share() = 0;
  virtual ISharedImage* Share() const = 0;
  // How many references the bitmap has.
  virtual int GetShareCount() const = 0;
};

class CImage : public virtual IImage {
public:
  // Takes the bitmap (which may be null) into a new holder.
  explicit CImage(Platform::HBITMAP bitmap);
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;
  ~CImage() override;

  Platform::HBITMAP GetHandle() override;
  Platform::HBITMAP GetHandle() const override;
  C2DSize GetSize() const override;
  int GetBitsPerPixel() const override;

  // The holder of the bitmap, for other objects that share it.
  CSharedBitmapHandle* GetHolder() const { return m_holder; }

protected:
  // Takes one more reference of the holder.
  explicit CImage(CSharedBitmapHandle* holder);

  CSharedBitmapHandle* m_holder;
};

class CSharedImage : public CImage, public virtual ISharedImage {
public:
  explicit CSharedImage(Platform::HBITMAP bitmap) : CImage(bitmap) {}
  // Another reference of a holder (a bitmap's, an image's).
  explicit CSharedImage(CSharedBitmapHandle* holder) : CImage(holder) {}

  ISharedImage* Share() override;
  ISharedImage* Share() const override;
  int GetShareCount() const override;
};

} // namespace Orrin::Graphics
