/*
 * Builds the process's single configuration from the two folder paths at the first call and
 * returns that object from then on.
 */
#include "plugin/PluginConfig.h"

#include "plugin/gui/PluginFolders.h"

namespace Orrin::Audio::Plugin {

IAudioPluginStaticSettings& GetPluginConfig() {
  static TAudioPluginConfig<CAudioPluginDllFilePaths> config(GetDataFolderPath().GetString(),
                                                             GetUserFolderPath().GetString());
  return config;
}

} // namespace Orrin::Audio::Plugin
