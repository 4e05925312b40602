/*
 * Keeps name and text pairs in one hash map; lookup, replacement and removal all begin with a find
 * on the name. A null name is turned away before it reaches the map. The name and value iterators
 * run over that same map, so stepping both together yields matching pairs.
 */
#include "core/NamedAttributes.h"

#include "core/Containers.h"

namespace Orrin::Containers {

CNamedAttributes::CNamedAttributes(const IConstNamedAttributes* source) {
  if (!source)
    return;
  const auto names = source->GetNames();
  const auto values = source->GetValues();
  // Pairing relies on the source walking names and values in one order; the shorter walk ends the
  // copy.
  for (names->First(), values->First(); !names->IsEnd() && !values->IsEnd(); names->Next(), values->Next())
    SetValue(names->GetCurrent(), values->GetCurrent());
}

const char* CNamedAttributes::GetValue(const char* name) const {
  if (!name)
    return nullptr;
  const auto found = m_attributes.find(name);
  return found == m_attributes.end() ? nullptr : found->second.GetString();
}

std::unique_ptr<IConstValueIterator<const char*>> CNamedAttributes::GetNames() const {
  return std::make_unique<TStdConstValueIterator<const char*, CMap, CKeyTextConverter>>(m_attributes);
}

std::unique_ptr<IConstValueIterator<const char*>> CNamedAttributes::GetValues() const {
  return std::make_unique<TStdConstValueIterator<const char*, CMap, CValueTextConverter>>(m_attributes);
}

void CNamedAttributes::SetValue(const char* name, const char* value) {
  if (!name)
    return;
  if (!value)
    value = "";
  // emplace leaves an existing key's value alone, so a replacement must go through the found
  // entry.
  const auto found = m_attributes.find(name);
  if (found != m_attributes.end())
    found->second.Assign(value);
  else
    m_attributes.emplace(name, value);
}

void CNamedAttributes::RemoveValue(const char* name) {
  if (!name)
    return;
  const auto found = m_attributes.find(name);
  if (found != m_attributes.end())
    m_attributes.erase(found);
}

void CNamedAttributes::Clear() { m_attributes.clear(); }

} // namespace Orrin::Containers
