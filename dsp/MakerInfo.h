#pragma once
// What the product descriptions of the framework's DSP modules say about
// their maker.

#include "datamodel/ObjectInfo.h"

namespace Orrin::Audio::DSP {

// The maker's legal notice, carried by every module's product description.
inline constexpr char kMakerLegalNotice[] = "Copyright (C) Halvard Audio. All rights reserved.";

// The product description of a module: its name, version and description
// (empty unless given), with the maker's legal notice.
inline DataModel::Objects::CProductInfo MakeModuleProductInfo(const char* name, const char* version,
                                                              const char* description = "") {
  return DataModel::Objects::CProductInfo(name, version, kMakerLegalNotice, description);
}

} // namespace Orrin::Audio::DSP
