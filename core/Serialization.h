#pragma once
// Serializer classes shared by every serializing class, built on the visitor
// interfaces of DataStream.h, and the conventions they follow:
// - every value lives under a name unique in its scope; nested structure only
//   through WriteObject/ReadObject;
// - a Serialize or DeSerialize returns the AND of its writes or reads and
//   still attempts every key after a failure;
// - a read of a missing name returns false and leaves its target unchanged,
//   so readers preset their fields and read over them.

#include "core/CharString.h"
#include "core/DataStream.h"
#include "core/ObjectFactory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace Orrin::Serialization {

// Largest number of elements or items accepted from stored data; a larger or
// a negative stored count marks the data as corrupt.
inline constexpr int kMaxStoredCount = 1 << 20;

inline bool IsAcceptableCount(std::int64_t count) { return count >= 0 && count <= kMaxStoredCount; }

// The key of an indexed value: the prefix followed by the index in decimal,
// without padding or separator ("item" and 12 give "item12").
Core::CCharString IndexedKey(const char* prefix, int index);

// The key of a list's element count: the item name followed by "Count".
inline Core::CCharString CountKey(const char* itemName) {
  Core::CCharString key(itemName);
  key.Append("Count", true);
  return key;
}

// Writes a polymorphic member: "isNull", then for an object "type" (its class
// id) and "content" (the object itself).
class CTypeSerializer : public virtual ISerialize {
public:
  explicit CTypeSerializer(const ITypeSerializable* object = nullptr) : m_object(object) {}

  // Writes the object (null for none) as a polymorphic member under the name.
  static bool Write(IWriteDataStream& stream, const char* name, const ITypeSerializable* object);

  const ITypeSerializable* GetObject() const { return m_object; }
  bool Serialize(IWriteDataStream& stream) const override;

private:
  const ITypeSerializable* m_object;
};

// Reads a polymorphic member written by CTypeSerializer: the object is created
// through the object factory from its class id, seen through the interface I
// (I::TypeId). Whoever made the deserializer owns what it created.
template <class I>
class TRuntimeDeSerializer : public virtual IDeSerialize {
public:
  // Reads the member under the name; the out pointer receives the new object,
  // owned by the caller, or null (also on failure).
  static bool Read(const IReadDataStream& stream, const char* name, I*& object) {
    TRuntimeDeSerializer reader;
    const bool result = stream.ReadObject(name, reader);
    std::unique_ptr<I> created(reader.m_object);
    object = result ? created.release() : nullptr;
    return result;
  }

  // The object created by the last read, or null.
  I* GetObject() const { return m_object; }

  // True for a null member (the object stays null) and for an object that
  // was created and read its content; otherwise false with no object.
  bool DeSerialize(const IReadDataStream& stream) override {
    m_object = nullptr;
    bool isNull = false;
    if (!stream.ReadBool("isNull", isNull))
      return false;
    if (isNull)
      return true;
    char* type = nullptr;
    if (!stream.ReadString("type", type))
      return false;
    const std::unique_ptr<char[]> typeText(type);
    std::unique_ptr<I> object(Runtime::CreateObject<I>(typeText.get()));
    if (!object || !stream.ReadObject("content", *object))
      return false;
    m_object = object.release();
    return true;
  }

private:
  I* m_object = nullptr;
};

namespace Detail {
template <class V>
using TElement = std::remove_cvref_t<decltype(std::declval<V&>()[0])>;
} // namespace Detail

// Writes a vector as an object: "<item>Count" with the number of elements and
// "<item><i>" for each element (a float with WriteFloat, anything else as an
// object).
template <class V>
class TVectorSerializer : public virtual ISerialize {
public:
  TVectorSerializer(const V& vector, const char* itemName) : m_vector(vector), m_itemName(itemName) {}

  static bool Write(IWriteDataStream& stream, const char* name, const V& vector, const char* itemName) {
    return stream.WriteObject(name, TVectorSerializer(vector, itemName));
  }

  bool Serialize(IWriteDataStream& stream) const override {
    bool result = stream.WriteInt(CountKey(m_itemName).GetString(), m_vector.GetCount());
    for (int i = 0; i < m_vector.GetCount(); ++i) {
      const Core::CCharString key = IndexedKey(m_itemName, i);
      if constexpr (std::is_same_v<Detail::TElement<V>, float>)
        result = stream.WriteFloat(key.GetString(), m_vector[i]) && result;
      else
        result = stream.WriteObject(key.GetString(), m_vector[i]) && result;
    }
    return result;
  }

private:
  const V& m_vector;
  const char* m_itemName;
};

