/*
 * Carries parameter values between the plug-in's floats and the host's 32-bit control values. A
 * change made in the plug-in is limited, stored, sent to the owner and then announced by event; a
 * change from the host is converted, stored and announced, but not sent back. Bind has to come
 * first, because the setters and GetInfo use the pointers it stores, and the owner and the
 * descriptions must outlive the adapter. The plug-in control keeps no link to the adapter: it
 * shares only the parameter description and the two conversion functions.
 */
#include "plugin/rtas/ParamAdapter.h"

#include <cmath>
#include <memory>
#include <optional>

#include "core/CharString.h"
#include "core/NumberText.h"
#include "plugin/ParamValue.h"

namespace OrrinExt::RTASPlugin {

namespace SDK = Orrin::Platform::SDK;

std::int32_t ValueToHost(float value, const IConstParamInfo& info) {
  return SDK::ConvertToHostValue(value, info.GetMin(), info.GetMax());
}

float HostToValue(std::int32_t host, const IConstParamInfo& info) {
  return float(SDK::ConvertFromHostValue(host, info.GetMin(), info.GetMax()));
}

void CRTASParamAdapter::Bind(std::int32_t control, int paramIndex, IRTASControlOwner& owner,
                             const IConstParamsInfo& infos, std::atomic<std::uint32_t>* changes) {
  m_control = control;
  m_paramIndex = paramIndex;
  m_owner = &owner;
  m_infos = &infos;
  m_changes = changes;
}

void CRTASParamAdapter::StoreValue(float value) {
  m_value.store(value, std::memory_order_relaxed);
  // The count goes up after the value is stored. In the reverse order a reader could note the new
  // count with the old value and then miss the change.
  m_valueCount.fetch_add(1, std::memory_order_release);
  if (m_changes)
    m_changes->fetch_add(1, std::memory_order_release);
}

const IConstParamInfo& CRTASParamAdapter::GetInfo() const { return *m_infos->GetAt(m_paramIndex); }

IConstParamInfo& CRTASParamAdapter::GetInfo() {
  // The descriptions belong to the filter; the writable form is the same one.
  return const_cast<IConstParamInfo&>(*m_infos->GetAt(m_paramIndex));
}

bool CRTASParamAdapter::TakeValue(float value, float& taken) const {
  const std::optional<float> limited = Orrin::Audio::Plugin::LimitParamValue(value, GetInfo());
  // The comparison uses the limited value: in a range of 0 to 1 with the current value at 1,
  // setting 3 gives 1 and counts as no change.
  if (!limited || *limited == GetValue())
    return false;
  taken = *limited;
  return true;
}

void CRTASParamAdapter::SetValue(float value) {
  float taken;
  if (!TakeValue(value, taken))
    return;
  // Stored before the owner is called, so a host that echoes the value through UpdateFromHost
  // finds it already current and the echo ends there.
  StoreValue(taken);
  m_owner->SetControlFromPlugIn(m_control, ValueToHost(taken, GetInfo()));
  m_valueChanged.Notify();
}

void CRTASParamAdapter::SetValueWithoutAutomation(float value) {
  float taken;
  if (!TakeValue(value, taken))
    return;
  StoreValue(taken);
  m_owner->UpdateControlValue(m_control, ValueToHost(taken, GetInfo()));
  m_valueChanged.Notify();
}

void CRTASParamAdapter::UpdateFromHost(std::int32_t hostValue) {
  const IConstParamInfo& info = GetInfo();
  // Compared in host units, since converting to an integer and back may alter the float slightly;
  // an echo thus leaves the exact value in place.
  if (ValueToHost(GetValue(), info) == hostValue)
    return;
  StoreValue(HostToValue(hostValue, info));
  m_valueChanged.Notify();
}

void CRTASParamAdapter::Capture() {
  if (m_captured)
    return;
  m_captured = true;
  m_owner->TouchControl(m_control);
  m_captureEvents.Notify();
}

void CRTASParamAdapter::Release() {
  if (!m_captured)
    return;
  m_captured = false;
  m_owner->ReleaseControl(m_control);
  m_releaseEvents.Notify();
}

CRTASPluginControl::CRTASPluginControl(const IConstParamInfo& info, std::int32_t control, bool isOutput)
    : m_info(info), m_control(control), m_isOutput(isOutput) {
  StoreValue(GetDefaultValue());
}

void CRTASPluginControl::GetName(char* buffer, std::int32_t length) const {
  Orrin::Core::CCharString name(m_isOutput ? "OUT:" : "");
  name.Append(m_info.GetName());
  SDK::CopyToBuffer(name.GetString(), buffer, length);
}

std::int32_t CRTASPluginControl::GetNumSteps() const {
  switch (m_info.GetType()) {
  case Orrin::DataModel::Objects::kParamTypeBoolean:
  case Orrin::DataModel::Objects::kParamTypeTrigger:
    return 2;
  case Orrin::DataModel::Objects::kParamTypeInteger:
    // A range of -12 to 12 gives 25 steps. The cap is the largest float below 2^31, as converting
    // a larger one to int32 is undefined.
    return std::int32_t(std::fmin(std::fabs(m_info.GetMax() - m_info.GetMin()) + 1.0f, 2147483520.0f));
  default:
    return -1;
  }
}

std::int32_t CRTASPluginControl::IsContinuous() const {
  switch (m_info.GetType()) {
  case Orrin::DataModel::Objects::kParamTypeBoolean:
  case Orrin::DataModel::Objects::kParamTypeInteger:
  case Orrin::DataModel::Objects::kParamTypeTrigger:
    return 0;
  default:
    return 1;
  }
}

std::int32_t CRTASPluginControl::ConvertTextToValue(const char* text) const {
  double value = 0.0;
  if (!text || !Orrin::Core::ParseNumber(text, value) || std::isnan(value))
    value = 0.0;
  return ValueToHost(float(value), m_info);
}

void CRTASPluginControl::ConvertValueToText(std::int32_t value, char* buffer, std::int32_t length) const {
  char* text = nullptr;
  if (const Orrin::DataModel::Objects::IParamValueToText* converter = m_info.GetValueToText())
    converter->ToText(HostToValue(value, m_info), text);
  // Takes over the array the converter allocated and frees it once the text is copied.
  const std::unique_ptr<char[]> owned(text);
  SDK::CopyToBuffer(text, buffer, length);
}

} // namespace OrrinExt::RTASPlugin
