#pragma once
// The plug-in's own product description.

#include "datamodel/ObjectInfo.h"

namespace Orrin::DataModel::Objects {

// The process-wide description of the plug-in: its name, version "1.91", legal
// notice and, as comment, the maker's web address. Built on first use and
// destroyed at unload.
IConstProductInfo& GetPluginProductInfo();

} // namespace Orrin::DataModel::Objects
