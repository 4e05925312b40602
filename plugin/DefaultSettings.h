#pragma once
// The global settings that every plug-in instance of the process shares: the
// skin to open, the default MIDI controller mappings of the input and output
// parameters, the default automation switches and the output refresh rate.
// They are stored in the user's file "global.pref" (root "GlobalSettings",
// version 3). Instances copy the lists into their own MIDI controller and
// follow the change events; the settings dialog edits them and saves them.

#include "core/Collections.h"
#include "core/CharString.h"
#include "core/DataStream.h"
#include "core/Events.h"
#include "core/Lock.h"
#include "core/MessageLog.h"
#include "datamodel/ParamInfo.h"
#include "plugin/DataPath.h"
#include "plugin/gui/MIDISettings.h"

namespace Orrin::Audio::Plugin {

using IConstParamsInfo = Containers::IConstVector<DataModel::Objects::IConstParamInfo>;

class IAudioPluginDefaultSettings {
public:
  // Resets everything to the factory defaults, then reads the global settings
  // file over them. True when the file was read and every entry of it was
  // found and valid. A missing, unreadable or partly invalid file leaves the
  // defaults in place of what could not be taken, and the log (when given)
  // says what happened. Raises no event.
  virtual bool Load(Core::IMessageLog* log) = 0;
  // Writes the global settings file, making its folder when it is missing;
  // false when it could not be written, with errno set (0 when the settings
  // could not be put whole into the document; the file then stays as it was).
  virtual bool Save() = 0;

  // The skin file, an absolute path ("" for none). Setting raises no event.
  virtual void SetSkinFile(const char* path) = 0;
  virtual Core::CCharString GetSkinFile() const = 0;
  // The factory skin.
  virtual Core::CCharString GetDefaultSkinFile() const = 0;

  // Each setter copies the list in, element by element up to the smaller
  // count, and raises the list's event on the calling thread; each getter
  // copies the list into the caller's list the same way.
  virtual void SetInputCCSettings(const IConstMIDICCSettings& settings) = 0;
  virtual void SetOutputCCSettings(const IConstMIDICCSettings& settings) = 0;
  virtual void SetOutputAutomationSettings(const IConstAutomationSettings& settings) = 0;
  virtual void GetInputCCSettings(IMIDICCSettings& settings) const = 0;
  virtual void GetOutputCCSettings(IMIDICCSettings& settings) const = 0;
  virtual void GetOutputAutomationSettings(IAutomationSettings& settings) const = 0;

  // Refreshes per second of the instances' outputs. A rate that is not
  // finite or lies outside 1 to 500 is ignored; a change raises the
  // refresh-rate event.
  virtual void SetOutputRefreshRate(double rate) = 0;
  virtual double GetOutputRefreshRate() const = 0;
  virtual double GetDefaultOutputRefreshRate() const = 0;

  // Fill the first entries of a list (as many as there are parameters) with
  // the factory defaults: every mapping disabled, with the parameter's range;
  // the output mappings on channel 1 from controller 1 upwards (controller 127
  // is followed by channel 2 controller 0, channel 16 by channel 1 again);
  // the input mappings on any channel with controller i for parameter i, or,
  // with more than 128 input parameters, as the outputs but from controller 0.
  // Every automation switch off.
  virtual void InitInputCCSettings(IMIDICCSettings& settings) const = 0;
  virtual void InitOutputCCSettings(IMIDICCSettings& settings) const = 0;
  virtual void InitOutputAutomationSettings(IAutomationSettings& settings) const = 0;

