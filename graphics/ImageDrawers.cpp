/*
 * Paints catalog entries as drawing objects: one entry chosen by index, one frame cut from a
 * strip, or a single image placed once, tiled or stretched. Painting starts from the box of the
 * region to redraw, and pixels outside it need not be fetched. The index, frame and mode setters
 * store the new value before they call Invalidate, so a viewer that draws during the event already
 * sees it. Stretching goes through a scratch bitmap that is rendered late: a new image or size
 * only makes it stale, and the next stretched draw or hit test renders it again.
 */
#include "graphics/ImageDrawers.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "graphics/DrawSurface.h"
#include "graphics/Region.h"

namespace Orrin::Graphics {

namespace {

// The area to paint: the region's box, else the whole object.
C2DRectangle PaintedArea(const ISimple2DRegion* region, const C2DSize& size) {
  // The box is passed on as it is, not clipped to the object's size.
  return region ? region->GetBoundingBox() : C2DRectangle(0, 0, size.width, size.height);
}

int Saturated(std::int64_t v) { return int(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

// The largest width and the largest height over the catalog's entries.
C2DSize LargestImageSize(const CImageCatalog& catalog) {
  C2DSize largest;
  for (int i = 0; i < catalog.GetCount(); ++i) {
    const C2DSize size = catalog.GetImageSize(i);
    // Width and height are maximised separately, so the result may match no entry: 100 x 20 and 30
    // x 80 give 100 x 80. Empty entries count as (0, 0).
    largest.width = std::max(largest.width, size.width);
    largest.height = std::max(largest.height, size.height);
  }
  return largest;
}

// v modulo m (m > 0) in 0 .. m - 1, also for a negative v.
int Modulo(int v, int m) {
  // The remainder takes the sign of v in C++: -3 % 10 is -3, which becomes 7.
  const int r = v % m;
  return r < 0 ? r + m : r;
}

} // namespace

// ---- CMultiImageDrawer ----

void CMultiImageDrawer::Draw(IDrawSurface& surface, const ISimple2DRegion* region) {
  const C2DRectangle area = PaintedArea(region, GetSize());
  // The same area serves as source and destination, so the image's pixel (x, y) lands on the
  // object's (x, y).
  m_catalog.Draw(m_currentImage, surface, area, {area.x, area.y});
}

bool CMultiImageDrawer::HitTest(const C2DPoint& point) { return m_catalog.HitTest(m_currentImage, point, {0, 0}); }

bool CMultiImageDrawer::IsTransparent() const { return m_catalog.IsTransparent(m_currentImage); }

void CMultiImageDrawer::SetCurrentImage(int index) {
  if (index == m_currentImage)
    return;
  m_currentImage = index;
  Invalidate();
}

C2DSize CMultiImageDrawer::GetMaxImageSize() const { return LargestImageSize(m_catalog); }

void CMultiImageDrawer::FitToImages() { SetSize(GetMaxImageSize()); }

void CMultiImageDrawer::FitToFirstImage() { SetSize(m_catalog.GetImageSize(0)); }

// ---- CMultiFilmStripDrawer ----

int CMultiFilmStripDrawer::FrameOffset() const {
  const C2DSize strip = m_catalog.GetImageSize(m_currentImage);
  const std::int64_t length = m_vertical ? strip.height : strip.width;
  // Multiplies before dividing, so rounding does not build up over the frames: in a strip of 101
  // with 3 frames, frame 2 starts at 202 / 3 = 67, not at 2 * 33 = 66. The frame count must not be
  // 0.
  return Saturated(length * m_currentFrame / m_framesCount);
}

void CMultiFilmStripDrawer::UpdateSize() {
  const C2DSize largest = LargestImageSize(m_catalog);
  // The size follows the largest strip in the catalog, whereas FrameOffset measures the current
  // one. The division drops any remainder.
  if (m_vertical)
    SetSize({largest.width, largest.height / m_framesCount});
  else
    SetSize({largest.width / m_framesCount, largest.height});
}

void CMultiFilmStripDrawer::Draw(IDrawSurface& surface, const ISimple2DRegion* region) {
  const C2DRectangle area = PaintedArea(region, GetSize());
  C2DRectangle source = area;
  // Only the source moves along the strip. With an offset of 80, an area at x = 5 reads from x =
  // 85 and is still painted at 5.
  if (m_vertical)
    source.y = Saturated(std::int64_t(area.y) + FrameOffset());
  else
    source.x = Saturated(std::int64_t(area.x) + FrameOffset());
  m_catalog.Draw(m_currentImage, surface, source, {area.x, area.y});
}

bool CMultiFilmStripDrawer::HitTest(const C2DPoint& point) {
  C2DPoint shifted = point;
  if (m_vertical)
    shifted.y = Saturated(std::int64_t(point.y) + FrameOffset());
  else
    shifted.x = Saturated(std::int64_t(point.x) + FrameOffset());
  return m_catalog.HitTest(m_currentImage, shifted, {0, 0});
}

bool CMultiFilmStripDrawer::IsTransparent() const { return m_catalog.IsTransparent(m_currentImage); }

void CMultiFilmStripDrawer::SetCurrentFrame(int frame) {
  if (frame == m_currentFrame)
    return;
  m_currentFrame = frame;
  Invalidate();
}

void CMultiFilmStripDrawer::SetCurrentImage(int index) {
  if (index == m_currentImage)
    return;
  const int old = m_currentImage;
  m_currentImage = index;
  // Two entries over one bitmap need no redraw, though the index has changed. A missing entry is
  // never the same as another, so a switch from or to one does redraw.
  if (!m_catalog.IsSameImage(old, index))
    Invalidate();
}

// ---- CImageGraphics ----

CImageGraphics::CImageGraphics() : m_catalog(1), m_stretched(32, {0, 0}) {}

void CImageGraphics::SetNormalImage(const ISharedImage* image, const ISharedBitmap* mask) {
  m_catalog.SetNormalImage(0, image, mask);
  // Marks the stretched copy as stale without rendering it, so images set in the other modes cost
  // no stretching.
  m_renderPending = true;
}

void CImageGraphics::SetAlphaImage(const ISharedImage* image, const ISharedBitmap* mask) {
  m_catalog.SetAlphaImage(0, image, mask);
  m_renderPending = true;
}

void CImageGraphics::SetMode(int mode) {
  if (mode == m_mode)
    return;
  m_mode = mode;
  Invalidate();
}

C2DSize CImageGraphics::GetImageSize() const { return m_catalog.GetImageSize(0); }

void CImageGraphics::FitToImage() { SetSize(GetImageSize()); }

bool CImageGraphics::IsTransparent() const { return m_catalog.IsTransparent(0); }

void CImageGraphics::UpdateStretchedImage() {
  const C2DSize size = GetSize();
  // The copy must have the object's size, because Draw copies it out unscaled; a resize therefore
  // forces a new render.
  if (m_stretched.GetSize() != size) {
    m_stretched.Resize(size);
    m_renderPending = true;
  }
  // Without an image or a surface the pending flag stays set, so a later call tries again.
  const CImageElement* element = m_catalog.GetElement(0);
  if (!m_renderPending || !element)
    return;
  const std::unique_ptr<IDrawSurface> surface(m_stretched.CreateDrawSurface(nullptr));
  if (!surface)
    return;
  const C2DSize imageSize = element->GetImage().GetSize();
  // Copied without an opacity, since any blending happens when Draw takes the result to the target
  // surface.
  surface->DrawImage(element->GetImage(), C2DRectangle(0, 0, imageSize.width, imageSize.height),
                     C2DRectangle(0, 0, size.width, size.height));
  m_renderPending = false;
}

void CImageGraphics::DrawTiles(IDrawSurface& surface, const C2DRectangle& area) const {
  const C2DSize tile = GetImageSize();
  // An empty tile would mean a modulo by 0 below.
  if (tile.width <= 0 || tile.height <= 0 || area.width <= 0 || area.height <= 0)
    return;
  // Kept in 64 bits, as stepping past the last tile may exceed the int range.
  std::int64_t y = area.y;
  int rowsLeft = area.height;
  int sourceTop = Modulo(area.y, tile.height);
  while (rowsLeft > 0) {
    const int rowHeight = std::min(rowsLeft, tile.height - sourceTop);
    std::int64_t x = area.x;
    int columnsLeft = area.width;
    int sourceLeft = Modulo(area.x, tile.width);
    while (columnsLeft > 0) {
      // The first piece ends at a tile edge and later ones start at 0. For a tile width of 10 and
      // an area from x = 7 of width 20, the pieces are 3, 10 and 7 wide, at 7, 10 and 20. Each is
      // at least 1 wide, so the loop ends.
      const int columnWidth = std::min(columnsLeft, tile.width - sourceLeft);
      m_catalog.Draw(0, surface, {sourceLeft, sourceTop, columnWidth, rowHeight}, {Saturated(x), Saturated(y)});
      x += columnWidth;
      columnsLeft -= columnWidth;
      sourceLeft = 0;
    }
    y += rowHeight;
    rowsLeft -= rowHeight;
    sourceTop = 0;
  }
}

void CImageGraphics::Draw(IDrawSurface& surface, const ISimple2DRegion* region) {
  const C2DRectangle area = PaintedArea(region, GetSize());
  switch (m_mode) {
  case kRepeat:
    DrawTiles(surface, area);
    break;
  case kStretch: {
    UpdateStretchedImage();
    const CImageElement* element = m_catalog.GetElement(0);
    // The scratch has the drawer's size: nothing lies beyond it.
    const C2DSize drawer = GetSize();
    const C2DRectangle part = area.Intersect({0, 0, drawer.width, drawer.height});
    if (!element || part.width <= 0 || part.height <= 0)
      break;
    const C2DPoint at(part.x, part.y);
    const C2DSize size(part.width, part.height);
    // The scratch bitmap does not know how its image was set, so the entry decides between
    // blending and a plain copy.
    if (element->IsTransparent())
      surface.DrawImage(static_cast<const IBitmap&>(m_stretched), at, at, size, 255);
    else
      surface.DrawImage(static_cast<const IBitmap&>(m_stretched), at, at, size);
    break;
  }
  default:
    m_catalog.Draw(0, surface, area, {area.x, area.y});
    break;
  }
}

bool CImageGraphics::HitTest(const C2DPoint& point) {
  switch (m_mode) {
  case kRepeat: {
    const C2DSize tile = GetImageSize();
    if (tile.width <= 0 || tile.height <= 0)
      return false;
    // Folds the point into the first tile: with tiles of 10 x 10, (23, 7) tests (3, 7) against the
    // image or its mask.
    return m_catalog.HitTest(0, {point.x % tile.width, point.y % tile.height}, {0, 0});
  }
  case kStretch:
    // Stretch mode consults neither mask nor bounds, so every point is a hit.
    UpdateStretchedImage();
    return true;
  default:
    return m_catalog.HitTest(0, point, {0, 0});
  }
}

} // namespace Orrin::Graphics
