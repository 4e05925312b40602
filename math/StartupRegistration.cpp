/*
 * Gathers the core and math registrations into a single start-up call on one registry.
 */
#include "math/StartupRegistration.h"

#include "core/CoreFactories.h"
#include "math/MathFactories.h"
#include "math/SweptCurvesFunction.h"
#include "math/SweptValues.h"

namespace Orrin::Runtime {

void RegisterFrameworkClasses(CObjectsFactory& registry) {
  RegisterCoreFactories(registry);
  Math::RegisterMathClasses(registry);
  // The swept classes are absent from the lists of RegisterMathClasses, so they are added here.
  RegisterFactory<Math::CSweptValues>(registry);
  RegisterFactory<Math::CSweptValues, Math::IFunction>(registry);
  RegisterFactory<Math::CSweptCurvesFunction>(registry);
  RegisterFactory<Math::CSweptCurvesFunction, Math::IBinaryFunction>(registry);
}

} // namespace Orrin::Runtime
