#pragma once
// The picture cache of skins: each picture file is loaded once and handed out
// as shared references; derived pictures (a colour picture combined with a
// mask picture, the 1-bit mask of a picture's alpha, the black-and-white
// version of a picture) are kept too. Failures are remembered: a path that
// failed to load is not tried again until a full purge.
//
// Files are known by their identity (device, inode, size and modification
// time): every spelling of a path that names one file ("a.png", "./a.png",
// "x/../a.png", a link) gives the one picture, decoded once. A path the cache
// has seen keeps the file it named until the entry is purged. Every reference
// the manager returns is new and owned by the caller. The owner (the GUI's
// resources manager) purges it when skins are loaded and windows close; the
// manager has no lock of its own (the GUI thread uses it).
//
// A skin's pictures share one budget (CPictureBudget): the decoded bytes of
// every distinct picture it takes, derived ones included, counted once each.
// A picture that would take the budget past its limit is refused (null) and
// not decoded, and the refusal is not remembered (a skin with room left loads
// it).
//
// Also the helpers that draw images onto bitmaps and surfaces and read single
// pixels.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/GraphicsTypes.h"
#include "graphics/Image.h"

namespace Orrin::Graphics {

class IDrawSurface;

// What the pictures of one skin may take once decoded.
class CPictureBudget {
public:
  // 256 MiB, 176 times what the factory skin's pictures take decoded (1.45
  // MiB with their masks); a picture of 8192 x 8192 pixels takes all of it.
  static constexpr std::size_t kDefaultLimit = std::size_t(256) << 20;

  // A picture: its name (its identity in the cache) and its decoded bytes.
  struct SPicture {
    std::string key;
    std::size_t bytes = 0;
  };

  explicit CPictureBudget(std::size_t limit = kDefaultLimit) : m_limit(limit) {}

  std::size_t GetLimit() const { return m_limit; }
  // Pictures counted already stay counted.
  void SetLimit(std::size_t limit) { m_limit = limit; }
  std::size_t GetUsed() const { return m_used; }
  std::size_t GetLeft() const { return m_used < m_limit ? m_limit - m_used : 0; }
  // The picture of the key is counted.
  bool Holds(const std::string& key) const { return m_keys.count(key) != 0; }
  // Counts the pictures not counted yet, all or none: false (nothing counted,
  // the refusal noted with their bytes) when they do not fit. what names the
  // picture asked for ("the picture 'a.png'").
  bool Charge(const std::vector<SPicture>& pictures, const std::string& what);
  // Notes a picture refused for the budget: what it is, and its bytes.
  void Refuse(const std::string& what, std::size_t bytes);
  // The last refusal not taken yet: false when there was none since.
  bool TakeRefusal(std::string& what, std::size_t& bytes);
  // Forgets every picture and refusal (the skin went).
  void Reset();

private:
  std::size_t m_limit;
  std::size_t m_used = 0;
  std::unordered_set<std::string> m_keys;
  bool m_refused = false;
  std::string m_refusedPicture;
  std::size_t m_refusedBytes = 0;
};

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
  // false first, then the picture's (false for null). With a budget, every
  // picture a call takes is charged to it (the budget's refusal: null).
  ISharedImage* GetImage(const char* path, bool* hasAlpha = nullptr, CPictureBudget* budget = nullptr);
  // The colour picture with the alpha of the mask picture's luminance, cached
  // under both files; the colour picture alone (not cached under both) when
  // the mask path is empty or its file cannot be loaded.
  ISharedImage* GetImageWithMask(const char* colorPath, const char* maskPath, bool* hasAlpha = nullptr,
                                 CPictureBudget* budget = nullptr);
  // The combination, not cached; maskMissing tells when the colour picture
  // came alone because the mask could not be loaded.
  ISharedImage* GetCombinedImage(const char* colorPath, const char* maskPath, bool* maskMissing, bool* hasAlpha,
                                 CPictureBudget* budget = nullptr);
  // The cached picture of a mask file (GetImage of it, without the flag).
  ISharedImage* GetMaskImage(const char* maskPath);
  // The cached 1-bit mask of the picture's alpha; null for a picture without
  // alpha (nothing cached then) or one that cannot be loaded.
  ISharedBitmap* GetAlphaImage(const char* path, CPictureBudget* budget = nullptr);
  // The cached black-and-white 1-bit version of the picture.
  ISharedBitmap* GetMonochromeImage(const char* path, CPictureBudget* budget = nullptr);

  // Drops cached references: all of them, or (all false) those of pictures
  // that nobody else holds; remembered failures stay then. The paths seen
  // go with the entries they led to.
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
  // What an entry costs a budget: its own picture and the pictures it was
  // made from.
  using CCharges = std::vector<CPictureBudget::SPicture>;
  struct SImageEntry {
    std::unique_ptr<ISharedImage> image;
    bool hasAlpha = false;
    CCharges charges;
  };
  struct SBitmapEntry {
    std::unique_ptr<ISharedBitmap> bitmap;
    CCharges charges;
  };

  // The file a path names: "f" + its identity, or "p" + the path when it
  // names none; a path seen before names what it named then.
  std::string FileOf(const char* path);
  // The charges of a cached picture of a file (none when it is not cached).
  CCharges ChargesOfFile(const std::string& file) const;
  // The charges with one more picture of the key.
  static CCharges With(CCharges charges, const SKey& key, std::size_t bytes);
  // The charges of a picture combined from the key's colour and mask files:
  // the two files' pictures and the combination of that many bytes.
  CCharges CombinedCharges(const SKey& key, std::size_t bytes) const;
  // The budget's consent (true without a budget); what names the picture.
  static bool Admit(CPictureBudget* budget, const CCharges& charges, const std::string& what);
  // "the picture 'a.png'", "the alpha mask of 'a.png'".
  static std::string Describe(const char* kind, const char* path, const char* maskPath = nullptr);
  // A new reference of the entry's picture (null without one).
  static ISharedImage* ShareOf(const SImageEntry& entry);
  static ISharedBitmap* ShareOf(const SBitmapEntry& entry);
  // The 1-bit bitmap of a picture, made by make, cached under the key; kind
  // names it ("the alpha mask of").
  ISharedBitmap* GetDerivedBitmap(const SKey& key, const char* path, CPictureBudget* budget, const char* kind,
                                  bool needsAlpha, ISharedBitmap* (*make)(const IImage& image));

  std::unordered_map<SKey, SImageEntry, SKeyHash> m_images;
  std::unordered_map<SKey, SBitmapEntry, SKeyHash> m_bitmaps;
  // The paths seen, with the files they named.
  std::unordered_map<std::string, std::string> m_files;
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
