#pragma once
// The image group box: a decorative frame drawn from nine images (a
// nine-slice box): four corners drawn once, four edges and a centre tiled to
// fill whatever size the widget gets. It is bound to nothing and takes no
// mouse input; other widgets are laid over it. A box smaller than its
// corners draws them overlapping and tiles nothing. GUI thread only.

#include "graphics/ImageDrawers.h"
#include "gui/LightWidget.h"
#include "widgets/WidgetStates.h"

namespace Orrin::DataModel::GUIWidgets {

class CImageGroupBoxGraphics : public Graphics::C2DGraphicsBase {
public:
  // The slices, in drawing order.
  enum ESlice : int {
    kTopLeft = 0,
    kTopRight = 1,
    kBottomLeft = 2,
    kBottomRight = 3,
    kTop = 4,
    kLeft = 5,
    kRight = 6,
    kBottom = 7,
    kCenter = 8,
    kSlicesCount = 9
  };

  // Corners drawn once, edges and centre tiled; no images yet.
  CImageGroupBoxGraphics();

  // Each slice's part of the area, in slice order.
  void Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) override;
  // A slice's image is hit at the point.
  bool HitTest(const C2DPoint& point) override;
  // Stores the size and places the slices: corners at the corners, edges
  // between them stretched over what the corners leave (never below 0),
  // the centre inside the edges.
  void SetSize(const C2DSize& size) override;
  // True when a slice has no image or is transparent, or when a row or a
  // column of slices mixes empty images (zero width or height) with present
  // ones; all nine empty counts as transparent, the centre alone as opaque.
  bool IsTransparent() const override;

  // The slice's image, blended with its alpha or opaque (null empties it);
  // the slices are placed again and the whole box redrawn. Other indices
  // are ignored.
  void SetSliceImage(int slice, const Graphics::ISharedImage* image, bool alpha,
                     const Graphics::ISharedBitmap* mask = nullptr);
  C2DPoint GetSlicePosition(int slice) const { return m_positions[slice]; }
  C2DSize GetSliceSize(int slice) const { return m_sizes[slice]; }

private:
  void PlaceSlices();

  Graphics::CImageGraphics m_slices[kSlicesCount];
  C2DPoint m_positions[kSlicesCount];
  C2DSize m_sizes[kSlicesCount];
};

class CGUIImageGroupBox : public GUI::CLightWidget {
public:
  CGUIImageGroupBox();
  ~CGUIImageGroupBox() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
  using GUI::CLightWidget::GetGraphics;
  CImageGroupBoxGraphics& GetGroupBoxGraphics() { return m_graphics; }

private:
  CImageGroupBoxGraphics m_graphics;
};

} // namespace Orrin::DataModel::GUIWidgets
