#pragma once
// Rulers: the values of an axis written as labels, one per visible position,
// in a row (horizontal) or a column (vertical, flush right), lined up with the
// grid lines of the same axis and following its zoom and offset; a value
// beyond either end of the view has no label. The labels are the axis
// parameter's values in its own text conversion. GUI thread only.

#include <memory>

#include "core/Commands.h"
#include "datamodel/CaptureObjects.h"
#include "graphics/Drawers.h"
#include "graphics/Graphics2D.h"
#include "gui/LightWidget.h"
#include "widgets/controls/FunctionViewers.h"
#include "widgets/controls/ParamTextViewer.h"
#include "widgets/controls/ParamViewerConfig.h"

namespace Orrin::DataModel::GUIWidgets {

class CGUIRulerGraphics : public Graphics::C2DGraphicsBase {
public:
  explicit CGUIRulerGraphics(Controls::IParamViewerConfig& config);
  ~CGUIRulerGraphics() override;

  void Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) override;
  bool HitTest(const Graphics::C2DPoint&) override { return true; }
  bool IsTransparent() const override { return true; }

  // 0 horizontal, 1 vertical. Each setter redraws when the value changes.
  void SetOrientation(int orientation);
  int GetOrientation() const { return m_orientation; }
  // Pixels kept free at both ends of the axis.
  void SetMargin(int margin);
  int GetMargin() const { return m_margin; }
  // Labels centred on their position (otherwise their left edge, or their
  // bottom edge for a vertical ruler, is there).
  void SetCentered(bool centered);
  bool IsCentered() const { return m_centered; }
  void SetColor(const Graphics::CRGBColor& color);
  void SetFont(const Graphics::IFont& font);
  // The ruler's height becomes the label's (when the label has one).
  void FitHeightToText();

  // The label's text conversion, for the skin's formatting attributes.
  Controls::CParamTextViewer& GetLabelText() { return m_labelText; }
  Graphics::CTextDrawer& GetLabelDrawer() { return m_labelDrawer; }

private:
  Controls::IParamViewerConfig& m_config;
  int m_orientation = 0;
  Objects::CCaptureParam m_labelParam;
  int m_margin = 0;
  bool m_centered = true;
  Controls::CParamTextViewer m_labelText{m_labelParam};
  Graphics::CTextDrawer m_labelDrawer{m_labelText};
  Core::TCommand<CGUIRulerGraphics> m_redrawCommand{this, &CGUIRulerGraphics::Invalidate};
};

// The skin's ruler over a parameter description; it owns its axis.
class CGUIRuler : public GUI::CLightWidget {
public:
  explicit CGUIRuler(Objects::IConstParamInfo& info);
  ~CGUIRuler() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
  using GUI::CLightWidget::GetGraphics;

  Controls::CParamViewerConfig& GetConfig() { return m_config; }
  CGUIRulerGraphics& GetRulerGraphics() { return m_graphics; }

private:
  Controls::CParamViewerConfig m_config;
  CGUIRulerGraphics m_graphics;
};

// The rulers of a curve's axes: x horizontally, y vertically.
class CGUICurveRuler : public GUI::CLightWidget {
public:
  ~CGUICurveRuler() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
  using GUI::CLightWidget::GetGraphics;

  Controls::CCurveViewer& GetBinding() { return m_binding; }
  CGUIRulerGraphics& GetRulerGraphics() { return m_graphics; }

protected:
  CGUICurveRuler(Objects::IConstCaptureCurve& curve, bool yAxis);

private:
  Controls::CCurveViewer m_binding;
  CGUIRulerGraphics m_graphics;
};

class CGUIXCurveRuler : public CGUICurveRuler {
public:
  explicit CGUIXCurveRuler(Objects::IConstCaptureCurve& curve) : CGUICurveRuler(curve, false) {}
};

class CGUIYCurveRuler : public CGUICurveRuler {
public:
  explicit CGUIYCurveRuler(Objects::IConstCaptureCurve& curve) : CGUICurveRuler(curve, true) {}
};

} // namespace Orrin::DataModel::GUIWidgets
