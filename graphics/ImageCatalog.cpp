/*
 * Keeps owning raw pointers to polymorphic entries in a vector, so each path that drops an entry
 * deletes it by hand and a slot holds either a live entry or null. Lookups go through GetElement,
 * which turns a missing index into null, and the callers each give that null their own empty
 * answer. Entries change through Replace or, in the resizable catalog, SetCount. The two
 * conversions at the end paint images into 32-bit scratch bitmaps and then compute on the raw
 * pixels.
 */
#include "graphics/ImageCatalog.h"

#include <algorithm>
#include <cstdint>

#include "graphics/DrawSurface.h"
#include "graphics/GraphicResources.h"
#include "graphics/PixelAccess.h"

namespace Orrin::Graphics {

// ---- Entries ----

CImageElement::CImageElement(const ISharedImage& image, const ISharedBitmap* mask)
    : m_image(image.Share()), m_mask(mask ? mask->Share() : nullptr) {}

CImageElement::~CImageElement() = default;

void CNormalImageElement::Draw(IDrawSurface& surface, const C2DRectangle& source,
                               const C2DPoint& destination) const {
  DrawImageArea(GetImage(), surface, source, destination);
}

void CNormalImageElement::DrawAt(IDrawSurface& surface, const C2DPoint& destination) const {
  surface.DrawImage(GetImage(), C2DPoint(0, 0), destination, GetImage().GetSize());
}

void CAlphaImageElement::Draw(IDrawSurface& surface, const C2DRectangle& source,
                              const C2DPoint& destination) const {
  DrawImageArea(GetImage(), surface, source, destination, m_opacity);
}

void CAlphaImageElement::DrawAt(IDrawSurface& surface, const C2DPoint& destination) const {
  surface.DrawImage(GetImage(), C2DPoint(0, 0), destination, GetImage().GetSize(), m_opacity);
}

// ---- CImageCatalog ----

CImageCatalog::CImageCatalog(int count) : m_elements(std::max(count, 0)) {
  // Empty slots must be null, because the destructor and Replace delete whatever a slot holds.
  for (int i = 0; i < m_elements.GetCount(); ++i)
    m_elements[i] = nullptr;
}

CImageCatalog::~CImageCatalog() {
  for (int i = 0; i < m_elements.GetCount(); ++i)
    delete m_elements[i];
}

const CImageElement* CImageCatalog::GetElement(int index) const {
  return index >= 0 && index < m_elements.GetCount() ? m_elements[index] : nullptr;
}

void CImageCatalog::Replace(int index, CImageElement* element) {
  // Takes ownership before the index check, so an element meant for a missing index is deleted on
  // return instead of leaking.
  std::unique_ptr<CImageElement> replacement(element);
  if (index < 0 || index >= m_elements.GetCount())
    return;
  delete m_elements[index];
  m_elements[index] = replacement.release();
}

void CImageCatalog::SetNormalImage(int index, const ISharedImage* image, const ISharedBitmap* mask) {
  if (index >= 0 && index < m_elements.GetCount())
    Replace(index, image ? new CNormalImageElement(*image, mask) : nullptr);
}

void CImageCatalog::SetAlphaImage(int index, const ISharedImage* image, const ISharedBitmap* mask) {
  if (index >= 0 && index < m_elements.GetCount())
    Replace(index, image ? new CAlphaImageElement(*image, mask) : nullptr);
}

void CImageCatalog::ClearImage(int index) { Replace(index, nullptr); }

C2DSize CImageCatalog::GetImageSize(int index) const {
  const CImageElement* element = GetElement(index);
  return element ? element->GetImage().GetSize() : C2DSize();
}

bool CImageCatalog::IsSameImage(int a, int b) const {
  const CImageElement* first = GetElement(a);
  const CImageElement* second = GetElement(b);
  // Compares bitmap handles, not entries, so two shares of one bitmap match. A missing entry
  // matches nothing, not even itself.
  return first && second && first->GetImage().GetHandle() == second->GetImage().GetHandle();
}

bool CImageCatalog::IsTransparent(int index) const {
  const CImageElement* element = GetElement(index);
  // A missing entry draws nothing, so what lies under it shows through.
  return !element || element->IsTransparent();
}

void CImageCatalog::Draw(int index, IDrawSurface& surface, const C2DRectangle& source,
                         const C2DPoint& destination) const {
  if (const CImageElement* element = GetElement(index))
    element->Draw(surface, source, destination);
}

bool CImageCatalog::HitTest(int index, const C2DPoint& point, const C2DPoint& origin) const {
  const CImageElement* element = GetElement(index);
  if (!element)
    return false;
  // Widened to 64 bits because the difference of two ints may not fit an int: 2000000000 -
  // (-2000000000) is 4000000000. Once the bounds check below passes, both values fit an int again.
  const std::int64_t x = std::int64_t(point.x) - origin.x;
  const std::int64_t y = std::int64_t(point.y) - origin.y;
  const ISharedBitmap* mask = element->GetMask();
  // With a mask, the mask's size alone bounds the hit, even where the image's size differs.
  const C2DSize size = mask ? mask->GetSize() : element->GetImage().GetSize();
  if (x < 0 || y < 0 || x >= size.width || y >= size.height)
    return false;
  if (!mask)
    return true;
  const std::unique_ptr<IRGBPixelAccess> pixels(mask->CreatePixelAccess());
  // Without pixel access the pixel counts as black.
  if (!pixels)
    return false;
  const CRGBColor c = pixels->GetPixel({int(x), int(y)});
  // Green counts twice and the shift divides by 4: pure red gives 255 >> 2 = 63, a hit, while a
  // grey of 50 gives 200 >> 2 = 50, a miss.
  const int luminance = (c.r + 2 * c.g + c.b) >> 2;
  // More than a fifth of full scale: L / 255 > 0.2.
  return luminance >= 51;
}

// ---- CDynamicImageCatalog ----

void CDynamicImageCatalog::SetCount(int count) {
  count = std::max(count, 0);
  const int old = m_elements.GetCount();
  // Going from 5 entries to 3 deletes slots 3 and 4 before the vector shrinks, while their
  // pointers can still be reached. Going from 3 to 5 skips this loop, and the one after the resize
  // sets slots 3 and 4 to null.
  for (int i = count; i < old; ++i) {
    delete m_elements[i];
    m_elements[i] = nullptr;
  }
  m_elements.SetCount(count, false);
  for (int i = old; i < count; ++i)
    m_elements[i] = nullptr;
}

// ---- Conversions ----

namespace {

// The image copied opaquely, or blended at full opacity, into the 32-bit
// bitmap at (0, 0); nothing when no surface can be made over the bitmap.
void DrawInto(CDIBBitmap& bitmap, const IImage& image, bool blend) {
  // The surface is destroyed when this function returns, before the callers touch the raw pixels.
  const std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface(nullptr));
  if (!surface)
    return;
  if (blend)
    surface->DrawImage(image, C2DPoint(0, 0), C2DPoint(0, 0), image.GetSize(), 255);
  else
    surface->DrawImage(image, C2DPoint(0, 0), C2DPoint(0, 0), image.GetSize());
}

// The 32-bit pixels of a section (rows of 32 bits have no padding).
std::uint32_t* Pixels32(CDIBBitmap& bitmap) { return static_cast<std::uint32_t*>(bitmap.GetBits()); }

} // namespace

