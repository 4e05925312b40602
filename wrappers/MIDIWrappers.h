#pragma once
// Capture-value wrappers over the plug-in's MIDI settings: one field of a
// controller mapping, and the channel or controller number of the last
// received controller message. The plug-in GUI publishes them in skin models
// and binds the settings dialog's controls to them. Each creator returns a
// new wrapper with a copy of the given description; the caller owns it.

#include "core/Events.h"
#include "datamodel/ParamInfo.h"
#include "plugin/MIDIController.h"
#include "plugin/gui/MIDISettings.h"
#include "wrappers/ValueWrappers.h"

namespace Orrin::DataModel {

using CMIDICCMessageWrapper = TConstParamWrapper<Audio::Plugin::IConstMIDICCMessage, int>;
template <class EventProvider = Core::CEventProvider>
using TMIDICCSettingIntWrapper = TParamWrapper<Audio::Plugin::IMIDICCSetting, int, int, EventProvider>;
using CMIDICCSettingCurveWrapper = TParamWrapper<Audio::Plugin::IMIDICCSetting, Objects::EParamValueCurve, int>;
using CMIDICCSettingFloatWrapper = TParamWrapper<Audio::Plugin::IMIDICCSetting, float, float>;

// The field of a controller mapping or message that a wrapper publishes.
enum class EMIDICCField { Channel, Number, Curve, Min, Max };

// The channel or controller number of a message (Curve, Min and Max give the
// controller number), read only, following the message's change event.
inline IConstParamWrapper* CreateMIDICCMessageWrapper(Audio::Plugin::IConstMIDICCMessage& message,
                                                      const Objects::IConstParamInfo& description,
                                                      EMIDICCField field) {
  using Message = Audio::Plugin::IConstMIDICCMessage;
  return CMIDICCMessageWrapper::Create(&message, description,
                                       field == EMIDICCField::Channel ? &Message::GetChannel : &Message::GetNumber,
                                       &message.GetEventProvider());
}

// The channel or controller number of a mapping (Curve, Min and Max give the
// controller number), written truncated toward zero. No provider is
// followed: each write raises the wrapper's own event. EventProvider is
// CMTEventProvider where the wrapper's events are followed from other threads.
template <class EventProvider = Core::CEventProvider>
IParamWrapper* CreateMIDICCSettingIntWrapper(Audio::Plugin::IMIDICCSetting& setting,
                                             const Objects::IConstParamInfo& description, EMIDICCField field) {
  using Setting = Audio::Plugin::IMIDICCSetting;
  const bool channel = field == EMIDICCField::Channel;
  return TMIDICCSettingIntWrapper<EventProvider>::Create(&setting, description,
                                                         channel ? &Setting::GetChannel : &Setting::GetNumber,
                                                         channel ? &Setting::SetChannel : &Setting::SetNumber);
}

// The response curve of a mapping, published as its code and written
// truncated toward zero. No provider is followed.
inline IParamWrapper* CreateMIDICCSettingCurveWrapper(Audio::Plugin::IMIDICCSetting& setting,
                                                      const Objects::IConstParamInfo& description) {
  using Setting = Audio::Plugin::IMIDICCSetting;
  return CMIDICCSettingCurveWrapper::Create(&setting, description, &Setting::GetCurve,
                                            [](Setting* owner, int code) {
                                              owner->SetCurve(static_cast<Objects::EParamValueCurve>(code));
                                            });
}

// The lower (Min) or upper (any other field) bound of a mapping; with
// followChanges the wrapper relays the mapping's changed events instead of
// raising its own on each write.
inline IParamWrapper* CreateMIDICCSettingRangeWrapper(Audio::Plugin::IMIDICCSetting& setting,
                                                      const Objects::IConstParamInfo& description,
                                                      EMIDICCField field, bool followChanges) {
  using Setting = Audio::Plugin::IMIDICCSetting;
  const bool min = field == EMIDICCField::Min;
  return CMIDICCSettingFloatWrapper::Create(&setting, description, min ? &Setting::GetMin : &Setting::GetMax,
                                            min ? &Setting::SetMin : &Setting::SetMax, nullptr, nullptr,
                                            followChanges ? &setting.GetChangedEvents() : nullptr);
}

} // namespace Orrin::DataModel
