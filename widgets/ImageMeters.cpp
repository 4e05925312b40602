/*
 * Draws a level-bar track with a thumb image at the parameter's position, for the linear meter and
 * the slider. Viewer events run OnValueChanged, which feeds position and direction to the track;
 * widget state events run OnStateChanged, which picks the image of both parts. The two origins are
 * not stored but worked out from the track's size, margins and value and from the centres, so
 * drawing and hit testing agree. SetSize splits a total size into track and overhang, and
 * GetSizeForTrack goes the other way.
 */
#include "widgets/ImageMeters.h"

#include <algorithm>

#include "core/Numbers.h"
#include "graphics/DrawSurface.h"
#include "graphics/Region.h"

namespace Orrin::DataModel::GUIWidgets {

namespace {

// With -1 the middle rounds down: size 10 gives 4, size 11 gives 5. Size 0 gives 0, because -1 / 2
// truncates towards zero.
int Resolved(int center, int size) { return center == -1 ? (size - 1) / 2 : center; }

// Every state but 0 shares image 1, which keeps the index within the linear meter's two looks.
int MeterImageIndex(int state) { return state == 0 ? 0 : 1; }

int SliderImageIndex(int state) { return state; }

} // namespace

// ---- CTrackAndThumbGraphics ----

CTrackAndThumbGraphics::CTrackAndThumbGraphics(Controls::IParamViewer& viewer, TState& state, int looks,
                                               TStateToImageIndex stateToImage)
    : m_viewer(viewer), m_state(state), m_stateToImage(stateToImage) {
  m_track.GetBaseImages().SetCount(looks);
  m_track.GetLitImages().SetCount(looks);
  m_thumb.GetCatalog().SetCount(looks);
  m_viewer.GetPositionChangedEventProvider().AddListener(m_valueCommand);
  m_viewer.GetReverseEventProvider().AddListener(m_valueCommand);
  m_state.GetValueChangedEventProvider().AddListener(m_stateCommand);
  // The events report only later changes, so both handlers run once here to take over the current
  // position, direction and state.
  OnValueChanged();
  OnStateChanged();
}

// The commands are members of this object, so they must leave the listener lists before they are
// destroyed.
CTrackAndThumbGraphics::~CTrackAndThumbGraphics() {
  m_viewer.GetPositionChangedEventProvider().RemoveListener(&m_valueCommand);
  m_viewer.GetReverseEventProvider().RemoveListener(&m_valueCommand);
  m_state.GetValueChangedEventProvider().RemoveListener(&m_stateCommand);
}

void CTrackAndThumbGraphics::OnValueChanged() {
  m_track.SetValue(m_viewer.GetPosition());
  m_track.SetReversed(m_viewer.IsReverse());
  Invalidate();
}

void CTrackAndThumbGraphics::OnStateChanged() {
  const int index = m_stateToImage(int(m_state.GetValue()));
  m_track.SetImageIndex(index);
  m_thumb.SetCurrentImage(index);
  Invalidate();
}

int CTrackAndThumbGraphics::TrackH() const { return Resolved(m_trackHCenter, m_track.GetSize().width); }
int CTrackAndThumbGraphics::TrackV() const { return Resolved(m_trackVCenter, m_track.GetSize().height); }
int CTrackAndThumbGraphics::ThumbH() const { return Resolved(m_thumbHCenter, m_thumb.GetSize().width); }
int CTrackAndThumbGraphics::ThumbV() const { return Resolved(m_thumbVCenter, m_thumb.GetSize().height); }

void CTrackAndThumbGraphics::SetTrackCenter(int h, int v) {
  m_trackHCenter = h;
  m_trackVCenter = v;
  Invalidate();
}

void CTrackAndThumbGraphics::SetThumbCenter(int h, int v) {
  m_thumbHCenter = h;
  m_thumbVCenter = v;
  Invalidate();
}

void CTrackAndThumbGraphics::UpdateThumbSize() {
  m_thumb.FitToImages();
  Invalidate();
}

// Along the track, GetSizeForTrack adds the overhang that SetSize takes off again, so the track
// keeps the length its images gave it.
void CTrackAndThumbGraphics::FitToTrackImages() {
  m_track.UpdateSize();
  SetSize(GetSizeForTrack(m_track.GetSize()));
}

// A horizontal track moves right by the part of the thumb before its centre that the margin cannot
// hold: centre 5 and margin 2 give x = 3. A vertical track has its maximum at the top, hence the
// margin after. Across the track, the larger of the two centres fixes the common centre line.
C2DPoint CTrackAndThumbGraphics::GetTrackOrigin() const {
  const int mB = m_track.GetMarginBefore();
  const int mA = m_track.GetMarginAfter();
  if (m_track.IsHorizontal())
    return {std::max(0, ThumbH() - mB), std::max(ThumbV(), TrackV()) - TrackV()};
  return {std::max(ThumbH(), TrackH()) - TrackH(), std::max(0, ThumbV() - mA)};
}

C2DPoint CTrackAndThumbGraphics::GetThumbOrigin() const {
  const C2DPoint origin = GetTrackOrigin();
  const C2DSize track = m_track.GetSize();
  const int mB = m_track.GetMarginBefore();
  const int mA = m_track.GetMarginAfter();
  const double p = m_track.GetValue();
  if (m_track.IsHorizontal()) {
    // The - 1 makes this the distance from the first to the last usable pixel. Width 100, margins
    // of 5 and p = 0.5 give travel 89 and an offset of 45, so the thumb's centre lies at origin.x
    // + 50.
    const int travel = std::max(0, track.width - mA - mB - 1);
    return {origin.x + mB + Core::SaturatedInt(travel * p + 0.5) - ThumbH(), std::max(ThumbV(), TrackV()) - ThumbV()};
  }
  const int travel = std::max(0, track.height - mB - mA - 1);
  return {std::max(ThumbH(), TrackH()) - ThumbH(), origin.y + mA + Core::SaturatedInt(travel * (1.0 - p) + 0.5) - ThumbV()};
}

int CTrackAndThumbGraphics::Overhang() const {
  const C2DSize thumb = m_thumb.GetSize();
  const int mB = m_track.GetMarginBefore();
  const int mA = m_track.GetMarginAfter();
  // A thumb 11 wide with its centre at 5, over margins of 2, sticks out by 3 at each end, 6 in
  // all.
  if (m_track.IsHorizontal())
    return thumb.width == 0 ? 0 : std::max(0, ThumbH() - mB) + std::max(0, thumb.width - ThumbH() - 1 - mA);
  return thumb.height == 0 ? 0 : std::max(0, ThumbV() - mB) + std::max(0, thumb.height - ThumbV() - 1 - mA);
}

// Across the track, the larger extents on either side of the centre line add up: track height 10
// (centre 4) and thumb height 20 (centre 9) give max(6, 11) + max(9, 4) = 20.
C2DSize CTrackAndThumbGraphics::GetSizeForTrack(const C2DSize& track) const {
  const C2DSize thumb = m_thumb.GetSize();
  const int cx = Resolved(m_trackHCenter, track.width);
  const int cy = Resolved(m_trackVCenter, track.height);
  const int tx = ThumbH();
  const int ty = ThumbV();
  if (m_track.IsHorizontal())
    return {track.width + Overhang(), std::max(track.height - cy, thumb.height - ty) + std::max(ty, cy)};
  return {std::max(track.width - cx, thumb.width - tx) + std::max(tx, cx), track.height + Overhang()};
}

void CTrackAndThumbGraphics::SetSize(const C2DSize& size) {
  C2DGraphicsBase::SetSize(size);
  // Across the track its images' size, so that a thumb wider than the track
  // keeps the track on its centre line.
  const C2DSize images = m_track.GetImagesSize();
  C2DSize track = GetSize();
  if (m_track.IsHorizontal()) {
    track.width = std::max(0, track.width - Overhang());
    // Without images the height is 0, and limiting the track to it would leave nothing to draw.
    if (images.height > 0)
      track.height = std::min(track.height, images.height);
  } else {
    track.height = std::max(0, track.height - Overhang());
    if (images.width > 0)
      track.width = std::min(track.width, images.width);
  }
  m_track.SetSize(track);
}

void CTrackAndThumbGraphics::Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) {
  const C2DSize size = GetSize();
  const C2DRectangle area = region ? region->GetBoundingBox() : C2DRectangle(0, 0, size.width, size.height);
  const C2DPoint track = GetTrackOrigin();
  surface.OffsetOrigin(track);
  // The track draws from its own corner, so the area is moved into the track's coordinates.
  const Graphics::CSimple2DRegion trackArea(C2DRectangle(area.x - track.x, area.y - track.y, area.width, area.height));
  m_track.Draw(surface, &trackArea);
  surface.OffsetOrigin(C2DPoint(-track.x, -track.y));
  const C2DPoint thumb = GetThumbOrigin();
  surface.OffsetOrigin(thumb);
  // Comes after the track so that it lies on top. Each offset is undone after use, which hands the
  // surface back with the caller's origin.
  m_thumb.Draw(surface, nullptr);
  surface.OffsetOrigin(C2DPoint(-thumb.x, -thumb.y));
}

