#pragma once
// Bindings of a curve or a surface of the data model to a graph, with one
// value-to-position configuration per axis, each following the curve's or the
// surface's description of that axis. A curve viewer has an x configuration
// (positions to the curve's argument) and a y configuration (the curve's
// values to positions); a surface viewer has x, y and z, z mapping the
// surface's values.
//
// Events: changed whenever what the graph shows changes (a new value of the
// source, a configuration, the orientation); axes changed when the pixel
// mapping changed (a configuration or the orientation); zoom changed when the
// zoom of a configuration changed. The viewers keep no copy of the function:
// graphs read it through the viewer at each redraw. The source is held by
// reference and must outlive the viewer, or be replaced through Connect
// first. GUI thread only; events are synchronous.

#include <array>
#include <cstddef>
#include <utility>

#include "core/Commands.h"
#include "core/Events.h"
#include "core/Values.h"
#include "datamodel/CaptureObjectKinds.h"
#include "datamodel/LinkInterfaces.h"
#include "widgets/controls/ParamViewerConfig.h"

namespace Orrin::DataModel::Controls {

// Its IConstCapture side relays the curve's capture and release.
class ICurveViewer : public virtual Core::IConstCapture {
public:
  // Vertical: positions run down the graph and values to the right.
  virtual void SetVertical(bool vertical) = 0;
  virtual bool IsVertical() const = 0;
  virtual const IParamViewerConfig& GetXConfig() const = 0;
  virtual IParamViewerConfig& GetXConfig() = 0;
  virtual const IParamViewerConfig& GetYConfig() const = 0;
  virtual IParamViewerConfig& GetYConfig() = 0;
  virtual Objects::IConstCaptureCurve& GetCurve() = 0;
  // The y position of the curve at an x position: x position to argument,
  // the curve's value there, value to y position.
  virtual float GetYPosition(float xPosition, bool clamp) const = 0;
  // Every configuration back to its description's natural count.
  virtual void ResetPositionsCounts() = 0;
  virtual Core::IEventProvider& GetChangedEventProvider() = 0;
  virtual Core::IEventProvider& GetAxesChangedEventProvider() = 0;
  virtual Core::IEventProvider& GetZoomChangedEventProvider() = 0;
};

// Its IConstCapture side relays the surface's capture and release.
class ISurfaceViewer : public virtual Core::IConstCapture {
public:
  virtual const IParamViewerConfig& GetXConfig() const = 0;
  virtual IParamViewerConfig& GetXConfig() = 0;
  virtual const IParamViewerConfig& GetYConfig() const = 0;
  virtual IParamViewerConfig& GetYConfig() = 0;
  virtual const IParamViewerConfig& GetZConfig() const = 0;
  virtual IParamViewerConfig& GetZConfig() = 0;
  // The z position of the surface's value at an x and a y position.
  virtual float GetValuePosition(float xPosition, float yPosition, bool clamp) const = 0;
  virtual void ResetPositionsCounts() = 0;
  virtual Core::IEventProvider& GetChangedEventProvider() = 0;
  virtual Core::IEventProvider& GetAxesChangedEventProvider() = 0;
  virtual Core::IEventProvider& GetZoomChangedEventProvider() = 0;
  virtual Objects::IConstCaptureSurface& GetSurface() = 0;
};

namespace Detail {

// What the curve and the surface viewers share: the source with its three
// listeners, one configuration per axis of the source's description (axis 0
// is x, 1 is y, 2 is z), and the five events.
template <class Interface, class Source, int Axes>
class TFunctionViewer : public virtual Interface,
                        public virtual Core::IUpdate,
                        public virtual Core::TIConnect<Source> {
public:
  TFunctionViewer(const TFunctionViewer&) = delete;
  TFunctionViewer& operator=(const TFunctionViewer&) = delete;
  ~TFunctionViewer() override {
    Unsubscribe();
    for (CParamViewerConfig& config : m_configs) {
      config.GetChangedEventProvider().RemoveListener(&m_axesRelay);
      config.GetZoomChangedEventProvider().RemoveListener(&m_zoomRelay);
    }
  }

  void Connect(Source& source) override { SetSource(source); }
  // A new value of the source: raises changed.
  void Update() override { m_changed.Notify(); }

  void ResetPositionsCounts() override {
    for (CParamViewerConfig& config : m_configs)
      config.ResetPositionsCount();
  }
  Core::IEventProvider& GetChangedEventProvider() override { return m_changed; }
  Core::IEventProvider& GetAxesChangedEventProvider() override { return m_axesChanged; }
  Core::IEventProvider& GetZoomChangedEventProvider() override { return m_zoomChanged; }
  Core::IEventProvider& GetCaptureEventProvider() override { return m_capture; }
  Core::IEventProvider& GetReleaseEventProvider() override { return m_release; }
  bool IsCaptured() const override { return m_source->IsCaptured(); }

protected:
  explicit TFunctionViewer(Source& source)
      : m_configs(MakeConfigs(source, std::make_index_sequence<Axes>())) {
    for (CParamViewerConfig& config : m_configs) {
      config.GetChangedEventProvider().AddListener(&m_axesRelay);
      config.GetZoomChangedEventProvider().AddListener(&m_zoomRelay);
    }
    SetSource(source);
  }

  // Moves the three listeners to the source, binds every configuration to
  // the source's axis description, then raises changed.
  void SetSource(Source& source) {
    if (m_source)
      Unsubscribe();
    m_source = &source;
    m_source->GetValueChangedEventProvider().AddListener(&m_updateListener);
    m_source->GetCaptureEventProvider().AddListener(&m_captureRelay);
    m_source->GetReleaseEventProvider().AddListener(&m_releaseRelay);
    for (int axis = 0; axis < Axes; ++axis)
      m_configs[axis].SetParamInfo(AxisInfo(source, axis));
    m_changed.Notify();
  }

  Source& GetSource() const { return *m_source; }
  CParamViewerConfig& GetConfig(int axis) { return m_configs[axis]; }
  const CParamViewerConfig& GetConfig(int axis) const { return m_configs[axis]; }

  // The pixel mapping changed: axes changed, then changed.
  void OnAxesChanged() {
    m_axesChanged.Notify();
    m_changed.Notify();
  }

private:
  static Objects::IConstParamInfo& AxisInfo(Source& source, int axis) {
    auto& info = source.GetInfo();
    if constexpr (Axes > 2) {
      if (axis == 2)
        return info.GetZInfo();
    }
    return axis == 0 ? info.GetXInfo() : info.GetYInfo();
  }
  template <std::size_t... Axis>
  static std::array<CParamViewerConfig, Axes> MakeConfigs(Source& source, std::index_sequence<Axis...>) {
    return {CParamViewerConfig(AxisInfo(source, static_cast<int>(Axis)))...};
  }

  void Unsubscribe() {
    m_source->GetValueChangedEventProvider().RemoveListener(&m_updateListener);
    m_source->GetCaptureEventProvider().RemoveListener(&m_captureRelay);
    m_source->GetReleaseEventProvider().RemoveListener(&m_releaseRelay);
  }
  void OnZoomChanged() { m_zoomChanged.Notify(); }
  void RelayCapture() { m_capture.Notify(); }
  void RelayRelease() { m_release.Notify(); }

  Source* m_source = nullptr;
  std::array<CParamViewerConfig, Axes> m_configs;
  Core::CEventProvider m_changed;
  Core::CEventProvider m_capture;
  Core::CEventProvider m_release;
  Core::CEventProvider m_axesChanged;
  Core::CEventProvider m_zoomChanged;
  Core::TCommand<Core::IUpdate> m_updateListener{this, &Core::IUpdate::Update};
  Core::TCommand<TFunctionViewer> m_captureRelay{this, &TFunctionViewer::RelayCapture};
  Core::TCommand<TFunctionViewer> m_releaseRelay{this, &TFunctionViewer::RelayRelease};
  // Each listens to every configuration.
  Core::TCommand<TFunctionViewer> m_axesRelay{this, &TFunctionViewer::OnAxesChanged};
  Core::TCommand<TFunctionViewer> m_zoomRelay{this, &TFunctionViewer::OnZoomChanged};
};

} // namespace Detail

class CCurveViewer : public Detail::TFunctionViewer<ICurveViewer, Objects::IConstCaptureCurve, 2> {
public:
  explicit CCurveViewer(Objects::IConstCaptureCurve& curve) : TFunctionViewer(curve) {}

