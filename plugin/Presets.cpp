/*
 * Lists the factory presets of a plug-in instance and applies a chosen one through the owner
 * interface. The collections take their size at construction and bind each entry to the owner and
 * an index. Entries hold no preset values, so these are fetched from the owner on demand. A bank
 * entry passes its key to the owner, which restores the state, while a built-in preset writes the
 * connected parameters itself. The owner must outlive the entries, which keep a plain pointer to
 * it.
 */
#include "plugin/Presets.h"

#include <algorithm>
#include <random>

#include "core/Serialization.h"
#include "plugin/ParamValue.h"

namespace Orrin::Audio::Plugin {

namespace {

constexpr const char* kPresetPrefix = "Preset";

// A draw from [0, 1] of a generator seeded once from the system's entropy, so
// that two loads of one random preset give different values.
float DrawUnit() {
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_real_distribution<float>(0.0f, 1.0f)(generator);
}

} // namespace

bool CProgramNameDeSerializer::DeSerialize(const Serialization::IReadDataStream& stream) {
  char* name = nullptr;
  if (!stream.ReadString("progName", name))
    return false;
  m_name.Attach(name);
  return true;
}

// ---- CAudioPluginXMLPreset ----

CAudioPluginXMLPreset& CAudioPluginXMLPreset::operator=(const CAudioPluginXMLPreset& other) {
  m_owner = other.m_owner;
  m_index = other.m_index;
  // The cached name belongs to the entry bound before; GetName reads the new one on demand.
  m_name.Empty();
  return *this;
}

Core::CCharString CAudioPluginXMLPreset::GetKey() const {
  return Serialization::IndexedKey(kPresetPrefix, m_index);
}

const char* CAudioPluginXMLPreset::GetName() const {
  if (!m_owner)
    return "";
  CProgramNameDeSerializer reader;
  if (m_owner->GetPresetData().ReadObject(GetKey().GetString(), reader))
    m_name = reader.GetName();
  // Points into the member, since the local reader is gone after the return.
  return m_name.GetString();
}

void CAudioPluginXMLPreset::Load() const {
  if (m_owner)
    m_owner->LoadState(m_owner->GetPresetData(), GetKey().GetString());
}

// ---- CAudioPluginLegacyPreset ----

const DSP::ILegacyPreset* CAudioPluginLegacyPreset::GetPreset() const {
  if (!m_owner)
    return nullptr;
  const DSP::ILegacyPresets& presets = m_owner->GetLegacyPresets();
  return m_index >= 0 && m_index < presets.GetCount() ? &presets.GetAt(m_index) : nullptr;
}

const char* CAudioPluginLegacyPreset::GetName() const {
  const DSP::ILegacyPreset* preset = GetPreset();
  const char* name = preset ? preset->GetName() : nullptr;
  return name ? name : "";
}

void CAudioPluginLegacyPreset::Load() const {
  const DSP::ILegacyPreset* preset = GetPreset();
  if (!preset)
    return;
  // A preset was found, so m_owner is not null here.
  if (IInputParams* params = m_owner->GetInputParams(); params && params->GetCount() > 0) {
    SetParamValue(*params->GetAt(0), 0.0f);
    const DSP::IConstParamsValues& values = preset->GetValues();
    // Parameter 0 is Bypass, so value i goes to parameter i + 1. With 5 parameters and 6 values,
    // count is 4: values 0 to 3 reach parameters 1 to 4 and the rest are ignored.
    const int count = std::min(params->GetCount() - 1, values.GetCount());
    for (int i = 0; i < count; ++i) {
      auto& param = *params->GetAt(i + 1);
      const float value = values.GetValue(i);
      if (preset->GetType() == DSP::ILegacyPreset::kValues) {
        SetParamValue(param, value);
      } else if (preset->GetType() == DSP::ILegacyPreset::kRandomMask && value != 0.0f) {
        const float min = param.GetInfo().GetMin();
        const float max = param.GetInfo().GetMax();
        // For a range of -20 to 20, a draw of 0.25 gives -10.
        SetParamValue(param, min + DrawUnit() * (max - min));
      }
    }
  }
  // Runs even when no parameters are connected.
  m_owner->SetProgramName(GetName());
}

// ---- Collections ----

CAudioPluginXMLPresets::CAudioPluginXMLPresets(IPresetsOwner& owner) {
  int count = 0;
  if (!owner.GetPresetData().ReadInt("PresetCount", count) || !Serialization::IsAcceptableCount(count))
    count = 0;
  GetVector().SetCount(count, true);
  for (int i = 0; i < count; ++i)
    GetVector()[i].Bind(&owner, i);
}

CAudioPluginLegacyPresets::CAudioPluginLegacyPresets(IPresetsOwner& owner) {
  const int count = owner.GetLegacyPresets().GetCount();
  GetVector().SetCount(count, true);
  for (int i = 0; i < count; ++i)
    GetVector()[i].Bind(&owner, i);
}

} // namespace Orrin::Audio::Plugin