bool CTrackAndThumbGraphics::ThumbHitTest(const C2DPoint& point) {
  const C2DPoint thumb = GetThumbOrigin();
  return m_thumb.HitTest(C2DPoint(point.x - thumb.x, point.y - thumb.y));
}

bool CTrackAndThumbGraphics::HitTest(const C2DPoint& point) {
  const C2DPoint track = GetTrackOrigin();
  return m_track.HitTest(C2DPoint(point.x - track.x, point.y - track.y)) || ThumbHitTest(point);
}

bool CTrackAndThumbGraphics::IsTransparent() const {
  if (m_track.IsTransparent())
    return true;
  const C2DSize track = m_track.GetSize();
  // If track and thumb need more room than the track alone, part of the rectangle is not covered
  // by the track.
  const C2DSize needed = GetSizeForTrack(track);
  return needed.width > track.width || needed.height > track.height;
}

CGUIImageParamLinearMeterGraphics::CGUIImageParamLinearMeterGraphics(Controls::IParamViewer& viewer, TState& state)
    : CTrackAndThumbGraphics(viewer, state, 2, MeterImageIndex) {}

CSkinParamLinearSliderGraphics::CSkinParamLinearSliderGraphics(Controls::IParamViewer& viewer, TState& state)
    : CTrackAndThumbGraphics(viewer, state, 4, SliderImageIndex) {}

// ---- Meters ----

CGUIImageParamMeter::CGUIImageParamMeter(Objects::IConstCaptureParam& param)
    : m_viewer(param), m_inactiveState(*this), m_graphics(m_viewer, m_inactiveState) {
  ConnectGraphicsEvents();
  SetMouseSensitive(false);
}

CGUIImageParamMeter::~CGUIImageParamMeter() { DisconnectGraphicsEvents(); }

CGUIImageParamLinearMeter::CGUIImageParamLinearMeter(Objects::IConstCaptureParam& param)
    : m_viewer(param), m_graphics(m_viewer, GetWidgetState()) {
  ConnectGraphicsEvents();
  SetMouseSensitive(false);
}

CGUIImageParamLinearMeter::~CGUIImageParamLinearMeter() { DisconnectGraphicsEvents(); }

} // namespace Orrin::DataModel::GUIWidgets
