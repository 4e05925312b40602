#pragma once
// The start-up registration of the creatable classes of the core and math
// libraries with the object factory registry, so that saved state and presets
// can recreate them from the class ids they store.

#include "core/ObjectFactory.h"

namespace Orrin::Runtime {

// Registers every creatable class of the core library (the data buffer, under
// its own id only) and of the math library (the function library, lookup-table
// functions, combinators, constants, proxies and swept values, each under its
// own id and under the id of its interface). Start-up calls it once, on the
// loading thread, before any entry point runs; a further call changes nothing.
// The DSP and plug-in libraries register their classes through functions of
// their own.
void RegisterFrameworkClasses(CObjectsFactory& registry);

} // namespace Orrin::Runtime
