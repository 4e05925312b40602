#include "core/DynamicObject.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

namespace Orrin::Runtime {

namespace {

// The type ids in use, each kept once for the life of the process (never
// freed: objects destroyed during the process's exit still find theirs).
const char* InternTypeId(const char* typeId) {
  static std::mutex* const lock = new std::mutex;
  static std::unordered_set<std::string>* const ids = new std::unordered_set<std::string>;
  const std::lock_guard<std::mutex> guard(*lock);
  return ids->emplace(typeId ? typeId : "").first->c_str();
}

} // namespace

const CDynamicObject::CEntry* CDynamicObject::Find(const char* typeId) const {
  if (!typeId)
    typeId = "";
  for (const CEntry& entry : m_interfaces)
    if (entry.typeId == typeId || std::strcmp(entry.typeId, typeId) == 0)
      return &entry;
  return nullptr;
}

bool CDynamicObject::AddInterface(std::unique_ptr<Core::IVoid> holder, const char* typeId) {
  // When the id is taken the holder is destroyed on return.
  if (Find(typeId))
    return false;
  // Most objects publish two to four interfaces: one allocation for them.
  if (m_interfaces.empty())
    m_interfaces.reserve(4);
  m_interfaces.push_back(CEntry{InternTypeId(typeId), std::move(holder)});
  return true;
}

const void* CDynamicObject::QueryInterface(const char* typeId) const {
  const CEntry* entry = Find(typeId);
  return entry ? std::as_const(*entry->holder).GetVoidObject() : nullptr;
}

void* CDynamicObject::QueryInterface(const char* typeId) {
  const CEntry* entry = Find(typeId);
  return entry ? entry->holder->GetVoidObject() : nullptr;
}

} // namespace Orrin::Runtime
