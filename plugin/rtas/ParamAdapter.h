#pragma once
// The mirror between the plug-in's parameters and the host's controls.
//
// A parameter adapter is the capture object through which the plug-in side
// (editor, MIDI input, automation output) sees one parameter: it holds the
// current value, tells the host about changes made inside the plug-in, and
// raises its change event when the host changes the control. A plug-in
// control is what the host sees of the same parameter: name, steps, default
// and the conversions between value, host value and text.
//
// Control numbering: 1 is Bypass (input parameter 0), 2 .. P the other input
// parameters, P + 1 .. P + Q the output parameters ("OUT:" before the name).
//
// Threads: host changes and control creation run on the host's GUI thread;
// MIDI input and automation output call SetValue on the audio thread. The
// value is an atomic float read by the audio thread without a lock; events
// are raised on the calling thread.

#include <atomic>
#include <cstdint>

#include "core/Collections.h"
#include "core/ContainerInterfaces.h"
#include "core/DynamicVector.h"
#include "core/Events.h"
#include "datamodel/CaptureInterfaces.h"
#include "datamodel/ParamInfo.h"
#include "platform/PluginSDK/PluginControl.h"

namespace OrrinExt::RTASPlugin {

using Orrin::DataModel::Objects::IConstParamInfo;
using IConstParamsInfo = Orrin::Containers::IConstVector<IConstParamInfo>;

// The host value of a parameter value in the description's range, and back.
std::int32_t ValueToHost(float value, const IConstParamInfo& info);
float HostToValue(std::int32_t host, const IConstParamInfo& info);

// What an adapter asks of its process: the host operations on one control.
class IRTASControlOwner {
public:
  // The plug-in sets a control: touch, value to the host (automation), release.
  virtual void SetControlFromPlugIn(std::int32_t control, std::int32_t value) = 0;
  // The control takes a value without automation.
  virtual void UpdateControlValue(std::int32_t control, std::int32_t value) = 0;
  virtual void TouchControl(std::int32_t control) = 0;
  virtual void ReleaseControl(std::int32_t control) = 0;

protected:
  ~IRTASControlOwner() = default;
};

class CRTASParamAdapter : public virtual Orrin::DataModel::TICaptureObject<float, IConstParamInfo> {
public:
  CRTASParamAdapter() = default;
  CRTASParamAdapter(const CRTASParamAdapter&) = delete;
  CRTASParamAdapter& operator=(const CRTASParamAdapter&) = delete;

  // Done once by the process: the host control, the parameter index, the
  // descriptions (not owned) and the counter of the changes of its adapters
  // (not owned; none when null), which every new value increments.
  void Bind(std::int32_t control, int paramIndex, IRTASControlOwner& owner, const IConstParamsInfo& infos,
            std::atomic<std::uint32_t>* changes = nullptr);

  std::int32_t GetControlNumber() const { return m_control; }
  // Values this adapter has taken so far (wrapping around); the value is at
  // least as new as the count read. Two values taken between two looks that
  // left it where it was still tell that it moved (a momentary press).
  std::uint32_t GetValueCount() const { return m_valueCount.load(std::memory_order_acquire); }

  Orrin::Core::IEventProvider& GetValueChangedEventProvider() override { return m_valueChanged; }
  float GetValue() const final { return m_value.load(std::memory_order_relaxed); }
  Orrin::Core::IEventProvider& GetCaptureEventProvider() override { return m_captureEvents; }
  Orrin::Core::IEventProvider& GetReleaseEventProvider() override { return m_releaseEvents; }
  bool IsCaptured() const override { return m_captured; }
  const IConstParamInfo& GetInfo() const override;
  IConstParamInfo& GetInfo() override;
  // The plug-in side sets the value: limited to the parameter's range (a
  // value that is not finite is refused); an unchanged value does nothing;
  // otherwise the host receives it as automation and the event is raised.
  void SetValue(float value) override;
  // Touch and release of the host control, each raising its event once.
  void Capture() override;
  void Release() override;

  // The value without automation (output parameters whose automation output
  // is off): limited like SetValue; the host control is updated directly.
  void SetValueWithoutAutomation(float value);
  // The host changed the control: takes the value unless it is the current
  // one in host units, and raises the event.
  void UpdateFromHost(std::int32_t hostValue);

private:
  // The value limited to the range and different from the current one.
  bool TakeValue(float value, float& taken) const;
  // Stores a new value and counts it: whoever sees the count sees the value.
  void StoreValue(float value);

