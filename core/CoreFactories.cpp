/*
 * Makes the data buffer class creatable through the given object factory registry.
 */
#include "core/CoreFactories.h"

#include "core/DataBuffer.h"

namespace Orrin::Runtime {

void RegisterCoreFactories(CObjectsFactory& registry) {
  RegisterFactory<Serialization::CDataBuffer>(registry);
}

} // namespace Orrin::Runtime
