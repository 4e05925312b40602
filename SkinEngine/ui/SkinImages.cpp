// Skin images: files found by name parts, their masks and mouse masks, and
// the state entries of image catalogs.

#include "SkinEngine/ui/SkinUIFactory.h"

#include <cstdio>
#include <string>

#include "core/NumberText.h"
#include "graphics/GraphicResources.h"
#include "gui/ResourcesManager.h"

namespace Orrin::SkinEngine {

namespace {

CNameParts Parts(std::initializer_list<const char*> parts) {
  CNameParts result;
  for (const char* part : parts)
    result.Add(part);
  return result;
}

} // namespace

// The result tells whether the picture is transparent, not whether it loaded: an opaque picture
// gives false with image set, so callers must test image. Both outputs are reset first, so a
// failed load leaves no earlier picture behind.
bool CSkinUIElementsHandler::LoadImage(const IConstNamedAttributes& attributes, const CNameParts& parts,
                                       std::unique_ptr<Graphics::ISharedImage>& image,
                                       std::unique_ptr<Graphics::ISharedBitmap>& mouseMask) {
  image.reset();
  mouseMask.reset();
  if (!m_parser || !m_resources)
    return false;
  // Only regular files reach the image loaders (a name found through an
  // explicit attribute is not checked by the lookup itself).
  const auto regular = [this](std::unique_ptr<char[]> path) {
    // A path that fails the check becomes null and is then treated like a name that was not found.
    return path && m_parser->FileExists(path.get()) ? std::move(path) : std::unique_ptr<char[]>();
  };
  const std::unique_ptr<char[]> file = regular(m_parser->FindFileAttribute(parts, attributes));
  if (!file)
    return false;
  const std::unique_ptr<char[]> mask =
      regular(m_parser->FindFileAttributeWithSuffix(attributes, parts, Parts({"_mask"})));
  Graphics::CGraphicResourcesManager& cache = m_resources->GetImageCache();
  Graphics::CPictureBudget& budget = GetPictureBudget();
  bool transparent = false;
  image.reset(cache.GetImageWithMask(file.get(), mask ? mask.get() : "", &transparent, &budget));
  // Stands before the early return, since a refused picture would otherwise fail here without a
  // message.
  ReportRefusedPicture();
  if (!image)
    return false;
  const std::unique_ptr<char[]> mouse =
      regular(m_parser->FindFileAttributeWithSuffix(attributes, parts, Parts({"_mouse", "_mask"})));
  // A mouse mask file wins. Without one, a transparent picture that has no mask file supplies its
  // own alpha; a picture with a mask file but no mouse mask file leaves mouseMask null.
  if (mouse)
    mouseMask.reset(cache.GetMonochromeImage(mouse.get(), &budget));
  else if (transparent && !mask)
    mouseMask.reset(cache.GetAlphaImage(file.get(), &budget));
  // A mouse mask refused by the budget is reported too, but the picture itself stays loaded.
  ReportRefusedPicture();
  return transparent;
}

bool CSkinUIElementsHandler::LoadNamedImage(const IConstNamedAttributes& attributes, const char* name,
                                            std::unique_ptr<Graphics::ISharedImage>& image,
                                            std::unique_ptr<Graphics::ISharedBitmap>& mouseMask) {
  return LoadImage(attributes, Parts({name}), image, mouseMask);
}

// The mouse mask is loaded along the way and dropped on return. When no picture is found, the
// catalog entry keeps what it had.
bool CSkinUIElementsHandler::LoadImageIntoCatalog(const IConstNamedAttributes& attributes, const CNameParts& parts,
                                                  Graphics::CImageCatalog& catalog, int index) {
  std::unique_ptr<Graphics::ISharedImage> image;
  std::unique_ptr<Graphics::ISharedBitmap> mouseMask;
  const bool transparent = LoadImage(attributes, parts, image, mouseMask);
  if (!image)
    return false;
  if (transparent)
    catalog.SetAlphaImage(index, image.get());
  else
    catalog.SetNormalImage(index, image.get());
  return true;
}

// Missing state pictures are no failure: the result is true whatever was loaded.
bool CSkinUIElementsHandler::LoadStateImages(const IConstNamedAttributes& attributes,
                                             Graphics::CImageCatalog& catalog) {
  // The null suffix stands for the plain "image", which goes to entry 1, while "image" with
  // "_disabled" goes to entry 0. The plain picture comes first, so it asks for its share of the
  // picture budget before its variants.
  static const struct {
    const char* suffix;
    int index;
  } states[] = {{nullptr, 1}, {"_disabled", 0}, {"_hover", 3}, {"_focus", 2}, {"_pushed", 4}};
  for (const auto& state : states)
    LoadImageIntoCatalog(attributes, state.suffix ? Parts({"image", state.suffix}) : Parts({"image"}), catalog,
                         state.index);
  return true;
}

// A skin with a parent draws on the parent's budget, so the pictures of both count against one
// limit.
Graphics::CPictureBudget& CSkinUIElementsHandler::GetPictureBudget() {
  return (m_parentSkinUI ? *m_parentSkinUI : m_skinUI).GetPictureBudget();
}

namespace {

// "256 MiB", "12.5 MiB", "4096 bytes".
std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t(1) << 20;
  char text[64];
  // 268435456 gives "256 MiB" and 13107200 gives "12.5 MiB". Zero also divides evenly, so the
  // second test sends it on to "0 bytes".
  if (bytes % kMiB == 0 && bytes > 0)
    std::snprintf(text, sizeof text, "%zu MiB", bytes / kMiB);
  else if (bytes >= kMiB)
    Core::FormatClassic(text, sizeof text, "%.1f MiB", double(bytes) / double(kMiB));
  else
    std::snprintf(text, sizeof text, "%zu bytes", bytes);
  return text;
}

} // namespace

void CSkinUIElementsHandler::ReportRefusedPicture() {
  Graphics::CPictureBudget& budget = GetPictureBudget();
  std::string picture;
  std::size_t bytes = 0;
  // Without a pending refusal nothing is logged, which lets LoadImage call this after each load,
  // successful or not.
  if (!budget.TakeRefusal(picture, bytes))
    return;
  const char* file = m_parser ? m_parser->GetCurrentFile() : "";
  const char* element = m_parser ? m_parser->GetCurrentElement() : "";
  std::string text(file);
  text += ": line " + std::to_string(m_parser ? m_parser->GetLineNumber() : 0) + ": " + element + ": " + picture;
  // The amount left is read now, after the earlier pictures took their share, so it can be far
  // below the limit named next to it.
  text += " is not loaded: it takes " + SizeText(bytes) + " decoded, more than the " + SizeText(budget.GetLeft());
  text += " left of the " + SizeText(budget.GetLimit()) + " that a skin's pictures may take.";
  Log(Core::IMessageLog::kError, text.c_str());
}

} // namespace Orrin::SkinEngine
