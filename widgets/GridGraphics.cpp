#include "widgets/GridGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "widgets/GraphSupport.h"

namespace Orrin::DataModel::GUIWidgets {

using Graphics::C2DPoint;
using Graphics::IDrawSurface;

namespace {

// The visible positions of an axis of a given length: its configuration's
// count (fractional when zoomed), or one a pixel for a continuous axis,
// bounded for the length.
double AxisCount(const Controls::IParamViewerConfig& config, int length) {
  const float count = config.GetVisiblePositionsCount();
  return BoundedPositionsCount(count == -1.0f ? static_cast<float>(length) : count, length);
}

// int(p x length + 0.5) in double, held to the pixel band.
int AxisPixel(double position, double length) {
  const double pixel = position * length + 0.5;
  if (std::isnan(pixel))
    return 0;
  return static_cast<int>(std::clamp(pixel, -double(kPixelBand), double(kPixelBand)));
}

} // namespace

CGridGraphics::CGridGraphics(Controls::IParamViewerConfig& xConfig, Controls::IParamViewerConfig& yConfig)
    : m_xConfig(xConfig), m_yConfig(yConfig) {
  m_xConfig.GetChangedEventProvider().AddListener(&m_redrawCommand);
  m_yConfig.GetChangedEventProvider().AddListener(&m_redrawCommand);
  GetSizeChangedEventProvider().AddListener(&m_extraPixelsCommand);
  m_xConfig.GetZoomChangedEventProvider().AddListener(&m_extraPixelsCommand);
  m_yConfig.GetZoomChangedEventProvider().AddListener(&m_extraPixelsCommand);
}

CGridGraphics::~CGridGraphics() {
  m_xConfig.GetChangedEventProvider().RemoveListener(&m_redrawCommand);
  m_yConfig.GetChangedEventProvider().RemoveListener(&m_redrawCommand);
  GetSizeChangedEventProvider().RemoveListener(&m_extraPixelsCommand);
  m_xConfig.GetZoomChangedEventProvider().RemoveListener(&m_extraPixelsCommand);
  m_yConfig.GetZoomChangedEventProvider().RemoveListener(&m_extraPixelsCommand);
}

void CGridGraphics::TakePen(IDrawSurface& surface, EPen pen) {
  switch (pen) {
  case EPen::kMain:
    surface.SetColor(m_mainColor);
    surface.SetPenStyle(m_mainPenStyle);
    break;
  case EPen::kSubdiv:
    surface.SetColor(m_subdivColor);
    surface.SetPenStyle(m_subdivPenStyle);
    break;
  case EPen::kOrigin:
    surface.SetColor(m_originColor);
    surface.SetPenStyle(m_originPenStyle);
    break;
  }
}

void CGridGraphics::Draw(IDrawSurface& surface, const Graphics::ISimple2DRegion*) {
  const Graphics::C2DSize size = GetSize();
  if (size.width < 1 || size.height < 1)
    return;
  surface.SaveState();
  surface.SetTransparentBackground(true);
  const double xCount = m_xEnabled ? AxisCount(m_xConfig, size.width) : 0.0;
  const double yCount = m_yEnabled ? AxisCount(m_yConfig, size.height) : 0.0;
  DrawAxis(surface, true, xCount);
  DrawAxis(surface, false, yCount);
  const float xOrigin = m_xConfig.GetDefaultPosition(false);
  const int x = std::isfinite(xOrigin) ? AxisPixel(xOrigin, size.width - 1) : -1;
  if (xCount > 0 && x >= 0 && x < size.width) {
    TakePen(surface, EPen::kOrigin);
    surface.DrawLine(C2DPoint(x, 0), C2DPoint(x, size.height));
  }
  surface.RestoreState();
}

// Along the axis, u is the pixel of a position counted from the axis' start
// (the left edge for x, the bottom row for y); a line at u is drawn across
// the widget. Walking toward larger positions, the subdivisions of an
// interval lie before its main line (u - offset); walking toward smaller
// ones, after it (u + offset).
void CGridGraphics::DrawAxis(IDrawSurface& surface, bool vertical, double count) {
  const Graphics::C2DSize size = GetSize();
  const int length = vertical ? size.width : size.height;
  // On an axis of one pixel every position is that pixel: no walk.
  if (!(count > 1.0) || length < 2)
    return;
  const Controls::IParamViewerConfig& config = vertical ? m_xConfig : m_yConfig;
  const double origin = config.GetDefaultPosition(false);
  if (!std::isfinite(origin))
    return;
  const double step = 1.0 / (count - 1.0);
  const double scale = double(length - 1);
  const int intervalPixels = static_cast<int>(step * scale);
  const int subdivisions = std::clamp(vertical ? m_xSubdivCount : m_ySubdivCount, 0, std::max(0, intervalPixels - 1));
  const int last = length - 1;

  const auto line = [&](int u) {
    if (vertical)
      surface.DrawLine(C2DPoint(u, 0), C2DPoint(u, size.height));
    else
      surface.DrawLine(C2DPoint(0, size.height - 1 - u), C2DPoint(size.width, size.height - 1 - u));
  };
  const auto offset = [&](int k) {
    return AxisPixel(double(k) * step / double(subdivisions + 1), scale);
  };
  const auto subdivide = [&](int u, int direction) {
    TakePen(surface, EPen::kSubdiv);
    for (int k = 1; k <= subdivisions; ++k) {
      const int at = u + direction * offset(k);
      if (at >= 0 && at <= last)
        line(at);
    }
  };

  // Lines outside the widget are left out (the surface would clip them): a
  // zoomed axis may put its origin and its first line far away.
  const auto inside = [last](int u) { return u >= 0 && u <= last; };
  if (!vertical && inside(AxisPixel(origin, scale))) {
    TakePen(surface, EPen::kOrigin);
    line(AxisPixel(origin, scale));
  }
  // Both walks start where the view begins (positions before -step show
  // nothing) and take at most the visible positions and the two tails.
  const double limit = std::ceil(count) + 4.0;
  for (int direction : {1, -1}) {
    // First k with origin + direction x k x step near the view's start.
    const double before = direction > 0 ? std::floor(-origin / step) - 1.0 : std::floor((origin - 1.0) / step) - 1.0;
    if (before > double(INT32_MAX) - limit)
      continue;
    const std::int64_t first = before < 1.0 ? 1 : static_cast<std::int64_t>(before);
    std::int64_t k = first;
    int u = AxisPixel(origin + double(direction) * double(k) * step, scale);
    for (; k < first + static_cast<std::int64_t>(limit); ++k) {
      u = AxisPixel(origin + double(direction) * double(k) * step, scale);
      if (direction > 0 ? u > last : u < 0)
        break;
      if (!inside(u))
        continue;
      subdivide(u, -direction);
      TakePen(surface, EPen::kMain);
      line(u);
    }
    // The last, partly visible interval.
    subdivide(u, -direction);
  }
}

CGUIGrid::CGUIGrid(Objects::IConstParamInfo& xInfo, Objects::IConstParamInfo& yInfo)
    : m_xConfig(xInfo), m_yConfig(yInfo), m_graphics(m_xConfig, m_yConfig) {
  ConnectGraphicsEvents();
  SetMouseSensitive(false);
}

CGUIGrid::~CGUIGrid() { DisconnectGraphicsEvents(); }

CGUICurveGridViewer::CGUICurveGridViewer(Objects::IConstCaptureCurve& curve)
    : m_binding(curve), m_graphics(m_binding.GetXConfig(), m_binding.GetYConfig()) {
  ConnectGraphicsEvents();
  SetMouseSensitive(false);
}

CGUICurveGridViewer::~CGUICurveGridViewer() { DisconnectGraphicsEvents(); }

} // namespace Orrin::DataModel::GUIWidgets
