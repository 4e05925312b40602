/*
 * Supplies helpers for writing to a data stream: keys made from a prefix and an index, objects
 * stored with their type id, and counted float arrays.
 */
#include "core/Serialization.h"

#include <charconv>
#include <iterator>

namespace Orrin::Serialization {

Core::CCharString IndexedKey(const char* prefix, int index) {
  // The longest int, "-2147483648", takes 11 characters. to_chars adds no terminator, hence the
  // explicit length given to Append.
  char digits[16];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), index).ptr;
  Core::CCharString key(prefix);
  key.Append(digits, static_cast<int>(end - digits), true);
  return key;
}

bool CTypeSerializer::Write(IWriteDataStream& stream, const char* name, const ITypeSerializable* object) {
  return stream.WriteObject(name, CTypeSerializer(object));
}

bool CTypeSerializer::Serialize(IWriteDataStream& stream) const {
  if (!stream.WriteBool("isNull", m_object == nullptr))
    return false;
  if (!m_object)
    return true;
  const char* type = m_object->GetTypeId();
  // An object without a type id is recorded only as not null, with neither type nor content, and
  // the write still succeeds.
  if (!type)
    return true;
  if (!stream.WriteString("type", type))
    return false;
  return stream.WriteObject("content", *m_object);
}

bool WriteFloatArray(IWriteDataStream& stream, const float* values, int count) {
  // Nothing is written that a reader would refuse.
  if (!IsAcceptableCount(count) || (count > 0 && !values))
    return false;
  const bool result = stream.WriteInt("valuesCount", count);
  // The data is written even if the count failed, and both results decide the answer. Three floats
  // make 12 bytes.
  return stream.WriteData("values", reinterpret_cast<const unsigned char*>(values),
                          count * static_cast<int>(sizeof(float))) &&
         result;
}

} // namespace Orrin::Serialization
