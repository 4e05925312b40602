/*
 * Keeps an area as a region handle of the device-context layer and changes it by combining
 * handles. Rectangles are first turned into temporary regions, which are deleted again after the
 * combination. Sizes and emptiness are read back from the region's bounding box.
 */
#include "graphics/Region.h"

#include "graphics/DrawSurface.h"
#include "platform/graphics/Gdi.h"

namespace Orrin::Graphics {

namespace Gdi = Platform;

namespace {

Gdi::HRGN MakeRegion(const C2DRectangle& rectangle) {
  const Gdi::SRect r = ToRect(rectangle);
  return Gdi::CreateRectRgn(r.left, r.top, r.right, r.bottom);
}

C2DRectangle BoundingBox(Gdi::HRGN region) {
  Gdi::SRect box;
  if (Gdi::GetRgnBox(region, &box) == Gdi::kRegionError)
    return {};
  // Edges become a size: left 10 and right 30 give x 10 and width 20.
  return {box.left, box.top, box.right - box.left, box.bottom - box.top};
}

} // namespace

CSimple2DRegion::CSimple2DRegion() : CSimple2DRegion(C2DRectangle()) {}

CSimple2DRegion::CSimple2DRegion(const C2DRectangle& rectangle) : m_region(MakeRegion(rectangle)), m_owned(true) {}

CSimple2DRegion::CSimple2DRegion(Gdi::HRGN region, bool owned) : m_region(region), m_owned(owned) {}

CSimple2DRegion::~CSimple2DRegion() {
  if (m_owned && m_region)
    Gdi::DeleteObject(m_region);
}

C2DRectangle CSimple2DRegion::GetBoundingBox() const { return BoundingBox(m_region); }

bool CSimple2DRegion::IsEmpty() const {
  const C2DRectangle box = GetBoundingBox();
  return box.width == 0 || box.height == 0;
}

ISimple2DRegion* CSimple2DRegion::Clone() const {
  // CombineRgn needs an existing destination, so the clone starts as an empty region. It owns its
  // handle even when this object only borrows one.
  auto* clone = new CSimple2DRegion();
  Gdi::CombineRgn(clone->m_region, m_region, nullptr, Gdi::kRgnCopy);
  return clone;
}

void CSimple2DRegion::Intersect(const C2DRectangle& rectangle) {
  const Gdi::HRGN other = MakeRegion(rectangle);
  // The result goes into the same handle, so a borrowed region changes for its owner too.
  Gdi::CombineRgn(m_region, other, m_region, Gdi::kRgnAnd);
  Gdi::DeleteObject(other);
}

void CSimple2DRegion::Offset(const C2DPoint& delta) { Gdi::OffsetRgn(m_region, delta.x, delta.y); }

C2DRectangle CSimple2DRegion::GetIntersectionBox(const C2DRectangle& rectangle) const {
  // The temporary region is both source and result, which leaves m_region as it was.
  const Gdi::HRGN other = MakeRegion(rectangle);
  // Without a region of its own (it could not be made) there is nothing.
  const bool combined = Gdi::CombineRgn(other, other, m_region, Gdi::kRgnAnd) != Gdi::kRegionError;
  const C2DRectangle box = combined ? BoundingBox(other) : C2DRectangle();
  Gdi::DeleteObject(other);
  return box;
}

bool IsEmptyRegion(Gdi::HRGN region) {
  Gdi::SRect box;
  return Gdi::GetRgnBox(region, &box) == Gdi::kRegionError || box.top == box.bottom || box.left == box.right;
}

} // namespace Orrin::Graphics
