#pragma once
// The names of every file the plug-in core reads or writes: its model files,
// the global settings, the factory skin and presets, the manual and the folder
// of legal documents. They are fixed for the life of the process.

#include "core/CharString.h"

namespace Orrin::Audio::Plugin {

// Each path is owned by the path object; "" when it is unknown. Callers test
// for "" and check that a file exists before they use it.
class IAudioPluginDataPath {
public:
  virtual const char* GetModelFile() const = 0;
  virtual const char* GetSharedModelFile() const = 0;
  virtual const char* GetManualFile() const = 0;
  virtual const char* GetGlobalSettingsFile() const = 0;
  virtual const char* GetDefaultSkinFile() const = 0;
  virtual const char* GetFactoryPresetsFile() const = 0;
  virtual const char* GetLegalFolder() const = 0;
  virtual ~IAudioPluginDataPath() = default;
};

// The seven paths as strings, empty until a derived class fills them.
class CAudioPluginFilePathsBase : public virtual IAudioPluginDataPath {
public:
  const char* GetModelFile() const override { return m_modelFile.GetString(); }
  const char* GetSharedModelFile() const override { return m_sharedModelFile.GetString(); }
  const char* GetManualFile() const override { return m_manualFile.GetString(); }
  const char* GetGlobalSettingsFile() const override { return m_globalSettingsFile.GetString(); }
  const char* GetDefaultSkinFile() const override { return m_defaultSkinFile.GetString(); }
  const char* GetFactoryPresetsFile() const override { return m_factoryPresetsFile.GetString(); }
  const char* GetLegalFolder() const override { return m_legalFolder.GetString(); }

protected:
  Core::CCharString m_modelFile;
  Core::CCharString m_sharedModelFile;
  Core::CCharString m_manualFile;
  Core::CCharString m_globalSettingsFile;
  Core::CCharString m_defaultSkinFile;
  Core::CCharString m_factoryPresetsFile;
  Core::CCharString m_legalFolder;
};

} // namespace Orrin::Audio::Plugin
