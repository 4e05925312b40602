/*
 * Builds the paths of the plug-in's files from the path of its own module and from the user's
 * configuration folder. GetDataFolderPathOf derives the read-only folder from the module's name,
 * MakeUserFolder makes the writable one, and CAudioPluginDllFilePaths joins fixed names to both.
 * An empty folder is passed on as empty, so a missing base gives empty paths instead of relative
 * ones.
 */
#include "plugin/gui/PluginFolders.h"

#include <initializer_list>

#include "core/ModuleFolders.h"

namespace Orrin::Audio::Plugin {

namespace {

constexpr const char* kMakerFolder = "Halvard Audio";

// folder joined with the components; empty for an empty folder.
Core::CCharString Join(const char* folder, std::initializer_list<const char*> components) {
  Core::CCharString path(folder);
  if (path.GetLength() == 0)
    return path;
  for (const char* component : components)
    path.AppendPathComponent(component);
  return path;
}

// The file name of the module path without its last extension.
Core::CCharString GetModuleTitle(const char* modulePath) {
  const Core::CCharString path(modulePath);
  Core::CCharString title;
  title.Attach(path.GetFileTitle().release());
  return title;
}

} // namespace

Core::CCharString GetDataFolderPathOf(const char* modulePath) {
  const Core::CCharString path(modulePath);
  if (path.GetLength() == 0)
    return path;
  Core::CCharString folder;
  folder.Attach(path.GetDirectory().release());
  Core::CCharString title = GetModuleTitle(modulePath);
  title.Append(" data");
  // Append puts in no separator, so the directory must still end in '/': "/p/" and "N data" give
  // "/p/N data".
  folder.Append(title.GetString());
  return folder;
}

Core::CCharString GetDataFolderPath() {
  return GetDataFolderPathOf(System::CModuleInfo::GetCurrentModule().GetPath());
}

Core::CCharString MakeUserFolder(const char* base, const char* name) {
  if (!base || !*base || !name || !*name)
    return Core::CCharString();
  Core::CCharString path = Join(base, {kMakerFolder, name});
  System::CreateFolder(path.GetString());
  return path;
}

Core::CCharString GetUserFolderPath() {
  Core::CCharString base;
  System::GetUserAppDataFolder(base);
  // The title is a temporary that lives until the call returns, so its pointer stays valid
  // throughout. When no configuration folder is known, base is empty and nothing is created.
  return MakeUserFolder(base.GetString(),
                        GetModuleTitle(System::CModuleInfo::GetCurrentModule().GetPath()).GetString());
}

CAudioPluginDllFilePaths::CAudioPluginDllFilePaths()
    : CAudioPluginDllFilePaths(GetDataFolderPath().GetString(), GetUserFolderPath().GetString()) {}

CAudioPluginDllFilePaths::CAudioPluginDllFilePaths(const char* dataFolder, const char* userFolder) {
  // With the data folder "/p/N data" this becomes "/p/N data/Model/model.model".
  m_modelFile = Join(dataFolder, {"Model", "model.model"});
  m_sharedModelFile = Join(dataFolder, {"Model", "shared.model"});
  m_manualFile = Join(dataFolder, {"manual.pdf"});
  m_globalSettingsFile = Join(userFolder, {"global.pref"});
  m_defaultSkinFile = Join(dataFolder, {"Skins", "default.xml"});
  m_factoryPresetsFile = Join(dataFolder, {"Presets", "factory.presets"});
  m_legalFolder = Join(dataFolder, {"Legal"});
}

} // namespace Orrin::Audio::Plugin
