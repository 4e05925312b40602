/*
 * Caches decoded pictures and hands each caller a new shared reference, while an optional budget
 * limits the decoded bytes a set of pictures may take. A request turns its path into a file
 * identity and looks for an entry under it; a hit is charged and shared, a miss is loaded or
 * derived, charged and stored. Combined and 1-bit pictures fetch their sources through the plain
 * file lookup, so those are cached and charged as well. The budget recognises a picture by its
 * name alone, so each name is built in one place. Small drawing and pixel helpers follow the
 * cache.
 */
#include "graphics/GraphicResources.h"

#include <functional>

#include "graphics/DrawSurface.h"
#include "graphics/ImageCatalog.h"
#include "graphics/ImageFiles.h"
#include "graphics/PixelAccess.h"
#include "platform/graphics/DrawingFailures.h"
#include "platform/graphics/FileIdentity.h"

namespace Orrin::Graphics {

namespace {

bool IsEmpty(const char* text) { return !text || !*text; }

// Lets callers pass null for a result they do not want.
void SetFlag(bool* flag, bool value) {
  if (flag)
    *flag = value;
}

} // namespace

// ---- CPictureBudget ----

bool CPictureBudget::Charge(const std::vector<SPicture>& pictures, const std::string& what) {
  // Only pictures that are new to the budget add to the sum. With a limit of 100 and 60 used, a
  // held A of 30 and a B of 30 listed twice add 30, which fits the 40 left, and 90 are used
  // afterwards.
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    // The inner loop catches repeats within the list itself, such as one file serving as both
    // colour and mask.
    bool counted = Holds(pictures[i].key);
    for (std::size_t j = 0; j < i && !counted; ++j)
      counted = pictures[j].key == pictures[i].key;
    // The sum stops at SIZE_MAX instead of wrapping, since a wrapped sum could look small enough
    // to fit.
    if (!counted)
      bytes = pictures[i].bytes > SIZE_MAX - bytes ? SIZE_MAX : bytes + pictures[i].bytes;
  }
  // A list whose pictures are all held sums to 0 and passes even when the limit was lowered below
  // what is used.
  if (bytes > GetLeft()) {
    Refuse(what, bytes);
    return false;
  }
  for (const SPicture& picture : pictures)
    m_keys.insert(picture.key);
  m_used += bytes;
  return true;
}

// Only the latest refusal is kept; an earlier one not yet taken is overwritten.
void CPictureBudget::Refuse(const std::string& what, std::size_t bytes) {
  m_refused = true;
  m_refusedPicture = what;
  m_refusedBytes = bytes;
}

// Hands a refusal out once; when there is none, both output arguments keep their values.
bool CPictureBudget::TakeRefusal(std::string& what, std::size_t& bytes) {
  if (!m_refused)
    return false;
  what = m_refusedPicture;
  bytes = m_refusedBytes;
  m_refused = false;
  return true;
}

// The limit stays as it was set.
void CPictureBudget::Reset() {
  m_used = 0;
  m_keys.clear();
  m_refused = false;
  m_refusedPicture.clear();
  m_refusedBytes = 0;
}

// ---- CGraphicResourcesManager ----

std::size_t CGraphicResourcesManager::SKeyHash::operator()(const SKey& key) const {
  const std::hash<std::string> hash;
  // The factor 31 makes the hash depend on the order of the files: a plain XOR would give a colour
  // and mask pair the same hash when swapped, and cancel to 0 when both are one file.
  return hash(key.first) ^ (hash(key.second) * 31) ^ (std::size_t(key.kind) << 1);
}

CGraphicResourcesManager::~CGraphicResourcesManager() { Purge(true); }

// The path must not be null, as it is made into a string for the lookup; the callers rule out
// empty paths first. The leading 'p' or 'f' keeps a bare path from matching an identity with the
// same text.
std::string CGraphicResourcesManager::FileOf(const char* path) {
  if (const auto known = m_files.find(path); known != m_files.end())
    return known->second;
  const std::string identity = Platform::GetFileIdentity(path);
  std::string file(1, identity.empty() ? 'p' : 'f');
  file.append(identity.empty() ? path : identity.c_str());
  return m_files.emplace(path, std::move(file)).first->second;
}

CGraphicResourcesManager::CCharges CGraphicResourcesManager::ChargesOfFile(const std::string& file) const {
  const auto found = m_images.find(SKey{EKind::kFile, file, {}});
  return found == m_images.end() ? CCharges() : found->second.charges;
}

