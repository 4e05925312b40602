/*
 * Builds the plug-in's description as a function-local static, so that concurrent first calls
 * still construct it once.
 */
#include "datamodel/PluginProductInfo.h"

namespace Orrin::DataModel::Objects {

IConstProductInfo& GetPluginProductInfo() {
  static CProductInfo info("Halvard's Spectrel Vivez", "1.91",
                           "Copyright (c) Halvard Audio. All rights reserved.", kPluginMakerWebAddress);
  return info;
}

} // namespace Orrin::DataModel::Objects
