/*
 * Keeps a table from element names to attribute sets and lets an element inherit from the names it
 * builds on. New definitions, replacements and records read from a stream pass Check before they
 * are stored, so each stored set has a base_type and no chain of them closes into a loop. The
 * readers rely on that when they follow base_type from name to name until one has no definition.
 * Expansion collects the whole chain before it merges anything, so a chain that is too long leaves
 * the element as it was.
 */
#include "SkinEngine/DefineParser.h"

#include <cstring>

#include "core/NamedAttributesSerializer.h"
#include "core/Serialization.h"

namespace Orrin::SkinEngine {

namespace {

constexpr char kBaseType[] = "base_type";

// Gives the target every attribute of the source that it lacks.
void Merge(const IConstNamedAttributes& source, INamedAttributes& target) {
  const auto names = source.GetNames();
  const auto values = source.GetValues();
  // Only missing names are written, so when several sets are merged in turn, the first one that
  // holds a name decides its value.
  for (names->First(), values->First(); !names->IsEnd() && !values->IsEnd(); names->Next(), values->Next()) {
    if (!target.GetValue(names->GetCurrent()))
      target.SetValue(names->GetCurrent(), values->GetCurrent());
  }
}

} // namespace

CDefineParser::CDefineParser(Core::IMessageLog* log) : m_log(log) {}

CDefineParser::~CDefineParser() { Clear(); }

// The pointer refers to the entry inside the map. Adding other definitions leaves it valid;
// erasing this one or clearing the table does not.
const CNamedAttributes* CDefineParser::Find(const char* name) const {
  if (!name)
    return nullptr;
  const auto found = m_definitions.find(name);
  return found == m_definitions.end() ? nullptr : &found->second;
}

void CDefineParser::Log(int type, const char* name, const char* text) const {
  if (!m_log)
    return;
  Core::CCharString message(name);
  message.Append(text);
  m_log->Log(type, message.GetString(), 0);
}

bool CDefineParser::Check(const char* name, const IConstNamedAttributes& attributes) const {
  const char* baseType = attributes.GetValue(kBaseType);
  if (!baseType) {
    Log(Core::IMessageLog::kError, name,
        ": invalid definition, the mandatory 'base_type' attribute is not defined");
    return false;
  }
  if (std::strcmp(baseType, name) == 0) {
    Log(Core::IMessageLog::kError, name, ": base_type cannot be the same as the defined element name.");
    return false;
  }
  // The stored definitions hold no cycle, so this walk ends within their
  // number; it only has to see whether it comes back to name.
  Core::CCharString chain(": invalid definition, its base types lead back to it (");
  chain.Append(name);
  const char* current = baseType;
  // With a -> b and b -> c stored, defining c on a visits a, b and c at steps 0, 1 and 2 and is
  // refused at the last. The count is 2, so the bound must be <= and not <, or that closing step
  // would be missed.
  for (int steps = 0; current && steps <= GetCount(); ++steps) {
    chain.Append(" -> ");
    chain.Append(current);
    // When name is being redefined, its old definition is still in the table. Stopping here,
    // before name is looked up, keeps the old base type out of the verdict.
    if (std::strcmp(current, name) == 0) {
      chain.Append(").");
      Log(Core::IMessageLog::kError, name, chain.GetString());
      return false;
    }
    const CNamedAttributes* definition = Find(current);
    current = definition ? definition->GetValue(kBaseType) : nullptr;
  }
  return true;
}

void CDefineParser::Define(const char* name, const IConstNamedAttributes& attributes) {
  if (!name)
    return;
  const auto found = m_definitions.find(name);
  if (found == m_definitions.end()) {
    AddDefinition(name, attributes);
    return;
  }
  if (!Check(name, attributes))
    return;
  found->second = CNamedAttributes(attributes);
  Log(Core::IMessageLog::kWarning, name,
      ": this element has already been defined. The new definition overrides the previous one.");
}

void CDefineParser::AddDefinition(const char* name, const IConstNamedAttributes& attributes) {
  // A name already present is dropped silently, before Check can log anything. Define has ruled
  // that case out, but DeSerialize can reach it.
  if (!name || Find(name) || !Check(name, attributes))
    return;
  m_definitions.try_emplace(Core::CCharString(name), attributes);
}

const char* CDefineParser::GetBaseType(const char* name) const {
  const CNamedAttributes* definition = Find(name);
  return definition ? definition->GetValue(kBaseType) : nullptr;
}

const char* CDefineParser::ApplyDefinition(const char* name, INamedAttributes& attributes) const {
  const CNamedAttributes* definition = Find(name);
  if (!definition)
    return nullptr;
  Merge(*definition, attributes);
  // The answer comes from the definition, not from the merged attributes, where a base_type
  // written on the element itself would have won.
  return definition->GetValue(kBaseType);
}

bool CDefineParser::FindChain(const char* name, const CNamedAttributes* (&chain)[kMaxChainLength],
                              int& length, const char*& end) const {
  length = 0;
  end = name;
  for (const CNamedAttributes* definition = Find(end); definition; definition = Find(end)) {
    // Tested before the write, so the array cannot overrun. A chain of exactly 32 definitions
    // passes, because the next Find returns null; a 33rd definition fails with the first 32 left
    // in chain for the caller's message.
    if (length == kMaxChainLength)
      return false;
    chain[length++] = definition;
    end = definition->GetValue(kBaseType);
  }
  return true;
}

const char* CDefineParser::ApplyDefinitionChain(const char* name, INamedAttributes& attributes) const {
  const CNamedAttributes* chain[kMaxChainLength];
  int length = 0;
  const char* end = nullptr;
  if (!FindChain(name, chain, length, end)) {
    Core::CCharString text;
    text.Format(": the definitions of this element form a chain of more than %d (%s", kMaxChainLength, name);
    for (int i = 0; i < length; ++i) {
      text.Append(" -> ");
      text.Append(chain[i]->GetValue(kBaseType));
    }
    text.Append(" -> ...); the element is not expanded.");
    Log(Core::IMessageLog::kError, name, text.GetString());
    return nullptr;
  }
  // Here end is still name itself, so returning it would make an undefined name look expanded.
  if (length == 0)
    return nullptr;
  // If big has size 3 and base mid, and mid has size 2, color red and base Text, an element big
  // without attributes gets size 3, color red and base_type mid, while the function returns Text.
  for (int i = 0; i < length; ++i)
    Merge(*chain[i], attributes);
  return end;
}

const char* CDefineParser::GetChainBaseType(const char* name) const {
  const CNamedAttributes* chain[kMaxChainLength];
  int length = 0;
  const char* end = nullptr;
  return FindChain(name, chain, length, end) && length > 0 ? end : nullptr;
}

// Definitions built on name stay in the table; their chains now end at name.
void CDefineParser::Undefine(const char* name) {
  if (!name)
    return;
  const auto found = m_definitions.find(name);
  if (found != m_definitions.end())
    m_definitions.erase(found);
}

void CDefineParser::Clear() { m_definitions.clear(); }

bool CDefineParser::Serialize(Serialization::IWriteDataStream& stream) const {
  if (!stream.WriteInt("itemsCount", GetCount()))
    return false;
  int index = 0;
  // The map has no fixed order, so neither do the item numbers. Reading back does not depend on
  // it, since a base type may be stored after the definition that names it.
  for (const auto& [name, definition] : m_definitions) {
    Serialization::CSerializableNamedAttributes attributes(definition);
    const Serialization::TSerializableNamedPointer<Serialization::CSerializableNamedAttributes> record(
        name.GetString(), &attributes);
    if (!stream.WriteObject(Serialization::IndexedKey("item", index++).GetString(), record))
      return false;
  }
  return true;
}

bool CDefineParser::DeSerialize(const Serialization::IReadDataStream& stream) {
  int count = 0;
  if (!stream.ReadInt("itemsCount", count) || !Serialization::IsAcceptableCount(count))
    return false;
  for (int index = 0; index < count; ++index) {
    CNamedAttributes definition;
    Serialization::CSerializableNamedAttributes attributes(definition);
    Serialization::TSerializableNamedPointer<Serialization::CSerializableNamedAttributes> record(&attributes);
    if (!stream.ReadObject(Serialization::IndexedKey("item", index).GetString(), record))
      return false;
    AddDefinition(record.GetName().GetString(), definition);
  }
  return true;
}

} // namespace Orrin::SkinEngine