// Reads the elements of a vector that already has its size; a failed
// element keeps its previous value.
template <class V>
class TVectorDeSerializer : public virtual IDeSerialize {
public:
  TVectorDeSerializer(V& vector, const char* itemName) : m_vector(vector), m_itemName(itemName) {}

  bool DeSerialize(const IReadDataStream& stream) override {
    bool result = true;
    for (int i = 0; i < m_vector.GetCount(); ++i) {
      const Core::CCharString key = IndexedKey(m_itemName, i);
      if constexpr (std::is_same_v<Detail::TElement<V>, float>)
        result = stream.ReadFloat(key.GetString(), m_vector[i]) && result;
      else
        result = stream.ReadObject(key.GetString(), m_vector[i]) && result;
    }
    return result;
  }

protected:
  V& m_vector;
  const char* m_itemName;
};

namespace Detail {

// What the read of one element of a stored list found.
enum class EElementRead { kRead, kFailed, kMissing };

// Hands a read to the element, if any, noting that the stream found a value
// of the name to read it from.
class CFoundProbe : public virtual IDeSerialize {
public:
  explicit CFoundProbe(IDeSerialize* element) : m_element(element) {}
  bool DeSerialize(const IReadDataStream& stream) override {
    m_found = true;
    return !m_element || m_element->DeSerialize(stream);
  }
  bool Found() const { return m_found; }

private:
  IDeSerialize* m_element;
  bool m_found = false;
};

// Reads the element under the key: a float with ReadFloat, anything else as
// an object. An element is missing when the stream holds nothing under the
// key that an object read could enter (in a data object of typed values,
// also a value of another kind).
template <class E>
EElementRead ReadElement(const IReadDataStream& stream, const char* key, E& element) {
  if constexpr (std::is_same_v<E, float>) {
    if (stream.ReadFloat(key, element))
      return EElementRead::kRead;
    CFoundProbe probe(nullptr);
    stream.ReadObject(key, probe);
    return probe.Found() ? EElementRead::kFailed : EElementRead::kMissing;
  } else {
    CFoundProbe probe(&element);
    if (stream.ReadObject(key, probe))
      return EElementRead::kRead;
    return probe.Found() ? EElementRead::kFailed : EElementRead::kMissing;
  }
}

} // namespace Detail

// Reads a vector written by TVectorSerializer, resizing it to the stored
// count. A missing, negative or absurd count fails and leaves the vector
// untouched. Elements of arithmetic type start at zero; elements the vector
// already had are read over. An element that is there but fails to read
// keeps that value, and the result is false. The count is trusted only as
// far as the elements are there: reading stops at the first element missing
// from the stream, the vector then ends before it and the result is false.
// So a stored count (even the largest accepted) costs no more memory and
// reads than the elements really there. V keeps its elements when its buffer
// moves (a TDynamicVector).
template <class V>
class TDynamicVectorDeSerializer : public TVectorDeSerializer<V> {
  static_assert(requires(V& vector, const Detail::TElement<V>& element) { vector.Add(element); },
                "the vector must keep its elements as it grows");

public:
  using TVectorDeSerializer<V>::TVectorDeSerializer;

  static bool Read(V& vector, const IReadDataStream& stream, const char* name, const char* itemName) {
    TDynamicVectorDeSerializer reader(vector, itemName);
    return stream.ReadObject(name, reader);
  }

  bool DeSerialize(const IReadDataStream& stream) override {
    int count = 0;
    if (!stream.ReadInt(CountKey(this->m_itemName).GetString(), count) || !IsAcceptableCount(count))
      return false;
    V& vector = this->m_vector;
    vector.SetCount(std::min(count, vector.GetCount()), true);
    bool result = true;
    for (int i = 0; i < count; ++i) {
      if (i == vector.GetCount())
        Append(count);
      else if constexpr (std::is_arithmetic_v<Element>)
        vector[i] = Element();
      const Core::CCharString key = IndexedKey(this->m_itemName, i);
      switch (Detail::ReadElement(stream, key.GetString(), vector[i])) {
      case Detail::EElementRead::kRead:
        break;
      case Detail::EElementRead::kFailed:
        result = false;
        break;
      case Detail::EElementRead::kMissing:
        vector.SetCount(i, true);
        return false;
      }
    }
    vector.SetCount(count, true);
    return result;
  }

private:
  using Element = Detail::TElement<V>;

