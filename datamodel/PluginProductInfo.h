#pragma once
// The plug-in's own product description.

#include "datamodel/ObjectInfo.h"

namespace Orrin::DataModel::Objects {

// The maker, and its web site, the address of which the description holds.
inline constexpr char kPluginMakerName[] = "Halvard Audio";
inline constexpr char kPluginMakerWebAddress[] = "https://www.halvard-audio.example/";

// The process-wide description of the plug-in: its name, version "1.91", legal
// notice and, as comment, the maker's web address. Built on first use and
// destroyed at unload.
IConstProductInfo& GetPluginProductInfo();

} // namespace Orrin::DataModel::Objects
