#pragma once
// Drawing objects: everything a widget shows is an I2DGraphics, an object with
// a size, a draw operation that paints it into a surface, a hit test, a
// transparency flag and an event that asks its viewer to redraw an area.
// C2DGraphicsBase keeps the size and the two events for every drawing object.
//
// A drawing object paints its area, (0, 0) to (width, height), of the surface
// it is given; the region given to Draw is the area being repainted in the
// same coordinates (null: the whole object).
//
// This header needs nothing of the graphics library's code: other libraries
// (the data model's action descriptions) hold drawing objects through it.

#include <span>

#include "core/Events.h"
#include "graphics/GraphicsTypes.h"

namespace Orrin::Graphics {

class IDrawSurface;
class ISimple2DRegion;

class I2DDrawer {
public:
  virtual void Draw(IDrawSurface& surface, const ISimple2DRegion* region) = 0;
  virtual bool HitTest(const C2DPoint& point) = 0;
  virtual ~I2DDrawer() = default;
};

class IConst2DSize {
public:
  virtual C2DSize GetSize() const = 0;
  // Raised, without argument, when the size changes.
  virtual Core::IEventProvider& GetSizeChangedEventProvider() = 0;
  virtual ~IConst2DSize() = default;
};

class I2DSize : public virtual IConst2DSize {
public:
  virtual void SetSize(const C2DSize& size) = 0;
};

class I2DGraphics : public virtual I2DDrawer, public virtual I2DSize {
public:
  // Raised with the area (in the object's coordinates) to redraw.
  virtual Core::TIArgEventProvider<const C2DRectangle&>& GetRedrawEventProvider() = 0;
  // Raised with the areas to redraw, several at once where the object asks
  // for several together (a viewer then works out what lies over them once);
  // every area of the redraw event is raised here too, so a viewer listens to
  // one of the two. Null: the object raises the redraw event only.
  virtual Core::TIArgEventProvider<std::span<const C2DRectangle>>* GetRedrawPartsEventProvider() { return nullptr; }
  // Whether what lies under the object shows through it.
  virtual bool IsTransparent() const = 0;
};

// The size and the events of a drawing object; the draw operation, the hit
// test and the transparency stay to the derived class.
class C2DGraphicsBase : public virtual I2DGraphics {
public:
  C2DGraphicsBase() = default;
  C2DGraphicsBase(const C2DGraphicsBase&) = delete;
  C2DGraphicsBase& operator=(const C2DGraphicsBase&) = delete;

  C2DSize GetSize() const override { return m_size; }
  Core::IEventProvider& GetSizeChangedEventProvider() override { return m_sizeChanged; }
  // A size equal to the stored one in both components changes nothing.
  // Otherwise it is stored with negative components as 0 and the size-changed
  // event is raised (also when the stored size ends up the same: (-5, 10) on
  // (0, 10)).
  void SetSize(const C2DSize& size) override;
  Core::TIArgEventProvider<const C2DRectangle&>& GetRedrawEventProvider() override { return m_redraw; }
  Core::TIArgEventProvider<std::span<const C2DRectangle>>* GetRedrawPartsEventProvider() override {
    return &m_redrawParts;
  }

  // Asks for a redraw of the whole area.
  void Invalidate();
  // Asks for a redraw of an area (the object's coordinates), as given.
  void Invalidate(const C2DRectangle& rectangle);
  // Asks for a redraw of several areas together.
  void Invalidate(std::span<const C2DRectangle> rectangles);

private:
  C2DSize m_size;
  Core::CEventProvider m_sizeChanged;
  Core::TArgEventProvider<const C2DRectangle&> m_redraw;
  Core::TArgEventProvider<std::span<const C2DRectangle>> m_redrawParts;
};

} // namespace Orrin::Graphics
