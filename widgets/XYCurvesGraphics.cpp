/*
 * Plots one curve against another. Draw walks a shared t from 0 to 1, reads both bindings at each
 * step and collects points; Flush draws and empties the collected run at each gap and once at the
 * end. Changes in either curve invalidate the picture, while zoom and size changes raise the
 * extra-pixels event. The points go into one of two vectors, whole-pixel or float, depending on
 * anti-aliasing.
 */
#include "widgets/XYCurvesGraphics.h"

#include <algorithm>
#include <cmath>

#include "graphics/Region.h"
#include "widgets/GraphSupport.h"

namespace Orrin::DataModel::GUIWidgets {

using Graphics::C2DFloatPoint;
using Graphics::C2DPoint;
using Graphics::C2DRectangle;
using Graphics::IDrawSurface;

CXYCurvesGraphics::CXYCurvesGraphics(Controls::ICurveViewer& xBinding, Controls::ICurveViewer& yBinding)
    : m_xBinding(xBinding), m_yBinding(yBinding) {
  m_xBinding.GetZoomChangedEventProvider().AddListener(&m_extraPixelsCommand);
  m_yBinding.GetZoomChangedEventProvider().AddListener(&m_extraPixelsCommand);
  GetSizeChangedEventProvider().AddListener(&m_extraPixelsCommand);
  m_xBinding.GetChangedEventProvider().AddListener(&m_redrawCommand);
  m_yBinding.GetChangedEventProvider().AddListener(&m_redrawCommand);
}

CXYCurvesGraphics::~CXYCurvesGraphics() {
  m_xBinding.GetZoomChangedEventProvider().RemoveListener(&m_extraPixelsCommand);
  m_yBinding.GetZoomChangedEventProvider().RemoveListener(&m_extraPixelsCommand);
  GetSizeChangedEventProvider().RemoveListener(&m_extraPixelsCommand);
  m_xBinding.GetChangedEventProvider().RemoveListener(&m_redrawCommand);
  m_yBinding.GetChangedEventProvider().RemoveListener(&m_redrawCommand);
}

void CXYCurvesGraphics::SetColor(const Graphics::CRGBColor& color) {
  if (color == m_color)
    return;
  m_color = color;
  Invalidate();
}

void CXYCurvesGraphics::SetPenStyle(int style) {
  if (style == m_penStyle)
    return;
  m_penStyle = style;
  Invalidate();
}

void CXYCurvesGraphics::SetGraphStyle(int style) {
  if (style == m_graphStyle)
    return;
  m_graphStyle = style;
  Invalidate();
}

void CXYCurvesGraphics::SetAntiAlias(bool antiAlias) {
  if (antiAlias == m_antiAlias)
    return;
  m_antiAlias = antiAlias;
  Invalidate();
}

void CXYCurvesGraphics::SetPositionsCount(int count) {
  if (count == m_positionsCount)
    return;
  // Stored as given: Draw applies the limit, and draws nothing for a count below 2.
  m_positionsCount = count;
  Invalidate();
}

void CXYCurvesGraphics::Draw(IDrawSurface& surface, const Graphics::ISimple2DRegion* region) {
  const Graphics::C2DSize size = GetSize();
  // At 200 x 100 the limit is max(1024, 8 x 300) = 2400, so a count of 5000 draws 2400 samples; at
  // 50 x 50 it is 1024.
  const int limit = std::max(kDefaultPositionsCount, 8 * (size.width + size.height));
  const int count = std::min(m_positionsCount, limit);
  if (count < 2 || size.width < 1 || size.height < 1)
    return;
  const C2DRectangle area = region ? region->GetBoundingBox() : C2DRectangle(0, 0, size.width, size.height);
  CGraphTarget target(surface, m_offscreen, size, area, true);
  IDrawSurface& s = target.Surface();
  s.SaveState();
  s.SetTransparentBackground(true);
  s.SetColor(m_color);
  s.SetPenStyle(m_penStyle);
  const float width = static_cast<float>(size.width - 1);
  const float height = static_cast<float>(size.height - 1);
  // Relies on the check for a count below 2 above, or it would divide by zero. With 1024 samples
  // the step is 1/1023, which brings the last t to 1 but for rounding.
  const float step = 1.0f / static_cast<float>(count - 1);
  m_points.clear();
  m_floatPoints.clear();
  float t = 0;
  for (int i = 0; i < count; ++i, t += step) {
    const float vx = CurvePosition(m_xBinding, t);
    const float vy = CurvePosition(m_yBinding, t);
    // An undefined sample breaks the path.
    if (std::isnan(vx) || std::isnan(vy)) {
      Flush(s);
      continue;
    }
    // Rows count downwards, so the vertical position is flipped: a height of 100 gives 99 - 0 =
    // 99, the bottom row, for position 0.
    if (m_antiAlias)
      m_floatPoints.emplace_back(ClampToBand(vx * width), height - ClampToBand(vy * height));
    else
      m_points.emplace_back(PositionPixel(vx, width), size.height - PositionPixel(vy, height) - 1);
  }
  Flush(s);
  s.RestoreState();
  target.Present();
}

void CXYCurvesGraphics::Flush(IDrawSurface& surface) {
  const bool path = m_graphStyle == 1;
  if (m_antiAlias) {
    const int n = static_cast<int>(m_floatPoints.size());
    // A path needs two points, so a lone sample between gaps is drawn as a dot. Two gaps in a row
    // leave n at 0 and nothing is drawn.
    if (path && n > 1)
      surface.DrawPolyline(m_floatPoints.data(), n);
    else if (n > 0)
      surface.DrawPoints(m_floatPoints.data(), n);
    m_floatPoints.clear();
  } else {
    const int n = static_cast<int>(m_points.size());
    if (path && n > 1)
      surface.DrawPolyline(m_points.data(), n);
    else if (n > 0)
      surface.DrawPoints(m_points.data(), n);
    m_points.clear();
  }
}

// Declared after the bindings, m_graphics is built once they exist and destroyed before them, so
// its destructor can still unsubscribe from them.
CXYCurvesViewer::CXYCurvesViewer(Objects::IConstCaptureCurve& xCurve, Objects::IConstCaptureCurve& yCurve)
    : m_xBinding(xCurve), m_yBinding(yCurve), m_graphics(m_xBinding, m_yBinding) {
  ConnectGraphicsEvents();
  SetMouseSensitive(false);
}

CXYCurvesViewer::~CXYCurvesViewer() { DisconnectGraphicsEvents(); }

} // namespace Orrin::DataModel::GUIWidgets
