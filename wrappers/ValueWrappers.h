#pragma once
// Capture-value wrappers over plain values, enable flags, model parameters
// and parameter descriptions: the instances that the settings panes, the
// model factory and the skin model's parameter companions publish. Each
// creator binds the owner's operations and the providers that the owner
// offers and returns a new wrapper with a copy of the given description; the
// caller owns it.

#include "core/Events.h"
#include "core/Values.h"
#include "datamodel/CaptureObjects.h"
#include "datamodel/ParamInfo.h"
#include "wrappers/CaptureValueWrapper.h"

namespace Orrin::DataModel {

// A published parameter: read-write, or read-only.
using IParamWrapper = TICaptureObjectWrapper<float, Objects::IConstParamInfo>;
using IConstParamWrapper = TIConstCaptureObjectWrapper<float, Objects::IConstParamInfo>;

// The wrapper of a property of Owner published as a read-write parameter
// with a description of its own.
template <class Owner, class TGet, class TSet, class EventProvider = Core::CEventProvider>
using TParamWrapper =
    TCaptureValueWrapper<Owner, Objects::IConstParamInfo, Objects::CParamInfo, TGet, TSet, EventProvider>;
// The same, read only.
template <class Owner, class T, class EventProvider = Core::CEventProvider>
using TConstParamWrapper =
    TConstCaptureValueWrapper<Owner, Objects::IConstParamInfo, Objects::CParamInfo, T, EventProvider>;

using CBoolValueWrapper = TParamWrapper<Core::TValue<bool, Core::CEventProvider>, bool, bool>;
using CDoubleValueWrapper = TParamWrapper<Core::TValue<double, Core::CEventProvider>, double, double>;
using CCaptureParamWrapper = TParamWrapper<Objects::CCaptureParam, float, float>;
template <class EventProvider = Core::CEventProvider>
using TEnableWrapper = TParamWrapper<Core::IEnable, bool, bool, EventProvider>;
using CConstParamInfoWrapper = TConstParamWrapper<Objects::IConstParamInfo, float>;
using CParamInfoWrapper = TParamWrapper<Objects::IParamInfo, float, float>;

// A boolean or double value. No provider is followed: every write through the
// wrapper raises its value-changed event, and a change made elsewhere is seen
// by readers that read again.
inline IParamWrapper* CreateValueWrapper(Core::TValue<bool, Core::CEventProvider>& value,
                                         const Objects::IConstParamInfo& description) {
  using Value = Core::TValue<bool, Core::CEventProvider>;
  return CBoolValueWrapper::Create(&value, description, &Value::GetValue, &Value::SetValue);
}
inline IParamWrapper* CreateValueWrapper(Core::TValue<double, Core::CEventProvider>& value,
                                         const Objects::IConstParamInfo& description) {
  using Value = Core::TValue<double, Core::CEventProvider>;
  return CDoubleValueWrapper::Create(&value, description, &Value::GetValue, &Value::SetValue);
}

// A model parameter under another description: writes, captures and
// releases go to the parameter (which clamps to its own range), and the
// wrapper's events are the parameter's, relayed once each.
inline IParamWrapper* CreateCaptureParamWrapper(Objects::CCaptureParam& param,
                                                const Objects::IConstParamInfo& description) {
  using Param = Objects::CCaptureParam;
  return CCaptureParamWrapper::Create(&param, description, &Param::GetValue, &Param::SetValue, &Param::Capture,
                                      &Param::Release, &param.GetValueChangedEventProvider(),
                                      &param.GetCaptureEventProvider(), &param.GetReleaseEventProvider());
}

// An enable flag as a boolean parameter; with followEnabledEvent the wrapper
// relays the flag's own event instead of raising one on each write.
// EventProvider is CMTEventProvider where the wrapper's own events are
// followed from other threads.
template <class EventProvider = Core::CEventProvider>
IParamWrapper* CreateEnableWrapper(Core::IEnable& enable, const Objects::IConstParamInfo& description,
                                   bool followEnabledEvent) {
  return TEnableWrapper<EventProvider>::Create(&enable, description, &Core::IConstEnable::IsEnabled,
                                               &Core::IEnable::SetEnabled, nullptr, nullptr,
                                               followEnabledEvent ? &enable.GetEnabledEventProvider() : nullptr);
}

// The field of a parameter description that a description wrapper publishes.
enum class EParamInfoField { Default, Min, Max };

// A field of a description, read only. The wrapper follows the description's
// change event, so its listeners hear of every change of the description.
inline IConstParamWrapper* CreateConstParamInfoWrapper(Objects::IConstParamInfo& owner,
                                                       const Objects::IConstParamInfo& description,
                                                       EParamInfoField field) {
  using Info = Objects::IConstParamInfo;
  float (Info::*getter)() const = field == EParamInfoField::Default ? &Info::GetDefault
                                  : field == EParamInfoField::Min   ? &Info::GetMin
                                                                    : &Info::GetMax;
  return CConstParamInfoWrapper::Create(&owner, description, getter, &owner.GetEventProvider());
}

// A field of a description, read and written (the description's setter
// stores it; nothing is clamped). Follows the description's change event.
inline IParamWrapper* CreateParamInfoWrapper(Objects::IParamInfo& owner, const Objects::IConstParamInfo& description,
                                             EParamInfoField field) {
  using ConstInfo = Objects::IConstParamInfo;
  using Info = Objects::IParamInfo;
  float (ConstInfo::*getter)() const = field == EParamInfoField::Default ? &ConstInfo::GetDefault
                                       : field == EParamInfoField::Min   ? &ConstInfo::GetMin
                                                                         : &ConstInfo::GetMax;
  void (Info::*setter)(float) = field == EParamInfoField::Default ? &Info::SetDefault
                                : field == EParamInfoField::Min   ? &Info::SetMin
                                                                  : &Info::SetMax;
  return CParamInfoWrapper::Create(&owner, description, getter, setter, nullptr, nullptr, &owner.GetEventProvider());
}

} // namespace Orrin::DataModel
