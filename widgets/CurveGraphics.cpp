#include "widgets/CurveGraphics.h"

#include <cmath>

#include "graphics/Region.h"
#include "widgets/GraphSupport.h"

namespace Orrin::DataModel::GUIWidgets {

using Graphics::C2DFloatPoint;
using Graphics::C2DPoint;
using Graphics::C2DRectangle;
using Graphics::IDrawSurface;

CCurveGraphics::CCurveGraphics(Controls::ICurveViewer& binding) : m_binding(binding) {
  m_binding.GetZoomChangedEventProvider().AddListener(&m_extraPixelsCommand);
  GetSizeChangedEventProvider().AddListener(&m_extraPixelsCommand);
  m_binding.GetChangedEventProvider().AddListener(&m_redrawCommand);
}

CCurveGraphics::~CCurveGraphics() {
  m_binding.GetZoomChangedEventProvider().RemoveListener(&m_extraPixelsCommand);
  GetSizeChangedEventProvider().RemoveListener(&m_extraPixelsCommand);
  m_binding.GetChangedEventProvider().RemoveListener(&m_redrawCommand);
}

void CCurveGraphics::SetColor(const Graphics::CRGBColor& color) {
  if (color == m_color)
    return;
  m_color = color;
  Invalidate();
}

void CCurveGraphics::SetPenStyle(int style) {
  if (style == m_penStyle)
    return;
  m_penStyle = style;
  Invalidate();
}

void CCurveGraphics::SetGraphStyle(int style) {
  if (style == m_graphStyle)
    return;
  m_graphStyle = style;
  Invalidate();
}

void CCurveGraphics::SetSampleRate(float rate) {
  if (!std::isfinite(rate) || rate == m_sampleRate)
    return;
  m_sampleRate = rate;
  Invalidate();
}

void CCurveGraphics::SetAntiAlias(bool antiAlias) {
  if (antiAlias == m_antiAlias)
    return;
  m_antiAlias = antiAlias;
  Invalidate();
}

bool CCurveGraphics::Sampling(int& count, float& step) const {
  const Graphics::C2DSize size = GetSize();
  const int length = m_binding.IsVertical() ? size.height : size.width;
  // A position is pixel / (length - 1): a line of one pixel has none.
  if (size.width < 1 || size.height < 1 || length < 2)
    return false;
  const float rate = m_sampleRate < kMaxSamplesPerPixel ? m_sampleRate : kMaxSamplesPerPixel;
  const float positions = m_binding.GetXConfig().GetVisiblePositionsCount();
  if (positions == -1.0f) {
    if (!(rate > 0))
      return false;
    // No sample beyond the last pixel: (count - 1) / rate <= length - 1.
    const float inside = std::floor(static_cast<float>(length - 1) * rate) + 1.0f;
    const float wanted = static_cast<float>(length) * rate + 0.5f;
    count = BoundedSampleCount(wanted < inside ? wanted : inside, length);
    step = 1.0f / rate;
  } else {
    count = BoundedSampleCount(positions, length);
    if (count < 2)
      return false;
    step = static_cast<float>(length - 1) / static_cast<float>(count - 1);
  }
  return count > 1 && step > 0;
}

void CCurveGraphics::Draw(IDrawSurface& surface, const Graphics::ISimple2DRegion* region) {
  int count = 0;
  float step = 0;
  if (!Sampling(count, step))
    return;
  const Graphics::C2DSize size = GetSize();
  const C2DRectangle area = region ? region->GetBoundingBox() : C2DRectangle(0, 0, size.width, size.height);
  CGraphTarget target(surface, m_offscreen, size, area, false);
  IDrawSurface& s = target.Surface();
  s.SetTransparentBackground(true);
  s.SetColor(m_color);
  s.SetPenStyle(m_penStyle);
  if (m_graphStyle == 0)
    DrawLine(s, count, step);
  else
    DrawBars(s, step);
  target.Present();
}

// Points are (position pixel, value pixel) turned for the orientation: the
// value pixel counts up from the bottom for a horizontal view and right from
// the left edge for a vertical one.
void CCurveGraphics::DrawLine(IDrawSurface& surface, int count, float step) {
  const Graphics::C2DSize size = GetSize();
  const bool vertical = m_binding.IsVertical();
  const int length = vertical ? size.height : size.width;
  const int valueLength = vertical ? size.width : size.height;
  const float valueScale = static_cast<float>(valueLength - 1);
  const float positionScale = static_cast<float>(length - 1);
  m_points.clear();
  m_floatPoints.clear();
  const auto add = [&](float p, float v) {
    if (std::isnan(v)) {
      FlushRun(surface);
      return;
    }
    if (m_antiAlias) {
      const float value = ClampToBand(v * valueScale);
      m_floatPoints.push_back(vertical ? C2DFloatPoint(value, p) : C2DFloatPoint(p, valueScale - value));
    } else {
      const int position = TruncatePixel(p + 0.5f);
      const int value = PositionPixel(v, valueScale);
      m_points.push_back(vertical ? C2DPoint(value, position) : C2DPoint(position, valueLength - value - 1));
    }
  };
  float p = 0;
  for (int i = 0; i < count; ++i, p += step)
    add(p, CurvePosition(m_binding, p / positionScale));
  // A continuous curve reaches the far edge.
  if (positionScale > p - step)
    add(positionScale, CurvePosition(m_binding, 1.0f));
  FlushRun(surface);
}

void CCurveGraphics::FlushRun(IDrawSurface& surface) {
  if (m_antiAlias) {
    const int n = static_cast<int>(m_floatPoints.size());
    if (n == 1)
      surface.DrawPoint(m_floatPoints[0]);
    else if (n > 1)
      surface.DrawPolyline(m_floatPoints.data(), n);
    m_floatPoints.clear();
  } else {
    const int n = static_cast<int>(m_points.size());
    if (n == 1)
      surface.DrawPoint(m_points[0]);
    else if (n > 1)
      surface.DrawPolyline(m_points.data(), n);
    m_points.clear();
  }
}

void CCurveGraphics::DrawBars(IDrawSurface& surface, float step) {
  const Graphics::C2DSize size = GetSize();
  const bool vertical = m_binding.IsVertical();
  const int length = vertical ? size.height : size.width;
  const int valueLength = vertical ? size.width : size.height;
  const float valueScale = static_cast<float>(valueLength - 1);
  const float positionScale = static_cast<float>(length - 1);
  const float base = m_binding.GetYConfig().GetDefaultPosition(false);
  if (m_antiAlias) {
    const float baseValue = ClampToBand(base * valueScale);
    for (float p = 0; p < static_cast<float>(length); p += step) {
      const float v = CurvePosition(m_binding, p / positionScale);
      if (std::isnan(v))
        continue;
      const float value = ClampToBand(v * valueScale);
      const C2DFloatPoint to = vertical ? C2DFloatPoint(value, p) : C2DFloatPoint(p, valueScale - value);
      if (value == baseValue)
        surface.DrawPoint(to);
      else
        surface.DrawLine(vertical ? C2DFloatPoint(baseValue, p) : C2DFloatPoint(p, valueScale - baseValue), to);
    }
    return;
  }
  const int baseValue = PositionPixel(base, valueScale);
  for (float p = 0; p < static_cast<float>(length); p += step) {
    const int position = TruncatePixel(p + 0.5f);
    const float v = CurvePosition(m_binding, static_cast<float>(position) / positionScale);
    if (std::isnan(v))
      continue;
    const int value = PositionPixel(v, valueScale);
    const C2DPoint to = vertical ? C2DPoint(value, position) : C2DPoint(position, valueLength - value - 1);
    if (value == baseValue)
      surface.DrawPoint(to);
    else
      surface.DrawLine(vertical ? C2DPoint(baseValue, position) : C2DPoint(position, valueLength - baseValue - 1), to);
  }
}

bool CCurveGraphics::HitTest(const C2DPoint& point) {
  const Graphics::C2DSize size = GetSize();
  if (size.width < 2 || size.height < 2)
    return false;
  const float height = static_cast<float>(size.height - 1);
  const float v = CurvePosition(m_binding, static_cast<float>(point.x) / static_cast<float>(size.width - 1));
  if (std::isnan(v))
    return false;
  const int line = PositionPixel(1.0f - v, height);
  if (m_graphStyle == 0)
    return line - 2 <= point.y && point.y < line + 2;
  const int base = PositionPixel(1.0f - m_binding.GetYConfig().GetDefaultPosition(false), height);
  return point.y < base ? point.y >= line : point.y <= line;
}

CGUICurveViewer::CGUICurveViewer(Objects::IConstCaptureCurve& curve) : m_binding(curve), m_graphics(m_binding) {
  ConnectGraphicsEvents();
  SetMouseSensitive(false);
}

CGUICurveViewer::~CGUICurveViewer() { DisconnectGraphicsEvents(); }

} // namespace Orrin::DataModel::GUIWidgets
