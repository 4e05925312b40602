#pragma once
// Image catalogs: lists of entries, each an image with an optional mask
// bitmap, drawn opaquely or blended; the image drawers and image widgets draw,
// hit-test and compare entries through them. Also the two pixel conversions
// the image cache uses: a colour image combined with a mask image into one
// premultiplied image, and a black-and-white mask made from an image's alpha.
//
// Every entry holds its own references (shares) of its image and mask. An
// index below 0 or at or beyond the count, or an empty entry, is missing:
// operations on it answer empty (no size, transparent, no hit, nothing
// drawn, nothing stored).

#include <memory>

#include "core/DynamicVector.h"
#include "graphics/Bitmap.h"
#include "graphics/GraphicsTypes.h"
#include "graphics/Image.h"

namespace Orrin::Graphics {

class IDrawSurface;

class CImageElement {
public:
  // Shares of the image (required) and of the mask (may be null).
  CImageElement(const ISharedImage& image, const ISharedBitmap* mask);
  CImageElement(const CImageElement&) = delete;
  CImageElement& operator=(const CImageElement&) = delete;
  virtual ~CImageElement();

  // The part of the image inside the source rectangle, drawn with its
  // top-left corner at the destination (not moved when the source rectangle
  // reaches before the image's left or top edge).
  virtual void Draw(IDrawSurface& surface, const C2DRectangle& source, const C2DPoint& destination) const = 0;
  // The whole image at the destination.
  virtual void DrawAt(IDrawSurface& surface, const C2DPoint& destination) const = 0;
  virtual bool IsTransparent() const = 0;

  const ISharedImage& GetImage() const { return *m_image; }
  // Null without a mask.
  const ISharedBitmap* GetMask() const { return m_mask.get(); }

private:
  std::unique_ptr<ISharedImage> m_image;
  std::unique_ptr<ISharedBitmap> m_mask;
};

// Copied opaquely.
class CNormalImageElement : public CImageElement {
public:
  using CImageElement::CImageElement;

  void Draw(IDrawSurface& surface, const C2DRectangle& source, const C2DPoint& destination) const override;
  void DrawAt(IDrawSurface& surface, const C2DPoint& destination) const override;
  bool IsTransparent() const override { return false; }
};

// Blended with the image's own alpha at an opacity (255 at first).
class CAlphaImageElement : public CImageElement {
public:
  using CImageElement::CImageElement;

  void Draw(IDrawSurface& surface, const C2DRectangle& source, const C2DPoint& destination) const override;
  void DrawAt(IDrawSurface& surface, const C2DPoint& destination) const override;
  bool IsTransparent() const override { return true; }

  void SetOpacity(std::uint8_t opacity) { m_opacity = opacity; }
  std::uint8_t GetOpacity() const { return m_opacity; }

private:
  std::uint8_t m_opacity = 255;
};

class CImageCatalog {
public:
  // count empty entries (none for a count below 1).
  explicit CImageCatalog(int count = 0);
  CImageCatalog(const CImageCatalog&) = delete;
  CImageCatalog& operator=(const CImageCatalog&) = delete;
  virtual ~CImageCatalog();

  int GetCount() const { return m_elements.GetCount(); }
  // The entry; null when missing.
  const CImageElement* GetElement(int index) const;

  // Replace the entry with a new one holding shares of the image and the
  // mask; a null image empties the entry. Nothing for a missing index.
  void SetNormalImage(int index, const ISharedImage* image, const ISharedBitmap* mask = nullptr);
  void SetAlphaImage(int index, const ISharedImage* image, const ISharedBitmap* mask = nullptr);
  // Empties the entry.
  void ClearImage(int index);

  // (0, 0) when missing.
  C2DSize GetImageSize(int index) const;
  // Both entries hold images over one bitmap.
  bool IsSameImage(int a, int b) const;
  // True when missing.
  bool IsTransparent(int index) const;
  void Draw(int index, IDrawSurface& surface, const C2DRectangle& source, const C2DPoint& destination) const;
  // The point, relative to the origin, hits the entry: with a mask, inside
  // the mask where the mask's pixel has a luminance (r + 2 g + b) / 4 of 51
  // or more (more than a fifth of full scale); without a mask, inside the
  // image.
  bool HitTest(int index, const C2DPoint& point, const C2DPoint& origin) const;

protected:
  void Replace(int index, CImageElement* element);

  Core::TDynamicVector<CImageElement*> m_elements;
};

// A catalog that can be resized; it starts with no entry.
class CDynamicImageCatalog : public CImageCatalog {
public:
  CDynamicImageCatalog() = default;

  // Deletes the entries at n and beyond; new entries are empty. A count below
  // 0 counts as 0.
  void SetCount(int count);
};

// A new 32-bit image of the colour image's size: the colour image's colours
// premultiplied by an alpha of the mask image's luminance (r + 2 g + b) / 4.
// Owned by the caller.
ISharedImage* CombineColorAndMask(const IImage& color, const IImage& mask);

// A new 1-bit bitmap of the image's size: white where the image's alpha is
// 128 or more, black elsewhere. Owned by the caller.
ISharedBitmap* CreateMaskFromAlpha(const IImage& image);

} // namespace Orrin::Graphics
