#pragma once
// Capture-value wrappers over parameter controls, meters, value-to-position
// configurations and curve viewers: a control's normalized position (read and
// written through the control, which clamps it to 0..1 and ignores writes
// while disabled), a meter's position (read only), a configuration's
// positions count, zoom and offset, and a curve viewer's orientation.
//
// Controls and meters follow their position-changed event and their own
// capture state (captured while the binding holds its parameter), the zoom
// and the offset their configuration's change events; the positions count
// and the orientation follow nothing, so every write through them raises
// their value-changed event. Each creator returns a new wrapper with a copy
// of the given description; the caller owns it.

#include "widgets/controls/FunctionViewers.h"
#include "widgets/controls/ParamViewer.h"
#include "wrappers/PropertyDescriptions.h"
#include "wrappers/ValueWrappers.h"

namespace Orrin::DataModel {

inline constexpr char kValuePropertyWord[] = "value";
inline constexpr char kOrientationPropertyWord[] = "orientation";
// The attribute, after the configuration's prefix, that gives its zoom's
// maximum, and the maximum without it.
inline constexpr char kMaxZoomAttributeWord[] = "max_zoom";
inline constexpr float kDefaultMaxZoom = 10.0f;

// A control's value is published as an integer-typed 0..1, a meter's as a
// real 0..1; both default to the current position.
inline Objects::CParamInfo MakeControlValueInfo(const char* dottedName, float current) {
  return MakePropertyInfo(dottedName, Objects::kParamTypeInteger, 0, 1, current);
}
inline Objects::CParamInfo MakeMeterValueInfo(const char* dottedName, float current) {
  return MakePropertyInfo(dottedName, Objects::kParamTypeContinuous, 0, 1, current);
}

inline IParamWrapper* CreateControlValueWrapper(Controls::CParamControl& control,
                                                const Objects::IConstParamInfo& description) {
  using Control = Controls::CParamControl;
  return TParamWrapper<Control, float, float>::Create(
      &control, description, [](Control* owner) { return owner->GetPosition(); },
      [](Control* owner, float position) { owner->SetPosition(position); },
      [](Control* owner) { owner->Capture(); }, [](Control* owner) { owner->Release(); },
      &control.GetPositionChangedEventProvider(), &control.GetCaptureEventProvider(),
      &control.GetReleaseEventProvider());
}

inline IConstParamWrapper* CreateMeterValueWrapper(Controls::IParamViewer& viewer,
                                                   const Objects::IConstParamInfo& description) {
  using Viewer = Controls::IParamViewer;
  return TConstParamWrapper<Viewer, float>::Create(&viewer, description, &Viewer::GetPosition,
                                                   &viewer.GetPositionChangedEventProvider(),
                                                   &viewer.GetCaptureEventProvider(),
                                                   &viewer.GetReleaseEventProvider());
}

// The properties of a value-to-position configuration, in publication order.
enum class EConfigProperty { PositionsCount, Zoom, Offset };
inline constexpr EConfigProperty kConfigProperties[] = {EConfigProperty::PositionsCount, EConfigProperty::Zoom,
                                                        EConfigProperty::Offset};

inline const char* ConfigPropertyWord(EConfigProperty property) {
  switch (property) {
  case EConfigProperty::PositionsCount: return "positions_count";
  case EConfigProperty::Zoom: return "zoom";
  case EConfigProperty::Offset: return "offset";
  }
  return "";
}

// The positions count ranges 0..1 (as skins have always read it), the zoom
// from 1 to maxZoom, the offset 0..1; each defaults to the current value.
inline Objects::CParamInfo MakeConfigPropertyInfo(EConfigProperty property, const char* dottedName,
                                                  const Controls::IParamViewerConfig& config,
                                                  float maxZoom = kDefaultMaxZoom) {
  switch (property) {
  case EConfigProperty::PositionsCount:
    return MakePropertyInfo(dottedName, Objects::kParamTypeInteger, 0, 1,
                            static_cast<float>(config.GetPositionsCount()));
  case EConfigProperty::Zoom:
    return MakePropertyInfo(dottedName, Objects::kParamTypeContinuous, 1, maxZoom, config.GetZoom());
  case EConfigProperty::Offset:
    return MakePropertyInfo(dottedName, Objects::kParamTypeContinuous, 0, 1, config.GetOffset());
  }
  return MakePropertyInfo(dottedName, Objects::kParamTypeContinuous, 0, 0, 0);
}

// The configuration keeps its zoom at 1 or more and refuses offsets that are
// not finite; a count is held to the parameter's natural count by it.
inline IParamWrapper* CreateConfigWrapper(Controls::IParamViewerConfig& config,
                                          const Objects::IConstParamInfo& description, EConfigProperty property) {
  using Config = Controls::IParamViewerConfig;
  switch (property) {
  case EConfigProperty::PositionsCount:
    return TParamWrapper<Config, int, int>::Create(&config, description, &Config::GetPositionsCount,
                                                   &Config::SetPositionsCount);
  case EConfigProperty::Zoom:
    return TParamWrapper<Config, float, float>::Create(&config, description, &Config::GetZoom, &Config::SetZoom,
                                                       nullptr, nullptr, &config.GetZoomChangedEventProvider());
  case EConfigProperty::Offset:
    return TParamWrapper<Config, float, float>::Create(&config, description, &Config::GetOffset, &Config::SetOffset,
                                                       nullptr, nullptr, &config.GetOffsetChangedEventProvider());
  }
  return nullptr;
}

// A curve viewer's orientation: "horizontal;vertical".
inline Objects::CParamInfo MakeOrientationInfo(const char* dottedName, bool vertical) {
  return MakePropertyInfo(dottedName, Objects::kParamTypeBoolean, 0, 1, vertical ? 1.0f : 0.0f,
                          EPropertyText::Labels, "horizontal;vertical");
}

inline IParamWrapper* CreateOrientationWrapper(Controls::ICurveViewer& viewer,
                                               const Objects::IConstParamInfo& description) {
  using Viewer = Controls::ICurveViewer;
  return TParamWrapper<Viewer, bool, bool>::Create(&viewer, description, &Viewer::IsVertical, &Viewer::SetVertical);
}

} // namespace Orrin::DataModel
