#pragma once
// The grid behind or over a graph: main lines at every visible position of
// each axis, subdivision lines between them and an origin line at the
// position of each axis parameter's default value, following the axes' zoom
// and offset. GUI thread only.

#include "core/Commands.h"
#include "graphics/Graphics2D.h"
#include "gui/LightWidget.h"
#include "widgets/CurveGraphics.h"
#include "widgets/controls/FunctionViewers.h"
#include "widgets/controls/ParamViewerConfig.h"

namespace Orrin::DataModel::GUIWidgets {

class CGridGraphics : public Graphics::C2DGraphicsBase, public CExtraPixels {
public:
  CGridGraphics(Controls::IParamViewerConfig& xConfig, Controls::IParamViewerConfig& yConfig);
  ~CGridGraphics() override;

  void Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) override;
  bool HitTest(const Graphics::C2DPoint&) override { return true; }
  bool IsTransparent() const override { return true; }

  // Each redraws when the value changes.
  void SetColor(const Graphics::CRGBColor& color) { Set(m_mainColor, color); }
  void SetPenStyle(int style) { Set(m_mainPenStyle, style); }
  void SetOriginColor(const Graphics::CRGBColor& color) { Set(m_originColor, color); }
  void SetOriginPenStyle(int style) { Set(m_originPenStyle, style); }
  void SetSubdivColor(const Graphics::CRGBColor& color) { Set(m_subdivColor, color); }
  void SetSubdivPenStyle(int style) { Set(m_subdivPenStyle, style); }
  // Subdivision lines between two main lines (below 0 counts as 0; no more
  // are drawn than an interval has pixels between its main lines).
  void SetXSubdivCount(int count) { Set(m_xSubdivCount, count); }
  void SetYSubdivCount(int count) { Set(m_ySubdivCount, count); }
  // Whether the lines of an axis (main, subdivisions, origin) are drawn; on
  // by default.
  void SetXAxisEnabled(bool enabled) { Set(m_xEnabled, enabled); }
  void SetYAxisEnabled(bool enabled) { Set(m_yEnabled, enabled); }
  bool IsXAxisEnabled() const { return m_xEnabled; }
  const Graphics::CRGBColor& GetColor() const { return m_mainColor; }
  const Graphics::CRGBColor& GetOriginColor() const { return m_originColor; }
  const Graphics::CRGBColor& GetSubdivColor() const { return m_subdivColor; }
  int GetPenStyle() const { return m_mainPenStyle; }
  int GetOriginPenStyle() const { return m_originPenStyle; }
  int GetSubdivPenStyle() const { return m_subdivPenStyle; }
  int GetXSubdivCount() const { return m_xSubdivCount; }
  int GetYSubdivCount() const { return m_ySubdivCount; }
  bool IsYAxisEnabled() const { return m_yEnabled; }

  float GetXExtraPixels() const { return Extra(m_xConfig.GetZoom(), GetSize().width); }
  float GetYExtraPixels() const { return Extra(m_yConfig.GetZoom(), GetSize().height); }

private:
  enum class EPen { kMain, kSubdiv, kOrigin };

  template <class T>
  void Set(T& field, const T& value) {
    if (field == value)
      return;
    field = value;
    Invalidate();
  }
  void TakePen(Graphics::IDrawSurface& surface, EPen pen);
  // The main and subdivision lines of one axis, walking away from the origin
  // both ways; bounded by the visible positions.
  void DrawAxis(Graphics::IDrawSurface& surface, bool vertical, double count);

  Controls::IParamViewerConfig& m_xConfig;
  Controls::IParamViewerConfig& m_yConfig;
  Graphics::CRGBColor m_mainColor;
  int m_mainPenStyle = 0;
  Graphics::CRGBColor m_originColor;
  int m_originPenStyle = 0;
  Graphics::CRGBColor m_subdivColor;
  int m_subdivPenStyle = 0;
  int m_xSubdivCount = 0;
  int m_ySubdivCount = 0;
  bool m_xEnabled = true;
  bool m_yEnabled = true;
  Core::TCommand<CGridGraphics> m_extraPixelsCommand{this, &CGridGraphics::RaiseExtraPixelsChanged};
  Core::TCommand<CGridGraphics> m_redrawCommand{this, &CGridGraphics::Invalidate};
};

// The skin's grid over two parameter descriptions; the grid owns its axes.
class CGUIGrid : public GUI::CLightWidget {
public:
  CGUIGrid(Objects::IConstParamInfo& xInfo, Objects::IConstParamInfo& yInfo);
  ~CGUIGrid() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
  using GUI::CLightWidget::GetGraphics;

  Controls::CParamViewerConfig& GetXConfig() { return m_xConfig; }
  Controls::CParamViewerConfig& GetYConfig() { return m_yConfig; }
  CGridGraphics& GetGridGraphics() { return m_graphics; }

private:
  Controls::CParamViewerConfig m_xConfig;
  Controls::CParamViewerConfig m_yConfig;
  CGridGraphics m_graphics;
};

// The skin's curve grid: the axes of a curve binding, those of a curve view
// of the same curve.
class CGUICurveGridViewer : public GUI::CLightWidget {
public:
  explicit CGUICurveGridViewer(Objects::IConstCaptureCurve& curve);
  ~CGUICurveGridViewer() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
  using GUI::CLightWidget::GetGraphics;

  Controls::CCurveViewer& GetBinding() { return m_binding; }
  CGridGraphics& GetGridGraphics() { return m_graphics; }

private:
  Controls::CCurveViewer m_binding;
  CGridGraphics m_graphics;
};

} // namespace Orrin::DataModel::GUIWidgets
