#include "graphics/GraphicResources.h"

#include <functional>

#include "graphics/DrawSurface.h"
#include "graphics/ImageCatalog.h"
#include "graphics/ImageFiles.h"
#include "graphics/PixelAccess.h"

namespace Orrin::Graphics {

namespace {

bool IsEmpty(const char* text) { return !text || !*text; }

void SetFlag(bool* flag, bool value) {
  if (flag)
    *flag = value;
}

} // namespace

std::size_t CGraphicResourcesManager::SKeyHash::operator()(const SKey& key) const {
  const std::hash<std::string> hash;
  return hash(key.first) ^ (hash(key.second) * 31) ^ (std::size_t(key.kind) << 1);
}

CGraphicResourcesManager::~CGraphicResourcesManager() { Purge(true); }

ISharedImage* CGraphicResourcesManager::ShareOf(const SImageEntry& entry) {
  return entry.image ? entry.image->Share() : nullptr;
}

ISharedBitmap* CGraphicResourcesManager::ShareOf(const std::unique_ptr<ISharedBitmap>& bitmap) {
  return bitmap ? bitmap->Share() : nullptr;
}

ISharedImage* CGraphicResourcesManager::LoadImageFile(const char* path, bool* hasAlpha) const {
  const Platform::HBITMAP bitmap = LoadImageFileHandle(path, hasAlpha);
  return bitmap ? new CSharedImage(bitmap) : nullptr;
}

ISharedImage* CGraphicResourcesManager::GetImage(const char* path, bool* hasAlpha) {
  SetFlag(hasAlpha, false);
  if (IsEmpty(path))
    return nullptr;
  SKey key{EKind::kFile, path, {}};
  if (const auto found = m_images.find(key); found != m_images.end()) {
    if (found->second.image)
      SetFlag(hasAlpha, found->second.hasAlpha);
    return ShareOf(found->second);
  }
  bool alpha = false;
  ISharedImage* image = LoadImageFile(path, &alpha);
  SImageEntry entry;
  entry.image.reset(image ? image->Share() : nullptr);
  entry.hasAlpha = alpha;
  m_images.emplace(std::move(key), std::move(entry));
  SetFlag(hasAlpha, alpha);
  return image;
}

ISharedImage* CGraphicResourcesManager::GetCombinedImage(const char* colorPath, const char* maskPath,
                                                         bool* maskMissing, bool* hasAlpha) {
  SetFlag(maskMissing, false);
  bool alpha = false;
  std::unique_ptr<ISharedImage> color(GetImage(colorPath, &alpha));
  if (!color) {
    SetFlag(hasAlpha, false);
    return nullptr;
  }
  const std::unique_ptr<ISharedImage> mask(GetImage(maskPath));
  if (!mask) {
    SetFlag(maskMissing, true);
    SetFlag(hasAlpha, alpha);
    return color.release();
  }
  SetFlag(hasAlpha, true);
  return CombineColorAndMask(*color, *mask);
}

ISharedImage* CGraphicResourcesManager::GetImageWithMask(const char* colorPath, const char* maskPath,
                                                         bool* hasAlpha) {
  if (IsEmpty(maskPath))
    return GetImage(colorPath, hasAlpha);
  SetFlag(hasAlpha, false);
  if (IsEmpty(colorPath))
    return nullptr;
  SKey key{EKind::kColorWithMask, colorPath, maskPath};
  if (const auto found = m_images.find(key); found != m_images.end()) {
    SetFlag(hasAlpha, found->second.image && found->second.hasAlpha);
    return ShareOf(found->second);
  }
  bool maskMissing = false;
  bool alpha = false;
  ISharedImage* image = GetCombinedImage(colorPath, maskPath, &maskMissing, &alpha);
  SetFlag(hasAlpha, alpha);
  if (maskMissing)
    return image;
  SImageEntry entry;
  entry.image.reset(image ? image->Share() : nullptr);
  entry.hasAlpha = alpha;
  m_images.emplace(std::move(key), std::move(entry));
  return image;
}

ISharedImage* CGraphicResourcesManager::GetMaskImage(const char* maskPath) { return GetImage(maskPath); }

ISharedBitmap* CGraphicResourcesManager::GetAlphaImage(const char* path) {
  if (IsEmpty(path))
    return nullptr;
  SKey key{EKind::kAlphaMask, path, {}};
  if (const auto found = m_bitmaps.find(key); found != m_bitmaps.end())
    return ShareOf(found->second);
  bool alpha = false;
  const std::unique_ptr<ISharedImage> image(GetImage(path, &alpha));
  if (!image || !alpha)
    return nullptr;
  ISharedBitmap* mask = CreateMaskFromAlpha(*image);
  m_bitmaps.emplace(std::move(key), std::unique_ptr<ISharedBitmap>(mask->Share()));
  return mask;
}

ISharedBitmap* CGraphicResourcesManager::GetMonochromeImage(const char* path) {
  if (IsEmpty(path))
    return nullptr;
  SKey key{EKind::kMonochrome, path, {}};
  if (const auto found = m_bitmaps.find(key); found != m_bitmaps.end())
    return ShareOf(found->second);
  const std::unique_ptr<ISharedImage> image(GetImage(path));
  if (!image)
    return nullptr;
  auto* bitmap = new CDIBBitmap(1, image->GetSize());
  // Each pixel becomes the nearer of black and white.
  DrawImageToSurface(bitmap->CreateDrawSurface(nullptr), *image, {0, 0});
  m_bitmaps.emplace(std::move(key), std::unique_ptr<ISharedBitmap>(bitmap->Share()));
  return bitmap;
}

void CGraphicResourcesManager::Purge(bool all) {
  if (all) {
    m_images.clear();
    m_bitmaps.clear();
    return;
  }
  std::erase_if(m_images, [](const auto& item) {
    return item.second.image && item.second.image->GetShareCount() == 1;
  });
  std::erase_if(m_bitmaps, [](const auto& item) { return item.second && item.second->GetShareCount() == 1; });
}

// ---- Helpers ----

CRGBColor GetBitmapPixel(const C2DPoint& point, const IBitmap& bitmap) {
  const C2DSize size = bitmap.GetSize();
  if (point.x < 0 || point.y < 0 || point.x >= size.width || point.y >= size.height)
    return {};
  const std::unique_ptr<IRGBPixelAccess> pixels(bitmap.CreatePixelAccess());
  return pixels ? pixels->GetPixel(point) : CRGBColor();
}

void DrawImageOnBitmap(IBitmap& target, const IImage& image, const C2DPoint& destination) {
  const std::unique_ptr<IDrawSurface> surface(target.CreateDrawSurface(nullptr));
  if (surface)
    surface->DrawImage(image, C2DPoint(0, 0), destination, image.GetSize(), 255);
}

void DrawImageToSurface(IDrawSurface* surface, const IImage& image, const C2DPoint& destination) {
  const std::unique_ptr<IDrawSurface> owned(surface);
  if (owned)
    owned->DrawImage(image, C2DPoint(0, 0), destination, image.GetSize());
}

namespace {

// The area cut to the image; empty when nothing of it is inside.
C2DRectangle CutToImage(const IImage& image, const C2DRectangle& area) {
  const C2DSize size = image.GetSize();
  return area.Intersect({0, 0, size.width, size.height});
}

} // namespace

void DrawImageArea(const IImage& image, IDrawSurface& surface, const C2DRectangle& area,
                   const C2DPoint& destination) {
  const C2DRectangle part = CutToImage(image, area);
  if (part.width > 0 && part.height > 0)
    surface.DrawImage(image, C2DPoint(part.x, part.y), destination, C2DSize(part.width, part.height));
}

void DrawImageArea(const IImage& image, IDrawSurface& surface, const C2DRectangle& area,
                   const C2DPoint& destination, std::uint8_t opacity) {
  const C2DRectangle part = CutToImage(image, area);
  if (part.width > 0 && part.height > 0)
    surface.DrawImage(image, C2DPoint(part.x, part.y), destination, C2DSize(part.width, part.height), opacity);
}

} // namespace Orrin::Graphics
