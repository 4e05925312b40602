/*
 * Turns mouse events over a pad into parameter edits. Enter and move events become x and y
 * positions, and the last pointer pixel is kept so that an axis change can write it again. The
 * selector adds a drag: the press captures the zoom and offset controls and starts the outline,
 * drag events resize it, and the release works out the new zooms and offsets, frees the controls
 * and shrinks the outline to nothing.
 */
#include "widgets/ZoomSelector.h"

#include <algorithm>

#include "graphics/DrawSurface.h"
#include "widgets/GraphSupport.h"

namespace Orrin::DataModel::GUIWidgets {

using Graphics::C2DPoint;
using Graphics::C2DRectangle;
using Graphics::C2DSize;

CMouseCoordinatesMouseControl::CMouseCoordinatesMouseControl(GUI::IMouseTarget* next,
                                                             const Graphics::IConst2DSize& size,
                                                             Controls::IParamControl& x, Controls::IParamControl& y)
    : GUI::CMouseTarget(next), m_size(size), m_x(x), m_y(y) {
  m_x.GetChangedEventProvider().AddListener(&m_axisCommand);
  m_y.GetChangedEventProvider().AddListener(&m_axisCommand);
}

CMouseCoordinatesMouseControl::~CMouseCoordinatesMouseControl() {
  m_y.GetChangedEventProvider().RemoveListener(&m_axisCommand);
  m_x.GetChangedEventProvider().RemoveListener(&m_axisCommand);
}

// The first pixel of an axis maps to position 0 and the last to 1, hence the division by size
// minus one: on a pad 101 pixels wide, x 25 gives 0.25. Rows count down, so y is turned over and
// row 0 gives 1.
bool CMouseCoordinatesMouseControl::WritePixel(const C2DPoint& p) {
  const C2DSize size = m_size.GetSize();
  if (p.x < 0 || p.x >= size.width || p.y < 0 || p.y >= size.height)
    return false;
  // An axis one pixel long would divide by zero, so its control is left alone.
  if (size.width > 1)
    m_x.SetPosition(static_cast<float>(p.x) / static_cast<float>(size.width - 1));
  if (size.height > 1)
    m_y.SetPosition(static_cast<float>(size.height - p.y - 1) / static_cast<float>(size.height - 1));
  return true;
}

void CMouseCoordinatesMouseControl::WritePosition(const GUI::IMouseEvent& event) {
  m_pointer = event.GetPosition();
  m_over = WritePixel(m_pointer);
}

void CMouseCoordinatesMouseControl::OnAxisChanged() {
  // If a resize left the resting pixel outside the pad, m_over drops to false and later axis
  // changes write nothing until the pointer enters or moves again.
  if (m_over)
    m_over = WritePixel(m_pointer);
}

void CMouseCoordinatesMouseControl::OnMouseEnter(const GUI::IMouseEvent& event) {
  WritePosition(event);
  GUI::CMouseTarget::OnMouseEnter(event);
}

void CMouseCoordinatesMouseControl::OnMouseMove(const GUI::IMouseEvent& event) {
  WritePosition(event);
  GUI::CMouseTarget::OnMouseMove(event);
}

void CMouseCoordinatesMouseControl::OnMouseLeave(const GUI::IEvent& event) {
  m_over = false;
  GUI::CMouseTarget::OnMouseLeave(event);
}

CGUIXYZoomSelectorGraphics::CGUIXYZoomSelectorGraphics() { m_drawer.GetRedrawEventProvider().AddListener(&m_relay); }

CGUIXYZoomSelectorGraphics::~CGUIXYZoomSelectorGraphics() {
  m_drawer.GetRedrawEventProvider().RemoveListener(&m_relay);
}

void CGUIXYZoomSelectorGraphics::RelayRedraw(const C2DRectangle& area) { Invalidate(area); }

C2DRectangle CGUIXYZoomSelectorGraphics::GetRect() const {
  const C2DSize size = m_drawer.GetSize();
  return C2DRectangle(m_position.x, m_position.y, size.width, size.height);
}

void CGUIXYZoomSelectorGraphics::SetRect(const C2DRectangle& rectangle) {
  // Taken before anything changes, since GetRect is computed from the position and size replaced
  // below.
  const C2DRectangle old = GetRect();
  bool moved = false;
  if (rectangle.x != m_position.x || rectangle.y != m_position.y) {
    m_position = C2DPoint(rectangle.x, rectangle.y);
    moved = true;
  }
  const C2DSize size(rectangle.width, rectangle.height);
  if (m_drawer.GetSize() != size)
    m_drawer.SetSize(size);
  else if (!moved)
    return;
  Invalidate(old);
  Invalidate(rectangle);
}

void CGUIXYZoomSelectorGraphics::Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion*) {
  surface.SaveState();
  // The drawer is given only a size, so shifting the origin is what places the outline;
  // RestoreState undoes the shift.
  surface.OffsetOrigin(m_position);
  m_drawer.Draw(surface, nullptr);
  surface.RestoreState();
}

