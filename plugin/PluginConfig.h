#pragma once
// The process-wide configuration of the plug-in: its file paths and its global
// settings, shared by every instance of the process.

#include <cstdio>

#include "core/Lock.h"
#include "core/TextEncoding.h"
#include "core/MessageLog.h"
#include "plugin/DataPath.h"
#include "plugin/DefaultSettings.h"

namespace Orrin::Audio::Plugin {

// What an instance needs of the process-wide configuration.
class IAudioPluginStaticSettings {
public:
  // Sizes the global settings lists for the parameters and loads the global
  // settings file, the first time only: the first instance's parameters size
  // the lists for the whole process.
  virtual void Initialize(const IConstParamsInfo& inputs, const IConstParamsInfo& outputs) = 0;
  virtual CAudioPluginDefaultSettings& GetDefaultSettings() = 0;
  virtual const IAudioPluginDataPath& GetDataPath() const = 0;
  // What happened when Initialize loaded the global settings file.
  virtual const CoreUtilities::CMemMessageLog& GetLoadMessages() const = 0;
  virtual ~IAudioPluginStaticSettings() = default;
};

// The configuration over paths of type Paths, built from the data folder and
// the user folder.
template <class Paths>
class TAudioPluginConfig : public virtual IAudioPluginStaticSettings {
public:
  TAudioPluginConfig(const char* dataFolder, const char* userFolder)
      : m_paths(dataFolder, userFolder), m_settings(m_paths, dataFolder) {}
  TAudioPluginConfig(const TAudioPluginConfig&) = delete;
  TAudioPluginConfig& operator=(const TAudioPluginConfig&) = delete;

  void Initialize(const IConstParamsInfo& inputs, const IConstParamsInfo& outputs) override {
    Core::CAutoLock guard(m_lock);
    if (m_initialized)
      return;
    m_settings.SetParamInfos(inputs, outputs);
    m_settings.Load(&m_loadMessages);
    m_initialized = true;
    // Once per process, where a host keeps its plug-ins' diagnostics: why the
    // defaults are in use and whether the settings are kept.
    for (int i = 0; i < m_loadMessages.GetCount(); ++i) {
      const CoreUtilities::CMessage& message = m_loadMessages.GetMessage(i);
      if (message.type == Core::IMessageLog::kWarning)
        std::fprintf(stderr, "plug-in: %s\n", Core::EscapeControlBytes(message.text.GetString()).c_str());
    }
  }
  CAudioPluginDefaultSettings& GetDefaultSettings() override { return m_settings; }
  const IAudioPluginDataPath& GetDataPath() const override { return m_paths; }
  const CoreUtilities::CMemMessageLog& GetLoadMessages() const override { return m_loadMessages; }

private:
  System::CCriticalSection m_lock;
  CoreUtilities::CMemMessageLog m_loadMessages;
  bool m_initialized = false;
  Paths m_paths;
  CAudioPluginDefaultSettings m_settings;
};

// The configuration of the plug-in module: its data folder beside the module
// and its user folder, built on first use and destroyed at unload.
IAudioPluginStaticSettings& GetPluginConfig();

} // namespace Orrin::Audio::Plugin
