#pragma once
// Function-valued parts of the combinators, constants and proxies: the holder
// of a part and the reading of a part that must hold a function.

#include <concepts>
#include <memory>

#include "core/Ownership.h"
#include "core/Serialization.h"
#include "math/Function.h"

namespace Orrin::Math {

// A part: a function object that the holder owns or merely references (a
// shared library instance, an object kept alive by the caller). Copying the
// holder stores an owned clone.
template <class I>
using TPart = Core::TOwnershipWithClone<const I>;

// The node count of an object with the given parts (a null part counts 0).
template <class... Parts>
long long NodeCountWithParts(const Parts*... parts) {
  return 1 + ((parts ? parts->GetNodeCount() : 0) + ...);
}

// Reads the polymorphic member `name` of a part that must hold a function.
// The holder then owns the object read and the result is true. A member that
// is missing, names no registered class, fails to read or is recorded as null
// leaves the holder with the fallback and yields false: either a new object
// from makeFallback, owned, or a shared instance, referenced.
template <class I, std::invocable MakeFallback>
bool ReadPart(const Serialization::IReadDataStream& stream, const char* name, TPart<I>& part,
              MakeFallback makeFallback) {
  I* object = nullptr;
  Serialization::TRuntimeDeSerializer<I>::Read(stream, name, object);
  part.Set(object ? object : makeFallback(), true);
  return object != nullptr;
}

template <class I>
bool ReadPart(const Serialization::IReadDataStream& stream, const char* name, TPart<I>& part,
              const I& sharedFallback) {
  I* object = nullptr;
  Serialization::TRuntimeDeSerializer<I>::Read(stream, name, object);
  if (object)
    part.Set(object, true);
  else
    part.Set(&sharedFallback, false);
  return object != nullptr;
}

} // namespace Orrin::Math