  std::int32_t m_control = 0;
  int m_paramIndex = 0;
  IRTASControlOwner* m_owner = nullptr;
  const IConstParamsInfo* m_infos = nullptr;
  Orrin::System::CMTEventProvider m_valueChanged;
  Orrin::System::CMTEventProvider m_captureEvents;
  Orrin::System::CMTEventProvider m_releaseEvents;
  bool m_captured = false;
  std::atomic<float> m_value{0.0f};
  std::atomic<std::uint32_t> m_valueCount{0};
  std::atomic<std::uint32_t>* m_changes = nullptr;
};

using IInputParamAdapters =
    Orrin::Containers::IVector<Orrin::DataModel::TICaptureObject<float, IConstParamInfo>>;
using IOutputParamAdapters =
    Orrin::Containers::IVector<Orrin::DataModel::TIConstCaptureObject<float, IConstParamInfo>>;

// Adapters held by value; resizing destroys the old ones and makes new ones.
// They count the new values of all of them, so that the audio thread can tell
// at one glance that none moved.
template <class I>
class TRTASParamsAdapter
    : public Orrin::CoreUtilities::TDynamicCollection<CRTASParamAdapter, I,
                                                      Orrin::Core::TNCDynamicVector<CRTASParamAdapter>> {
public:
  CRTASParamAdapter& GetAdapter(int index) { return this->GetVector()[index]; }
  const CRTASParamAdapter& GetAdapter(int index) const { return this->GetVector()[index]; }

  // Values taken by the adapters so far (wrapping around); the values of the
  // count read are visible after it.
  std::uint32_t GetChangeCount() const { return m_changes.load(std::memory_order_acquire); }
  std::atomic<std::uint32_t>* GetChangeCounter() { return &m_changes; }

private:
  std::atomic<std::uint32_t> m_changes{0};
};

// The input parameters (writable for the editor) and the output parameters
// (read-only for it).
using CRTASParamsAdapter = TRTASParamsAdapter<Orrin::DataModel::TICaptureObject<float, IConstParamInfo>>;
using CConstRTASParamsAdapter =
    TRTASParamsAdapter<Orrin::DataModel::TIConstCaptureObject<float, IConstParamInfo>>;

// Adapter i gets parameter i and host control i + 1.
template <class I>
void BindInputAdapters(TRTASParamsAdapter<I>& adapters, IRTASControlOwner& owner,
                       const IConstParamsInfo& infos) {
  adapters.GetVector().SetCount(infos.GetCount(), true);
  for (int i = 0; i < infos.GetCount(); ++i)
    adapters.GetAdapter(i).Bind(i + 1, i, owner, infos, adapters.GetChangeCounter());
}

// Adapter j gets parameter j and host control firstControl + j.
template <class I>
void BindOutputAdapters(TRTASParamsAdapter<I>& adapters, IRTASControlOwner& owner,
                        const IConstParamsInfo& infos, std::int32_t firstControl) {
  adapters.GetVector().SetCount(infos.GetCount(), true);
  for (int j = 0; j < infos.GetCount(); ++j)
    adapters.GetAdapter(j).Bind(firstControl + j, j, owner, infos, adapters.GetChangeCounter());
}

// What the host sees of one parameter.
class CRTASPluginControl : public Orrin::Platform::SDK::CPluginControl {
public:
  // Starts at the parameter's default value.
  CRTASPluginControl(const IConstParamInfo& info, std::int32_t control, bool isOutput);

  std::int32_t GetControlNumber() const { return m_control; }

  // "OUT:" and the name for output parameters, the name alone for inputs.
  void GetName(char* buffer, std::int32_t length) const override;
  std::int32_t GetDefaultValue() const override { return ValueToHost(m_info.GetDefault(), m_info); }
  // 2 for switches and buttons, |max - min| + 1 for integers, -1 otherwise.
  std::int32_t GetNumSteps() const override;
  std::int32_t IsContinuous() const override;
  // The text read as a number in the classic notation, whatever the locale; a
  // text that is not a number (or reads as NaN) counts as 0.0; the value is
  // limited to the range.
  std::int32_t ConvertTextToValue(const char* text) const override;
  // The parameter's display text of the host value.
  void ConvertValueToText(std::int32_t value, char* buffer, std::int32_t length) const override;

private:
  const IConstParamInfo& m_info;
  std::int32_t m_control;
  bool m_isOutput;
};

} // namespace OrrinExt::RTASPlugin
