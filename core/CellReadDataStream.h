#pragma once
// The reads of a data object that keeps each value in a typed cell under its
// name: every read looks the cell up and lets it hand out the value, so a read
// fails for an unknown name and for a value of another kind.

#include "core/DataStream.h"

namespace Orrin::Serialization {

// TObject derives from this class and has `const TCell* FindCell(const char*
// name) const` (null for an unknown name); TCell has the getters of
// IConstDataHolder. Instantiated in CellReadDataStream.cpp for the memory data
// object and the undo snapshots.
template <class TObject, class TCell>
class TCellReadDataStream : public virtual IReadDataStream {
public:
  bool ReadObject(const char* name, IDeSerialize& object) const override;
  bool ReadData(const char* name, unsigned char*& data, int& size) const override;
  bool ReadString(const char* name, char*& value) const override;
  bool ReadDouble(const char* name, double& value) const override;
  bool ReadFloat(const char* name, float& value) const override;
  bool ReadInt(const char* name, int& value) const override;
  bool ReadBool(const char* name, bool& value) const override;

private:
  template <class Get>
  bool Read(const char* name, Get&& get) const;
};

} // namespace Orrin::Serialization
