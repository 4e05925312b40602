#pragma once
// The picture cache of skins: each picture file is loaded once and handed out
// as shared references; derived pictures (a colour picture combined with a
// mask picture, the 1-bit mask of a picture's alpha, the black-and-white
// version of a picture) are kept too. Failures are remembered: a path that
// failed to load is not tried again until a full purge.
//
// Paths are compared byte for byte (letter case counts). Every reference the
// manager returns is new and owned by the caller. The owner (the GUI's
// resources manager) purges it when skins are loaded and windows close; the
// manager has no lock of its own (the GUI thread uses it).
//
// Also the helpers that draw images onto bitmaps and surfaces and read single
// pixels.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "graphics/Bitmap.h"
#include "graphics/GraphicsTypes.h"
#include "graphics/Image.h"

namespace Orrin::Graphics {

class IDrawSurface;

class CGraphicResourcesManager {
public:
  CGraphicResourcesManager() = default;
  CGraphicResourcesManager(const CGraphicResourcesManager&) = delete;
  CGraphicResourcesManager& operator=(const CGraphicResourcesManager&) = delete;
  // Purge(true).
  virtual ~CGraphicResourcesManager();

  // The picture of a file, not cached; null when it cannot be loaded.
  ISharedImage* LoadImageFile(const char* path, bool* hasAlpha = nullptr) const;
  // The cached picture of a file (loaded on the first request). The flag is
  // false first, then the picture's (false for null).
  ISharedImage* GetImage(const char* path, bool* hasAlpha = nullptr);
  // The colour picture with the alpha of the mask picture's luminance, cached
  // under both paths; the colour picture alone (not cached under both) when
  // the mask path is empty or its file cannot be loaded.
  ISharedImage* GetImageWithMask(const char* colorPath, const char* maskPath, bool* hasAlpha = nullptr);
  // The combination, not cached; maskMissing tells when the colour picture
  // came alone because the mask could not be loaded.
  ISharedImage* GetCombinedImage(const char* colorPath, const char* maskPath, bool* maskMissing, bool* hasAlpha);
  // The cached picture of a mask file (GetImage of it, without the flag).
  ISharedImage* GetMaskImage(const char* maskPath);
  // The cached 1-bit mask of the picture's alpha; null for a picture without
  // alpha (nothing cached then) or one that cannot be loaded.
  ISharedBitmap* GetAlphaImage(const char* path);
  // The cached black-and-white 1-bit version of the picture.
  ISharedBitmap* GetMonochromeImage(const char* path);

  // Drops cached references: all of them, or (all false) those of pictures
  // that nobody else holds; remembered failures stay then.
  void Purge(bool all);

  // How many entries (pictures and remembered failures) each cache holds.
  int GetImagesCount() const { return int(m_images.size()); }
  int GetBitmapsCount() const { return int(m_bitmaps.size()); }

private:
  // Entries of different kinds never share a key, whatever the paths are.
  enum class EKind : std::uint8_t { kFile, kColorWithMask, kAlphaMask, kMonochrome };
  struct SKey {
    EKind kind;
    std::string first;
    std::string second;
    bool operator==(const SKey&) const = default;
  };
  struct SKeyHash {
    std::size_t operator()(const SKey& key) const;
  };
  struct SImageEntry {
    std::unique_ptr<ISharedImage> image;
    bool hasAlpha = false;
  };

  // A new reference of the entry's picture (null without one).
  static ISharedImage* ShareOf(const SImageEntry& entry);
  static ISharedBitmap* ShareOf(const std::unique_ptr<ISharedBitmap>& bitmap);

  std::unordered_map<SKey, SImageEntry, SKeyHash> m_images;
  std::unordered_map<SKey, std::unique_ptr<ISharedBitmap>, SKeyHash> m_bitmaps;
};

// The colour of a pixel of the bitmap; black outside it or without pixel
// access.
CRGBColor GetBitmapPixel(const C2DPoint& point, const IBitmap& bitmap);
// Blends the whole image (with its own alpha) onto the bitmap at the
// destination.
void DrawImageOnBitmap(IBitmap& target, const IImage& image, const C2DPoint& destination);
// Copies the whole image onto the surface at the destination, then deletes
// the surface (which may be null: nothing is drawn).
void DrawImageToSurface(IDrawSurface* surface, const IImage& image, const C2DPoint& destination);
// The part of the area (image coordinates) inside the image, copied or
// blended at the opacity, its top-left corner at the destination.
void DrawImageArea(const IImage& image, IDrawSurface& surface, const C2DRectangle& area,
                   const C2DPoint& destination);
void DrawImageArea(const IImage& image, IDrawSurface& surface, const C2DRectangle& area,
                   const C2DPoint& destination, std::uint8_t opacity);

} // namespace Orrin::Graphics