  // Appends a default element; the buffer grows by doubling, up to the count.
  void Append(int count) {
    V& vector = this->m_vector;
    const int size = vector.GetCount();
    if (size == vector.GetCapacity()) {
      vector.SetCount(std::min(count, std::max(16, size * 2)), false);
      vector.SetCount(size, false);
    }
    vector.SetCount(size + 1, false);
    const Element fresh{};
    vector[size] = fresh;
  }
};

// Writes a standard container of serializable entries (or of pointers to
// them) as an object: "<item>Count" with the number of entries, then
// "<item><i>" for each entry in the container's order.
template <class Container>
class TStdContainerSerializer : public virtual ISerialize {
public:
  TStdContainerSerializer(const Container& container, const char* itemName)
      : m_container(container), m_itemName(itemName) {}

  static bool Write(IWriteDataStream& stream, const char* name, const Container& container,
                    const char* itemName) {
    return stream.WriteObject(name, TStdContainerSerializer(container, itemName));
  }

  bool Serialize(IWriteDataStream& stream) const override {
    const int count = static_cast<int>(m_container.size());
    bool result = stream.WriteInt(CountKey(m_itemName).GetString(), count);
    int index = 0;
    for (const auto& entry : m_container) {
      const Core::CCharString key = IndexedKey(m_itemName, index++);
      result = stream.WriteObject(key.GetString(), Deref(entry)) && result;
    }
    return result;
  }

private:
  template <class E>
  static const ISerialize& Deref(const E& entry) {
    if constexpr (std::is_pointer_v<E> || requires { entry.get(); })
      return *entry;
    else
      return entry;
  }

  const Container& m_container;
  const char* m_itemName;
};

// Reads a container written by TStdContainerSerializer, appending its
// entries (default-constructed, then read) to the container. The stored
// count says how many entries to expect; reading stops at the first entry
// that fails, which is dropped with every later one, and the result is then
// false. A negative count reads no entry. So a stored count (even a huge one)
// costs no more reads than the entries that are really there.
template <class Container>
class TStdContainerDeSerializer : public virtual IDeSerialize {
public:
  TStdContainerDeSerializer(Container& container, const char* itemName)
      : m_container(container), m_itemName(itemName) {}

  static bool Read(const IReadDataStream& stream, const char* name, Container& container,
                   const char* itemName) {
    TStdContainerDeSerializer reader(container, itemName);
    return stream.ReadObject(name, reader);
  }

  bool DeSerialize(const IReadDataStream& stream) override {
    int count = 0;
    if (!stream.ReadInt(CountKey(m_itemName).GetString(), count))
      return false;
    for (int i = 0; i < count; ++i) {
      auto& entry = m_container.emplace_back();
      const Core::CCharString key = IndexedKey(m_itemName, i);
      if (!stream.ReadObject(key.GetString(), entry)) {
        m_container.pop_back();
        return false;
      }
    }
    return true;
  }

private:
  Container& m_container;
  const char* m_itemName;
};

// A name and a value of type T (char* for text, float or int), written as
// "name" and "value".
template <class T>
class TSerializableNamedValue : public virtual ISerializable {
  static_assert(std::is_same_v<T, char*> || std::is_same_v<T, float> || std::is_same_v<T, int>);

public:
  using CValue = std::conditional_t<std::is_same_v<T, char*>, Core::CCharString, T>;

  TSerializableNamedValue() : m_value() {}
  TSerializableNamedValue(const char* name, const CValue& value) : m_name(name), m_value(value) {}

  const Core::CCharString& GetName() const { return m_name; }
  const CValue& GetValue() const { return m_value; }

  bool Serialize(IWriteDataStream& stream) const override {
    bool result = stream.WriteString("name", m_name.GetString());
    if constexpr (std::is_same_v<T, char*>)
      result = stream.WriteString("value", m_value.GetString()) && result;
    else if constexpr (std::is_same_v<T, float>)
      result = stream.WriteFloat("value", m_value) && result;
    else
      result = stream.WriteInt("value", m_value) && result;
    return result;
  }