// A source that is not cached adds nothing here, and a file used for both roles appears twice,
// which Charge counts once.
CGraphicResourcesManager::CCharges CGraphicResourcesManager::CombinedCharges(const SKey& key,
                                                                            std::size_t bytes) const {
  CCharges charges = ChargesOfFile(key.first);
  for (CPictureBudget::SPicture& picture : ChargesOfFile(key.second))
    charges.push_back(std::move(picture));
  return With(std::move(charges), key, bytes);
}

CGraphicResourcesManager::CCharges CGraphicResourcesManager::With(CCharges charges, const SKey& key,
                                                                  std::size_t bytes) {
  // The name is the kind's digit, the first file, a zero byte and the second file. The zero byte
  // keeps "ab" with "c" apart from "a" with "bc"; a plain file "pa.png" gives "0pa.png" and the
  // zero byte.
  std::string name(1, char('0' + int(key.kind)));
  name += key.first;
  name += '\0';
  name += key.second;
  charges.push_back({std::move(name), bytes});
  return charges;
}

bool CGraphicResourcesManager::Admit(CPictureBudget* budget, const CCharges& charges, const std::string& what) {
  return !budget || budget->Charge(charges, what);
}

std::string CGraphicResourcesManager::Describe(const char* kind, const char* path, const char* maskPath) {
  std::string text(kind);
  text.append(" '").append(path).append("'");
  if (maskPath)
    text.append(" with the mask '").append(maskPath).append("'");
  return text;
}

// The entry keeps its own reference, so the caller can delete the returned one without emptying
// the cache.
ISharedImage* CGraphicResourcesManager::ShareOf(const SImageEntry& entry) {
  return entry.image ? entry.image->Share() : nullptr;
}

ISharedBitmap* CGraphicResourcesManager::ShareOf(const SBitmapEntry& entry) {
  return entry.bitmap ? entry.bitmap->Share() : nullptr;
}

ISharedImage* CGraphicResourcesManager::LoadImageFile(const char* path, bool* hasAlpha) const {
  const Platform::HBITMAP bitmap = LoadImageFileHandle(path, hasAlpha);
  return bitmap ? new CSharedImage(bitmap) : nullptr;
}

ISharedImage* CGraphicResourcesManager::GetImage(const char* path, bool* hasAlpha, CPictureBudget* budget) {
  SetFlag(hasAlpha, false);
  if (IsEmpty(path))
    return nullptr;
  SKey key{EKind::kFile, FileOf(path), {}};
  if (const auto found = m_images.find(key); found != m_images.end()) {
    // An entry without an image is a remembered failure, answered with null without reading the
    // file again.
    if (!found->second.image || !Admit(budget, found->second.charges, Describe("the picture", path)))
      return nullptr;
    SetFlag(hasAlpha, found->second.hasAlpha);
    return ShareOf(found->second);
  }
  // A file the budget has no room for is not decoded (nor its failure
  // remembered).
  SPictureLimit limit;
  // Built only to learn the file's name in the budget. A file already counted, for instance one
  // purged from the cache since, costs nothing more and is loaded without the budget's limit.
  const CCharges none = With({}, key, 0);
  if (budget && !budget->Holds(none.front().key))
    limit.maxBytes = budget->GetLeft();
  bool alpha = false;
  // Compared with the count after loading, this tells a failure of the system, which is not
  // remembered, from a file that simply gives no picture, which is.
  const std::uint64_t unreadable = Platform::GetThreadLastingDrawingFailureCount();
  const Platform::HBITMAP bitmap = LoadImageFileHandle(path, &alpha, limit);
  // A file that could not be read for a reason of the system (said as a
  // drawing failure) is read again when it is next asked for.
  if (!bitmap && Platform::GetThreadLastingDrawingFailureCount() != unreadable)
    return nullptr;
  if (budget && limit.exceeded) {
    budget->Refuse(Describe("the picture", path), limit.bytes);
    return nullptr;
  }
  ISharedImage* image = bitmap ? new CSharedImage(bitmap) : nullptr;
  SImageEntry entry;
  // The cache takes a second reference and the first goes to the caller; once the caller drops its
  // own, the share count of 1 tells Purge that nobody else uses the picture.
  entry.image.reset(image ? image->Share() : nullptr);
  entry.hasAlpha = alpha;
  if (image)
    entry.charges = With({}, key, GetPictureBytes(image->GetSize(), image->GetBitsPerPixel()));
  // Within the room it was decoded in: the charge cannot fail.
  Admit(budget, entry.charges, Describe("the picture", path));
  m_images.emplace(std::move(key), std::move(entry));
  SetFlag(hasAlpha, alpha);
  return image;
}

