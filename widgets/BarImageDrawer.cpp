/*
 * Cuts a level bar across its axis into two margins, a lit stretch and an unlit stretch, and
 * copies each from the base or the lit image. Draw computes the rectangles from the stored value
 * and margins, and DrawPart picks the image and clips. HitTest starts from the same value but
 * measures along the image's own length.
 */
#include "widgets/BarImageDrawer.h"

#include <algorithm>
#include <cmath>

#include "core/Numbers.h"
#include "graphics/Region.h"

namespace Orrin::DataModel::GUIWidgets {

namespace {

// The lit length of a bar of length pixels at a value in [0, 1].
int LitLength(int length, float value) { return Core::SaturatedInt(double(length) * double(value) + 0.5); }

// Tells the setters whether anything changed, so that setting the same value again causes no
// redraw.
template <class T>
bool Store(T& field, T value) {
  if (field == value)
    return false;
  field = value;
  return true;
}

} // namespace

void CMultiBitmapLinearDrawer::SetValue(float value) {
  // std::clamp would let NaN through, and a stored NaN differs from itself, so Store would report
  // a change on every call.
  value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
  if (Store(m_value, value))
    Invalidate();
}

void CMultiBitmapLinearDrawer::SetImageIndex(int index) {
  if (Store(m_imageIndex, index))
    Invalidate();
}

void CMultiBitmapLinearDrawer::SetReversed(bool reversed) {
  if (Store(m_reversed, reversed))
    Invalidate();
}

void CMultiBitmapLinearDrawer::SetHorizontal(bool horizontal) {
  if (Store(m_horizontal, horizontal))
    Invalidate();
}

void CMultiBitmapLinearDrawer::SetMarginBefore(int margin) {
  // A negative margin would make the stretch between the margins longer than the drawer's side.
  if (Store(m_marginBefore, std::max(0, margin)))
    Invalidate();
}

void CMultiBitmapLinearDrawer::SetMarginAfter(int margin) {
  if (Store(m_marginAfter, std::max(0, margin)))
    Invalidate();
}

C2DSize CMultiBitmapLinearDrawer::GetImagesSize() const {
  C2DSize largest;
  for (const Graphics::CImageCatalog* catalog : {&m_baseImages, &m_litImages})
    for (int i = 0; i < catalog->GetCount(); ++i) {
      const C2DSize size = catalog->GetImageSize(i);
      // Images of 10 by 40 and 20 by 30 give 20 by 40.
      largest.width = std::max(largest.width, size.width);
      largest.height = std::max(largest.height, size.height);
    }
  return largest;
}

void CMultiBitmapLinearDrawer::UpdateSize() { SetSize(GetImagesSize()); }

void CMultiBitmapLinearDrawer::DrawPart(Graphics::IDrawSurface& surface, bool lit, const C2DRectangle& part,
                                        const C2DRectangle& area) const {
  // Reversal swaps the images and leaves the rectangles alone: at 0.25 the bottom quarter shows
  // the base image and the rest the lit one.
  if (m_reversed)
    lit = !lit;
  const Graphics::CImageCatalog& catalog = lit ? m_litImages : m_baseImages;
  const C2DSize image = catalog.GetImageSize(m_imageIndex);
  // Drawer and image share one origin, so the clipped rectangle is the source and its corner the
  // destination.
  const C2DRectangle source = part.Intersect(area).Intersect(C2DRectangle(0, 0, image.width, image.height));
  if (source.width <= 0 || source.height <= 0)
    return;
  catalog.Draw(m_imageIndex, surface, source, C2DPoint(source.x, source.y));
}

void CMultiBitmapLinearDrawer::Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) {
  const C2DSize size = GetSize();
  const C2DRectangle area = region ? region->GetBoundingBox() : C2DRectangle(0, 0, size.width, size.height);
  const int W = size.width;
  const int H = size.height;
  const int before = m_marginBefore;
  const int after = m_marginAfter;
  // Exact comparison works because SetValue clamps to these very ends.
  const bool atMin = m_value == 0.0f;
  const bool atMax = m_value == 1.0f;
  if (!m_horizontal) {
    // The maximum end is at the top. With H 100, margins of 10 and value 0.25, L is 80, n 20 and r
    // 60: base over rows 10 to 69, lit over 70 to 89.
    const int L = std::max(0, H - before - after);
    const int n = LitLength(L, m_value);
    const int r = L - n;
    DrawPart(surface, atMax, C2DRectangle(0, 0, W, after), area);
    DrawPart(surface, false, C2DRectangle(0, after, W, r), area);
    DrawPart(surface, true, C2DRectangle(0, after + r, W, n), area);
    DrawPart(surface, !atMin, C2DRectangle(0, H - before, W, before), area);
  } else {
    const int L = std::max(0, W - before - after);
    const int n = LitLength(L, m_value);
    DrawPart(surface, !atMin, C2DRectangle(0, 0, before, H), area);
    DrawPart(surface, true, C2DRectangle(before, 0, n, H), area);
    DrawPart(surface, false, C2DRectangle(before + n, 0, L - n, H), area);
    DrawPart(surface, atMax, C2DRectangle(W - after, 0, after, H), area);
  }
}

bool CMultiBitmapLinearDrawer::HitTest(const C2DPoint& point) {
  const C2DSize image = m_baseImages.GetImageSize(m_imageIndex);
  bool lit;
  if (m_horizontal) {
    lit = point.x < LitLength(image.width, m_value);
  } else {
    // At 0.25 an image 100 high is lit from row 75 down.
    lit = point.y >= image.height - LitLength(image.height, m_value);
  }
  return (lit ? m_litImages : m_baseImages).HitTest(m_imageIndex, point, C2DPoint(0, 0));
}

bool CMultiBitmapLinearDrawer::IsTransparent() const {
  return m_baseImages.IsTransparent(m_imageIndex) || m_litImages.IsTransparent(m_imageIndex);
}

} // namespace Orrin::DataModel::GUIWidgets
