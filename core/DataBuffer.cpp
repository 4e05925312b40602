/*
 * Forwards typed sets, gets and comparisons to a single cell, and moves that cell to and from a
 * stream as a kind code followed by its content. Objects take their own path: they serialize into
 * a nested memory data object, which is streamed as an object instead of bytes. Setters return
 * true whatever was stored, while comparisons pass on the cell's answer.
 */
#include "core/DataBuffer.h"

#include "core/MemDataObject.h"

#include <memory>

namespace Orrin::Serialization {

// Defined here, where CMemDataObject is complete, because destroying the cell deletes its nested
// object.
CDataBuffer::CDataBuffer() = default;
CDataBuffer::~CDataBuffer() = default;

bool CDataBuffer::GetObject(IDeSerialize& object) const { return m_cell.GetObject(object); }

bool CDataBuffer::SetObject(const ISerialize& object) {
  auto nested = std::make_unique<CMemDataObject>();
  object.Serialize(*nested);
  // Replaced only after serialization, so an object that reads this buffer meanwhile still finds
  // the old value.
  m_cell.SetNested(std::move(nested));
  return true;
}

bool CDataBuffer::SetData(const unsigned char* data, int size) {
  m_cell.SetData(data, size);
  return true;
}

bool CDataBuffer::SetString(const char* value) {
  m_cell.SetString(value);
  return true;
}

bool CDataBuffer::SetDouble(const double& value) {
  m_cell.SetDouble(value);
  return true;
}

bool CDataBuffer::SetFloat(const float& value) {
  m_cell.SetFloat(value);
  return true;
}

bool CDataBuffer::SetInt(const int& value) {
  m_cell.SetInt(value);
  return true;
}

bool CDataBuffer::SetBool(const bool& value) {
  m_cell.SetBool(value);
  return true;
}

bool CDataBuffer::IsEqualData(const unsigned char* data, int size) const {
  return m_cell.IsEqualData(data, size);
}
bool CDataBuffer::IsEqualString(const char* value) const { return m_cell.IsEqualString(value); }
bool CDataBuffer::IsEqualDouble(const double& value) const { return m_cell.IsEqualDouble(value); }
bool CDataBuffer::IsEqualFloat(const float& value) const { return m_cell.IsEqualFloat(value); }
bool CDataBuffer::IsEqualInt(const int& value) const { return m_cell.IsEqualInt(value); }
bool CDataBuffer::IsEqualBool(const bool& value) const { return m_cell.IsEqualBool(value); }

bool CDataBuffer::Serialize(IWriteDataStream& stream) const {
  const int kind = static_cast<int>(m_cell.GetKind());
  const bool result = stream.WriteInt("type", kind);
  if (m_cell.GetKind() == EDataKind::Object) {
    // The nested data object's own result does not decide the cell's.
    if (const CMemDataObject* nested = m_cell.GetNested())
      stream.WriteObject("value", *nested);
    return result;
  }
  // The write stands before the && so that a failed type write does not skip the value.
  return stream.WriteData("value", m_cell.GetBytes(), m_cell.GetSize()) && result;
}

bool CDataBuffer::DeSerialize(const IReadDataStream& stream) {
  m_cell.Release();
  // Release keeps the kind, so the former kind stays in effect if ReadInt leaves its output
  // untouched.
  int kind = static_cast<int>(m_cell.GetKind());
  bool result = stream.ReadInt("type", kind);
  if (static_cast<EDataKind>(kind) == EDataKind::Object) {
    auto nested = std::make_unique<CMemDataObject>();
    const bool read = stream.ReadObject("value", *nested);
    // After a failed read the cell has the object kind but no nested object, and GetObject returns
    // false.
    m_cell.SetNested(read ? std::move(nested) : nullptr);
    return read && result;
  }
  // A stream may hand out no block for a present value: the cell then holds
  // nothing, whatever the stream left in the size.
  unsigned char* data = nullptr;
  int size = 0;
  result = stream.ReadData("value", data, size) && result;
  // A block of 3 bytes under kind 2 (Int) is kept, but GetInt refuses it because it needs 4.
  m_cell.AdoptBytes(static_cast<EDataKind>(kind), std::unique_ptr<unsigned char[]>(data), size);
  return result;
}

} // namespace Orrin::Serialization