ISharedImage* CGraphicResourcesManager::GetCombinedImage(const char* colorPath, const char* maskPath,
                                                         bool* maskMissing, bool* hasAlpha, CPictureBudget* budget) {
  SetFlag(maskMissing, false);
  bool alpha = false;
  std::unique_ptr<ISharedImage> color(GetImage(colorPath, &alpha, budget));
  if (!color) {
    SetFlag(hasAlpha, false);
    return nullptr;
  }
  const std::unique_ptr<ISharedImage> mask(GetImage(maskPath, nullptr, budget));
  // Any null mask ends here, whether its path is empty, its file failed or the budget refused it;
  // the colour picture then keeps its own alpha flag.
  if (!mask) {
    SetFlag(maskMissing, true);
    SetFlag(hasAlpha, alpha);
    return color.release();
  }
  if (budget) {
    // The size is worked out at 32 bits per pixel before anything is combined, so a refused
    // combination is never made.
    const CCharges charges = CombinedCharges(SKey{EKind::kColorWithMask, FileOf(colorPath), FileOf(maskPath)},
                                             GetPictureBytes(color->GetSize(), 32));
    if (!Admit(budget, charges, Describe("the picture", colorPath, maskPath))) {
      SetFlag(hasAlpha, false);
      return nullptr;
    }
  }
  SetFlag(hasAlpha, true);
  return CombineColorAndMask(*color, *mask);
}

ISharedImage* CGraphicResourcesManager::GetImageWithMask(const char* colorPath, const char* maskPath,
                                                         bool* hasAlpha, CPictureBudget* budget) {
  if (IsEmpty(maskPath))
    return GetImage(colorPath, hasAlpha, budget);
  SetFlag(hasAlpha, false);
  if (IsEmpty(colorPath))
    return nullptr;
  // Both paths are known to be non-empty here, as FileOf requires.
  SKey key{EKind::kColorWithMask, FileOf(colorPath), FileOf(maskPath)};
  if (const auto found = m_images.find(key); found != m_images.end()) {
    if (!found->second.image || !Admit(budget, found->second.charges, Describe("the picture", colorPath, maskPath)))
      return nullptr;
    SetFlag(hasAlpha, found->second.hasAlpha);
    return ShareOf(found->second);
  }
  bool maskMissing = false;
  bool alpha = false;
  ISharedImage* image = GetCombinedImage(colorPath, maskPath, &maskMissing, &alpha, budget);
  SetFlag(hasAlpha, alpha);
  // Nothing is cached for a mask that is missing, or a picture the budget
  // refused.
  if (maskMissing || (budget && !image))
    return image;
  // Without a budget a null result is stored too, so the pair is not tried again before a full
  // purge.
  SImageEntry entry;
  entry.image.reset(image ? image->Share() : nullptr);
  entry.hasAlpha = alpha;
  // Must come before the key is moved into the map. The charges include both source files, so a
  // later hit under another budget pays for all three pictures.
  if (image)
    entry.charges = CombinedCharges(key, GetPictureBytes(image->GetSize(), image->GetBitsPerPixel()));
  m_images.emplace(std::move(key), std::move(entry));
  return image;
}

ISharedImage* CGraphicResourcesManager::GetMaskImage(const char* maskPath) { return GetImage(maskPath); }

ISharedBitmap* CGraphicResourcesManager::GetDerivedBitmap(const SKey& key, const char* path, CPictureBudget* budget,
                                                           const char* kind, bool needsAlpha,
                                                           ISharedBitmap* (*make)(const IImage& image)) {
  if (const auto found = m_bitmaps.find(key); found != m_bitmaps.end())
    return found->second.bitmap && Admit(budget, found->second.charges, Describe(kind, path)) ? ShareOf(found->second)
                                                                                             : nullptr;
  bool alpha = false;
  // The source enters the image cache even when the missing alpha then stops the derivation; this
  // reference itself is dropped on return.
  const std::unique_ptr<ISharedImage> image(GetImage(path, &alpha, budget));
  if (!image || (needsAlpha && !alpha))
    return nullptr;
  // The source was cached just above, so its charges are found; the budget is asked before the
  // bitmap is made.
  const CCharges charges = With(ChargesOfFile(key.first), key, GetPictureBytes(image->GetSize(), 1));
  if (!Admit(budget, charges, Describe(kind, path)))
    return nullptr;
  ISharedBitmap* bitmap = make(*image);
  m_bitmaps.emplace(key, SBitmapEntry{std::unique_ptr<ISharedBitmap>(bitmap->Share()), charges});
  return bitmap;
}

