#include "core/DynamicObject.h"

namespace Orrin::Runtime {

bool CDynamicObject::AddInterface(std::unique_ptr<Core::IVoid> holder, const char* typeId) {
  // try_emplace leaves the holder in place when the id is taken; it is then
  // destroyed on return.
  return m_interfaces.try_emplace(Core::CCharString(typeId), std::move(holder)).second;
}

const void* CDynamicObject::QueryInterface(const char* typeId) const {
  const auto found = m_interfaces.find(Core::CCharString(typeId));
  return found == m_interfaces.end() ? nullptr : std::as_const(*found->second).GetVoidObject();
}

void* CDynamicObject::QueryInterface(const char* typeId) {
  const auto found = m_interfaces.find(Core::CCharString(typeId));
  return found == m_interfaces.end() ? nullptr : found->second->GetVoidObject();
}

} // namespace Orrin::Runtime
