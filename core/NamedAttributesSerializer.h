#pragma once
// Serializers of named-attribute sets: "count" and, under "0", "1", ..., one
// named value ("name", "value") per attribute.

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

} // namespace Orrin::Serialization
