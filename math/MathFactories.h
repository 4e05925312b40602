#pragma once
// Registration of the math library's creatable classes with the object
// factory registry.

#include "core/ObjectFactory.h"

namespace Orrin::Math {

// Registers every function class of the library, lookup-table functions,
// combinators, constants and proxies, each under its own class id and under
// the id of its interface (IFunction, IBinaryFunction or IConstant). Start-up
// calls it once, on the loading thread, before any entry point runs.
void RegisterMathClasses(Runtime::CObjectsFactory& registry);

} // namespace Orrin::Math
