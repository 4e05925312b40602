#pragma once
// Values as colours between a low and a high colour, interpolated in hue,
// saturation and value: the colour scale (a legend strip through a
// parameter's range) and the surface colour map (a function of x and y drawn
// as a grid of coloured cells, like a spectrogram). Both compute one colour a
// sample into a small bitmap and let the surface stretch it over the widget.
// GUI thread only.

#include <memory>
#include <vector>

#include "core/Commands.h"
#include "core/Events.h"
#include "graphics/Bitmap.h"
#include "graphics/ColorConversion.h"
#include "graphics/Graphics2D.h"
#include "gui/LightWidget.h"
#include "widgets/CurveGraphics.h"
#include "widgets/controls/FunctionViewers.h"
#include "widgets/controls/ParamViewerConfig.h"

namespace Orrin::DataModel::GUIWidgets {

class CColorScaleGraphics : public Graphics::C2DGraphicsBase {
public:
  explicit CColorScaleGraphics(Controls::IParamViewerConfig& config);
  ~CColorScaleGraphics() override;

  void Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) override;
  bool HitTest(const Graphics::C2DPoint&) override { return true; }
  bool IsTransparent() const override { return false; }

  void SetLowColor(const Graphics::CRGBColor& color);
  void SetHighColor(const Graphics::CRGBColor& color);
  // The high end at the top instead of the right.
  void SetVertical(bool vertical);
  bool IsVertical() const { return m_vertical; }

  // The colour of a value of the parameter: its fraction of the range (the
  // difference to the minimum for an empty range), held to 0 .. 1.
  Graphics::CRGBColor ValueColor(float value) const;

private:
  Core::TCommand<CColorScaleGraphics> m_redrawCommand{this, &CColorScaleGraphics::Invalidate};
  bool m_vertical = false;
  Controls::IParamViewerConfig& m_config;
  Graphics::CHSVColorRange m_colors;
  Graphics::CDIBBitmap m_strip{32, {0, 0}};
};

// The skin's colour scale over a parameter description; it owns its axis.
class CGUIColorScaleViewer : public GUI::CLightWidget {
public:
  explicit CGUIColorScaleViewer(Objects::IConstParamInfo& info);
  ~CGUIColorScaleViewer() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
  using GUI::CLightWidget::GetGraphics;

  Controls::CParamViewerConfig& GetConfig() { return m_config; }
  CColorScaleGraphics& GetScaleGraphics() { return m_graphics; }

private:
  Controls::CParamViewerConfig m_config;
  CColorScaleGraphics m_graphics;
};

class CGUISurfaceColorMapDrawer : public Graphics::C2DGraphicsBase, public CExtraPixels {
public:
  explicit CGUISurfaceColorMapDrawer(Controls::ISurfaceViewer& binding);
  ~CGUISurfaceColorMapDrawer() override;

  void Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) override;
  bool HitTest(const Graphics::C2DPoint&) override { return true; }
  bool IsTransparent() const override { return false; }

  // Each raises the changed event when the value changes.
  void SetLowColor(const Graphics::CRGBColor& color);
  void SetHighColor(const Graphics::CRGBColor& color);
  // Samples per pixel along a continuous axis (at most 8 are taken); a value
  // that is not finite is refused.
  void SetSampleRate(float rate);
  float GetSampleRate() const { return m_sampleRate; }
  void SetAntiAlias(bool antiAlias);
  bool IsAntiAlias() const { return m_antiAlias; }
  Core::IEventProvider& GetChangedEventProvider() { return m_changed; }

  float GetXExtraPixels() const { return Extra(m_binding.GetXConfig().GetZoom(), GetSize().width); }
  float GetYExtraPixels() const { return Extra(m_binding.GetYConfig().GetZoom(), GetSize().height); }

  // The cells, for the tests: they grow to the largest size needed.
  const Graphics::CDIBBitmap& GetCells() const { return m_cells; }

private:
  void Changed();

  Controls::ISurfaceViewer& m_binding;
  Graphics::CRGBColor m_lowColor{0, 0, 0};
  Graphics::CRGBColor m_highColor{255, 255, 255};
  Core::CEventProvider m_changed;
  float m_sampleRate = 1.0f;
  bool m_antiAlias = false;
  Graphics::CDIBBitmap m_cells{32, {0, 0}};
  // The x value of each column and the y value of each row of cells, for a
  // drawing.
  std::vector<float> m_xValues;
  std::vector<float> m_yValues;
  // The y values at the ends of each row's span, two a row, on a continuous
  // y axis: a curve recorded over time shows the greatest of its points there.
  std::vector<float> m_rowEnds;
  // A row of cells' values, then their positions on the z axis.
  std::vector<float> m_rowPositions;
  // What the drawings of a surface recorded over time keep between them.
  struct SSweptCells;
  std::unique_ptr<SSweptCells> m_swept;
  Graphics::CHSVColorRange m_colors;
  Core::TCommand<CGUISurfaceColorMapDrawer> m_extraPixelsCommand{this,
                                                                  &CGUISurfaceColorMapDrawer::RaiseExtraPixelsChanged};
  Core::TCommand<CGUISurfaceColorMapDrawer> m_redrawCommand{this, &CGUISurfaceColorMapDrawer::Invalidate};
};

// The skin's surface colour map.
class CGUISurfaceColorMap : public GUI::CLightWidget {
public:
  explicit CGUISurfaceColorMap(Objects::IConstCaptureSurface& surface);
  ~CGUISurfaceColorMap() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_drawer; }
  using GUI::CLightWidget::GetGraphics;

  Controls::CSurfaceViewer& GetBinding() { return m_binding; }
  CGUISurfaceColorMapDrawer& GetDrawer() { return m_drawer; }

private:
  Controls::CSurfaceViewer m_binding;
  CGUISurfaceColorMapDrawer m_drawer;
};

} // namespace Orrin::DataModel::GUIWidgets
