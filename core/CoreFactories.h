#pragma once
// Registration of the core library's creatable classes with the object
// factory registry.

#include "core/ObjectFactory.h"

namespace Orrin::Runtime {

// Registers every creatable class of the core library. Start-up calls it
// once, on the loading thread, before any entry point runs.
void RegisterCoreFactories(CObjectsFactory& registry);

} // namespace Orrin::Runtime
