#pragma once
// Serializers of named-attribute sets: "count" and, under "0", "1", ..., one
// named value ("name", "value") per attribute.

#include <optional>

#include "core/DataStream.h"
#include "core/NamedAttributes.h"

namespace Orrin::Serialization {

class CNamedAttributesSerializer : public virtual ISerialize {
public:
  explicit CNamedAttributesSerializer(const Containers::IConstNamedAttributes& attributes)
      : m_attributes(attributes) {}

  bool Serialize(IWriteDataStream& stream) const override;

private:
  const Containers::IConstNamedAttributes& m_attributes;
};

class CNamedAttributesDeSerializer : public virtual IDeSerialize {
public:
  explicit CNamedAttributesDeSerializer(Containers::INamedAttributes& attributes)
      : m_attributes(attributes) {}

  // Replaces the set with the stored attributes. Without "count" the set is
  // empty and the read succeeds; a negative or absurd count fails with the
  // set empty. An entry that fails to read is still set, with what it
  // delivered (an empty name and value when nothing), and makes the read
  // false.
  bool DeSerialize(const IReadDataStream& stream) override;

private:
  Containers::INamedAttributes& m_attributes;
};

// An attribute set as one serializable object: writes it with
// CNamedAttributesSerializer and reads it back with CNamedAttributesDeSerializer.
// Made over a read-only set it can only write: reading fails and changes
// nothing.
class CSerializableNamedAttributes : public virtual ISerializable {
public:
  explicit CSerializableNamedAttributes(Containers::INamedAttributes& attributes)
      : m_serializer(attributes), m_deserializer(std::in_place, attributes) {}
  explicit CSerializableNamedAttributes(const Containers::IConstNamedAttributes& attributes)
      : m_serializer(attributes) {}

  bool Serialize(IWriteDataStream& stream) const override { return m_serializer.Serialize(stream); }
  bool DeSerialize(const IReadDataStream& stream) override {
    return m_deserializer && m_deserializer->DeSerialize(stream);
  }

private:
  CNamedAttributesSerializer m_serializer;
  std::optional<CNamedAttributesDeSerializer> m_deserializer;
};

} // namespace Orrin::Serialization
