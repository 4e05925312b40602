#pragma once
// The drawing of a parameter as one frame of a film strip: the frame of the
// viewer's normalized position, int(position x (frames - 1) + 0.5), in the
// strip of the widget's current look (one strip per look value). A strip of
// n frames gives the viewer's mapping n positions. The knobs, the image
// parameter buttons and the rotary meters draw through it. GUI thread only.

#include "core/Commands.h"
#include "core/MessageLog.h"
#include "core/Values.h"
#include "graphics/ImageDrawers.h"
#include "widgets/WidgetStates.h"
#include "widgets/controls/ParamViewer.h"

namespace Orrin::DataModel::GUIWidgets {

// The frame of a strip of count frames that shows a position in [0, 1]; 0
// for fewer than 2 frames or NaN.
int FrameOfPosition(float position, int count);

// Whether a frames count from a skin can be taken: a count below 1 is refused
// (false, and a warning in the log when there is one).
bool IsValidFramesCount(int count, Core::IMessageLog* log);

template <class TStateValue>
class TParamFilmStripGraphics : public Graphics::C2DGraphicsBase {
public:
  using TState = Core::TIConstValue<TStateValue>;

  // Both must outlive the graphics; looks is the number of look values.
  TParamFilmStripGraphics(Controls::IParamViewer& viewer, TState& state, int looks)
      : m_viewer(viewer), m_state(state), m_looks(looks) {
    m_strip.GetCatalog().SetCount(m_looks);
    m_strip.SetFramesCount(2);
    m_viewer.GetPositionChangedEventProvider().AddListener(m_updateCommand);
    m_state.GetValueChangedEventProvider().AddListener(m_updateCommand);
    m_strip.GetRedrawEventProvider().AddListener(m_redrawCommand);
    Update();
  }
  TParamFilmStripGraphics(const TParamFilmStripGraphics&) = delete;
  TParamFilmStripGraphics& operator=(const TParamFilmStripGraphics&) = delete;
  ~TParamFilmStripGraphics() override {
    m_viewer.GetPositionChangedEventProvider().RemoveListener(&m_updateCommand);
    m_state.GetValueChangedEventProvider().RemoveListener(&m_updateCommand);
    m_strip.GetRedrawEventProvider().RemoveListener(&m_redrawCommand);
  }

  void Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) override {
    m_strip.Draw(surface, region);
  }
  bool HitTest(const C2DPoint& point) override { return m_strip.HitTest(point); }
  void SetSize(const C2DSize& size) override {
    m_strip.SetSize(size);
    C2DGraphicsBase::SetSize(size);
  }
  bool IsTransparent() const override { return m_strip.IsTransparent(); }

  // n frames, and as many positions of the viewer's mapping. A count below 1
  // is refused (the count stays; a warning goes to the log when given).
  bool SetFrameCount(int count, Core::IMessageLog* log = nullptr) {
    if (!IsValidFramesCount(count, log))
      return false;
    m_strip.GetCatalog().SetCount(m_looks);
    m_viewer.SetPositionsCount(count);
    m_strip.SetFramesCount(count);
    Update();
    return true;
  }
  int GetFrameCount() const { return m_strip.GetFramesCount(); }
  // The strip of one look, opaque or blended with its alpha; null empties it.
  void SetImage(int look, const Graphics::ISharedImage* image, bool alpha,
                const Graphics::ISharedBitmap* mask = nullptr) {
    if (alpha)
      m_strip.GetCatalog().SetAlphaImage(look, image, mask);
    else
      m_strip.GetCatalog().SetNormalImage(look, image, mask);
    if (look == m_strip.GetCurrentImage())
      Invalidate();
  }
  // Frames side by side instead of one above the other.
  void SetImagesHorizontal(bool horizontal) {
    if (horizontal != m_strip.IsVertical())
      return;
    m_strip.SetVertical(!horizontal);
    Invalidate();
  }
  // The graphics takes the size of one frame of the largest strip.
  void UpdateSize() {
    m_strip.UpdateSize();
    C2DGraphicsBase::SetSize(m_strip.GetSize());
  }
  // Picks the frame and the strip again.
  void Update() {
    m_strip.SetCurrentFrame(FrameOfPosition(m_viewer.GetPosition(), m_strip.GetFramesCount()));
    m_strip.SetCurrentImage(int(m_state.GetValue()));
  }

  Graphics::CMultiFilmStripDrawer& GetStrip() { return m_strip; }

private:
  void Relay(const C2DRectangle& rectangle) { Invalidate(rectangle); }

  Controls::IParamViewer& m_viewer;
  TState& m_state;
  const int m_looks;
  Graphics::CMultiFilmStripDrawer m_strip;
  Core::TCommand<TParamFilmStripGraphics> m_updateCommand{this, &TParamFilmStripGraphics::Update};
  Core::TArgCommand<TParamFilmStripGraphics, const C2DRectangle&> m_redrawCommand{this,
                                                                                 &TParamFilmStripGraphics::Relay};
};

// The knob's and the image parameter button's drawing: a strip per pushable
// look.
class CParamKnobGraphics : public TParamFilmStripGraphics<PushableWidget::EStateValue> {
public:
  CParamKnobGraphics(Controls::IParamViewer& viewer, TState& state)
      : TParamFilmStripGraphics(viewer, state, PushableWidget::kStatesCount) {}
};

// The rotary meter's drawing: a strip per look, inactive (0) and active (1).
class CGUIImageParamMeterGraphics : public TParamFilmStripGraphics<InactiveWidget::EStateValue> {
public:
  CGUIImageParamMeterGraphics(Controls::IParamViewer& viewer, TState& state)
      : TParamFilmStripGraphics(viewer, state, 2) {}
};

} // namespace Orrin::DataModel::GUIWidgets