CGUIXYZoomSelectorMouseControl::CGUIXYZoomSelectorMouseControl(GUI::IMouseTarget* next, CGUIXYZoomSelector& selector)
    : CMouseCoordinatesMouseControl(next, selector.GetSelectorGraphics(), selector.GetXControl(),
                                    selector.GetYControl()),
      m_selector(selector) {}

template <class F>
void CGUIXYZoomSelectorMouseControl::ForZoomControls(F call) {
  call(m_selector.GetXZoomControl());
  call(m_selector.GetYZoomControl());
  call(m_selector.GetXOffsetControl());
  call(m_selector.GetYOffsetControl());
}

// Both the pressed and the end pixel count: a drag from 10 to 20 gives x 10 and width 11, and an
// end equal to the press gives width 1.
C2DRectangle CGUIXYZoomSelectorMouseControl::Selection(const C2DPoint& end) const {
  C2DRectangle r(m_startX, m_startY, end.x - m_startX + 1, end.y - m_startY + 1);
  if (r.width < 0) {
    r.x += r.width;
    r.width = -r.width;
  }
  if (r.height < 0) {
    r.y += r.height;
    r.height = -r.height;
  }
  return r;
}

// Alt resets without starting a drag, so the button release that follows finds m_dragging false
// and is only passed on.
void CGUIXYZoomSelectorMouseControl::OnLeftButtonDown(const GUI::IMouseEvent& event) {
  if (event.IsModifierPressed(GUI::kModifierAlt)) {
    Controls::ResetToDefaultAsOneEdit({&m_selector.GetXZoomControl(), &m_selector.GetYZoomControl(),
                                       &m_selector.GetXOffsetControl(), &m_selector.GetYOffsetControl()});
  } else {
    const C2DPoint p = event.GetPosition();
    m_dragging = true;
    m_startX = p.x;
    m_startY = p.y;
    m_selector.GetSelectorGraphics().SetRect(C2DRectangle(p.x, p.y, 1, 1));
    // Held until OnLeftButtonUp, so the zoom and offset edits of one drag fall inside one gesture.
    ForZoomControls([](Controls::CParamControl& c) { c.Capture(); });
  }
  GUI::CMouseTarget::OnLeftButtonDown(event);
}

void CGUIXYZoomSelectorMouseControl::OnMouseDrag(const GUI::IMouseEvent& event) {
  if (m_dragging)
    m_selector.GetSelectorGraphics().SetRect(Selection(event.GetPosition()));
  // Handled as a move, so x and y follow the pointer during a drag; outside the pad they keep
  // their last values.
  CMouseCoordinatesMouseControl::OnMouseMove(event);
}

