// The plug-in library's one exported symbol: the entry that hosts look up.

#include "plugin/rtas/PluginEntry.h"

extern "C" __attribute__((visibility("default"))) Orrin::Platform::SDK::IPlugInGroup* NewPlugIn() {
  return OrrinExt::RTASPlugin::PlugInEntry();
}
