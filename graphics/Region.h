#pragma once
// Regions: areas to repaint, as rectangle lists of the device-context layer.
// Widgets mostly ask a region for its bounding box.

#include "graphics/GraphicsTypes.h"
#include "platform/graphics/GdiTypes.h"

namespace Orrin::Graphics {

class ISimple2DRegion {
public:
  virtual C2DRectangle GetBoundingBox() const = 0;
  // Whether the bounding box has no width or no height.
  virtual bool IsEmpty() const = 0;
  // A new region of the same area, owned by the caller.
  virtual ISimple2DRegion* Clone() const = 0;
  // Keeps the part inside the rectangle.
  virtual void Intersect(const C2DRectangle& rectangle) = 0;
  virtual void Offset(const C2DPoint& delta) = 0;
  // The bounding box of the part inside the rectangle; the region is
  // unchanged.
  virtual C2DRectangle GetIntersectionBox(const C2DRectangle& rectangle) const = 0;
  virtual ~ISimple2DRegion() = default;
};

class CSimple2DRegion : public ISimple2DRegion {
public:
  // An empty region.
  CSimple2DRegion();
  // The rectangle's area.
  explicit CSimple2DRegion(const C2DRectangle& rectangle);
  // Over a region handle; an owned one is deleted with the object.
  CSimple2DRegion(Platform::HRGN region, bool owned);
  CSimple2DRegion(const CSimple2DRegion&) = delete;
  CSimple2DRegion& operator=(const CSimple2DRegion&) = delete;
  ~CSimple2DRegion() override;

  C2DRectangle GetBoundingBox() const override;
  bool IsEmpty() const override;
  ISimple2DRegion* Clone() const override;
  void Intersect(const C2DRectangle& rectangle) override;
  void Offset(const C2DPoint& delta) override;
  C2DRectangle GetIntersectionBox(const C2DRectangle& rectangle) const override;

  // The region's handle (for clip selection); null when it could not be made.
  Platform::HRGN GetHandle() const { return m_region; }

private:
  Platform::HRGN m_region;
  bool m_owned;
};

// Whether the region is empty, or cannot be read.
bool IsEmptyRegion(Platform::HRGN region);

} // namespace Orrin::Graphics
