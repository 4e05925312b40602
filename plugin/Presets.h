#pragma once
// The factory presets of a plug-in instance: named entries that restore a
// plug-in state. They come from the factory preset bank (an XML file whose
// entry "Preset<i>" holds a complete plug-in state, "PresetCount" of them) or,
// when there is no bank, from the presets built into the filter.

#include "core/CharString.h"
#include "core/Collections.h"
#include "core/DataStream.h"
#include "dsp/LegacyPresets.h"
#include "plugin/gui/GUIConnections.h"

namespace Orrin::Audio::Plugin {

class IPreset {
public:
  // Never null; "" when unknown.
  virtual const char* GetName() const = 0;
  // Applies the preset to the instance.
  virtual void Load() const = 0;
  virtual ~IPreset() = default;
};

// What the presets need of their instance.
class IPresetsOwner {
public:
  // The factory preset bank as read from its file.
  virtual const Serialization::IReadDataStream& GetPresetData() const = 0;
  // Restores the whole plug-in state from the object `key` of the source;
  // nothing when there is no such object.
  virtual void LoadState(const Serialization::IReadDataStream& source, const char* key) = 0;
  virtual const DSP::ILegacyPresets& GetLegacyPresets() const = 0;
  // The instance's input parameters, Bypass first; null when not connected.
  virtual IInputParams* GetInputParams() const = 0;
  virtual void SetProgramName(const char* name) = 0;
  virtual ~IPresetsOwner() = default;
};

// Reads only the program name "progName" of a plug-in state.
class CProgramNameDeSerializer : public virtual Serialization::IDeSerialize {
public:
  // True when the name was found.
  bool DeSerialize(const Serialization::IReadDataStream& stream) override;
  const char* GetName() const { return m_name.GetString(); }

private:
  Core::CCharString m_name;
};

// Entry `index` of the bank.
class CAudioPluginXMLPreset : public virtual IPreset {
public:
  CAudioPluginXMLPreset() = default;
  CAudioPluginXMLPreset(const CAudioPluginXMLPreset& other)
      : m_owner(other.m_owner), m_index(other.m_index) {}
  CAudioPluginXMLPreset& operator=(const CAudioPluginXMLPreset& other);

  void Bind(IPresetsOwner* owner, int index) {
    m_owner = owner;
    m_index = index;
  }

  // The entry's "progName" ("" without one); when the entry cannot be read,
  // the name read last time.
  const char* GetName() const override;
  // Restores the plug-in state from the entry; nothing when it is absent.
  void Load() const override;

private:
  Core::CCharString GetKey() const;

  IPresetsOwner* m_owner = nullptr;
  int m_index = 0;
  mutable Core::CCharString m_name;
};

// Preset `index` built into the filter.
class CAudioPluginLegacyPreset : public virtual IPreset {
public:
  void Bind(IPresetsOwner* owner, int index) {
    m_owner = owner;
    m_index = index;
  }

  const char* GetName() const override;
  // Bypass off, then the preset's values (limited to each parameter's range);
  // a random-mask preset gives each parameter whose mask value is not 0 a
  // random value in its range. Then the program name becomes the preset's.
  void Load() const override;

private:
  // The filter's preset, or null for an index beyond them.
  const DSP::ILegacyPreset* GetPreset() const;

  IPresetsOwner* m_owner = nullptr;
  int m_index = 0;
};

// The presets of the owner's bank: "PresetCount" entries (none for a count
// that is negative or too large).
class CAudioPluginXMLPresets : public CoreUtilities::TDynamicCollection<CAudioPluginXMLPreset, IPreset> {
public:
  explicit CAudioPluginXMLPresets(IPresetsOwner& owner);
};

// The presets built into the owner's filter.
class CAudioPluginLegacyPresets
    : public CoreUtilities::TDynamicCollection<CAudioPluginLegacyPreset, IPreset> {
public:
  explicit CAudioPluginLegacyPresets(IPresetsOwner& owner);
};

} // namespace Orrin::Audio::Plugin
