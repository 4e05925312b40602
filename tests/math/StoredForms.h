#pragma once
// Helpers of the math tests: stored forms written by hand, and a save and
// load of function objects through a memory data object.

#include <functional>
#include <memory>
#include <utility>

#include "core/MemDataObject.h"
#include "core/Serialization.h"
#include "math/MathFactories.h"

namespace OrrinTest {

// Writes whatever its function writes: builds a stored form key by key.
class CWriteWith : public virtual Orrin::Serialization::ISerialize {
public:
  explicit CWriteWith(std::function<bool(Orrin::Serialization::IWriteDataStream&)> write)
      : m_write(std::move(write)) {}
  bool Serialize(Orrin::Serialization::IWriteDataStream& stream) const override { return m_write(stream); }

private:
  std::function<bool(Orrin::Serialization::IWriteDataStream&)> m_write;
};

// Reads whatever its function reads: inspects a stored form key by key.
class CReadWith : public virtual Orrin::Serialization::IDeSerialize {
public:
  explicit CReadWith(std::function<bool(const Orrin::Serialization::IReadDataStream&)> read)
      : m_read(std::move(read)) {}
  bool DeSerialize(const Orrin::Serialization::IReadDataStream& stream) override { return m_read(stream); }

private:
  std::function<bool(const Orrin::Serialization::IReadDataStream&)> m_read;
};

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
