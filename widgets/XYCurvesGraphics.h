#pragma once
// The XY curves view: two curves sampled at the same positions of their x
// axes, the first curve's value giving the horizontal coordinate and the
// second's the vertical one, drawn as dots or as a connected path. GUI thread
// only.

#include <vector>

#include "core/Commands.h"
#include "graphics/Bitmap.h"
#include "graphics/Graphics2D.h"
#include "gui/LightWidget.h"
#include "widgets/CurveGraphics.h"
#include "widgets/controls/FunctionViewers.h"

namespace Orrin::DataModel::GUIWidgets {

class CXYCurvesGraphics : public Graphics::C2DGraphicsBase, public CExtraPixels {
public:
  static constexpr int kDefaultPositionsCount = 1024;
  // The most points a skin may ask for.
  static constexpr int kMaxPositionsCount = 1 << 20;

  CXYCurvesGraphics(Controls::ICurveViewer& xBinding, Controls::ICurveViewer& yBinding);
  ~CXYCurvesGraphics() override;

  void Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) override;
  bool HitTest(const Graphics::C2DPoint&) override { return true; }
  bool IsTransparent() const override { return true; }

  // Each redraws when the value changes.
  void SetColor(const Graphics::CRGBColor& color);
  void SetPenStyle(int style);
  // 1 connects the samples, anything else draws dots.
  void SetGraphStyle(int style);
  int GetGraphStyle() const { return m_graphStyle; }
  void SetAntiAlias(bool antiAlias);
  bool IsAntiAlias() const { return m_antiAlias; }
  // The samples along the common x axis. A draw takes at most
  // max(kDefaultPositionsCount, 8 x (width + height)) of them.
  void SetPositionsCount(int count);
  int GetPositionsCount() const { return m_positionsCount; }

  float GetXExtraPixels() const { return Extra(m_xBinding.GetYConfig().GetZoom(), GetSize().width); }
  float GetYExtraPixels() const { return Extra(m_yBinding.GetYConfig().GetZoom(), GetSize().height); }

private:
  void Flush(Graphics::IDrawSurface& surface);

  Controls::ICurveViewer& m_xBinding;
  Controls::ICurveViewer& m_yBinding;
  Graphics::CRGBColor m_color;
  int m_penStyle = 0;
  int m_graphStyle = 0;
  bool m_antiAlias = false;
  int m_positionsCount = kDefaultPositionsCount;
  Graphics::CDIBBitmap m_offscreen{32, {0, 0}};
  std::vector<Graphics::C2DPoint> m_points;
  std::vector<Graphics::C2DFloatPoint> m_floatPoints;
  Core::TCommand<CXYCurvesGraphics> m_extraPixelsCommand{this, &CXYCurvesGraphics::RaiseExtraPixelsChanged};
  Core::TCommand<CXYCurvesGraphics> m_redrawCommand{this, &CXYCurvesGraphics::Invalidate};
};

// The skin's XY curves graph.
class CXYCurvesViewer : public GUI::CLightWidget {
public:
  CXYCurvesViewer(Objects::IConstCaptureCurve& xCurve, Objects::IConstCaptureCurve& yCurve);
  ~CXYCurvesViewer() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
  using GUI::CLightWidget::GetGraphics;

  Controls::CCurveViewer& GetXBinding() { return m_xBinding; }
  Controls::CCurveViewer& GetYBinding() { return m_yBinding; }
  CXYCurvesGraphics& GetXYGraphics() { return m_graphics; }

private:
  Controls::CCurveViewer m_xBinding;
  Controls::CCurveViewer m_yBinding;
  CXYCurvesGraphics m_graphics;
};

} // namespace Orrin::DataModel::GUIWidgets
