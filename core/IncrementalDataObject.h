#pragma once
// Incremental data objects: the snapshots of the undo history. A snapshot is
// recorded against the previous one (its base); every value and every nested
// object that equals the base's is not copied but shared with the base,
// through a reference-counted holder of its cell.

#include <memory>
#include <unordered_map>

#include "core/CellReadDataStream.h"
#include "core/CharString.h"
#include "core/DataCell.h"
#include "core/DataStream.h"
#include "core/SharedHandle.h"

namespace Orrin::Serialization {

class CIncrementalMemDataObject;

// A typed value cell like CDataBuffer, not serializable; an object is held as
// a nested incremental data object recorded against the previous snapshot's
// cell.
class CIncrementalDataBuffer {
public:
  CIncrementalDataBuffer();
  CIncrementalDataBuffer(const CIncrementalDataBuffer&) = delete;
  CIncrementalDataBuffer& operator=(const CIncrementalDataBuffer&) = delete;
  virtual ~CIncrementalDataBuffer();

  EDataKind GetKind() const { return m_cell.GetKind(); }

  virtual bool GetObject(IDeSerialize& object) const { return m_cell.GetObject(object); }
  virtual bool GetData(unsigned char*& data, int& size) const { return m_cell.GetData(data, size); }
  virtual bool GetString(char*& value) const { return m_cell.GetString(value); }
  virtual bool GetDouble(double& value) const { return m_cell.GetDouble(value); }
  virtual bool GetFloat(float& value) const { return m_cell.GetFloat(value); }
  virtual bool GetInt(int& value) const { return m_cell.GetInt(value); }
  virtual bool GetBool(bool& value) const { return m_cell.GetBool(value); }

  // Lets the object serialize itself into a new nested incremental data
  // object whose base is the nested object of `previous` (when that cell
  // holds an object), and tells whether the nested object came out unchanged
  // against it. The result of the serialization is not consulted.
  virtual bool SetObject(const ISerialize& object, const CIncrementalDataBuffer* previous, bool& unchanged);
  virtual bool SetData(const unsigned char* data, int size);
  virtual bool SetString(const char* value);
  virtual bool SetDouble(const double& value);
  virtual bool SetFloat(const float& value);
  virtual bool SetInt(const int& value);
  virtual bool SetBool(const bool& value);

  virtual bool IsEqualData(const unsigned char* data, int size) const {
    return m_cell.IsEqualData(data, size);
  }
  virtual bool IsEqualString(const char* value) const { return m_cell.IsEqualString(value); }
  virtual bool IsEqualDouble(const double& value) const { return m_cell.IsEqualDouble(value); }
  virtual bool IsEqualFloat(const float& value) const { return m_cell.IsEqualFloat(value); }
  virtual bool IsEqualInt(const int& value) const { return m_cell.IsEqualInt(value); }
  virtual bool IsEqualBool(const bool& value) const { return m_cell.IsEqualBool(value); }

  // The nested data object of an object cell, null otherwise.
  const CIncrementalMemDataObject* GetNested() const;

private:
  TDataCell<CIncrementalMemDataObject> m_cell;
};

// The shared holder of one cell.
using CIncrementalCellHandle = Core::TSharedHandle<CIncrementalDataBuffer>;

// A snapshot: keeps every written value under its name (exact,
// case-sensitive), holding one reference on the holder of each cell. A write
// whose value equals the base's value of that name shares the base's holder;
// any other write makes a new cell and marks the snapshot as changed. Reads
// succeed only for a value of the requested kind.
class CIncrementalMemDataObject
    : public virtual IReadWriteDataStream,
      public TCellReadDataStream<CIncrementalMemDataObject, CIncrementalDataBuffer> {
public:
  // The base (the previous snapshot, not owned) may be null.
  explicit CIncrementalMemDataObject(const CIncrementalMemDataObject* base = nullptr);
  CIncrementalMemDataObject(const CIncrementalMemDataObject&) = delete;
  CIncrementalMemDataObject& operator=(const CIncrementalMemDataObject&) = delete;
  ~CIncrementalMemDataObject() override;

  virtual bool HasValue(const char* name) const;
  // Releases every holder; the snapshot then counts as changed.
  virtual void Clear();
  // Always true, also for an unknown name.
  virtual bool RemoveValue(const char* name);

  int GetCount() const { return static_cast<int>(m_items.size()); }
  // The holder of the value of that name, or null.
  const CIncrementalCellHandle* FindHandle(const char* name) const;

  const CIncrementalMemDataObject* GetBase() const { return m_base; }
  // Forgets the base: the snapshot no longer counts as unchanged.
  void DetachBase();
  // Starts recording afresh against the base: empties the snapshot and counts
  // it as unchanged again when it has a base.
  void Restart();
  // True when there is a base, every value written so far equals the base's
  // value of its name, and the base holds no further names.
  bool IsUnchanged() const;

  bool WriteObject(const char* name, const ISerialize& object) override;
  bool WriteData(const char* name, const unsigned char* data, int size) override;
  bool WriteString(const char* name, const char* value) override;
  bool WriteDouble(const char* name, const double& value) override;
  bool WriteFloat(const char* name, const float& value) override;
  bool WriteInt(const char* name, const int& value) override;
  bool WriteBool(const char* name, const bool& value) override;

private:
  friend class TCellReadDataStream<CIncrementalMemDataObject, CIncrementalDataBuffer>;

  struct CReleaseHandle {
    void operator()(CIncrementalCellHandle* handle) const { handle->Release(); }
  };
  // One reference on a holder.
  using CHandleReference = std::unique_ptr<CIncrementalCellHandle, CReleaseHandle>;
  using CItems = std::unordered_map<Core::CCharString, CHandleReference, CoreUtilities::CCharStringHash,
                                    CoreUtilities::CCharStringEquals>;

  CIncrementalCellHandle* Find(const char* name) const;
  const CIncrementalDataBuffer* FindCell(const char* name) const;
  // Stores a plain value: shares the base's holder when `isEqual` holds for
  // the base's cell of that name, else stores the value with `set` in a new
  // cell.
  template <class IsEqual, class Set>
  bool WriteValue(const char* name, IsEqual&& isEqual, Set&& set);
  void Enter(const char* name, CHandleReference handle);

  const CIncrementalMemDataObject* m_base;
  CItems m_items;
  bool m_unchanged;
};

} // namespace Orrin::Serialization
