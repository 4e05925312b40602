#include "widgets/RulerGraphics.h"

#include <cmath>

#include "widgets/GraphSupport.h"

namespace Orrin::DataModel::GUIWidgets {

using Graphics::C2DPoint;
using Graphics::IDrawSurface;

CGUIRulerGraphics::CGUIRulerGraphics(Controls::IParamViewerConfig& config) : m_config(config) {
  m_labelDrawer.SetTransparent(true);
  m_labelDrawer.SetAutoSize(true, true);
  m_config.GetChangedEventProvider().AddListener(&m_redrawCommand);
}

CGUIRulerGraphics::~CGUIRulerGraphics() { m_config.GetChangedEventProvider().RemoveListener(&m_redrawCommand); }

void CGUIRulerGraphics::SetOrientation(int orientation) {
  if (orientation == m_orientation)
    return;
  m_orientation = orientation;
  Invalidate();
}

void CGUIRulerGraphics::SetMargin(int margin) {
  if (margin == m_margin)
    return;
  m_margin = margin;
  Invalidate();
}

void CGUIRulerGraphics::SetCentered(bool centered) {
  if (centered == m_centered)
    return;
  m_centered = centered;
  Invalidate();
}

void CGUIRulerGraphics::SetColor(const Graphics::CRGBColor& color) {
  if (color == m_labelDrawer.GetTextColor())
    return;
  m_labelDrawer.SetTextColor(color);
  Invalidate();
}

void CGUIRulerGraphics::SetFont(const Graphics::IFont& font) {
  m_labelDrawer.SetFont(font);
  m_labelDrawer.Invalidate();
  m_labelDrawer.UpdateSize();
  Invalidate();
}

void CGUIRulerGraphics::FitHeightToText() {
  m_labelDrawer.UpdateSize();
  const int height = m_labelDrawer.GetSize().height;
  if (height != 0)
    SetSize(Graphics::C2DSize(GetSize().width, height));
}

void CGUIRulerGraphics::Draw(IDrawSurface& surface, const Graphics::ISimple2DRegion*) {
  const Graphics::C2DSize size = GetSize();
  const bool vertical = m_orientation == 1;
  const float visible = m_config.GetVisiblePositionsCount();
  // One label a pixel at most, however many positions the axis has; a
  // zoomed axis shows a fractional count of steps.
  const int length = vertical ? size.height : size.width;
  const double count =
      BoundedPositionsCount(visible == -1.0f ? static_cast<float>(size.width) : visible, length < 1 ? 1 : length);
  if (!(count > 1.0))
    return;
  surface.SetTransparentBackground(true);
  m_labelParam.GetInfo().Copy(m_config.GetParamInfo());
  const double step = 1.0 / (count - 1.0);
  const double origin = m_config.GetDefaultPosition(false);
  if (!std::isfinite(origin))
    return;
  const float axis = static_cast<float>((vertical ? size.height : size.width) - 2 * m_margin - 1);

  C2DPoint at(0, 0); // where the surface's origin has been moved
  bool first = true;
  const auto label = [&](double position) {
    // Only values the axis shows are labelled, on the pixels where a grid of
    // the same axis draws their lines: a label beyond either end (within the
    // margins, or cut by the ruler's edge) would name a value out of view.
    const int pixel = PositionPixel(static_cast<float>(position), axis);
    if (pixel < 0 || static_cast<float>(pixel) > axis)
      return;
    m_labelParam.SetValue(m_config.PositionToValue(static_cast<float>(position)));
    if (first)
      m_labelText.Update();
    const Graphics::C2DSize extent = m_labelDrawer.GetSize();
    C2DPoint place;
    if (vertical) {
      place = C2DPoint(size.width - extent.width - 1, size.height - pixel - m_margin);
      if (first && m_centered)
        at.y += extent.height / 2;
    } else {
      place = C2DPoint(pixel + m_margin - (m_centered ? extent.width / 2 : 0), 0);
    }
    first = false;
    surface.OffsetOrigin(C2DPoint(place.x - at.x, place.y - at.y));
    at = place;
    m_labelDrawer.Draw(surface, nullptr);
  };

  surface.SaveState();
  label(origin);
  // The walks go from -step / 2 to 1 + step / 2, away from the origin; both
  // start at the view and take at most its positions.
  const double high = 1.0 + step / 2.0;
  const double low = -step / 2.0;
  for (int direction : {1, -1}) {
    const double start = direction > 0 ? std::ceil((low - origin) / step) : std::ceil((origin - high) / step);
    const double first = start < 1.0 ? 1.0 : start;
    for (double k = first; k < first + std::ceil(count) + 2.0; k += 1.0) {
      const double position = origin + double(direction) * k * step;
      if (position > high || position < low)
        break;
      label(position);
    }
  }
  surface.RestoreState();
}

CGUIRuler::CGUIRuler(Objects::IConstParamInfo& info) : m_config(info), m_graphics(m_config) {
  ConnectGraphicsEvents();
  SetMouseSensitive(false);
}

CGUIRuler::~CGUIRuler() { DisconnectGraphicsEvents(); }

CGUICurveRuler::CGUICurveRuler(Objects::IConstCaptureCurve& curve, bool yAxis)
    : m_binding(curve), m_graphics(yAxis ? m_binding.GetYConfig() : m_binding.GetXConfig()) {
  m_graphics.SetOrientation(yAxis ? 1 : 0);
  ConnectGraphicsEvents();
  SetMouseSensitive(false);
}

CGUICurveRuler::~CGUICurveRuler() { DisconnectGraphicsEvents(); }

} // namespace Orrin::DataModel::GUIWidgets