void CGUIXYZoomSelectorMouseControl::OnLeftButtonUp(const GUI::IMouseEvent& event) {
  if (m_dragging) {
    m_dragging = false;
    const C2DPoint p = event.GetPosition();
    const C2DSize size = m_size.GetSize();
    const int w = size.width;
    const int h = size.height;
    if (w > 1 && h > 1) {
      const float wl = static_cast<float>(w - 1);
      const float hl = static_cast<float>(h - 1);
      // A data position v appears at zoom * v - (zoom - 1) * offset along the axis. The x limits
      // below are this at v = 0 and v = 1, in pixels, with 0.5 added for rounding: on 101 pixels,
      // zoom 0.5 and offset 0.5 give 25 and 75.
      float zx = m_x.GetZoom();
      float ox = m_x.GetOffset();
      float zy = m_y.GetZoom();
      float oy = m_y.GetOffset();
      // The end point is held to the pixels that show the data range.
      const int xLow = TruncatePixel((0 - (zx - 1) * ox) * wl + 0.5f);
      const int xHigh = TruncatePixel((zx - (zx - 1) * ox) * wl + 0.5f);
      // Since y runs up from the bottom, yLow is the pixel of data position 1 and yHigh that of 0.
      const float d = (1 - oy) * (zy - 1);
      const int yLow = TruncatePixel((0 - d) * hl + 0.5f);
      const int yHigh = TruncatePixel((zy - d) * hl + 0.5f);
      const C2DPoint end(std::min(std::max(p.x, xLow), xHigh), std::min(std::max(p.y, yLow), yHigh));
      const C2DRectangle r = Selection(end);
      m_selector.GetSelectorGraphics().SetRect(r);
      zx = m_x.GetZoom();
      ox = m_x.GetOffset();
      zy = m_y.GetZoom();
      oy = m_y.GetOffset();
      // Inverts the mapping to find the data position of the selection's middle: on 101 pixels at
      // zoom 1, x 25 and width 50 give pixel 50 and cx 0.5.
      const float cx = ((static_cast<float>(r.x + r.width) + static_cast<float>(r.x)) * 0.5f / wl + (zx - 1) * ox) / zx;
      const float cy =
          (1 - (static_cast<float>(r.y + r.height) + static_cast<float>(r.y)) * 0.5f / hl + (zy - 1) * oy) / zy;
      // The zoom grows by pad size over selection size, here 101 / 50 = 2.02. A side of one pixel
      // or less keeps its zoom, so a plain click only moves the view.
      const float fx = r.width > 1 ? static_cast<float>(w) / static_cast<float>(r.width) : 1.0f;
      const float fy = r.height > 1 ? static_cast<float>(h) / static_cast<float>(r.height) : 1.0f;
      Objects::ICaptureParam& xZoom = m_selector.GetXZoomControl().GetEditableParam();
      Objects::ICaptureParam& yZoom = m_selector.GetYZoomControl().GetEditableParam();
      xZoom.SetValue(zx * fx);
      yZoom.SetValue(zy * fy);
      // Read back because the offset must suit the zoom the parameter holds, which may differ from
      // the one asked for.
      const float nzx = xZoom.GetValue();
      const float nzy = yZoom.GetValue();
      // Solves the mapping for the offset that shows cx at 0.5, the middle: zoom 4 and cx 0.5 give
      // (2 - 0.5) / 3 = 0.5. At zoom 1 the divisor is zero and the offset has no effect.
      if (nzx != 1)
        m_selector.GetXOffsetControl().GetEditableParam().SetValue((nzx * cx - 0.5f) / (nzx - 1));
      if (nzy != 1)
        m_selector.GetYOffsetControl().GetEditableParam().SetValue((nzy * cy - 0.5f) / (nzy - 1));
    }
    ForZoomControls([](Controls::CParamControl& c) { c.Release(); });
    m_selector.GetSelectorGraphics().SetRect(C2DRectangle(p.x, p.y, 0, 0));
  }
  GUI::CMouseTarget::OnLeftButtonUp(event);
}

void CGUIXYZoomSelectorMouseControl::OnRightButtonDown(const GUI::IMouseEvent&) {
  ForZoomControls([](Controls::CParamControl& c) { c.Capture(); });
}

void CGUIXYZoomSelectorMouseControl::OnRightButtonUp(const GUI::IMouseEvent&) {
  // All four are reset before the first is released, so the resets stay inside the gesture that
  // the press opened.
  ForZoomControls([](Controls::CParamControl& c) { c.ResetToDefault(); });
  ForZoomControls([](Controls::CParamControl& c) { c.Release(); });
}

CGUIXYZoomSelector::CGUIXYZoomSelector(Objects::ICaptureParam& x, Objects::ICaptureParam& y,
                                       Objects::ICaptureParam& xZoom, Objects::ICaptureParam& xOffset,
                                       Objects::ICaptureParam& yZoom, Objects::ICaptureParam& yOffset)
    : m_x(x), m_y(y), m_xZoom(xZoom), m_yZoom(yZoom), m_xOffset(xOffset), m_yOffset(yOffset),
      m_mouseControl(&GetMouseForwarderMember(), *this) {
  ConnectGraphicsEvents();
}

CGUIXYZoomSelector::~CGUIXYZoomSelector() { DisconnectGraphicsEvents(); }

// Member order matters: the mouse control adds listeners to m_x and m_y in its constructor, so it
// is declared after them and, destroyed first, removes them in time.
CGUIParamMouseCoordinates::CGUIParamMouseCoordinates(Objects::ICaptureParam& x, Objects::ICaptureParam& y)
    : m_x(x), m_y(y), m_mouseControl(&GetMouseForwarderMember(), m_graphics, m_x, m_y) {
  ConnectGraphicsEvents();
}

CGUIParamMouseCoordinates::~CGUIParamMouseCoordinates() { DisconnectGraphicsEvents(); }

} // namespace Orrin::DataModel::GUIWidgets