  virtual Core::IEventProvider& GetInputCCSettingsEventProvider() = 0;
  virtual Core::IEventProvider& GetOutputCCSettingsEventProvider() = 0;
  virtual Core::IEventProvider& GetOutputAutomationSettingsEventProvider() = 0;
  virtual Core::IEventProvider& GetOutputRefreshRateEventProvider() = 0;
  virtual ~IAudioPluginDefaultSettings() = default;
};

// The global settings over the plug-in's paths. The lists are empty until
// SetParamInfos sizes them. Each list and the skin file have a lock of their
// own; the events are raised with the list's lock held, and listeners may read
// the list back on the same thread.
class CAudioPluginDefaultSettings : public virtual IAudioPluginDefaultSettings,
                                    public virtual Serialization::ITypeSerializable {
public:
  static constexpr char TypeId[] = "{E3E4C470-BBE8-4383-BC84-49C4C2313F9E}";
  static constexpr int kVersion = 3;

  // The paths (not owned) name the settings file and the factory skin; stored
  // skin paths below dataFolder are written relative to it.
  CAudioPluginDefaultSettings(const IAudioPluginDataPath& paths, const char* dataFolder);
  CAudioPluginDefaultSettings(const CAudioPluginDefaultSettings&) = delete;
  CAudioPluginDefaultSettings& operator=(const CAudioPluginDefaultSettings&) = delete;

  const char* GetTypeId() const override { return TypeId; }
  // The rate that Load and older files fall back to; no event.
  void SetDefaultOutputRefreshRate(double rate);
  // Copies the descriptions, sizes the three lists to them and fills them
  // with the factory defaults.
  void SetParamInfos(const IConstParamsInfo& inputs, const IConstParamsInfo& outputs);

  bool Load(Core::IMessageLog* log) override;
  bool Save() override;
  void SetSkinFile(const char* path) override;
  Core::CCharString GetSkinFile() const override;
  Core::CCharString GetDefaultSkinFile() const override {
    return Core::CCharString(m_paths.GetDefaultSkinFile());
  }
  void SetInputCCSettings(const IConstMIDICCSettings& settings) override;
  void SetOutputCCSettings(const IConstMIDICCSettings& settings) override;
  void SetOutputAutomationSettings(const IConstAutomationSettings& settings) override;
  void GetInputCCSettings(IMIDICCSettings& settings) const override;
  void GetOutputCCSettings(IMIDICCSettings& settings) const override;
  void GetOutputAutomationSettings(IAutomationSettings& settings) const override;
  void SetOutputRefreshRate(double rate) override;
  double GetOutputRefreshRate() const override { return m_outputRefreshRate.load(std::memory_order_relaxed); }
  double GetDefaultOutputRefreshRate() const override {
    return m_defaultOutputRefreshRate.load(std::memory_order_relaxed);
  }
  void InitInputCCSettings(IMIDICCSettings& settings) const override;
  void InitOutputCCSettings(IMIDICCSettings& settings) const override;
  void InitOutputAutomationSettings(IAutomationSettings& settings) const override;
  Core::IEventProvider& GetInputCCSettingsEventProvider() override { return m_inputCCEvent; }
  Core::IEventProvider& GetOutputCCSettingsEventProvider() override { return m_outputCCEvent; }
  Core::IEventProvider& GetOutputAutomationSettingsEventProvider() override { return m_automationEvent; }
  Core::IEventProvider& GetOutputRefreshRateEventProvider() override { return m_refreshRateEvent; }

  // The settings file's content: "version", "skinFile" (relative to the data
  // folder when it lies below it, with '/'), "inputCCSettings",
  // "outputCCSettings", "outputAutomationSettings" (each an "itemCount" and
  // one object "item<i>" per entry) and "outputRefreshRate".
  bool Serialize(Serialization::IWriteDataStream& stream) const override;
  // Reads what is present and valid, without events: list entries in place
  // (the lists keep their counts), mapping ranges brought within their
  // parameters' ranges, a refresh rate only when it is usable. Files of
  // version 1 and older keep the factory automation switches, files before
  // version 3 the default refresh rate. True when everything was read and
  // valid.
  bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
  using CParamInfos =
      CoreUtilities::TDynamicCollection<DataModel::Objects::CParamInfo, DataModel::Objects::IConstParamInfo>;

  // Factory defaults of every field, under the locks.
  void Reset();

  const IAudioPluginDataPath& m_paths;
  const Core::CCharString m_dataFolder;

  CMIDICCSettings m_inputCCSettings;
  CMIDICCSettings m_outputCCSettings;
  CAutomationSettings m_automationSettings;
  Core::CCharString m_skinFile;

  System::CMTEventProvider m_inputCCEvent;
  System::CMTEventProvider m_outputCCEvent;
  System::CMTEventProvider m_automationEvent;
  System::CMTEventProvider m_refreshRateEvent;

  CParamInfos m_inputInfos;
  CParamInfos m_outputInfos;

  mutable System::CCriticalSection m_inputCCLock;
  mutable System::CCriticalSection m_outputCCLock;
  mutable System::CCriticalSection m_automationLock;
  mutable System::CCriticalSection m_skinFileLock;

  std::atomic<double> m_outputRefreshRate;
  std::atomic<double> m_defaultOutputRefreshRate;
};

} // namespace Orrin::Audio::Plugin
