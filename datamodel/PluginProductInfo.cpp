#include "datamodel/PluginProductInfo.h"

namespace Orrin::DataModel::Objects {

IConstProductInfo& GetPluginProductInfo() {
  static CProductInfo info("Vivez-Track Spectrum Analyzer", "1.91",
                           "Copyright (c) Halvard Audio. All rights reserved.", "https://www.halvard-audio.example/");
  return info;
}

} // namespace Orrin::DataModel::Objects
