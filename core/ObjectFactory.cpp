/*
 * Finds the factory for a class and interface pair by a joined text key and lets it make the
 * object. Pairs must be registered before Create can find them.
 */
#include "core/ObjectFactory.h"

namespace Orrin::Runtime {

namespace {
// Ids "{A}" and "{B}" give the key "{A}-{B}", so one class can be registered under several
// interfaces.
Core::CCharString MakeKey(const char* classId, const char* interfaceId) {
  Core::CCharString key;
  key.Assign(classId, true);
  key.Append("-", true);
  key.Append(interfaceId, true);
  return key;
}
} // namespace

bool CObjectsFactory::Register(const char* classId, const char* interfaceId, IObjectFactory& factory) {
  if (!classId || !interfaceId)
    return false;
  // emplace never overwrites; second is false for a pair already present.
  return m_factories.emplace(MakeKey(classId, interfaceId), &factory).second;
}

void* CObjectsFactory::Create(const char* classId) { return Create(classId, classId); }

void* CObjectsFactory::Create(const char* classId, const char* interfaceId) {
  if (!classId || !interfaceId)
    return nullptr;
  const auto found = m_factories.find(MakeKey(classId, interfaceId));
  return found == m_factories.end() ? nullptr : found->second->Create(classId, interfaceId);
}

CObjectsFactory& GetFactoryRegistry() {
  // Built during the first call, so registration code finds it ready however early it runs.
  static CObjectsFactory registry;
  return registry;
}

bool RegisterFactory(CObjectsFactory& registry, const char* classId, const char* interfaceId,
                     IObjectFactory& factory) {
  return registry.Register(classId, interfaceId, factory);
}

} // namespace Orrin::Runtime
