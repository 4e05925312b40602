#pragma once
// Where the plug-in finds its files. Read-only files lie in a data folder
// beside the plug-in's own module: for a module D/N.E it is D/N data, holding
// Model/model.model, Model/shared.model, manual.pdf, Skins/default.xml,
// Presets/factory.presets and Legal. Writable settings lie in a user folder:
// the user's configuration folder, then the maker's folder "Halvard Audio",
// then N.

#include "core/CharString.h"
#include "plugin/DataPath.h"

namespace Orrin::Audio::Plugin {

// The data folder of the module at modulePath (without a trailing '/'): its
// folder, then its file name without the last extension followed by " data".
// Empty for an empty path.
Core::CCharString GetDataFolderPathOf(const char* modulePath);

// The data folder of the module that contains the plug-in's code.
Core::CCharString GetDataFolderPath();

// base, then "Halvard Audio", then name, each level created when missing.
// Empty, creating nothing, when base or name is empty: settings are never
// written relative to the working folder.
Core::CCharString MakeUserFolder(const char* base, const char* name);

// The user folder of the module that contains the plug-in's code, created
// when missing; empty when the user's configuration folder is unknown.
Core::CCharString GetUserFolderPath();

// The seven paths of the plug-in: in the data folder and, for the global
// settings file "global.pref", in the user folder. With an empty folder its
// paths stay empty.
class CAudioPluginDllFilePaths : public CAudioPluginFilePathsBase {
public:
  // The folders of the module that contains the plug-in's code; the user
  // folder is created when missing.
  CAudioPluginDllFilePaths();
  // Given folders, used as they are.
  CAudioPluginDllFilePaths(const char* dataFolder, const char* userFolder);
};

} // namespace Orrin::Audio::Plugin
