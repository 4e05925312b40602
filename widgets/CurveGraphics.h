#pragma once
// The curve view: one curve of the data model drawn as a line or as bars,
// plain or anti-aliased, horizontally (positions along x, values up) or
// vertically (positions down, values to the right). The drawing object samples
// the curve through its binding when it changes (or at the next draw) and
// draws through a layer only where the curve lies; the widget lets the mouse
// through. GUI thread only.

#include <cstdint>
#include <vector>

#include "core/Commands.h"
#include "core/Events.h"
#include "graphics/Bitmap.h"
#include "graphics/Graphics2D.h"
#include "gui/LightWidget.h"
#include "widgets/GraphSupport.h"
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

  // Whether a change of the curve (the binding's changed event) asks for a
  // redraw of only the parts the curve leaves and enters (evaluating the
  // curve then), rather than of the whole area. The viewer turns it on while
  // it is shown; off, nothing is evaluated until the next draw.
  void SetRedrawsInParts(bool inParts) { m_redrawsInParts = inParts; }

private:
  // The samples: their count and the step between them along the sampled
  // axis, in pixels. False when nothing is to be drawn.
  bool Sampling(int& count, float& step) const;
  // Samples the curve into the lines, bars or points to draw and where they
  // land (m_plan); false when nothing is to be drawn.
  bool Plan();
  void PlanLine(int count, float step);
  // The rest of PlanLine for a curve that may fall where one of its parts
  // rises: add(p, v) adds a point, previous is the run's last value position;
  // step is the samples' step and valueScale the pixels a value position of 1
  // stands for.
  template <class Add>
  void PlanLineRanges(const Math::IFunction& curve, const Math::SArgumentGrid& grid, const Add& add,
                      const float& previous, float step, float valueScale);
  void PlanBars(int count, float step);
  // The curve's grid of points when a sample stands for the points of its
  // span (a continuous axis and a curve that has them); null otherwise.
  const Math::SArgumentGrid* PointGrid(const Math::IFunction& curve);
  // Ends the run of line points gathered since the last break.
  void EndRun();
  void Render(Graphics::IDrawSurface& surface);
  // The binding's changed event.
  void OnBindingChanged();
  // Plans the curve anew and invalidates where it changed.
  void RedrawChangedParts(const Graphics::C2DSize& size);
  // Adds to the cover the curve's bands, as shown and as planned, where the
  // line's segments (and dots) changed from the shown plan; false, adding
  // nothing, when the two plans differ in their runs.
  bool AddChangedSegments(CGraphCover& cover) const;
  // The plan as it stands is what the picture shows wherever the curve lies.
  void KeepShownPlan();
  void Forget() {
    m_planned = false;
    m_shownKnown = false;
  }

  Controls::ICurveViewer& m_binding;
  Graphics::CRGBColor m_color;
  int m_penStyle = 0;
  int m_graphStyle = 0;
  float m_sampleRate = 1.0f;
  bool m_antiAlias = false;
  // The layer it draws through, shared with the graphs of its size.
  std::shared_ptr<Graphics::CDIBBitmap> m_layer;
  Graphics::C2DSize m_layerSize;
  // The plan of the last sampling, for its size, until the curve, the axes or
  // a setting change: a line's points (runs end where the curve is
  // undefined), or bars as pairs of points (a dot where both are equal); whole
  // or anti-aliased points as the setting asks. Kept between draws so that a
  // steady redraw does not allocate.
  bool m_planned = false;
  Graphics::C2DSize m_planSize;
  std::vector<Graphics::C2DPoint> m_points;
  std::vector<Graphics::C2DFloatPoint> m_floatPoints;
  std::vector<std::size_t> m_runEnds;
  std::vector<bool> m_dots; // of each bar
  std::size_t m_runStart = 0;
  CGraphCover m_planCover;
  // Where the curve may be in the picture (a superset): what it was last
  // drawn or asked to be redrawn with.
  CGraphCover m_shown;
  // A line's plan that the picture shows once the parts asked for are
  // redrawn, while known (it is not after the curve was drawn from another
  // plan): a new plan then redraws only where its segments differ, since a
  // segment's pixels depend on its ends alone.
  bool m_shownKnown = false;
  std::vector<Graphics::C2DPoint> m_shownPoints;
  std::vector<Graphics::C2DFloatPoint> m_shownFloatPoints;
  std::vector<std::size_t> m_shownRunEnds;
  CGraphCover m_dirty;
  bool m_redrawsInParts = false;
  std::vector<Graphics::C2DRectangle> m_parts;
  // The positions of a line's samples and their x values, for the axes
  // (counted by their changes) and the sampling they were made for.
  std::uint64_t m_axesChanges = 0;
  std::uint64_t m_samplesAxes = ~std::uint64_t(0);
  int m_samplesCount = 0;
  float m_samplesStep = 0;
  float m_samplesScale = 0;
  std::vector<float> m_samplePositions;
  std::vector<float> m_sampleValues;
  // The x values at the two ends of each sample's span (half a step either
  // side, held to the view).
  std::vector<float> m_spanEnds;
  Math::SArgumentGrid m_grid;
  // The curve's values at the samples and their y positions, for a plan.
  std::vector<float> m_curveValues;
  std::vector<float> m_curvePositions;
  // Of a curve that may fall where a part rises, the least values of the
  // samples' spans and their positions (the greatest are those above).
  std::vector<float> m_leastValues;
  std::vector<float> m_leastPositions;
  // and the values at the samples themselves, which sampling draws, and their
  // positions.
  std::vector<float> m_sampledValues;
  std::vector<float> m_sampledPositions;
  // The samples' ranges, with the points where their ends lie.
  std::vector<SValueRange> m_ranges;
  std::vector<bool> m_drawnSampled;
  void OnAxesChanged() { ++m_axesChanges; }
  Core::TCommand<CCurveGraphics> m_axesCommand{this, &CCurveGraphics::OnAxesChanged};
  Core::TCommand<CCurveGraphics> m_extraPixelsCommand{this, &CCurveGraphics::RaiseExtraPixelsChanged};
  Core::TCommand<CCurveGraphics> m_redrawCommand{this, &CCurveGraphics::OnBindingChanged};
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
  void OnVisibilityChanged() { m_graphics.SetRedrawsInParts(GetVisible()); }

  Controls::CCurveViewer m_binding;
  CCurveGraphics m_graphics;
  Core::TCommand<CGUICurveViewer> m_visibilityCommand{this, &CGUICurveViewer::OnVisibilityChanged};
};

} // namespace Orrin::DataModel::GUIWidgets
