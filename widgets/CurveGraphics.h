#pragma once
// The curve view: one curve of the data model drawn as a line or as bars,
// plain or anti-aliased, horizontally (positions along x, values up) or
// vertically (positions down, values to the right). The drawing object samples
// the curve through its binding at every draw; the widget lets the mouse
// through. GUI thread only.

#include <vector>

#include "core/Commands.h"
#include "core/Events.h"
#include "graphics/Bitmap.h"
#include "graphics/Graphics2D.h"
#include "gui/LightWidget.h"
#include "widgets/controls/FunctionViewers.h"

namespace Orrin::DataModel::GUIWidgets {

// The zoom of two axes as pixels beyond a graph's size, (zoom - 1) x length,
// with the event that says they changed (zoom or size). Shared by every
// zoomable graph.
class CExtraPixels {
public:
  Core::IEventProvider& GetExtraPixelsChangedEventProvider() { return m_event; }
  static float Extra(float zoom, int length) { return (zoom - 1.0f) * static_cast<float>(length); }

protected:
  void RaiseExtraPixelsChanged() { m_event.Notify(); }

private:
  Core::CEventProvider m_event;
};

class CCurveGraphics : public Graphics::C2DGraphicsBase, public CExtraPixels {
public:
  explicit CCurveGraphics(Controls::ICurveViewer& binding);
  ~CCurveGraphics() override;

  void Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) override;
  // Within 2 rows above to 1 row below a line, or on a bar; never on a
  // graph narrower or lower than 2 pixels, nor where the curve is undefined.
  bool HitTest(const Graphics::C2DPoint& point) override;
  bool IsTransparent() const override { return true; }

  // Each redraws when the value changes.
  void SetColor(const Graphics::CRGBColor& color);
  void SetPenStyle(int style);
  // 0 a line through the samples, anything else bars.
  void SetGraphStyle(int style);
  // Samples per pixel along a continuous axis; a value that is not finite is
  // refused.
  void SetSampleRate(float rate);
  void SetAntiAlias(bool antiAlias);

  const Graphics::CRGBColor& GetColor() const { return m_color; }
  int GetPenStyle() const { return m_penStyle; }
  int GetGraphStyle() const { return m_graphStyle; }
  float GetSampleRate() const { return m_sampleRate; }
  bool IsAntiAlias() const { return m_antiAlias; }

  float GetXExtraPixels() const { return Extra(m_binding.GetXConfig().GetZoom(), GetSize().width); }
  float GetYExtraPixels() const { return Extra(m_binding.GetYConfig().GetZoom(), GetSize().height); }

private:
  // The samples: their count and the step between them along the sampled
  // axis, in pixels. False when nothing is to be drawn.
  bool Sampling(int& count, float& step) const;
  void DrawLine(Graphics::IDrawSurface& surface, int count, float step);
  void DrawBars(Graphics::IDrawSurface& surface, float step);
  // Draws the points gathered since the last break (a line through two or
  // more, a dot for one) and starts a new run.
  void FlushRun(Graphics::IDrawSurface& surface);

  Controls::ICurveViewer& m_binding;
  Graphics::CRGBColor m_color;
  int m_penStyle = 0;
  int m_graphStyle = 0;
  float m_sampleRate = 1.0f;
  bool m_antiAlias = false;
  Graphics::CDIBBitmap m_offscreen{32, {0, 0}};
  // The points of a line, kept between draws so that a steady redraw does
  // not allocate.
  std::vector<Graphics::C2DPoint> m_points;
  std::vector<Graphics::C2DFloatPoint> m_floatPoints;
  Core::TCommand<CCurveGraphics> m_extraPixelsCommand{this, &CCurveGraphics::RaiseExtraPixelsChanged};
  Core::TCommand<CCurveGraphics> m_redrawCommand{this, &CCurveGraphics::Invalidate};
};

// The skin's curve graph.
class CGUICurveViewer : public GUI::CLightWidget {
public:
  explicit CGUICurveViewer(Objects::IConstCaptureCurve& curve);
  ~CGUICurveViewer() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
  using GUI::CLightWidget::GetGraphics;

  Controls::CCurveViewer& GetBinding() { return m_binding; }
  CCurveGraphics& GetCurveGraphics() { return m_graphics; }

private:
  Controls::CCurveViewer m_binding;
  CCurveGraphics m_graphics;
};

} // namespace Orrin::DataModel::GUIWidgets