  void SetCurve(Objects::IConstCaptureCurve& curve) { SetSource(curve); }

  // A change raises axes changed, then changed.
  void SetVertical(bool vertical) override;
  bool IsVertical() const override { return m_vertical; }
  const IParamViewerConfig& GetXConfig() const override { return GetConfig(0); }
  IParamViewerConfig& GetXConfig() override { return GetConfig(0); }
  const IParamViewerConfig& GetYConfig() const override { return GetConfig(1); }
  IParamViewerConfig& GetYConfig() override { return GetConfig(1); }
  Objects::IConstCaptureCurve& GetCurve() override { return GetSource(); }
  float GetYPosition(float xPosition, bool clamp) const override;

private:
  bool m_vertical = false;
};

class CSurfaceViewer : public Detail::TFunctionViewer<ISurfaceViewer, Objects::IConstCaptureSurface, 3> {
public:
  explicit CSurfaceViewer(Objects::IConstCaptureSurface& surface) : TFunctionViewer(surface) {}

  void SetSurface(Objects::IConstCaptureSurface& surface) { SetSource(surface); }

  const IParamViewerConfig& GetXConfig() const override { return GetConfig(0); }
  IParamViewerConfig& GetXConfig() override { return GetConfig(0); }
  const IParamViewerConfig& GetYConfig() const override { return GetConfig(1); }
  IParamViewerConfig& GetYConfig() override { return GetConfig(1); }
  const IParamViewerConfig& GetZConfig() const override { return GetConfig(2); }
  IParamViewerConfig& GetZConfig() override { return GetConfig(2); }
  Objects::IConstCaptureSurface& GetSurface() override { return GetSource(); }
  float GetValuePosition(float xPosition, float yPosition, bool clamp) const override;
};

} // namespace Orrin::DataModel::Controls
