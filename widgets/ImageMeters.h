#pragma once
// Read-only widgets that show a parameter's normalized position with images:
// the rotary meter (one frame of a film strip, like the knob) and the linear
// meter (a level-bar track with a thumb image at the position). Neither
// takes mouse input, keeps peaks or has timing of its own: they redraw when
// the bound parameter's position, the mapping's direction or the widget's
// state change.
//
// The track-and-thumb graphics are shared with the linear slider. The thumb's
// centre runs along the track's centre line from the minimum end (left, or
// bottom, inside the margin before) to the maximum end (right, or top, inside
// the margin after); where the thumb sticks out of the track the graphics
// are larger than the track, which is drawn shifted by the overhang.

#include "graphics/ImageDrawers.h"
#include "gui/LightWidget.h"
#include "widgets/BarImageDrawer.h"
#include "widgets/FilmStripGraphics.h"
#include "widgets/WidgetStates.h"
#include "widgets/controls/ParamViewer.h"

namespace Orrin::DataModel::GUIWidgets {

// The track (a level bar) and the thumb (one image per look), following a
// viewer's position and the widget's state.
class CTrackAndThumbGraphics : public Graphics::C2DGraphicsBase {
public:
  using TState = Core::TIConstValue<GUI::IWidgetBase::EWidgetState>;
  // The image index of a widget state.
  using TStateToImageIndex = int (*)(int state);

  // Both must outlive the graphics; looks images per catalog.
  CTrackAndThumbGraphics(Controls::IParamViewer& viewer, TState& state, int looks, TStateToImageIndex stateToImage);
  CTrackAndThumbGraphics(const CTrackAndThumbGraphics&) = delete;
  CTrackAndThumbGraphics& operator=(const CTrackAndThumbGraphics&) = delete;
  ~CTrackAndThumbGraphics() override;

  void Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) override;
  // The track, else the thumb.
  bool HitTest(const C2DPoint& point) override;
  // The graphics' size; the track gets it less the thumb's overhang along
  // the track, and across the track no more than its images' size.
  void SetSize(const C2DSize& size) override;
  // Whether the track is, or the thumb sticks out of it.
  bool IsTransparent() const override;

  // Where the track image's and the thumb image's top-left corners lie.
  C2DPoint GetTrackOrigin() const;
  C2DPoint GetThumbOrigin() const;
  // The graphics' size for a track of the size.
  C2DSize GetSizeForTrack(const C2DSize& track) const;
  // The thumb's own hit test at a point of the graphics.
  bool ThumbHitTest(const C2DPoint& point);

  // The point of the track image on the line the thumb's centre follows
  // (-1: the middle, (size - 1) / 2), and the thumb image's centre.
  void SetTrackCenter(int h, int v);
  void SetThumbCenter(int h, int v);
  // The thumb images changed: the thumb takes the largest size.
  void UpdateThumbSize();
  // The graphics takes the size for the track's images.
  void FitToTrackImages();

  CMultiBitmapLinearDrawer& GetTrack() { return m_track; }
  const CMultiBitmapLinearDrawer& GetTrack() const { return m_track; }
  Graphics::CMultiImageDrawer& GetThumb() { return m_thumb; }

private:
  void OnValueChanged();
  void OnStateChanged();
  // The centres with -1 resolved.
  int TrackH() const;
  int TrackV() const;
  int ThumbH() const;
  int ThumbV() const;
  // The thumb's overhang beyond both ends of the track (0 without a thumb).
  int Overhang() const;

  int m_trackHCenter = -1;
  int m_trackVCenter = -1;
  int m_thumbHCenter = -1;
  int m_thumbVCenter = -1;
  CMultiBitmapLinearDrawer m_track;
  Graphics::CMultiImageDrawer m_thumb;
  Controls::IParamViewer& m_viewer;
  TState& m_state;
  TStateToImageIndex m_stateToImage;
  Core::TCommand<CTrackAndThumbGraphics> m_valueCommand{this, &CTrackAndThumbGraphics::OnValueChanged};
  Core::TCommand<CTrackAndThumbGraphics> m_stateCommand{this, &CTrackAndThumbGraphics::OnStateChanged};
};

// The linear meter's: a disabled (0) and a normal (1) image.
class CGUIImageParamLinearMeterGraphics : public CTrackAndThumbGraphics {
public:
  CGUIImageParamLinearMeterGraphics(Controls::IParamViewer& viewer, TState& state);
};

// The slider's: an image per widget state (disabled, normal, focused, mouse
// over).
class CSkinParamLinearSliderGraphics : public CTrackAndThumbGraphics {
public:
  CSkinParamLinearSliderGraphics(Controls::IParamViewer& viewer, TState& state);
};

// The rotary meter: inactive (0) and active (1) strips.
class CGUIImageParamMeter : public GUI::CLightWidget {
public:
  explicit CGUIImageParamMeter(Objects::IConstCaptureParam& param);
  ~CGUIImageParamMeter() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
  using GUI::CLightWidget::GetGraphics;
  Controls::CParamViewer& GetViewer() { return m_viewer; }
  CGUIImageParamMeterGraphics& GetMeterGraphics() { return m_graphics; }

private:
  Controls::CParamViewer m_viewer;
  CInactiveWidgetState m_inactiveState;
  CGUIImageParamMeterGraphics m_graphics;
};

// The linear meter.
class CGUIImageParamLinearMeter : public GUI::CLightWidget {
public:
  explicit CGUIImageParamLinearMeter(Objects::IConstCaptureParam& param);
  ~CGUIImageParamLinearMeter() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
  using GUI::CLightWidget::GetGraphics;
  Controls::CParamViewer& GetViewer() { return m_viewer; }
  CGUIImageParamLinearMeterGraphics& GetMeterGraphics() { return m_graphics; }

private:
  Controls::CParamViewer m_viewer;
  CGUIImageParamLinearMeterGraphics m_graphics;
};

} // namespace Orrin::DataModel::GUIWidgets
