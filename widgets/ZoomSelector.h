#pragma once
// Invisible pads over a graph that turn the mouse into parameter values: the
// mouse coordinates pad writes the data values under the pointer into an x
// and a y parameter; the zoom selector also zooms both axes to a rectangle
// dragged with the left button (Alt-click or a right click resets the zoom).
// GUI thread only.

#include "core/Commands.h"
#include "graphics/Drawers.h"
#include "graphics/Graphics2D.h"
#include "gui/InputTargets.h"
#include "gui/LightWidget.h"
#include "widgets/controls/ParamViewer.h"

namespace Orrin::DataModel::GUIWidgets {

// Writes the pointer's position over the widget into the x and y controls
// (x from the left, y from the bottom), then passes the move on; the move
// that brings the pointer onto the widget (its enter) writes it too. While
// the pointer rests over the widget, a change of either control's mapping (a
// zoom, an unzoom, a click that centres the view) writes the values under it
// again, so that a read-out never shows the place the pointer had in the
// view before. The controls must outlive this object.
class CMouseCoordinatesMouseControl : public GUI::CMouseTarget {
public:
  CMouseCoordinatesMouseControl(GUI::IMouseTarget* next, const Graphics::IConst2DSize& size,
                                Controls::IParamControl& x, Controls::IParamControl& y);
  ~CMouseCoordinatesMouseControl() override;
  CMouseCoordinatesMouseControl(const CMouseCoordinatesMouseControl&) = delete;
  CMouseCoordinatesMouseControl& operator=(const CMouseCoordinatesMouseControl&) = delete;

  void OnMouseEnter(const GUI::IMouseEvent& event) override;
  void OnMouseMove(const GUI::IMouseEvent& event) override;
  void OnMouseLeave(const GUI::IEvent& event) override;

protected:
  void WritePosition(const GUI::IMouseEvent& event);

  const Graphics::IConst2DSize& m_size;
  Controls::IParamControl& m_x;
  Controls::IParamControl& m_y;

private:
  // Writes the values under the resting pointer through the new mapping.
  void OnAxisChanged();
  // Writes the positions of the pixel p when it lies on the widget; false
  // when it does not.
  bool WritePixel(const Graphics::C2DPoint& p);

  // The pointer's last place over the widget, while it is there.
  Graphics::C2DPoint m_pointer;
  bool m_over = false;
  Core::TCommand<CMouseCoordinatesMouseControl> m_axisCommand{this, &CMouseCoordinatesMouseControl::OnAxisChanged};
};

// The selection outline: a rectangle drawer moved to the selection.
class CGUIXYZoomSelectorGraphics : public Graphics::C2DGraphicsBase {
public:
  CGUIXYZoomSelectorGraphics();
  ~CGUIXYZoomSelectorGraphics() override;

  void Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) override;
  bool HitTest(const Graphics::C2DPoint&) override { return true; }
  bool IsTransparent() const override { return true; }

  // Moves and sizes the outline; redraws the old and the new outline's areas.
  void SetRect(const Graphics::C2DRectangle& rectangle);
  Graphics::C2DRectangle GetRect() const;
  Graphics::C2DRectangleGraphics& GetRectangleDrawer() { return m_drawer; }

private:
  void RelayRedraw(const Graphics::C2DRectangle& area);

  Graphics::C2DRectangleGraphics m_drawer;
  Core::TArgCommand<CGUIXYZoomSelectorGraphics, const Graphics::C2DRectangle&> m_relay{
      this, &CGUIXYZoomSelectorGraphics::RelayRedraw};
  Graphics::C2DPoint m_position;
};

class CGUIXYZoomSelector;

class CGUIXYZoomSelectorMouseControl : public CMouseCoordinatesMouseControl {
public:
  CGUIXYZoomSelectorMouseControl(GUI::IMouseTarget* next, CGUIXYZoomSelector& selector);

  void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
  void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
  void OnRightButtonDown(const GUI::IMouseEvent& event) override;
  void OnRightButtonUp(const GUI::IMouseEvent& event) override;
  void OnMouseDrag(const GUI::IMouseEvent& event) override;

  bool IsDragging() const { return m_dragging; }

private:
  // The zoom and offset controls: x zoom, y zoom, x offset, y offset.
  template <class F>
  void ForZoomControls(F call);
  // The selection from the press to a point, with positive sides.
  Graphics::C2DRectangle Selection(const Graphics::C2DPoint& end) const;

  CGUIXYZoomSelector& m_selector;
  int m_startX = 0;
  int m_startY = 0;
  bool m_dragging = false;
};

// The skin's zoom selection pad.
class CGUIXYZoomSelector : public GUI::CLightWidget {
public:
  CGUIXYZoomSelector(Objects::ICaptureParam& x, Objects::ICaptureParam& y, Objects::ICaptureParam& xZoom,
                     Objects::ICaptureParam& xOffset, Objects::ICaptureParam& yZoom, Objects::ICaptureParam& yOffset);
  ~CGUIXYZoomSelector() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
  using GUI::CLightWidget::GetGraphics;
  GUI::IMouseTarget& GetMouseTargetForwarder() override { return m_mouseControl; }

  Controls::CParamControl& GetXControl() { return m_x; }
  Controls::CParamControl& GetYControl() { return m_y; }
  Controls::CParamControl& GetXZoomControl() { return m_xZoom; }
  Controls::CParamControl& GetYZoomControl() { return m_yZoom; }
  Controls::CParamControl& GetXOffsetControl() { return m_xOffset; }
  Controls::CParamControl& GetYOffsetControl() { return m_yOffset; }
  CGUIXYZoomSelectorGraphics& GetSelectorGraphics() { return m_graphics; }
  CGUIXYZoomSelectorMouseControl& GetMouseControl() { return m_mouseControl; }

private:
  Controls::CParamControl m_x;
  Controls::CParamControl m_y;
  Controls::CParamControl m_xZoom;
  Controls::CParamControl m_yZoom;
  Controls::CParamControl m_xOffset;
  Controls::CParamControl m_yOffset;
  CGUIXYZoomSelectorGraphics m_graphics;
  CGUIXYZoomSelectorMouseControl m_mouseControl;
};

// The skin's mouse coordinates pad.
class CGUIParamMouseCoordinates : public GUI::CLightWidget {
public:
  CGUIParamMouseCoordinates(Objects::ICaptureParam& x, Objects::ICaptureParam& y);
  ~CGUIParamMouseCoordinates() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
  using GUI::CLightWidget::GetGraphics;
  GUI::IMouseTarget& GetMouseTargetForwarder() override { return m_mouseControl; }

  Controls::CParamControl& GetXControl() { return m_x; }
  Controls::CParamControl& GetYControl() { return m_y; }

private:
  Controls::CParamControl m_x;
  Controls::CParamControl m_y;
  Graphics::C2DEmptyGraphics m_graphics;
  CMouseCoordinatesMouseControl m_mouseControl;
};

} // namespace Orrin::DataModel::GUIWidgets
