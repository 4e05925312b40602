#pragma once
// CMemDataObject: the in-memory data object, a tree of typed value cells
// keyed by name.

#include "core/CellReadDataStream.h"
#include "core/CharString.h"
#include "core/DataBuffer.h"
#include "core/DataStream.h"

#include <memory>
#include <unordered_map>

namespace Orrin::Serialization {

// Keeps every written value as a CDataBuffer under its name (exact,
// case-sensitive). A read succeeds only for a value of the requested kind:
// no conversion takes place between kinds. Serialized as "ItemsCount" and,
// for each item i, "ItemName<i>" (the name) and "Item<i>" (the cell).
class CMemDataObject : public virtual IReadWriteDataStream,
                       public TCellReadDataStream<CMemDataObject, CDataBuffer>,
                       public virtual ISerializable {
public:
  CMemDataObject() = default;
  CMemDataObject(const CMemDataObject&) = delete;
  CMemDataObject& operator=(const CMemDataObject&) = delete;
  ~CMemDataObject() override = default;

  virtual bool HasValue(const char* name) const;
  // Always true, also for an unknown name.
  virtual bool RemoveValue(const char* name);
  virtual void Clear();
  int GetCount() const { return static_cast<int>(m_items.size()); }

  bool WriteObject(const char* name, const ISerialize& object) override;
  bool WriteData(const char* name, const unsigned char* data, int size) override;
  bool WriteString(const char* name, const char* value) override;
  bool WriteDouble(const char* name, const double& value) override;
  bool WriteFloat(const char* name, const float& value) override;
  bool WriteInt(const char* name, const int& value) override;
  bool WriteBool(const char* name, const bool& value) override;

  bool Serialize(IWriteDataStream& stream) const override;
  // Replaces the content with the items read. Items that cannot be read are
  // left out and make the result false; of two items of one name the first
  // is kept.
  bool DeSerialize(const IReadDataStream& stream) override;

private:
  using CItems = std::unordered_map<Core::CCharString, std::unique_ptr<CDataBuffer>,
                                    CoreUtilities::CCharStringHash, CoreUtilities::CCharStringEquals>;

  friend class TCellReadDataStream<CMemDataObject, CDataBuffer>;

  const CDataBuffer* FindCell(const char* name) const;
  // Stores a new cell under the name, replacing any item of that name.
  template <class F>
  bool Write(const char* name, F&& set);

  CItems m_items;
};

} // namespace Orrin::Serialization
