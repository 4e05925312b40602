/*
 * Holds, stores and restores the settings that tie MIDI controllers and automation to parameters,
 * one object per parameter in lists matched by index. The scalar fields of a MIDI setting are
 * separate relaxed atomics, so each is read and written whole but a group of them is not one
 * consistent unit. Restoring accepts partial records: usable fields are applied and the result
 * tells whether everything was present and valid. Ranges are only checked for being finite when
 * read, and are brought inside the parameters' bounds by a separate pass over the list.
 */
#include "plugin/gui/MIDISettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>

namespace Orrin::Audio::Plugin {

namespace {

constexpr int kRecordVersion = 1;

// The stored names of the curves, by curve value.
constexpr const char* kCurveNames[] = {"Log3", "Log2",   "Log1", "Log0", "Square Root", "Log", "Linear",
                                       "Exp",  "Square", "Exp0", "Exp1", "Exp2",        "Exp3"};

// The curve stored under the name; false for a name outside the table.
bool FindCurve(const char* name, EParamValueCurve& curve) {
  // The position in the table is the enum value, so the names must stay in enum order. "Linear" at
  // index 6 becomes curve value 6.
  for (int i = 0; i < static_cast<int>(std::size(kCurveNames)); ++i) {
    if (std::strcmp(kCurveNames[i], name) == 0) {
      curve = static_cast<EParamValueCurve>(i);
      return true;
    }
  }
  return false;
}

// Reads an integer and brings it into [0, max]; false when it was absent or
// out of range.
bool ReadLimitedInt(const Serialization::IReadDataStream& stream, const char* name, int max, int& value) {
  int read = 0;
  if (!stream.ReadInt(name, read))
    return false;
  // An out-of-range number is still used after clamping, but reported: with max 127, a stored 200
  // gives 127 and false.
  value = std::clamp(read, 0, max);
  return value == read;
}

// Reads a float that must be finite; false when it was absent or refused.
bool ReadFiniteFloat(const Serialization::IReadDataStream& stream, const char* name, float& value) {
  float read = 0.0f;
  // On refusal the caller's value stays untouched, so a NaN in a record cannot replace a usable
  // bound.
  if (!stream.ReadFloat(name, read) || !std::isfinite(read))
    return false;
  value = read;
  return true;
}

// Value limited to [low, high] of a parameter whose bounds may come in either
// order; a value that is not finite becomes `fallback`.
float LimitToRange(float value, float low, float high, float fallback) {
  // Checked first because clamping would let a NaN through.
  if (!std::isfinite(value))
    return fallback;
  // std::clamp needs its lower bound first. With bounds 1 and 0, a value of 1.5 becomes 1.
  return std::clamp(value, std::min(low, high), std::max(low, high));
}

} // namespace

// ---- CMIDICCSetting ----

void CMIDICCSetting::Assign(const IMIDICCSetting& other) {
  // Copies the fields without raising either event, unlike SetEnabled and DeSerialize.
  m_channel.store(other.GetChannel(), std::memory_order_relaxed);
  m_number.store(other.GetNumber(), std::memory_order_relaxed);
  m_enabled.store(other.IsEnabled(), std::memory_order_relaxed);
  m_min.store(other.GetMin(), std::memory_order_relaxed);
  m_max.store(other.GetMax(), std::memory_order_relaxed);
  m_curve.store(other.GetCurve(), std::memory_order_relaxed);
}

bool CMIDICCSetting::operator==(const IMIDICCSetting& other) const {
  return GetMax() == other.GetMax() && IsEnabled() == other.IsEnabled() && GetNumber() == other.GetNumber() &&
         GetChannel() == other.GetChannel() && GetMin() == other.GetMin() && GetCurve() == other.GetCurve();
}

void CMIDICCSetting::SetEnabled(bool enabled) {
  if (IsEnabled() == enabled)
    return;
  // The new value is stored before the events, so a listener that reads the setting back sees it.
  // The unchanged case has already returned, so setting the same state twice notifies once.
  m_enabled.store(enabled, std::memory_order_relaxed);
  m_enabledEvents.Notify();
  m_changedEvents.Notify();
}

const char* CMIDICCSetting::GetCurveName(EParamValueCurve curve) {
  const int index = static_cast<int>(curve);
  return index >= 0 && index < static_cast<int>(std::size(kCurveNames)) ? kCurveNames[index] : nullptr;
}

bool CMIDICCSetting::Serialize(Serialization::IWriteDataStream& stream) const {
  bool result = stream.WriteInt("channel", GetChannel());
  // The earlier result stands on the right of &&, so a failed write does not stop the later fields
  // from being written.
  result = stream.WriteInt("version", kRecordVersion) && result;
  result = stream.WriteInt("number", GetNumber()) && result;
  result = stream.WriteBool("enabled", IsEnabled()) && result;
  const char* curveName = GetCurveName(GetCurve());
  // A curve outside the table has no name; its entry is then left out and the result is false.
  result = curveName && stream.WriteString("curve", curveName) && result;
  result = stream.WriteFloat("min", GetMin()) && result;
  result = stream.WriteFloat("max", GetMax()) && result;
  return result;
}

bool CMIDICCSetting::DeSerialize(const Serialization::IReadDataStream& stream) {
  // A copy of the old values, needed below to decide which events to raise.
  const CMIDICCSetting before(*this);

  int version = 0;
  // Only the presence of the version matters here; its value does not change how the record is
  // read.
  bool result = stream.ReadInt("version", version);
  // The current value is the starting point, so a field absent from the record keeps what it had.
  int channel = GetChannel();
  result = ReadLimitedInt(stream, "channel", kMaxChannel, channel) && result;
  int number = GetNumber();
  result = ReadLimitedInt(stream, "number", kMaxNumber, number) && result;
  bool enabled = IsEnabled();
  result = stream.ReadBool("enabled", enabled) && result;

  // Unlike the other fields, a missing or unknown curve does not keep the current one but becomes
  // Linear.
  EParamValueCurve curve = EParamValueCurve::Linear;
  char* name = nullptr;
  if (stream.ReadString("curve", name)) {
    // The string read is an array this function must free, whether or not the name is known.
    const std::unique_ptr<char[]> held(name);
    result = FindCurve(held.get(), curve) && result;
  } else {
    result = false;
  }
  float min = GetMin();
  result = ReadFiniteFloat(stream, "min", min) && result;
  float max = GetMax();
  result = ReadFiniteFloat(stream, "max", max) && result;

  // Everything is stored before any event is raised, so listeners do not meet a half-restored
  // setting. However many fields changed, each event is raised at most once.
  m_channel.store(channel, std::memory_order_relaxed);
  m_number.store(number, std::memory_order_relaxed);
  m_enabled.store(enabled, std::memory_order_relaxed);
  m_curve.store(curve, std::memory_order_relaxed);
  m_min.store(min, std::memory_order_relaxed);
  m_max.store(max, std::memory_order_relaxed);

  if (enabled != before.IsEnabled())
    m_enabledEvents.Notify();
  if (!(*this == before))
    m_changedEvents.Notify();
  return result;
}

// ---- CAutomationSetting ----

void CAutomationSetting::SetEnabled(bool enabled) {
  if (IsEnabled() == enabled)
    return;
  m_enabled.store(enabled, std::memory_order_relaxed);
  m_enabledEvents.Notify();
  m_changedEvents.Notify();
}

bool CAutomationSetting::Serialize(Serialization::IWriteDataStream& stream) const {
  const bool result = stream.WriteInt("version", kRecordVersion);
  return stream.WriteBool("enabled", IsEnabled()) && result;
}

bool CAutomationSetting::DeSerialize(const Serialization::IReadDataStream& stream) {
  int version = 0;
  const bool versionRead = stream.ReadInt("version", version);
  // Without a stored flag this stays the current state, and SetEnabled below then does nothing and
  // raises no event.
  bool enabled = IsEnabled();
  const bool enabledRead = stream.ReadBool("enabled", enabled);
  SetEnabled(enabled);
  return versionRead && enabledRead;
}

// ---- Lists ----

void CopyMIDICCSettings(const IConstMIDICCSettings& source, IMIDICCSettings& destination) {
  // The shorter list sets the count, so with 8 sources and 5 destinations the last 3 sources are
  // ignored. Surplus destination settings stay as they are.
  const int count = std::min(source.GetCount(), destination.GetCount());
  for (int i = 0; i < count; ++i) {
    const IMIDICCSetting& from = *source.GetAt(i);
    IMIDICCSetting& to = *destination.GetAt(i);
    to.SetChannel(from.GetChannel());
    to.SetEnabled(from.IsEnabled());
    to.SetNumber(from.GetNumber());
    to.SetCurve(from.GetCurve());
    to.SetMax(from.GetMax());
    to.SetMin(from.GetMin());
  }
}

void CopyAutomationSettings(const IConstAutomationSettings& source, IAutomationSettings& destination) {
  const int count = std::min(source.GetCount(), destination.GetCount());
  for (int i = 0; i < count; ++i)
    destination.GetAt(i)->SetEnabled(source.GetAt(i)->IsEnabled());
}

bool LimitMIDICCSettingsToParams(
    IMIDICCSettings& settings, const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& params) {
  bool withinRange = true;
  const int count = std::min(settings.GetCount(), params.GetCount());
  for (int i = 0; i < count; ++i) {
    IMIDICCSetting& setting = *settings.GetAt(i);
    const DataModel::Objects::IConstParamInfo& param = *params.GetAt(i);
    // A bound that is not finite falls back to the parameter's own bound at the same end.
    const float min = LimitToRange(setting.GetMin(), param.GetMin(), param.GetMax(), param.GetMin());
    const float max = LimitToRange(setting.GetMax(), param.GetMin(), param.GetMax(), param.GetMax());
    // Compared before the setters overwrite the old values. For a parameter from 0 to 1, a minimum
    // of -0.5 becomes 0 and makes the result false; a NaN does too, as it equals nothing. Once
    // false, the result stays false, but the remaining settings are still limited.
    withinRange = withinRange && min == setting.GetMin() && max == setting.GetMax();
    setting.SetMax(max);
    setting.SetMin(min);
  }
  return withinRange;
}

bool RegisterPluginSettingsClasses(Runtime::CObjectsFactory& registry) {
  return Runtime::RegisterFactory<CMIDICCSetting>(registry);
}

} // namespace Orrin::Audio::Plugin
