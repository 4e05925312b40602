#pragma once
// CDataBuffer: the serializable typed value cell of the memory data object.

#include "core/DataCell.h"
#include "core/DataStream.h"

namespace Orrin::Serialization {

class CMemDataObject;

// Holds one value of one kind as a private copy; an object is held as a
// nested memory data object into which it serialized itself. Written as
// "type" (the type code) and "value" (the raw bytes, or for an object the
// nested data object).
class CDataBuffer : public virtual IDataHolder, public virtual ITypeSerializable {
public:
  static constexpr char TypeId[] = "{E39EF26D-BED5-40a7-8E3F-F563B4FC5CCE}";

  CDataBuffer();
  ~CDataBuffer() override;
  CDataBuffer(const CDataBuffer&) = delete;
  CDataBuffer& operator=(const CDataBuffer&) = delete;

  EDataKind GetKind() const { return m_cell.GetKind(); }

  bool GetObject(IDeSerialize& object) const override;
  bool GetData(unsigned char*& data, int& size) const override { return m_cell.GetData(data, size); }
  bool GetString(char*& value) const override { return m_cell.GetString(value); }
  bool GetDouble(double& value) const override { return m_cell.GetDouble(value); }
  bool GetFloat(float& value) const override { return m_cell.GetFloat(value); }
  bool GetInt(int& value) const override { return m_cell.GetInt(value); }
  bool GetBool(bool& value) const override { return m_cell.GetBool(value); }

  // Lets the object serialize itself into a new nested memory data object;
  // the result of that serialization is not consulted.
  bool SetObject(const ISerialize& object) override;
  bool SetData(const unsigned char* data, int size) override;
  bool SetString(const char* value) override;
  bool SetDouble(const double& value) override;
  bool SetFloat(const float& value) override;
  bool SetInt(const int& value) override;
  bool SetBool(const bool& value) override;

  virtual bool IsEqualData(const unsigned char* data, int size) const;
  virtual bool IsEqualString(const char* value) const;
  virtual bool IsEqualDouble(const double& value) const;
  virtual bool IsEqualFloat(const float& value) const;
  virtual bool IsEqualInt(const int& value) const;
  virtual bool IsEqualBool(const bool& value) const;
  const char* GetTypeId() const override { return TypeId; }

  bool Serialize(IWriteDataStream& stream) const override;
  bool DeSerialize(const IReadDataStream& stream) override;

private:
  TDataCell<CMemDataObject> m_cell;
};

} // namespace Orrin::Serialization
