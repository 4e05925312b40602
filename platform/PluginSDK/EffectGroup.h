#pragma once
// The plug-in side of a process group and its effect types. A plug-in derives
// its group from CEffectGroupMIDI, fills the manufacturer and the names at
// construction and builds its effect types in CreateEffectTypes, which the
// host triggers through Initialize.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/PluginSDK/EffectProcess.h"
#include "platform/PluginSDK/PlugInInterfaces.h"

namespace Orrin::Platform::SDK {

// Makes a new instance, or returns null.
using TCreateProcessProc = CEffectProcess* (*)();

class CEffectTypeRTAS : public IPlugInEffectType {
public:
  CEffectTypeRTAS(std::int32_t typeNumber, TFourCC plugInID);
  CEffectTypeRTAS(const CEffectTypeRTAS&) = delete;
  CEffectTypeRTAS& operator=(const CEffectTypeRTAS&) = delete;

  void DefineTypeNames(const char* names) { m_names = names ? names : ""; }
  void SetTypeAttribute(std::int32_t attribute) { m_attribute = attribute; }
  void AddGestalt(std::int32_t selector) { m_capabilities.push_back(selector); }
  // The channel-format codes of both sides (kNoStemFormat for none).
  void DefineStemFormats(std::int32_t inputFormat, std::int32_t outputFormat);
  void SetInputChannels(std::int32_t channels) { m_inputChannels = channels; }
  void SetOutputChannels(std::int32_t channels) { m_outputChannels = channels; }
  void SetCreateProcessProc(TCreateProcessProc procedure) { m_createProcess = procedure; }

  // IPlugInEffectType
  std::int32_t GetTypeNumber() const override { return m_typeNumber; }
  TFourCC GetPlugInID() const override { return m_plugInID; }
  const char* GetNames() const override { return m_names.c_str(); }
  std::int32_t GetInputFormat() const override { return m_inputFormat; }
  std::int32_t GetOutputFormat() const override { return m_outputFormat; }
  std::int32_t GetInputChannels() const override { return m_inputChannels; }
  std::int32_t GetOutputChannels() const override { return m_outputChannels; }
  std::int32_t GetTypeAttribute() const override { return m_attribute; }
  bool HasCapability(std::int32_t selector) const override;
  // The creation procedure's instance, connected with the type's channel
  // counts, its controls built and initialised; deleted again when a step fails.
  TErr CreateProcess(IPlugInHost& host, std::int32_t sampleRate, IPlugInProcess*& process) override;

private:
  std::int32_t m_typeNumber;
  TFourCC m_plugInID;
  std::string m_names;
  std::int32_t m_attribute = 0;
  std::vector<std::int32_t> m_capabilities;
  std::int32_t m_inputFormat = kNoStemFormat;
  std::int32_t m_outputFormat = kNoStemFormat;
  std::int32_t m_inputChannels = 0;
  std::int32_t m_outputChannels = 0;
  TCreateProcessProc m_createProcess = nullptr;
};

class CEffectGroupMIDI : public IPlugInGroup {
public:
  CEffectGroupMIDI() = default;
  CEffectGroupMIDI(const CEffectGroupMIDI&) = delete;
  CEffectGroupMIDI& operator=(const CEffectGroupMIDI&) = delete;
  ~CEffectGroupMIDI() override;

  // IPlugInGroup
  // Builds the effect types once (CreateEffectTypes).
  TErr Initialize() override;
  const char* GetManufacturerName() const override { return m_manufacturerName.c_str(); }
  TFourCC GetManufacturerID() const override { return m_manufacturerID; }
  const char* GetNames() const override { return m_names.c_str(); }
  std::int32_t GetEffectTypeCount() const override { return std::int32_t(m_types.size()); }
  IPlugInEffectType* GetEffectType(std::int32_t index) override;

  std::int32_t GetGroupFlags() const { return m_groupFlags; }

protected:
  // Builds and adds the effect types.
  virtual void CreateEffectTypes() = 0;

  void DefineManufacturerNamesAndID(const char* names, TFourCC id);
  void DefineGroupNames(const char* names) { m_names = names ? names : ""; }
  void SetGroupFlags(std::int32_t flags) { m_groupFlags = flags; }
  // Takes ownership.
  void AddEffectType(std::unique_ptr<CEffectTypeRTAS> type);

private:
  std::string m_manufacturerName;
  TFourCC m_manufacturerID = 0;
  std::string m_names;
  std::int32_t m_groupFlags = 0;
  bool m_initialized = false;
  std::vector<std::unique_ptr<CEffectTypeRTAS>> m_types;
};

} // namespace Orrin::Platform::SDK