  // Each field takes what its own key delivered; a missing key leaves it.
  bool DeSerialize(const IReadDataStream& stream) override {
    bool result = ReadText(stream, "name", m_name);
    if constexpr (std::is_same_v<T, char*>)
      result = ReadText(stream, "value", m_value) && result;
    else if constexpr (std::is_same_v<T, float>)
      result = stream.ReadFloat("value", m_value) && result;
    else
      result = stream.ReadInt("value", m_value) && result;
    return result;
  }

private:
  static bool ReadText(const IReadDataStream& stream, const char* name, Core::CCharString& text) {
    char* value = nullptr;
    if (!stream.ReadString(name, value))
      return false;
    text.Attach(value);
    return true;
  }

  Core::CCharString m_name;
  CValue m_value;
};

// A name and an owned polymorphic member of interface I, written as "name"
// and "value".
template <class I>
class TSerializableNamedTypedPointer : public virtual ISerializable {
public:
  TSerializableNamedTypedPointer() = default;
  TSerializableNamedTypedPointer(const char* name, std::unique_ptr<I> object)
      : m_name(name), m_object(std::move(object)) {}

  const Core::CCharString& GetName() const { return m_name; }
  I* GetObject() const { return m_object.get(); }

  bool Serialize(IWriteDataStream& stream) const override {
    const bool result = stream.WriteString("name", m_name.GetString());
    return CTypeSerializer::Write(stream, "value", m_object.get()) && result;
  }

  // Succeeds only when the name was read and an object was created.
  bool DeSerialize(const IReadDataStream& stream) override {
    m_object.reset();
    char* name = nullptr;
    const bool nameRead = stream.ReadString("name", name);
    if (nameRead)
      m_name.Attach(name);
    I* object = nullptr;
    const bool objectRead = TRuntimeDeSerializer<I>::Read(stream, "value", object);
    m_object.reset(object);
    return nameRead && objectRead && m_object;
  }

private:
  Core::CCharString m_name;
  std::unique_ptr<I> m_object;
};

// A name and a serializable object that the pair refers to but does not own,
// written as the string "name" and the object "value". Both the write and the
// read succeed only when both keys do; a pair without object fails.
template <class T>
class TSerializableNamedPointer : public virtual ISerializable {
public:
  explicit TSerializableNamedPointer(T* object = nullptr) : m_object(object) {}
  TSerializableNamedPointer(const char* name, T* object) : m_name(name), m_object(object) {}

  const Core::CCharString& GetName() const { return m_name; }
  T* GetObject() const { return m_object; }

  bool Serialize(IWriteDataStream& stream) const override {
    const bool nameWritten = stream.WriteString("name", m_name.GetString());
    return m_object && stream.WriteObject("value", *m_object) && nameWritten;
  }

  bool DeSerialize(const IReadDataStream& stream) override {
    char* name = nullptr;
    const bool nameRead = stream.ReadString("name", name);
    if (nameRead)
      m_name.Attach(name);
    return m_object && stream.ReadObject("value", *m_object) && nameRead;
  }

private:
  Core::CCharString m_name;
  T* m_object;
};

// A block of floats stored as "valuesCount" and "values" (the floats as
// IEEE-754 singles in the machine's byte order). A count that a reader would
// refuse writes nothing and fails.
bool WriteFloatArray(IWriteDataStream& stream, const float* values, int count);

// Reads a block written by WriteFloatArray into the vector. The data is taken
// only when its size matches the count; otherwise the result is false and the
// vector is untouched.
template <class V>
bool ReadFloatArray(const IReadDataStream& stream, V& values) {
  static_assert(std::is_same_v<Detail::TElement<V>, float>);
  int count = 0;
  if (!stream.ReadInt("valuesCount", count) || !IsAcceptableCount(count))
    return false;
  unsigned char* data = nullptr;
  int size = 0;
  if (!stream.ReadData("values", data, size))
    return false;
  const std::unique_ptr<unsigned char[]> block(data);
  if (static_cast<std::int64_t>(count) * static_cast<std::int64_t>(sizeof(float)) != size ||
      (count > 0 && !block))
    return false;
  values.SetCount(count, true);
  if (count > 0)
    std::memcpy(values.GetData(), block.get(), static_cast<size_t>(size));
  return true;
}

} // namespace Orrin::Serialization