ISharedBitmap* CGraphicResourcesManager::GetAlphaImage(const char* path, CPictureBudget* budget) {
  if (IsEmpty(path))
    return nullptr;
  return GetDerivedBitmap(SKey{EKind::kAlphaMask, FileOf(path), {}}, path, budget, "the alpha mask of", true,
                          &CreateMaskFromAlpha);
}

ISharedBitmap* CGraphicResourcesManager::GetMonochromeImage(const char* path, CPictureBudget* budget) {
  if (IsEmpty(path))
    return nullptr;
  // The lambda captures nothing, which lets it convert to the plain function pointer that
  // GetDerivedBitmap takes.
  const auto make = [](const IImage& image) -> ISharedBitmap* {
    auto* bitmap = new CDIBBitmap(1, image.GetSize());
    // Each pixel becomes the nearer of black and white.
    DrawImageToSurface(bitmap->CreateDrawSurface(nullptr), image, {0, 0});
    return bitmap;
  };
  return GetDerivedBitmap(SKey{EKind::kMonochrome, FileOf(path), {}}, path, budget, "the black-and-white picture of",
                          false, make);
}

void CGraphicResourcesManager::Purge(bool all) {
  if (all) {
    // Forgetting the paths as well makes the next request read each file's identity anew, so a
    // file changed on disk is noticed.
    m_images.clear();
    m_bitmaps.clear();
    m_files.clear();
    return;
  }
  // A count of 1 is the cache's own reference. Images and bitmaps are judged separately, so a
  // 1-bit picture in use does not keep its source cached.
  std::erase_if(m_images, [](const auto& item) {
    return item.second.image && item.second.image->GetShareCount() == 1;
  });
  std::erase_if(m_bitmaps,
                [](const auto& item) { return item.second.bitmap && item.second.bitmap->GetShareCount() == 1; });
  // A path is known as long as an entry of its file is: looked for where the
  // entries lie, as purging (a skin window's destruction among its callers)
  // needs no memory.
  const auto used = [this](const std::string& path) {
    // An unused second file is an empty string and cannot match, since each known file starts with
    // 'p' or 'f'.
    for (const auto& [key, entry] : m_images)
      if (key.first == path || key.second == path)
        return true;
    for (const auto& [key, entry] : m_bitmaps)
      if (key.first == path)
        return true;
    return false;
  };
  std::erase_if(m_files, [&used](const auto& item) { return !used(item.second); });
}

// ---- Helpers ----

CRGBColor GetBitmapPixel(const C2DPoint& point, const IBitmap& bitmap) {
  const C2DSize size = bitmap.GetSize();
  // The far edges are exclusive: a bitmap 10 wide has columns 0 to 9.
  if (point.x < 0 || point.y < 0 || point.x >= size.width || point.y >= size.height)
    return {};
  const std::unique_ptr<IRGBPixelAccess> pixels(bitmap.CreatePixelAccess());
  return pixels ? pixels->GetPixel(point) : CRGBColor();
}

void DrawImageOnBitmap(IBitmap& target, const IImage& image, const C2DPoint& destination) {
  const std::unique_ptr<IDrawSurface> surface(target.CreateDrawSurface(nullptr));
  // Passing the opacity, even the full 255, selects the blending overload; DrawImageToSurface
  // omits it to copy.
  if (surface)
    surface->DrawImage(image, C2DPoint(0, 0), destination, image.GetSize(), 255);
}

void DrawImageToSurface(IDrawSurface* surface, const IImage& image, const C2DPoint& destination) {
  // Takes ownership before anything else, so the surface is deleted on every way out.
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
  // The destination does not move with the cut: for a 10 x 10 image, the area at (-5, 0) of 20 x
  // 20 becomes (0, 0) of 10 x 10 and is drawn right at the destination.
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
