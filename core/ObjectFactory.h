#pragma once
// Creation of objects from their class id. Class ids and interface ids are
// GUID texts in braces, compared exactly (case-sensitive). A class or
// interface that takes part declares its id as a static member:
//
//   static constexpr char TypeId[] = "{...}";
//
// Each library registers its classes through an explicit registration
// function called at start-up (see RegisterFactory); the registry is filled
// before any entry point runs and only read afterwards.

#include "core/CharString.h"

#include <cstring>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace Orrin::Runtime {

// Makes new objects from a class id and the id of the interface wanted back.
// The caller owns what Create returns and deletes it through that interface.
class IObjectFactory {
public:
  // The object through its own class: Create(classId, classId).
  virtual void* Create(const char* classId) = 0;
  // A pointer to the requested interface of a new object, or null when this
  // factory does not make that pair.
  virtual void* Create(const char* classId, const char* interfaceId) = 0;
  virtual ~IObjectFactory() = default;
};

// The factory of one class C seen through one interface I (I may be C). One
// instance per pair, reached through GetInstance.
template <class C, class I = C>
class TObjectFactory : public virtual IObjectFactory {
  static_assert(std::is_base_of_v<I, C>, "C must implement I");
  static_assert(std::is_same_v<C, I> || std::string_view(C::TypeId) != std::string_view(I::TypeId),
                "C must declare its own TypeId");

public:
  static IObjectFactory& GetInstance() {
    static TObjectFactory instance;
    return instance;
  }

  void* Create(const char* classId) override { return Create(classId, classId); }
  void* Create(const char* classId, const char* interfaceId) override {
    if (!classId || !interfaceId || std::strcmp(classId, C::TypeId) != 0 ||
        std::strcmp(interfaceId, I::TypeId) != 0)
      return nullptr;
    I* object = new C();
    return object;
  }

private:
  TObjectFactory() = default;
};

// The registry: factories keyed by class id, a hyphen and interface id. It
// points to the factories without owning them.
class CObjectsFactory : public virtual IObjectFactory {
public:
  CObjectsFactory() = default;
  CObjectsFactory(const CObjectsFactory&) = delete;
  CObjectsFactory& operator=(const CObjectsFactory&) = delete;

  // Adds the factory of a pair; false, keeping the first factory, when the
  // pair is registered already.
  bool Register(const char* classId, const char* interfaceId, IObjectFactory& factory);

  void* Create(const char* classId) override;
  // Asks the factory registered for the pair; null when there is none.
  void* Create(const char* classId, const char* interfaceId) override;

private:
  using CFactories = std::unordered_map<Core::CCharString, IObjectFactory*, CoreUtilities::CCharStringHash,
                                        CoreUtilities::CCharStringEquals>;
  CFactories m_factories;
};

// The one registry of the process, built empty on the first call.
CObjectsFactory& GetFactoryRegistry();

bool RegisterFactory(CObjectsFactory& registry, const char* classId, const char* interfaceId,
                     IObjectFactory& factory);

// Registers the factory of the pair (C, I) under (C::TypeId, I::TypeId).
template <class C, class I = C>
bool RegisterFactory(CObjectsFactory& registry) {
  return RegisterFactory(registry, C::TypeId, I::TypeId, TObjectFactory<C, I>::GetInstance());
}

// Creates an object of the class classId through the interface I; null when
// the registry has no factory for the pair.
template <class I>
I* CreateObject(const char* classId, CObjectsFactory& registry = GetFactoryRegistry()) {
  return static_cast<I*>(registry.Create(classId, I::TypeId));
}

} // namespace Orrin::Runtime
