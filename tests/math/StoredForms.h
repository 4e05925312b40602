#pragma once
// Helpers of the math tests: stored forms written by hand, and a save and
// load of function objects through a memory data object.

#include <memory>

#include "core/MemDataObject.h"
#include "core/Serialization.h"
#include "math/MathFactories.h"
#include "support/SerializeWith.h"

namespace OrrinTest {

// Registers the math classes with the process registry (once).
inline void RegisterMath() {
  static const bool registered = [] {
    Orrin::Math::RegisterMathClasses(Orrin::Runtime::GetFactoryRegistry());
    return true;
  }();
  (void)registered;
}

// Writes the object as the polymorphic member "f" of a memory data object.
template <class I>
void Save(Orrin::Serialization::CMemDataObject& data, const I* object) {
  Orrin::Serialization::CTypeSerializer::Write(data, "f", object);
}

// Reads the polymorphic member "f" back as an I (null when that fails).
template <class I>
std::unique_ptr<I> Load(const Orrin::Serialization::CMemDataObject& data) {
  RegisterMath();
  I* object = nullptr;
  Orrin::Serialization::TRuntimeDeSerializer<I>::Read(data, "f", object);
  return std::unique_ptr<I>(object);
}

template <class I>
std::unique_ptr<I> SaveAndLoad(const I& object) {
  Orrin::Serialization::CMemDataObject data;
  Save(data, &object);
  return Load<I>(data);
}

} // namespace OrrinTest
