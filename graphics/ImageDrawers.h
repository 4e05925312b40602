#pragma once
// Drawing objects over catalog images: one image of several at a time
// (button states, meter levels), one frame of a film strip (knobs), and one
// image unscaled, tiled or stretched (backgrounds). Each paints the part of
// itself being repainted (the region's box, else its whole area), each pixel
// where it lies in the image; changes of the current image, frame or mode
// raise one redraw of the whole area (none when nothing changed).

#include <cstdint>

#include "graphics/Bitmap.h"
#include "graphics/Graphics2D.h"
#include "graphics/ImageCatalog.h"

namespace Orrin::Graphics {

// One entry of a catalog at a time; owners fill the catalog.
class CMultiImageDrawer : public C2DGraphicsBase {
public:
  void Draw(IDrawSurface& surface, const ISimple2DRegion* region) override;
  bool HitTest(const C2DPoint& point) override;
  // Transparent when the current entry is missing.
  bool IsTransparent() const override;

  CDynamicImageCatalog& GetCatalog() { return m_catalog; }
  const CDynamicImageCatalog& GetCatalog() const { return m_catalog; }
  void SetCurrentImage(int index);
  int GetCurrentImage() const { return m_currentImage; }

  // The largest width and the largest height over the entries (they may come
  // from different images); (0, 0) without entries.
  C2DSize GetMaxImageSize() const;
  // The size of GetMaxImageSize.
  void FitToImages();
  // The size of entry 0's image; (0, 0) when it is missing.
  void FitToFirstImage();

private:
  CDynamicImageCatalog m_catalog;
  int m_currentImage = 0;
};

// One frame of a film strip: frames of equal size stacked from top to bottom
// (vertical) or from left to right; each catalog entry is a strip.
class CMultiFilmStripDrawer : public C2DGraphicsBase {
public:
  void Draw(IDrawSurface& surface, const ISimple2DRegion* region) override;
  // The strip's pixel under the point in the current frame.
  bool HitTest(const C2DPoint& point) override;
  bool IsTransparent() const override;

  CDynamicImageCatalog& GetCatalog() { return m_catalog; }
  const CDynamicImageCatalog& GetCatalog() const { return m_catalog; }
  // Frames in each strip; a count below 1 counts as 1.
  void SetFramesCount(int count) { m_framesCount = count < 1 ? 1 : count; }
  int GetFramesCount() const { return m_framesCount; }
  void SetVertical(bool vertical) { m_vertical = vertical; }
  bool IsVertical() const { return m_vertical; }
  void SetCurrentFrame(int frame);
  int GetCurrentFrame() const { return m_currentFrame; }
  // No redraw when the new strip shows the same image as the old one.
  void SetCurrentImage(int index);
  int GetCurrentImage() const { return m_currentImage; }

  // The largest strip with its strip dimension divided by the frames count.
  void UpdateSize();

private:
  // How far the current frame lies along the current strip.
  int FrameOffset() const;

  CDynamicImageCatalog m_catalog;
  int m_framesCount = 1;
  bool m_vertical = true;
  int m_currentImage = 0;
  int m_currentFrame = 0;
};

// One image: at its own size, tiled over the area from the drawer's origin,
// or stretched to the area (rendered into a scratch bitmap once per size and
// image).
class CImageGraphics : public C2DGraphicsBase {
public:
  static constexpr int kNormal = 0;
  static constexpr int kRepeat = 1;
  static constexpr int kStretch = 2;

  CImageGraphics();

  void Draw(IDrawSurface& surface, const ISimple2DRegion* region) override;
  // Normal: the image's pixel under the point; tiled: the tile's; stretched:
  // every point.
  bool HitTest(const C2DPoint& point) override;
  // True without an image; else false for a normal image, true for an alpha
  // image.
  bool IsTransparent() const override;

  // Replace the image (null: none); the owner invalidates.
  void SetNormalImage(const ISharedImage* image, const ISharedBitmap* mask = nullptr);
  void SetAlphaImage(const ISharedImage* image, const ISharedBitmap* mask = nullptr);
  const CImageCatalog& GetCatalog() const { return m_catalog; }
  // kNormal, kRepeat or kStretch (other values draw as kNormal).
  void SetMode(int mode);
  int GetMode() const { return m_mode; }

  // (0, 0) without an image.
  C2DSize GetImageSize() const;
  void FitToImage();

private:
  // Renders the scratch again when its size differs from the drawer's or the
  // image changed.
  void UpdateStretchedImage();
  void DrawTiles(IDrawSurface& surface, const C2DRectangle& area) const;

  CImageCatalog m_catalog;
  int m_mode = kNormal;
  CDIBBitmap m_stretched;
  bool m_renderPending = false;
};

} // namespace Orrin::Graphics
