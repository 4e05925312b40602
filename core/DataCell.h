#pragma once
// The typed value cell of the in-memory data objects: one value of one kind,
// held as a private copy. Plain values are kept as their raw bytes; an object
// is kept as a nested data object of type TNested, which the owner of the
// cell creates (the memory data object nests memory data objects, the undo
// snapshots nest snapshots).

#include "core/DataStream.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace Orrin::Serialization {

// Type codes of a cell; the numbers are stored in files.
enum class EDataKind : std::int32_t {
  Empty = -1, // never set
  Object = 0, // a nested data object
  Bool = 1,   // 1 byte
  Int = 2,    // 4 bytes, 32-bit signed
  Float = 3,  // 4 bytes, IEEE-754 single
  Double = 4, // 8 bytes, IEEE-754 double
  String = 5, // the characters and the terminating NUL
  Data = 6,   // the given bytes
};

template <class TNested>
class TDataCell {
public:
  TDataCell() = default;
  TDataCell(const TDataCell&) = delete;
  TDataCell& operator=(const TDataCell&) = delete;

  EDataKind GetKind() const { return m_kind; }
  // The number of bytes held; 0 for an object, which holds no bytes.
  int GetSize() const { return m_size; }
  const unsigned char* GetBytes() const { return m_bytes.get(); }
  TNested* GetNested() const { return m_nested.get(); }

  // Releases the held value: the cell keeps its kind but holds nothing.
  void Release() {
    m_bytes.reset();
    m_nested.reset();
    m_size = 0;
  }

  // Setters: the new value is copied before the old one is released, so a
  // value that points into the cell itself is stored intact.
  void SetBool(const bool& value) { SetValue(EDataKind::Bool, &value, sizeof value); }
  void SetInt(const std::int32_t& value) { SetValue(EDataKind::Int, &value, sizeof value); }
  void SetFloat(const float& value) { SetValue(EDataKind::Float, &value, sizeof value); }
  void SetDouble(const double& value) { SetValue(EDataKind::Double, &value, sizeof value); }
  // A null text stores the text kind without bytes.
  void SetString(const char* value) {
    SetValue(EDataKind::String, value, value ? static_cast<int>(std::strlen(value)) + 1 : 0);
  }
  // A null pointer or a size of 0 (or below) stores the data kind without bytes.
  void SetData(const unsigned char* data, int size) { SetValue(EDataKind::Data, data, data ? size : 0); }
  void SetNested(std::unique_ptr<TNested> nested) {
    Release();
    m_nested = std::move(nested);
    m_kind = EDataKind::Object;
  }
  // Takes a block made with array new as the held bytes of the given kind,
  // without checking its size against the kind (the getters refuse a block
  // of the wrong size). No block, or a size of 0 or below, holds nothing.
  void AdoptBytes(EDataKind kind, std::unique_ptr<unsigned char[]> bytes, int size) {
    Release();
    m_kind = kind;
    if (bytes && size > 0) {
      m_bytes = std::move(bytes);
      m_size = size;
    }
  }

  // Getters: false, with the output untouched, unless the cell holds a value
  // of the requested kind (and, for the fixed-size kinds, of its size).
  bool GetBool(bool& value) const {
    // Any non-zero byte reads as true, so a byte from a file is never an
    // invalid bool.
    unsigned char byte;
    if (!GetValue(EDataKind::Bool, &byte, sizeof byte))
      return false;
    value = byte != 0;
    return true;
  }
  bool GetInt(std::int32_t& value) const { return GetValue(EDataKind::Int, &value, sizeof value); }
  bool GetFloat(float& value) const { return GetValue(EDataKind::Float, &value, sizeof value); }
  bool GetDouble(double& value) const { return GetValue(EDataKind::Double, &value, sizeof value); }
  // A new array-new copy of the text, or null when the cell holds no bytes.
  // The copy always ends in a NUL, also when the stored block lacks one.
  bool GetString(char*& value) const {
    if (m_kind != EDataKind::String)
      return false;
    if (!m_bytes) {
      value = nullptr;
      return true;
    }
    const size_t length = TextLength();
    char* text = new char[length + 1];
    std::memcpy(text, m_bytes.get(), length);
    text[length] = '\0';
    value = text;
    return true;
  }
  // A new array-new copy of the bytes and their size, or null and 0.
  bool GetData(unsigned char*& data, int& size) const {
    if (m_kind != EDataKind::Data)
      return false;
    data = nullptr;
    if (m_bytes) {
      data = new unsigned char[static_cast<size_t>(m_size)];
      std::memcpy(data, m_bytes.get(), static_cast<size_t>(m_size));
    }
    size = m_size;
    return true;
  }
  // Lets the object read itself from the nested data object.
  bool GetObject(IDeSerialize& object) const {
    if (m_kind != EDataKind::Object || !m_nested)
      return false;
    return object.DeSerialize(*m_nested);
  }

  // Comparisons with a candidate value, false whenever the kind differs.
  bool IsEqualBool(const bool& value) const {
    bool held;
    return GetBool(held) && held == value;
  }
  bool IsEqualInt(const std::int32_t& value) const {
    std::int32_t held;
    return GetInt(held) && held == value;
  }
  bool IsEqualFloat(const float& value) const {
    float held;
    return GetFloat(held) && held == value;
  }
  bool IsEqualDouble(const double& value) const {
    double held;
    return GetDouble(held) && held == value;
  }
  // Equal when neither side has a text, or both texts are equal.
  bool IsEqualString(const char* value) const {
    if (m_kind != EDataKind::String)
      return false;
    if (!m_bytes || !value)
      return !m_bytes && !value;
    const size_t length = TextLength();
    return std::strlen(value) == length && std::memcmp(value, m_bytes.get(), length) == 0;
  }
  // Equal when neither side has a block, or both hold the same bytes.
  bool IsEqualData(const unsigned char* data, int size) const {
    if (m_kind != EDataKind::Data)
      return false;
    if (!data && !m_bytes)
      return true;
    if ((data ? size : 0) != m_size)
      return false;
    return m_size == 0 || std::memcmp(data, m_bytes.get(), static_cast<size_t>(m_size)) == 0;
  }

private:
  void SetValue(EDataKind kind, const void* value, int size) {
    std::unique_ptr<unsigned char[]> bytes;
    if (value && size > 0) {
      bytes.reset(new unsigned char[static_cast<size_t>(size)]);
      std::memcpy(bytes.get(), value, static_cast<size_t>(size));
    }
    AdoptBytes(kind, std::move(bytes), size);
  }

  bool GetValue(EDataKind kind, void* value, int size) const {
    if (m_kind != kind || m_size != size || !m_bytes)
      return false;
    std::memcpy(value, m_bytes.get(), static_cast<size_t>(size));
    return true;
  }

  // The length of the held text: up to its NUL, or the whole block when a
  // stored block lacks one.
  size_t TextLength() const {
    const void* end = std::memchr(m_bytes.get(), '\0', static_cast<size_t>(m_size));
    return end ? static_cast<size_t>(static_cast<const unsigned char*>(end) - m_bytes.get())
               : static_cast<size_t>(m_size);
  }

  std::int32_t m_size = 0;
  EDataKind m_kind = EDataKind::Empty;
  std::unique_ptr<unsigned char[]> m_bytes;
  std::unique_ptr<TNested> m_nested;
};

} // namespace Orrin::Serialization
