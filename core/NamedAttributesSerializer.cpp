/*
 * Writes an attribute set as a count followed by entries keyed by position, and rebuilds a set
 * from that form through SetValue.
 */
#include "core/NamedAttributesSerializer.h"

#include "core/Serialization.h"

namespace Orrin::Serialization {

bool CNamedAttributesSerializer::Serialize(IWriteDataStream& stream) const {
  const auto names = m_attributes.GetNames();
  const auto values = m_attributes.GetValues();
  int count = 0;
  // The interface offers no size, so a first walk counts the names; First then rewinds the same
  // iterator for writing.
  for (names->First(); !names->IsEnd(); names->Next())
    ++count;
  bool result = stream.WriteInt("count", count);
  int index = 0;
  for (names->First(), values->First(); !names->IsEnd() && !values->IsEnd(); names->Next(), values->Next()) {
    const TSerializableNamedValue<char*> entry(names->GetCurrent(), Core::CCharString(values->GetCurrent()));
    // The write stands left of && so that one failed entry does not keep the later ones from being
    // written.
    result = stream.WriteObject(IndexedKey("", index++).GetString(), entry) && result;
  }
  return result;
}

bool CNamedAttributesDeSerializer::DeSerialize(const IReadDataStream& stream) {
  // Cleared before anything is read, so no exit leaves old attributes behind.
  m_attributes.Clear();
  int count = 0;
  if (!stream.ReadInt("count", count))
    return true;
  if (!IsAcceptableCount(count))
    return false;
  bool result = true;
  for (int index = 0; index < count; ++index) {
    TSerializableNamedValue<char*> entry;
    result = stream.ReadObject(IndexedKey("", index).GetString(), entry) && result;
    m_attributes.SetValue(entry.GetName().GetString(), entry.GetValue().GetString());
  }
  return result;
}

} // namespace Orrin::Serialization