ISharedImage* CombineColorAndMask(const IImage& color, const IImage& mask) {
  const C2DSize size = color.GetSize();
  CDIBBitmap colorBits(32, size);
  CDIBBitmap maskBits(32, size);
  CDIBBitmap combined(32, size);
  DrawInto(colorBits, color, false);
  DrawInto(maskBits, mask, false);
  const std::uint32_t* c = Pixels32(colorBits);
  const std::uint32_t* m = Pixels32(maskBits);
  std::uint32_t* out = Pixels32(combined);
  if (c && m && out) {
    const std::size_t count = std::size_t(size.width) * std::size_t(size.height);
    for (std::size_t i = 0; i < count; ++i) {
      // A mask grey of 128 gives (128 + 256 + 128) >> 2 = 128 as alpha; a colour channel of 200
      // then becomes 200 * 128 / 255 = 100. The weights add up to 4, so white gives 255 and leaves
      // the colour unchanged.
      const std::uint32_t a = ((m[i] >> 16 & 0xFF) + 2 * (m[i] >> 8 & 0xFF) + (m[i] & 0xFF)) >> 2;
      const auto scale = [a](std::uint32_t k) { return k * a / 255; };
      out[i] = a << 24 | scale(c[i] >> 16 & 0xFF) << 16 | scale(c[i] >> 8 & 0xFF) << 8 | scale(c[i] & 0xFF);
    }
  }
  return combined.CreateImage();
}

ISharedBitmap* CreateMaskFromAlpha(const IImage& image) {
  const C2DSize size = image.GetSize();
  auto* mask = new CDIBBitmap(1, size);
  CDIBBitmap grey(32, size);
  DrawInto(grey, image, true);
  if (std::uint32_t* pixels = Pixels32(grey)) {
    const std::size_t count = std::size_t(size.width) * std::size_t(size.height);
    for (std::size_t i = 0; i < count; ++i) {
      // Alpha is turned into an opaque grey of the same value: 200 gives 0xFFC8C8C8.
      const std::uint32_t a = pixels[i] >> 24;
      pixels[i] = 0xFF000000u | a << 16 | a << 8 | a;
    }
    // No threshold is computed here: drawing the grey into the 1-bit bitmap is what reduces it to
    // black and white.
    if (const std::unique_ptr<IDrawSurface> surface(mask->CreateDrawSurface(nullptr)); surface)
      surface->DrawImage(static_cast<const IBitmap&>(grey), C2DPoint(0, 0), C2DPoint(0, 0), size);
  }
  return mask;
}

} // namespace Orrin::Graphics
