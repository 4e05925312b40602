/*
 * Lays nine images out over one rectangle and draws, hit-tests and judges them as a single
 * graphics. PlaceSlices turns the box size and the images' own sizes into m_positions and m_sizes,
 * and Draw and HitTest take each slice's rectangle from these arrays. The arrays hold only for the
 * size and images they were computed from, so SetSize and SetSliceImage both run PlaceSlices
 * again.
 */
#include "widgets/ImageGroupBox.h"

#include <algorithm>

#include "graphics/DrawSurface.h"
#include "graphics/Region.h"

namespace Orrin::DataModel::GUIWidgets {

using Graphics::CImageGraphics;

// Relies on the enum's order: slices 0 to 3 are the corners, 4 to 8 the tiled ones.
CImageGroupBoxGraphics::CImageGroupBoxGraphics() {
  for (int slice = 0; slice < kSlicesCount; ++slice)
    m_slices[slice].SetMode(slice < kTop ? CImageGraphics::kNormal : CImageGraphics::kRepeat);
}

void CImageGroupBoxGraphics::SetSize(const C2DSize& size) {
  C2DGraphicsBase::SetSize(size);
  PlaceSlices();
}

void CImageGroupBoxGraphics::PlaceSlices() {
  const C2DSize box = GetSize();
  const int w = box.width;
  const int h = box.height;
  C2DSize natural[kSlicesCount];
  for (int slice = 0; slice < kSlicesCount; ++slice)
    natural[slice] = m_slices[slice].GetImageSize();
  const C2DSize& topLeft = natural[kTopLeft];
  const C2DSize& topRight = natural[kTopRight];
  const C2DSize& bottomLeft = natural[kBottomLeft];
  const C2DSize& bottomRight = natural[kBottomRight];
  const C2DSize& top = natural[kTop];
  const C2DSize& left = natural[kLeft];
  const C2DSize& right = natural[kRight];
  const C2DSize& bottom = natural[kBottom];

  m_positions[kTopLeft] = C2DPoint(0, 0);
  m_positions[kTopRight] = C2DPoint(w - topRight.width, 0);
  m_positions[kBottomLeft] = C2DPoint(0, h - bottomLeft.height);
  m_positions[kBottomRight] = C2DPoint(w - bottomRight.width, h - bottomRight.height);
  m_positions[kTop] = C2DPoint(topLeft.width, 0);
  m_positions[kLeft] = C2DPoint(0, topLeft.height);
  m_positions[kRight] = C2DPoint(w - right.width, topRight.height);
  m_positions[kBottom] = C2DPoint(bottomLeft.width, h - bottom.height);
  // The centre follows the edge images, not the corners: with a left image 6 wide and corners 10
  // wide it starts at x = 6.
  m_positions[kCenter] = C2DPoint(left.width, top.height);

  for (int slice = 0; slice < kSlicesCount; ++slice)
    m_sizes[slice] = natural[slice];
  // Only the length along the edge is replaced; the thickness stays the image's. With corners 10
  // wide, a box 100 wide gives the top edge 80, while one 15 wide gives -5, raised to 0, and Draw
  // skips the slice.
  m_sizes[kTop].width = std::max(0, w - topRight.width - topLeft.width);
  m_sizes[kBottom].width = std::max(0, w - bottomRight.width - bottomLeft.width);
  m_sizes[kLeft].height = std::max(0, h - bottomLeft.height - topLeft.height);
  m_sizes[kRight].height = std::max(0, h - bottomRight.height - topRight.height);
  m_sizes[kCenter] = C2DSize(std::max(0, w - right.width - left.width), std::max(0, h - bottom.height - top.height));
  for (int slice = 0; slice < kSlicesCount; ++slice)
    m_slices[slice].SetSize(m_sizes[slice]);
}

void CImageGroupBoxGraphics::Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) {
  const C2DSize box = GetSize();
  const C2DRectangle clip = region ? region->GetBoundingBox() : C2DRectangle(0, 0, box.width, box.height);
  for (int slice = 0; slice < kSlicesCount; ++slice) {
    const C2DPoint at = m_positions[slice];
    const C2DRectangle part = clip.Intersect(C2DRectangle(at.x, at.y, m_sizes[slice].width, m_sizes[slice].height));
    if (part.width <= 0 || part.height <= 0)
      continue;
    // From box to slice coordinates, matching the origin moved below: a slice at (10, 0) clipped
    // to x 50 to 70 draws its own x 40 to 60.
    const Graphics::CSimple2DRegion area(C2DRectangle(part.x - at.x, part.y - at.y, part.width, part.height));
    surface.OffsetOrigin(at);
    m_slices[slice].Draw(surface, &area);
    // Without this the offsets would add up from slice to slice.
    surface.OffsetOrigin(C2DPoint(-at.x, -at.y));
  }
}

bool CImageGroupBoxGraphics::HitTest(const C2DPoint& point) {
  for (int slice = 0; slice < kSlicesCount; ++slice) {
    const C2DPoint inSlice(point.x - m_positions[slice].x, point.y - m_positions[slice].y);
    // A tiled image answers for its whole plane: only the slice's area counts.
    if (C2DRectangle(0, 0, m_sizes[slice].width, m_sizes[slice].height).Contains(inSlice) &&
        m_slices[slice].HitTest(inSlice))
      return true;
  }
  return false;
}

bool CImageGroupBoxGraphics::IsTransparent() const {
  bool present[kSlicesCount];
  bool anyPresent = false;
  for (int slice = 0; slice < kSlicesCount; ++slice) {
    if (m_slices[slice].IsTransparent())
      return true;
    const C2DSize size = m_slices[slice].GetImageSize();
    present[slice] = size.width > 0 && size.height > 0;
    anyPresent = anyPresent || present[slice];
  }
  if (!anyPresent)
    return true;
  static constexpr int kLines[6][3] = {{kTopLeft, kTop, kTopRight},       {kLeft, kCenter, kRight},
                                       {kBottomLeft, kBottom, kBottomRight}, {kTopLeft, kLeft, kBottomLeft},
                                       {kTop, kCenter, kBottom},            {kTopRight, kRight, kBottomRight}};
  // Two comparisons settle a line of three. If no line is mixed, all nine slices agree, and since
  // at least one is present, all are.
  for (const auto& line : kLines)
    if (present[line[0]] != present[line[1]] || present[line[1]] != present[line[2]]) {
      // The centre alone is an opaque box.
      bool centreAlone = present[kCenter];
      // With the other images at zero size, PlaceSlices gives the centre the whole box, so no gap
      // is left.
      for (int slice = 0; slice < kSlicesCount && centreAlone; ++slice)
        centreAlone = slice == kCenter || !present[slice];
      return !centreAlone;
    }
  return false;
}

void CImageGroupBoxGraphics::SetSliceImage(int slice, const Graphics::ISharedImage* image, bool alpha,
                                           const Graphics::ISharedBitmap* mask) {
  if (slice < 0 || slice >= kSlicesCount)
    return;
  if (alpha)
    m_slices[slice].SetAlphaImage(image, mask);
  else
    m_slices[slice].SetNormalImage(image, mask);
  // An image's size also decides where its neighbours start and how long they are, so one changed
  // slice can move others.
  PlaceSlices();
  Invalidate();
}

CGUIImageGroupBox::CGUIImageGroupBox() {
  ConnectGraphicsEvents();
  SetMouseSensitive(false);
}

CGUIImageGroupBox::~CGUIImageGroupBox() { DisconnectGraphicsEvents(); }

} // namespace Orrin::DataModel::GUIWidgets
